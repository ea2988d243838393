#pragma once
// A test vehicle on real ground in a real physics world: a 1500 kg box body on four
// wheels, spawned from a small content folder. Front-heavy on purpose (centre of mass
// 0.3 m ahead of mid-wheelbase) so the load split is not trivially even.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "platform/engine/physics.h"
#include "platform/wheel_physics.h"
#include "tests/support/content_dir.h"

namespace wheeltest {

struct CarSpec {
    float mass = 1500;
    float radius = 0.35f;
    float springMaxLength = 0.3f;
    float springMaxForce = 9000;
    float halfTrack = 0.8f, halfBase = 1.3f;
    float comAhead = 0.3f;             // body box centre ahead of mid-wheelbase
    std::string extra;                 // more Wheel fields, e.g. "\"gripDirt\": 0.8, "
    std::string rootComponents;        // more components of the root, each followed by ", "
};

inline std::string carTemplate(const CarSpec& s) {
    std::ostringstream o;
    auto wheel = [&](const char* name, float x, float z) {
        o << R"({"name": ")" << name << R"(", "position": [)" << x << ", 0, " << z
          << R"(], "components": [{"type": "Wheel", )" << s.extra << R"("radius": )" << s.radius
          << R"(, "springMaxLength": )" << s.springMaxLength << R"(, "springMaxForce": )" << s.springMaxForce
          << R"(, "damper": 2400, "reboundDamper": 3000}]})";
    };
    o << R"({"name": "Car", "components": [)" << s.rootComponents << R"({"type": "RigidBody", "mass": )" << s.mass
      << R"(, "angularDrag": 0}], "children": [{"name": "bodycollider", "position": [0, 0.45, )" << s.comAhead
      << R"(], "components": [{"type": "BoxCollider", "size": [1.8, 0.5, 3.6]}]}, )";
    wheel("FL", -s.halfTrack, s.halfBase);
    o << ", ";
    wheel("FR", s.halfTrack, s.halfBase);
    o << ", ";
    wheel("RL", -s.halfTrack, -s.halfBase);
    o << ", ";
    wheel("RR", s.halfTrack, -s.halfBase);
    o << "]}";
    return o.str();
}

// A plane through the origin tilted by pitch (about x) and roll (about z), degrees.
inline std::string slopeGround(float pitch, float roll, const std::string& surface = "dirt") {
    rb::Quat q = rb::Quat::euler(pitch, 0, roll);
    rb::Vec3 c = q * rb::Vec3{0, -0.5f, 0};
    std::ostringstream o;
    o << R"({"name": "Ground", "position": [)" << c.x << ", " << c.y << ", " << c.z << R"(], "rotation": [)" << pitch
      << ", 0, " << roll << R"(], "components": [{"type": "BoxCollider", "size": [3000, 1, 3000], "surface": ")"
      << surface << R"("}]})";
    return o.str();
}

class Rig {
    rbtest::ContentDir content_;  // outlives the harness that reads it

public:
    // ground: a scene node object; the car sits at pose (rotation in euler degrees).
    Rig(const CarSpec& spec, const std::string& ground, rb::Vec3 rotationDeg = {}, float dt = 1.0f / 60.0f,
        float lift = 0.65f)
        : content_({{"scenes/build.json", R"({"scenes": ["scenes/w.json"]})"}, {"templates/car.json", carTemplate(spec)}}) {
        rb::Quat q = rb::Quat::euler(rotationDeg);
        rb::Vec3 p = q * rb::Vec3{0, lift, 0};
        std::ostringstream s;
        s << R"({"name": "W", "nodes": [)" << ground << R"(, {"name": "Car", "template": "templates/car.json", "position": [)"
          << p.x << ", " << p.y << ", " << p.z << R"(], "rotation": [)" << rotationDeg.x << ", " << rotationDeg.y << ", "
          << rotationDeg.z << "]}]}";
        content_.write("scenes/w.json", s.str());
        rbtest::HarnessOptions o;
        o.contentDir = content_.path();
        o.frameDt = dt;
        h = std::make_unique<rbtest::Harness>(o);
        ok = h->start();
        rb::time().setFixedDeltaTime(dt);
        car = h->node("/Car");
        body = car ? car->get<rb::RigidBody>() : nullptr;
        const char* names[4] = {"FL", "FR", "RL", "RR"};
        for (int i = 0; i < 4; ++i) wheel[i] = car ? car->find(names[i])->get<rb::Wheel>() : nullptr;
    }
    void steps(int n) { h->frame(n); }
    void seconds(float s) { steps(static_cast<int>(std::lround(s / rb::time().fixedDeltaTime()))); }
    float forwardSpeed() const { return rb::dot(body->velocity(), car->forward()); }
    void torque(float t) { for (rb::Wheel* w : wheel) w->setMotorTorque(t); }
    void brake(float t) { for (rb::Wheel* w : wheel) w->setBrakeTorque(t); }
    void steer(float deg) { wheel[0]->setSteerAngle(deg), wheel[1]->setSteerAngle(deg); }

    std::unique_ptr<rbtest::Harness> h;
    bool ok = false;
    rb::Node* car = nullptr;
    rb::RigidBody* body = nullptr;
    rb::Wheel* wheel[4] = {};
};

inline std::uint64_t hashFloats(std::uint64_t h, const float* v, int n) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &v[i], 4);
        for (int b = 0; b < 4; ++b) {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

}  // namespace wheeltest
