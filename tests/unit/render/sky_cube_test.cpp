// The sky drawn for real (SDL's offscreen driver on llvmpipe) from the cube it is worked out
// into: the sun shows where it is from every face of the cube, a changed sky shows on the
// very next frame, and the faces are redrawn in turn while nothing changes.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/render/registry.h"
#include "runtime/render/render_system.h"
#include "runtime/runtime.h"
#include "tests/support/content_dir.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_runtime.h"

namespace {

constexpr int kW = 320, kH = 180;

// Nothing but the sky: a camera at the origin and the sun.
const char* kScene = R"({"name": "S", "nodes": [
  {"name": "Env", "components": [{"type": "Environment", "skybox": "materials/sky.json"}]},
  {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "Sun", "rotation": [30, 0, 0], "components": [{"type": "Light", "kind": "directional", "intensity": 1}]}
]})";

struct SkyCube : ::testing::Test, rbtest::WindowRuntime {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/s.json"]})"},
                                  {"scenes/s.json", kScene},
                                  {"materials/sky.json", R"({"shader": "sky", "color": [0.3, 0.5, 0.8], "floats": {"_Exposure": 1}, "colors": {"_HorizonColor": [0.7, 0.75, 0.8], "_GroundColor": [0.15, 0.12, 0.1]}})"}}};
    rbtest::TempDir data;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(kW, kH, content.path(), data.path())); }
    void TearDown() override { close(); }
    void frame(double dt = 1.0 / 60.0) { ASSERT_NO_FATAL_FAILURE(drawAndRead(dt)); }
    int sum(int x, int y) const {
        std::size_t i = static_cast<std::size_t>((y * kW + x) * 4);
        return px[i] + px[i + 1] + px[i + 2];
    }
};

TEST_F(SkyCube, TheSunShowsWhereItIsSeenFromEveryFace) {
    rb::Node* cam = rb::findNode("/Cam");
    rb::Node* sun = rb::findNode("/Sun");
    // Sun elevations and bearings that put it on each side face, on the top face and near
    // the edges between them.
    const struct { float elevation, bearing; } cases[] = {
        {20, 0}, {20, 90}, {20, 180}, {20, 270}, {35, 45}, {25, 225}, {60, 300}, {80, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sun at " << c.elevation << " up, bearing " << c.bearing);
        // The light shines down its forward axis; the sun is the other way.
        sun->setRotation(rb::Quat::euler(c.elevation, c.bearing + 180, 0));
        cam->setRotation(rb::Quat::euler(-c.elevation, c.bearing, 0));
        ASSERT_NO_FATAL_FAILURE(frame());
        rb::Vec3 toSun = -sun->forward();
        rb::Vec3 s = cam->get<rb::Camera>()->worldToScreenPoint(toSun * 100.0f);
        int x = int(s.x), y = kH - 1 - int(s.y);
        ASSERT_TRUE(std::abs(x - kW / 2) < 3 && std::abs(y - kH / 2) < 3) << "sun at " << x << ", " << y;
        EXPECT_GT(sum(x, y), 3 * 210) << "the sun's disc is near white (a cloud may veil it)";
        int disc = sum(x, y);
        EXPECT_LT(sum(x, 4), disc - 120) << "the sky 25 degrees above it is not";
        // Turned away, no sun in the middle (a cloud there is still darker than the disc).
        cam->setRotation(rb::Quat::euler(-c.elevation, c.bearing + 120, 0));
        ASSERT_NO_FATAL_FAILURE(frame());
        EXPECT_LT(sum(kW / 2, kH / 2), disc - 60) << "no disc a third of a turn away";
    }
}

TEST_F(SkyCube, AChangedSkyShowsOnTheNextFrameAndTheFacesTurnOverWithTheClock) {
    auto* rs = rb::RenderSystem::instance();
    rb::findNode("/Cam")->setRotation(rb::Quat::euler(-10, 90, 0));
    ASSERT_NO_FATAL_FAILURE(frame());
    int bright = sum(kW / 2, kH / 2);
    ASSERT_GT(bright, 150);

    int faces = rs->stats().skyFaces;
    rb::renderSettings().skybox->setFloat("_Exposure", 0.4f);
    ASSERT_NO_FATAL_FAILURE(frame());
    EXPECT_EQ(rs->stats().skyFaces, faces + 6) << "every face drawn again at once";
    EXPECT_LT(sum(kW / 2, kH / 2), bright * 3 / 4) << "the dimmer sky is seen at once";

    // Unchanged, a face at a time: the five with sky in them within a second of the clock
    // (the one below holds neither clouds nor the sun), never more than one in a frame.
    faces = rs->stats().skyFaces;
    for (int i = 0; i < 60; ++i) {
        int before = rs->stats().skyFaces;
        ASSERT_NO_FATAL_FAILURE(frame(1.0 / 50.0));
        EXPECT_LE(rs->stats().skyFaces - before, 1);
    }
    EXPECT_GE(rs->stats().skyFaces - faces, 5);
    EXPECT_LE(rs->stats().skyFaces - faces, 7);
}

}  // namespace
