// Bodies that interpolate: what is drawn moves evenly from frame to frame although the
// physics steps at 50 Hz, while frame steps see the simulated pose; a teleport is shown
// where it lands, never blended across.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/physics.h"
#include "tests/support/content_dir.h"

namespace {

// Reads a node's position where the renderer does, once per frame.
class DrawnPosition final : public rb::EngineSystem {
public:
    explicit DrawnPosition(rb::Node* n) : node_(n) {}
    void render() override { xs.push_back(node_->position().x); }
    std::vector<float> xs;

private:
    rb::Node* node_;
};

// What game code sees in its frame step.
class FrameStepPosition : public rb::Component {
public:
    std::vector<float> xs;
    void onFrame() override { xs.push_back(node().position().x); }
};

const char* kScene = R"({"name": "I", "nodes": [
  {"name": "Puck", "position": [0, 10, 0], "components": [
      {"type": "RigidBody", "mass": 1, "useGravity": false, "angularDrag": 0, "interpolate": true},
      {"type": "FrameStepPosition"}],
   "children": [{"name": "shape", "components": [{"type": "SphereCollider", "radius": 0.5}]}]}
]})";

constexpr float kSpeed = 10;

struct PuckRun {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/i.json"]})"}, {"scenes/i.json", kScene}}};
    std::unique_ptr<rbtest::Harness> h;
    DrawnPosition* drawn = nullptr;

    PuckRun(double fps, bool interpolate) {
        static bool registered = false;
        if (!registered) rb::registerComponent<FrameStepPosition>("FrameStepPosition");
        registered = true;
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        o.frameDt = 1.0 / fps;
        h = std::make_unique<rbtest::Harness>(o);
        EXPECT_TRUE(h->start());
        EXPECT_EQ(rb::time().fixedDeltaTime(), 0.02f) << "the game's 50 Hz step";
        auto d = std::make_unique<DrawnPosition>(puck());
        drawn = d.get();
        h->engine().addSystem(std::move(d));
        body().interpolate = interpolate;
        body().setVelocity({kSpeed, 0, 0});
    }
    rb::Node* puck() { return h->node("/Puck"); }
    rb::RigidBody& body() { return *puck()->get<rb::RigidBody>(); }
    FrameStepPosition& frameSteps() { return *puck()->get<FrameStepPosition>(); }
};

// (largest - smallest) / mean of the advances from one drawn frame to the next.
float spread(const std::vector<float>& xs, std::size_t from) {
    float lo = 1e9f, hi = -1e9f, sum = 0;
    for (std::size_t i = from + 1; i < xs.size(); ++i) {
        float d = xs[i] - xs[i - 1];
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        sum += d;
    }
    return (hi - lo) / (sum / static_cast<float>(xs.size() - from - 1));
}

TEST(Interpolation, DrawnMotionIsEvenAtSixtyAndAHundredFortyFourFramesASecond) {
    struct Case { double fps; bool interpolate; };
    for (Case c : {Case{60, true}, Case{144, true}, Case{60, false}, Case{144, false}}) {
        SCOPED_TRACE(std::to_string(c.fps) + (c.interpolate ? " fps, interpolated" : " fps, as simulated"));
        PuckRun r(c.fps, c.interpolate);
        r.h->frame(static_cast<int>(c.fps));  // one second
        const float s = spread(r.drawn->xs, 2);
        if (c.interpolate) {
            EXPECT_LT(s, 0.02f);
            // One step behind the simulation, never ahead of it.
            EXPECT_NEAR(r.drawn->xs.back(), r.puck()->position().x - kSpeed * 0.02f, kSpeed * 0.02f + 1e-3f);
            EXPECT_LE(r.drawn->xs.back(), r.puck()->position().x);
        } else {
            EXPECT_GT(s, 0.9f) << "without it a frame moves by 0, 1 or 2 steps";
        }
        // Frame steps see the simulated pose: a whole number of steps from the start.
        for (float x : r.frameSteps().xs) {
            const float steps = x / (kSpeed * 0.02f);
            EXPECT_NEAR(steps, std::round(steps), 1e-3f) << x;
        }
    }
}

TEST(Interpolation, ATeleportIsShownWhereItLandsNeverBlendedAcross) {
    struct Case { const char* how; bool byBody; };
    for (Case c : {Case{"RigidBody::setPosition", true}, Case{"the node moved", false}}) {
        SCOPED_TRACE(c.how);
        PuckRun r(144, true);
        r.h->frame(100);
        const std::size_t at = r.drawn->xs.size();
        ASSERT_LT(r.drawn->xs.back(), 50.0f);
        if (c.byBody) r.body().setPosition({1000, 10, 0});
        else r.puck()->setPosition({1000, 10, 0});
        r.h->frame(50);
        for (std::size_t i = at; i < r.drawn->xs.size(); ++i) {
            EXPECT_GE(r.drawn->xs[i], 1000.0f) << "frame " << i - at << " after the jump";
            EXPECT_LE(r.drawn->xs[i], 1000.0f + kSpeed * static_cast<float>(i - at + 1) / 144 + 1e-3f);
        }
        EXPECT_LT(spread(r.drawn->xs, at + 5), 0.02f) << "even again once past the jump";
        EXPECT_GE(r.puck()->position().x, 1000.0f);
    }
}

}  // namespace
