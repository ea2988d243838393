// A shipped vehicle driving on flat ground, drawn at 60 and 144 frames a second while
// its physics steps at 50 Hz: the body and its wheels move on evenly from frame to frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "game/vehicle/CarController.h"
#include "game/vehicle/DriverInput.h"
#include "tests/support/wheel_rig.h"

namespace {

namespace fs = std::filesystem;

struct Relay final : DriverInput {
    DriverRelay r;
    DriverRelay relay() const override { return r; }
};

// Where the renderer finds the car and its front-left wheel, once per frame.
class Drawn final : public rb::EngineSystem {
public:
    Drawn(rb::Node* car, rb::Node* wheel) : car_(car), wheel_(wheel) {}
    void render() override {
        car.push_back(car_->position());
        wheelInCar.push_back(car_->inverseTransformPoint(wheel_->position()));
    }
    std::vector<rb::Vec3> car, wheelInCar;

private:
    rb::Node* car_;
    rb::Node* wheel_;
};

struct Evenness {
    float worst = 0;        // largest departure of a frame's advance from its neighbours' mean, / mean advance
    float wheelJump = 0;    // largest frame-to-frame move of the wheel in the car's frame, m
    float speed = 0;        // m/s at the end
};

Evenness drive(double fps, bool interpolate) {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/d.json"]})"}}};
    const fs::path src = RB_CONTENT_DIR;
    for (const char* d : {"templates/vehicles", "materials/vehicles", "meshes/vehicles", "templates/audio", "audio"}) {
        fs::create_directories(fs::path(content.path()) / d);
        fs::copy(src / d, fs::path(content.path()) / d, fs::copy_options::recursive);
    }
    for (const char* m : {"meshes/box.json", "meshes/wedge.json", "meshes/cylinder.json"})
        fs::copy_file(src / m, fs::path(content.path()) / m);
    content.write("scenes/d.json", std::string(R"({"name": "D", "nodes": [)") + wheeltest::slopeGround(0, 0) +
                                       R"(, {"name": "Car", "template": "templates/vehicles/vehicle00.json",)"
                                       R"( "position": [0, 1.2, 0]}]})");
    Relay relay;
    relay.r.isMobile = true;
    DriverInput::current = &relay;
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    o.frameDt = 1.0 / fps;
    rbtest::Harness h(o);
    Evenness e;
    if (!h.start()) return e;
    rb::Node* car = h.node("/Car");
    rb::Node* wheel = h.node("/Car/Wheels/FL/FL_pose");
    EXPECT_NE(wheel, nullptr);
    auto* body = car->get<rb::RigidBody>();
    EXPECT_TRUE(body->interpolate) << "the vehicle templates ask for it";
    body->interpolate = interpolate;
    relay.r.isRace = true;
    h.frame(static_cast<int>(3 * fps));  // settled and well under way
    auto d = std::make_unique<Drawn>(car, wheel);
    Drawn* drawn = d.get();
    h.engine().addSystem(std::move(d));
    h.frame(static_cast<int>(fps));
    DriverInput::current = nullptr;

    std::vector<float> adv;
    for (std::size_t i = 1; i < drawn->car.size(); ++i) {
        rb::Vec3 s = drawn->car[i] - drawn->car[i - 1];
        adv.push_back(std::sqrt(s.x * s.x + s.z * s.z));
        e.wheelJump = std::max(e.wheelJump, rb::distance(drawn->wheelInCar[i], drawn->wheelInCar[i - 1]));
    }
    float mean = 0;
    for (float a : adv) mean += a / static_cast<float>(adv.size());
    // Against the neighbours' mean: the car still gathers speed, slowly.
    for (std::size_t i = 1; i + 1 < adv.size(); ++i)
        e.worst = std::max(e.worst, std::fabs(adv[i] - 0.5f * (adv[i - 1] + adv[i + 1])) / mean);
    e.speed = car->get<CarController>()->velocity();
    return e;
}

TEST(SmoothMotion, ADrivingVehicleIsDrawnAdvancingEvenlyAtSixtyAndAHundredFortyFourFps) {
    for (double fps : {60.0, 144.0}) {
        SCOPED_TRACE(fps);
        const Evenness on = drive(fps, true), off = drive(fps, false);
        ASSERT_GT(on.speed, 2.0f) << "the vehicle drives";
        EXPECT_LT(on.worst, 0.03f);
        EXPECT_LT(on.wheelJump, 0.01f) << "the wheels are drawn with the body";
        EXPECT_GT(off.worst, 0.3f) << "as simulated, frames advance by 0, 1 or 2 steps";
        std::printf("%.0f fps: worst departure %.4f interpolated, %.4f as simulated; wheel jump %.4f m; %.1f m/s\n", fps,
                    on.worst, off.worst, on.wheelJump, on.speed);
    }
}

}  // namespace
