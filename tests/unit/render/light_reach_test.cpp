// Which point and spot lights a draw's light loop runs over, drawn for real (SDL's
// offscreen driver on llvmpipe): a spot light is skipped for meshes wholly outside its
// cone, and kept for those inside it or reaching into it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/register.h"
#include "runtime/render/registry.h"
#include "runtime/render/render_system.h"
#include "runtime/render/window.h"
#include "runtime/runtime.h"
#include "tests/support/content_dir.h"
#include "tests/support/process.h"
#include "tests/support/window_runtime.h"

namespace {

constexpr int kW = 320, kH = 180;

// No sun and black ambient: only the spot light lights anything. It stands at the middle
// of a floor pointing ahead (+z) and down; one box is ahead of it in its cone, another
// behind it. The floor's centre lies behind the light but the floor reaches into the cone.
const char* kScene = R"({"name": "L", "nodes": [
  {"name": "Env", "components": [{"type": "Environment", "ambientSky": [0, 0, 0, 1], "ambientEquator": [0, 0, 0, 1], "ambientGround": [0, 0, 0, 1]}]},
  {"name": "Cam", "position": [0, 14, -4], "rotation": [75, 0, 0], "components": [{"type": "Camera", "clearFlags": "color", "backgroundColor": [0, 0, 0, 1]}]},
  {"name": "Spot", "position": [0, 4, 0], "rotation": [50, 0, 0], "components": [{"type": "Light", "kind": "spot", "range": 14, "spotAngle": 60, "intensity": 2}]},
  {"name": "Floor", "position": [0, -0.1, -6], "components": [{"type": "MeshRenderer", "mesh": "meshes/floor.json", "material": "materials/grey.json"}]},
  {"name": "Ahead", "position": [0, 0.5, 3.5], "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/grey.json"}]},
  {"name": "Behind", "position": [0, 0.5, -3.5], "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/grey.json"}]}
]})";

struct LightReach : ::testing::Test, rbtest::WindowRuntime {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/l.json"]})"},
                                  {"scenes/l.json", kScene},
                                  {"meshes/floor.json", R"({"shape": "box", "size": [30, 0.2, 30]})"},
                                  {"meshes/box.json", R"({"shape": "box"})"},
                                  {"materials/grey.json", R"({"color": "#c0c0c0"})"}}};
    rbtest::TempDir data;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(open(kW, kH, content.path(), data.path()));
    }
    void TearDown() override { close(); }
    void frame() { ASSERT_NO_FATAL_FAILURE(drawAndRead()); }
    // Green level of the pixel where a world point lands (the top face of a box).
    int levelAt(rb::Vec3 world) const { return greenAt(world); }
};

TEST_F(LightReach, ASpotLightSkipsMeshesOutsideItsConeAndLightsThoseInIt) {
    frame();
    auto* rs = rb::RenderSystem::instance();
    EXPECT_EQ(rs->stats().lightReaches, 2) << "the floor and the box ahead; not the box behind";
    EXPECT_GT(levelAt({0, 1.0f, 3.5f}), 60) << "the box ahead is lit";
    EXPECT_GT(levelAt({1.5f, 0, 3.4f}), 60) << "the floor in the cone is lit, though its centre is behind the light";
    EXPECT_LT(levelAt({0, 1.0f, -3.5f}), 5) << "the box behind is dark";
    EXPECT_LT(levelAt({1.5f, 0, -3.4f}), 5) << "the floor behind is dark";

    // Turned around, the light reaches the box behind and leaves the one ahead.
    rb::findNode("/Spot")->setRotation(rb::Quat::euler(50, 180, 0));
    frame();
    EXPECT_EQ(rs->stats().lightReaches, 2);
    EXPECT_LT(levelAt({0, 1.0f, 3.5f}), 5) << "the box ahead is dark";
    EXPECT_GT(levelAt({0, 1.0f, -3.5f}), 60) << "the box behind is lit";
}

}  // namespace
