#pragma once
// The physics bench's world: n cars on four wheels each on a 256 m heightfield of hills,
// all driven on the same steady throttle and lock. The golden-hash test steps the
// default layout (cars in a line on 1 m cells) and hashes where everything ends up, so a
// change of behaviour anywhere under the wheels shows as a change of hash; the bench
// times a grid of cars on lower hills, at several cell sizes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/temp_folder.h"
#include "platform/wheel_physics.h"
#include "runtime/physics/physics_world.h"
#include "runtime/runtime.h"

namespace rbphys {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kRadius = 0.35f, kTravel = 0.3f, kTorque = 150, kSteer = 0.25f;  // steer in radians
inline const rb::Vec3 kMounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};

// Height (0..1) at x, z metres from the terrain's corner.
inline float terrainHeight(float i, float j) {
    return 0.5f + 0.2f * std::sin(i * 0.09f) * std::cos(j * 0.07f) + 0.05f * std::sin(i * 0.31f + j * 0.23f);
}

inline std::string carJson(bool wheels) {
    std::ostringstream o;
    o << R"({"name": "Car", "components": [{"type": "RigidBody", "mass": 1500, "drag": 0.3}], "children": [)"
      << R"({"name": "bodycollider", "position": [0, 0.45, 0.3], "components": [{"type": "BoxCollider", "size": [1.8, 0.5, 3.6]}]})";
    if (wheels)
        for (int w = 0; w < 4; ++w)
            o << R"(, {"name": "W)" << w << R"(", "position": [)" << kMounts[w].x << ", 0, " << kMounts[w].z
              << R"(], "components": [{"type": "Wheel", "radius": 0.35, "springMaxLength": 0.3, "springMaxForce": 9000, "damper": 2400, "reboundDamper": 3000}]})";
    o << "]}";
    return o.str();
}

// How the scene is laid out. The defaults are the golden scene's.
struct Layout {
    int cars = 1;
    float cell = 1;           // m between grid points
    float hills = 20;         // m from the lowest to the highest possible ground
    bool grid = false;        // cars on a 24 m grid (room to circle) instead of in a line
};

// A content folder with the terrain and n cars; removed with the object.
struct Scene {
    rbbench::TempFolder dir{"physics"};
    explicit Scene(const Layout& l, bool wheels) {
        const int cars = l.cars;
        const int points = static_cast<int>(std::lround(256.0f / l.cell)) + 1;
        dir.writeContent("scenes/build.json", R"({"scenes": ["scenes/b.json"]})");
        dir.writeContent("templates/car.json", carJson(wheels));
        std::ostringstream s;
        s << R"({"name": "B", "nodes": [{"name": "Terrain", "components": [{"type": "TerrainCollider", "columns": )" << points << R"(, "rows": )"
          << points << R"(, "size": [256, )" << l.hills << R"(, 256], "heights": [)";
        for (int j = 0; j < points; ++j)
            for (int i = 0; i < points; ++i)
                s << (i || j ? "," : "") << terrainHeight(static_cast<float>(i) * l.cell, static_cast<float>(j) * l.cell);
        s << "]}]}";
        const int across = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(cars))));
        for (int c = 0; c < cars; ++c) {
            float x = -60.0f + 20.0f * c, z = -40;
            if (l.grid) x = -96.0f + 24.0f * static_cast<float>(c % across), z = -96.0f + 24.0f * static_cast<float>(c / across);
            float y = terrainHeight(std::round(x + 128), std::round(z + 128)) * l.hills + 1.2f;
            s << R"(, {"name": "Car)" << c << R"(", "template": "templates/car.json", "position": [)" << x << ", " << y
              << ", " << z << "]}";
        }
        s << "]}";
        dir.writeContent("scenes/b.json", s.str());
    }
};

// The scene running: its bodies and (with wheels) their wheels, four per car in mount
// order. Exits with a message when the runtime cannot start: nothing can be measured.
class World {
public:
    World(int cars, bool wheels) : World(Layout{cars}, wheels) {}
    World(const Layout& l, bool wheels) : scene_(l, wheels) {
        const int cars = l.cars;
        std::string err;
        rt_ = rb::Runtime::create(scene_.dir.options(), err);
        std::vector<rb::LoadError> errors;
        if (!rt_ || !rt_->engine().start(errors)) {
            std::fprintf(stderr, "physics scene: cannot start: %s\n", err.c_str());
            for (auto& e : errors) std::fprintf(stderr, "%s\n", e.str().c_str());
            std::exit(1);
        }
        ps_ = rb::PhysicsSystem::current();
        for (int c = 0; c < cars; ++c) {
            rb::Node* car = rb::findNode("/Car" + std::to_string(c));
            bodies_.push_back(car->get<rb::RigidBody>());
            if (wheels)
                for (int w = 0; w < 4; ++w) wheels_.push_back(car->find("W" + std::to_string(w))->get<rb::Wheel>());
        }
    }

    // Steady drive on a steady lock on our wheels (the front pair steers), so each car
    // circles over the hills (drag holds it near 4 m/s) and stays on the terrain.
    void driveWheels(float torque = kTorque) {
        for (std::size_t i = 0; i < wheels_.size(); ++i) {
            wheels_[i]->setMotorTorque(torque);
            wheels_[i]->setSteerAngle(i % 4 < 2 ? kSteer * rb::kRad2Deg : 0);
        }
    }
    void physicsStep() { ps_->physicsStep(kDt); }

    rb::PhysicsSystem& physics() { return *ps_; }
    const std::vector<rb::RigidBody*>& bodies() const { return bodies_; }
    const std::vector<rb::Wheel*>& wheels() const { return wheels_; }

private:
    Scene scene_;
    std::unique_ptr<rb::Runtime> rt_;
    rb::PhysicsSystem* ps_ = nullptr;
    std::vector<rb::RigidBody*> bodies_;
    std::vector<rb::Wheel*> wheels_;
};

}  // namespace rbphys
