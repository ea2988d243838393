// Axle, drive shaft and coil: stretched by distance / 0.497, centred, facing the far point.
#include <gtest/gtest.h>

#include "game/vehicle/RunningGear.h"
#include "tests/support/content_dir.h"

namespace {

const char* kScene = R"({"name": "G", "nodes": [
  {"name": "L"}, {"name": "R", "position": [0.497, 0, 0]},
  {"name": "Axle", "components": [{"type": "Differential", "LEFT": "/L", "RIGHT": "/R", "SPRING": "/Axle/Mesh", "CENTER": "/Axle/Housing"}],
   "children": [{"name": "Mesh"}, {"name": "Housing"}]},
  {"name": "Top", "position": [3, 2, 0]}, {"name": "Bottom", "position": [3, 1, 0]},
  {"name": "Coil", "components": [{"type": "SuspensionSystem", "UP": "/Top", "DOWN": "/Bottom", "SPRING": "/Coil/Mesh", "ConnectPoint": "/Bottom"}],
   "children": [{"name": "Mesh"}]},
  {"name": "Hub", "position": [0, 0, 5]},
  {"name": "Shaft", "components": [{"type": "CenterDifferential", "CENTER": "/L", "DIFF": "/Hub", "SHAFT": "/Shaft/Mesh", "ConnectPoint": "/L"}],
   "children": [{"name": "Mesh"}]}]})";

TEST(RunningGear, StretchesAcrossTheDistanceAndFacesTheFarPoint) {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/g.json"]})"}, {"scenes/g.json", kScene}}};
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    ASSERT_TRUE(h.start());
    struct Row { float x, scale; const char* what; };
    for (Row r : {Row{0.497f, 1, "mesh length"}, Row{0.994f, 2, "twice"}, Row{0, 0, "coinciding points collapse"}}) {
        h.node("/R")->setPosition({r.x, 0, 0});
        h.frame();
        EXPECT_NEAR(h.node("/Axle/Mesh")->localScale().x, r.scale, 1e-5f) << r.what;
        EXPECT_NEAR(h.node("/Axle/Housing")->localPosition().z, 0.5f * r.x, 1e-5f) << r.what;
    }
    // One hub drops: the housing stays at half the new distance, the axle faces the hub.
    h.node("/R")->setPosition({0.8f, -0.6f, 0});
    h.frame();
    rb::Vec3 mid = h.node("/Axle/Housing")->position();
    EXPECT_NEAR(mid.x, 0.4f, 1e-4f);
    EXPECT_NEAR(mid.y, -0.3f, 1e-4f);
    EXPECT_NEAR(h.node("/Axle/Mesh")->localScale().x, 1.0f / 0.497f, 1e-4f);
    // Coil: scaled along Y, sits on the lower mount, +Z toward the upper one.
    EXPECT_NEAR(h.node("/Coil/Mesh")->localScale().y, 1 / 0.497f, 1e-4f);
    EXPECT_NEAR(h.node("/Coil/Mesh")->position().y, 1, 1e-4f);
    EXPECT_NEAR(h.node("/Coil")->forward().y, 1, 1e-4f);
    // Shaft: scaled along Z to reach the hub 5 units ahead.
    EXPECT_NEAR(h.node("/Shaft/Mesh")->localScale().z, 5 / 0.497f, 1e-3f);
    EXPECT_NEAR(h.node("/Shaft")->forward().z, 1, 1e-4f);
}

}  // namespace
