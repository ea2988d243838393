// Scattered props headless: where they land (on the ground, clear of the route and of the
// kept nodes), that the same seed lands them the same way, that they add nothing to the
// scene tree, and the worn-track mask along the route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/render/prop_scatter.h"
#include "runtime/render/registry.h"
#include "runtime/render/texture_data.h"
#include "tests/support/content_dir.h"
#include "tests/support/harness.h"

namespace {

// A 120 m square with one hill; the route runs along z at x = 0 and turns east; a kept
// spot (a bay, say) sits off the route.
const char* kScene = R"({"name": "S", "nodes": [
  {"name": "Ground", "position": [0, -1, 0], "components": [
    {"type": "MeshRenderer", "mesh": "meshes/ground.json"},
    {"type": "PropScatter", "route": "/Route", "clearOf": ["/Keep"], "seed": SEED,
     "rocks": 25, "bushes": 30, "trees": 20, "routeClearance": 6, "clearance": 8}]},
  {"name": "Route", "children": [
    {"name": "A", "position": [0, 0, -50]}, {"name": "B", "position": [0, 0, 10]}, {"name": "C", "position": [40, 0, 10]}]},
  {"name": "Keep", "children": [{"name": "Bay", "position": [-30, 0, 30], "children": [{"name": "finish", "position": [0, 0, 4]}]}]}
]})";

std::string scene(int seed) {
    std::string s = kScene;
    s.replace(s.find("SEED"), 4, std::to_string(seed));
    return s;
}

struct Scatter {
    rbtest::ContentDir content;
    std::unique_ptr<rbtest::Harness> h;
    explicit Scatter(int seed)
        : content{{{"scenes/build.json", R"({"scenes": ["scenes/s.json"]})"},
                   {"scenes/s.json", scene(seed)},
                   {"meshes/ground.json",
                    R"({"shape": "terrain", "size": [120, 10, 120], "resolution": 61, "heights": {"base": 0.1, "hills": [{"center": [30, -30], "radius": 20, "height": 0.5}]}})"}}} {
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        h = std::make_unique<rbtest::Harness>(o);
    }
    bool start() {
        if (!h->start()) return false;
        h->frame(2);
        return true;
    }
    rb::PropScatter& props() { return *h->node("/Ground")->get<rb::PropScatter>(); }
};

float segmentDistance(float x, float z, rb::Vec3 a, rb::Vec3 b) {
    float dx = b.x - a.x, dz = b.z - a.z;
    float t = std::clamp(((x - a.x) * dx + (z - a.z) * dz) / (dx * dx + dz * dz), 0.0f, 1.0f);
    return std::hypot(a.x + dx * t - x, a.z + dz * t - z);
}

TEST(PropScatter, PropsStandOnTheGroundClearOfTheRouteAndTheKeptNodes) {
    Scatter s(3);
    ASSERT_TRUE(s.start());
    rb::PropScatter& p = s.props();
    const rb::Heightfield* field = s.h->node("/Ground")->get<rb::MeshRenderer>()->mesh->heightfield();
    ASSERT_NE(field, nullptr);
    const rb::Vec3 route[3] = {{0, 0, -50}, {0, 0, 10}, {40, 0, 10}};
    const rb::Vec3 kept[2] = {{-30, 0, 30}, {-30, 0, 34}};
    const int wanted[rb::PropScatter::kKinds] = {25, 30, 20};
    for (int k = 0; k < rb::PropScatter::kKinds; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(p.placed(k), 0u);
        EXPECT_LE(p.placed(k), std::size_t(wanted[k]));
        const std::vector<float>& m = p.kind(k).matrices;
        for (std::size_t i = 0; i + 16 <= m.size(); i += 16) {
            float x = m[i + 12], y = m[i + 13], z = m[i + 14];
            EXPECT_GT(std::min(segmentDistance(x, z, route[0], route[1]), segmentDistance(x, z, route[1], route[2])), 6.0f)
                << "at " << x << ", " << z;
            for (const rb::Vec3& q : kept) EXPECT_GT(std::hypot(q.x - x, q.z - z), 8.0f) << "at " << x << ", " << z;
            // Inside the ground's edge, and sitting on it (sunk a little, never floating).
            EXPECT_LT(std::fabs(x), 60.0f);
            EXPECT_LT(std::fabs(z), 60.0f);
            float ground = -1 + field->heightAt(x, z);
            EXPECT_LE(y, ground + 1e-3f);
            EXPECT_GT(y, ground - 0.5f);
            // Upright: the model's up axis is +y.
            EXPECT_NEAR(m[i + 4], 0, 1e-5);
            EXPECT_NEAR(m[i + 6], 0, 1e-5);
            EXPECT_GT(m[i + 5], 0);
        }
        // The draw's bounds hold every copy.
        for (std::size_t i = 0; i + 16 <= m.size(); i += 16) {
            EXPECT_GE(m[i + 12], p.kind(k).bmin.x);
            EXPECT_LE(m[i + 12], p.kind(k).bmax.x);
        }
    }
    // Purely visual: no nodes or components appear for the props.
    EXPECT_EQ(s.h->node("/Ground")->childCount(), 0u);
    EXPECT_EQ(s.h->node("/Ground")->components().size(), 2u);
}

TEST(PropScatter, TheSameSeedPlacesTheSamePropsAndAnotherSeedOthers) {
    // One runtime at a time: each load ends before the next.
    auto place = [](int seed) {
        std::vector<std::vector<float>> out;
        Scatter s(seed);
        EXPECT_TRUE(s.start());
        for (int k = 0; k < rb::PropScatter::kKinds; ++k) out.push_back(s.props().kind(k).matrices);
        return out;
    };
    auto first = place(3);
    EXPECT_EQ(place(3), first);
    EXPECT_NE(place(4), first);
}

TEST(PropScatter, TheTrackMaskIsSetAlongTheRouteAndClearAwayFromIt) {
    Scatter s(3);
    ASSERT_TRUE(s.start());
    auto* mask = static_cast<rb::TextureImpl*>(rb::renderRegistry().trackMask);
    ASSERT_NE(mask, nullptr);
    const float* rect = rb::renderRegistry().trackRect;
    // The red channel at a world point, as the terrain shader samples it (rows from the top).
    auto at = [&](float x, float z) {
        int i = std::clamp(int((x - rect[0]) * rect[2] * float(mask->w)), 0, mask->w - 1);
        int j = std::clamp(int((z - rect[1]) * rect[3] * float(mask->h)), 0, mask->h - 1);
        return mask->rgba[static_cast<std::size_t>(((mask->h - 1 - j) * mask->w + i) * 4)];
    };
    EXPECT_EQ(at(0, -20), 255);
    EXPECT_EQ(at(20, 10), 255);
    EXPECT_EQ(at(-20, -20), 0);
    EXPECT_EQ(at(30, 40), 0);
    // The scene going away takes the mask with it.
    s.h.reset();
    EXPECT_EQ(rb::renderRegistry().trackMask, nullptr);
}

}  // namespace
