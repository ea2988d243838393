// Render data headless: procedural meshes, terrain heights, materials shared by
// reference, missing textures, static batching and frustum culling.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/engine/render.h"
#include "runtime/render/gl_math.h"
#include "runtime/render/mesh_data.h"
#include "runtime/render/registry.h"
#include "runtime/render/render_system.h"
#include "runtime/render/texture_data.h"
#include "tests/support/content_dir.h"

namespace {

// Every triangle must face the way its vertex normals say: the renderer culls by it.
void expectOutwardWinding(const rb::MeshData& m, const char* what) {
    // The loop reads three indices at a time, so a leftover one would make it read past the end.
    // The assertion leaves only this helper; the calling test carries on with its next check.
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    int bad = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const auto &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &c = m.vertices[m.indices[i + 2]];
        // The cross product of the edges a to b and a to c points to the side the index order
        // makes the front. It is left unnormalised because only the sign of the dot product below
        // is used.
        rb::Vec3 n = rb::cross(rb::Vec3{b.px - a.px, b.py - a.py, b.pz - a.pz}, rb::Vec3{c.px - a.px, c.py - a.py, c.pz - a.pz});
        rb::Vec3 vn{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
        // Zero counts as bad too: a triangle with no area has a zero cross product, and so faces
        // nowhere.
        if (rb::dot(n, vn) <= 0) ++bad;
    }
    EXPECT_EQ(bad, 0) << what << ": triangles wound against their normals";
}

// Runs each shape through the same checks. The shapes are centred on the origin, so a box of size
// 2, 4, 6 must reach from -1, -2, -3 to 1, 2, 3.
TEST(Meshes, ShapesHaveTheirSizeAndFaceOutward) {
    struct Case {
        const char* what;
        void (*make)(rb::MeshData&);
        rb::Vec3 min, max;
        // Zero skips the count check, as for the sphere. The others follow from the shape: a wedge
        // has two triangular ends and three rectangular sides, 2 + 3 * 2 = 8, and a cylinder of 16
        // segments has 32 triangles round its side and 16 in each cap, 64.
        std::size_t triangles;
    } cases[] = {
        {"box", [](rb::MeshData& m) { rb::makeBox(m, {2, 4, 6}); }, {-1, -2, -3}, {1, 2, 3}, 12},
        {"wedge", [](rb::MeshData& m) { rb::makeWedge(m, {2, 1, 4}); }, {-1, -0.5f, -2}, {1, 0.5f, 2}, 8},
        {"cylinder", [](rb::MeshData& m) { rb::makeCylinder(m, 0.5f, 2, 16); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 64},
        {"sphere", [](rb::MeshData& m) { rb::makeSphere(m, 1, 16); }, {-1, -1, -1}, {1, 1, 1}, 0},
        {"plane", [](rb::MeshData& m) { rb::makePlane(m, {10, 4}, {1, 1}); }, {-5, 0, -2}, {5, 0, 2}, 2},
    };
    for (auto& c : cases) {
        rb::MeshData m;
        c.make(m);
        EXPECT_NEAR(m.bmin.x, c.min.x, 1e-4) << c.what;
        EXPECT_NEAR(m.bmin.y, c.min.y, 1e-4) << c.what;
        EXPECT_NEAR(m.bmin.z, c.min.z, 1e-4) << c.what;
        EXPECT_NEAR(m.bmax.x, c.max.x, 1e-4) << c.what;
        EXPECT_NEAR(m.bmax.y, c.max.y, 1e-4) << c.what;
        EXPECT_NEAR(m.bmax.z, c.max.z, 1e-4) << c.what;
        if (c.triangles) {
            EXPECT_EQ(m.triangleCount(), c.triangles) << c.what;
        }
        expectOutwardWinding(m, c.what);
    }
    // The wedge's slope faces up and back toward +z, where it is low.
    rb::MeshData w;
    rb::makeWedge(w, {1, 1, 1});
    bool slope = false;
    // The slope of a 1 by 1 by 1 wedge has a normal near (0, 0.71, 0.71). The flat faces point
    // along a single axis, so they cannot pass both tests at once.
    for (auto& v : w.vertices) slope |= v.ny > 0.5f && v.nz > 0.5f;
    EXPECT_TRUE(slope);
}

TEST(Meshes, TerrainFollowsItsHillsAndInterpolates) {
    rb::Heightfield f;
    // 33 samples a side make 32 cells, each 2 units wide over the 64 units.
    f.columns = f.rows = 33;
    f.size = {64, 10, 64};
    rb::fillHeights(f, 0.1f, {{{0, 0}, 16, 0.5f}}, {});
    EXPECT_NEAR(f.heightAt(0, 0), 6, 1e-3) << "base 0.1 + hill 0.5 of 10 units";
    EXPECT_NEAR(f.heightAt(30, 30), 1, 1e-3) << "outside the hill: the base";
    // 8 units out is half of the hill's radius of 16, so the height must lie strictly between the
    // base and the top. The exact falloff is left open.
    float mid = f.heightAt(8, 0);
    EXPECT_GT(mid, 1);
    EXPECT_LT(mid, 6);
    rb::MeshData m;
    rb::makeTerrain(m, f, {4, 4});
    EXPECT_EQ(m.vertexCount(), 33u * 33u);
    EXPECT_EQ(m.triangleCount(), 32u * 32u * 2);
    // The upper bound follows the highest sample, 6, and not the 10 units the field's size allows.
    EXPECT_NEAR(m.bmax.y, 6, 1e-3);
    ASSERT_NE(m.heightfield(), nullptr);
    expectOutwardWinding(m, "terrain");
}

// A terrain file's grid is made on first need; until then its counts and bounds already
// read as the grid's, and the grid it makes is the one makeTerrain makes.
TEST(Meshes, ATerrainFileMakesItsGridOnFirstNeedAsMakeTerrainDoes) {
    rbtest::ContentDir c{{{"meshes/t.json", R"({"shape": "terrain", "size": [40, 8, 30], "resolution": 17,
        "uvScale": [2, 3], "heights": {"base": 0.2, "hills": [{"center": [5, -3], "radius": 9, "height": 0.6}],
        "noise": {"amplitude": 0.1, "scale": 6, "seed": 4}}})"}}};
    std::string err;
    auto asset = rb::loadMeshFile(c.path() + "/meshes/t.json", "meshes/t.json", c.path(), err);
    ASSERT_NE(asset, nullptr) << err;
    // The reference borrows from asset, which has to stay alive for the rest of the test.
    auto& lazy = static_cast<rb::MeshData&>(*asset);
    ASSERT_NE(lazy.heightfield(), nullptr);
    // The mesh to compare with is built from the lazy mesh's own heightfield and the file's
    // uvScale, so a difference found below comes from how the grid is made and not from its input.
    rb::MeshData eager;
    rb::makeTerrain(eager, *lazy.heightfield(), {2, 3});

    // Asking for the heightfield above must not have made the grid. These checks have to run
    // before ensureGeometry, which ends the pending state.
    EXPECT_TRUE(lazy.geometryPending());
    EXPECT_TRUE(lazy.vertices.empty());
    EXPECT_EQ(lazy.vertexCount(), eager.vertexCount());
    EXPECT_EQ(lazy.triangleCount(), eager.triangleCount());
    for (int k = 0; k < 3; ++k) {
        // Compared exactly, without a tolerance: the bounds given before the grid exists must be
        // the same floats the finished grid has.
        EXPECT_EQ((&lazy.bmin.x)[k], (&eager.bmin.x)[k]) << k;
        EXPECT_EQ((&lazy.bmax.x)[k], (&eager.bmax.x)[k]) << k;
    }

    lazy.ensureGeometry();
    EXPECT_FALSE(lazy.geometryPending());
    // A fatal check, because the memcmp below reads eager's byte count from both arrays.
    ASSERT_EQ(lazy.vertices.size(), eager.vertices.size());
    EXPECT_EQ(lazy.indices, eager.indices);
    EXPECT_EQ(0, std::memcmp(lazy.vertices.data(), eager.vertices.data(), eager.vertices.size() * sizeof(rb::Vertex)));
    ASSERT_NE(lazy.heightfield(), nullptr);
    EXPECT_EQ(lazy.heightfield()->heights, eager.field.heights);
    lazy.ensureGeometry();  // once only
    EXPECT_EQ(lazy.vertices.size(), eager.vertices.size());
}

TEST(Meshes, BadDescriptionsNameTheFileAndTheKey) {
    // Each file holds a single fault, so the message it gives can be matched to that fault. The
    // image named in e.json is absent from this folder.
    rbtest::ContentDir c{{{"meshes/a.json", R"({"shape": "cube"})"},
                            {"meshes/b.json", R"({"shape": "box", "size": [1, 2]})"},
                            {"meshes/c.json", R"({"shape": "box", "colour": 1})"},
                            {"meshes/d.json", R"({"shape": "terrain", "resolution": 1})"},
                            {"meshes/e.json", R"({"shape": "terrain", "heights": {"image": "textures/none.png"}})"}}};
    struct Case {
        const char* file;
        const char* expect;
    } cases[] = {{"meshes/a.json", "meshes/a.json: /shape: unknown shape 'cube'"},
                 {"meshes/b.json", "meshes/b.json: /size: expected [x, y, z]"},
                 {"meshes/c.json", "meshes/c.json: /colour: unknown key"},
                 {"meshes/d.json", "meshes/d.json: /resolution"},
                 {"meshes/e.json", "meshes/e.json: /heights/image: textures/none.png"}};
    for (auto& k : cases) {
        std::string err;
        // The full path finds the file, while the short name is the one the expected messages
        // carry. The content folder is passed separately from both.
        auto m = rb::loadMeshFile(c.path() + "/" + k.file, k.file, c.path(), err);
        EXPECT_EQ(m, nullptr) << k.file;
        // A substring search, so the wording after a key such as /resolution stays free to change.
        EXPECT_NE(err.find(k.expect), std::string::npos) << err;
    }
}

// A, B and C share the red material and are marked static one by one; Moving has the same mesh and
// material but no mark of its own, and Lonely is static with a material nobody else uses. Cam
// stands 10 units back on -z, with the origin straight ahead.
const char* kScene = R"({"name": "R", "nodes": [
  {"name": "Env", "components": [{"type": "Environment", "skybox": "materials/sky.json", "ambientSky": "#336699"}]},
  {"name": "Sun", "components": [{"type": "Light", "kind": "directional"}]},
  {"name": "Lamp", "components": [{"type": "Light", "kind": "point", "range": 5}]},
  {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera", "fieldOfView": 50, "depth": 1}]},
  {"name": "Mini", "components": [{"type": "Camera", "targetTexture": "textures/mini.json", "orthographic": true}]},
  {"name": "Static", "static": true, "children": [
    {"name": "A", "static": true, "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/red.json"}]},
    {"name": "B", "static": true, "position": [3, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/red.json"}]},
    {"name": "C", "static": true, "position": [6, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/red.json"}]},
    {"name": "Moving", "position": [9, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/red.json"}]},
    {"name": "Lonely", "static": true, "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/blue.json"}]}
  ]},
  {"name": "Probe", "components": [{"type": "ReflectionProbe"}]}
]})";

// Every test gets its own content folder and a freshly started engine, so changing a material or
// switching a node off does not reach the next test.
struct RenderScene : ::testing::Test {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/r.json"]})"},
                                  {"scenes/r.json", kScene},
                                  {"meshes/box.json", R"({"shape": "box"})"},
                                  {"materials/red.json", R"({"color": "#ff0000", "floats": {"_Reflectivity": 0.5}})"},
                                  {"materials/blue.json", R"({"color": [0, 0, 1]})"},
                                  {"materials/sky.json", R"({"shader": "sky"})"},
                                  {"textures/mini.json", R"({"width": 256, "height": 128})"}}};
    // Declared after content so that it is destroyed first, while the folder it was started from
    // still exists.
    std::unique_ptr<rbtest::Harness> h;
    void SetUp() override {
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        h = std::make_unique<rbtest::Harness>(o);
        // A fatal failure here makes gtest skip the test body, which would otherwise use an engine
        // that never started.
        ASSERT_TRUE(h->start());
        h->frame();
    }
    // The path must name a node that carries a MeshRenderer, since the result is dereferenced
    // unchecked.
    rb::MeshRenderer& mr(const char* path) { return *h->node(path)->get<rb::MeshRenderer>(); }
};

TEST_F(RenderScene, ComponentsKeepTheirDataHeadlessAndMaterialsAreShared) {
    EXPECT_EQ(h->node("/Lamp")->get<rb::Light>()->type(), rb::LightType::Point);
    EXPECT_EQ(h->node("/Sun")->get<rb::Light>()->type(), rb::LightType::Directional);
    rb::Camera* mini = h->node("/Mini")->get<rb::Camera>();
    ASSERT_NE(mini->targetTexture, nullptr);
    EXPECT_TRUE(mini->targetTexture->isRenderTarget());
    // The size comes from textures/mini.json, not from the screen.
    EXPECT_EQ(mini->pixelSize(), (rb::Vec2{256, 128}));
    EXPECT_EQ(rb::Camera::main(), h->node("/Cam")->get<rb::Camera>()) << "the render-target camera is not the player's view";
    // The environment reached the global settings; the sky declares _Exposure.
    ASSERT_NE(rb::renderSettings().skybox, nullptr);
    EXPECT_TRUE(rb::renderSettings().skybox->hasFloat("_Exposure"));
    // The material file names just its shader, so the value 1 is the sky's own default and not
    // something read from the file.
    EXPECT_FLOAT_EQ(rb::renderSettings().skybox->getFloat("_Exposure"), 1);
    rb::renderSettings().skybox->setFloat("_Exposure", 0.1f);
    // The last byte of #336699 is 0x99, 153, and 153 / 255 = 0.6. It is read after the exposure
    // was lowered, which must not scale it.
    EXPECT_NEAR(rb::renderSettings().ambientSkyColor.b, 0.6f, 1e-6);
    // One material, every user: painting one box paints them all.
    rb::Material* red = mr("/Static/A").material;
    EXPECT_EQ(red, mr("/Static/Moving").material);
    mr("/Static/Moving").material->color = rb::Color::green();
    EXPECT_EQ(mr("/Static/A").material->color, rb::Color::green());
    EXPECT_FLOAT_EQ(red->getFloat("_Reflectivity"), 0.5f);
    EXPECT_FALSE(red->hasFloat("_Noise"));
}

TEST_F(RenderScene, CameraProjectsAndCastsRaysThroughTheSamePoint) {
    // The screen size is global. It is set back at the end of the test, which is reached even
    // after a failure because the checks here are not fatal ones.
    rb::setScreenSize(1280, 720);
    rb::Camera& cam = *h->node("/Cam")->get<rb::Camera>();
    rb::Vec3 s = cam.worldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(s.x, 640, 1e-2);
    EXPECT_NEAR(s.y, 360, 1e-2);
    // For a screen point, z is the distance in front of the camera: from z = -10 to the origin,
    // 10.
    EXPECT_NEAR(s.z, 10, 1e-4);
    rb::Vec3 right = cam.worldToScreenPoint({1, 1, 0});
    EXPECT_GT(right.x, 640) << "+x is to the right of the screen";
    EXPECT_GT(right.y, 360) << "+y is up";
    rb::Vec3 o, d;
    cam.screenPointToRay({right.x, right.y}, o, d);
    // Follows the ray to the plane z = 0, where the projected point lay. Dividing by d.z makes
    // this work whatever the length of d.
    rb::Vec3 p = o + d * ((0 - o.z) / d.z);
    EXPECT_NEAR(p.x, 1, 1e-3);
    EXPECT_NEAR(p.y, 1, 1e-3);
    rb::setScreenSize(1920, 1080);
}

TEST_F(RenderScene, StaticBatchingCombinesStaticMeshesByMaterialAndFallsBackWhenOneGoes) {
    rb::RenderSystem& rs = *rb::RenderSystem::instance();
    EXPECT_EQ(rb::staticBatch(h->node("/Static")), 3) << "A, B and C; Moving is not static; Lonely has no partner";
    EXPECT_EQ(rs.batchCount(), 1);
    EXPECT_TRUE(mr("/Static/B").isBatched());
    EXPECT_FALSE(mr("/Static/Moving").isBatched());
    EXPECT_FALSE(mr("/Static/Lonely").isBatched());
    EXPECT_EQ(rb::staticBatch(h->node("/Static")), 0) << "batching again adds nothing";
    // Losing one member drops the whole batch. A and C could still make a pair, but no new batch
    // is built for them.
    h->node("/Static/B")->setActive(false);
    h->frame();
    EXPECT_EQ(rs.batchCount(), 0);
    EXPECT_FALSE(mr("/Static/A").isBatched()) << "the others draw on their own again";
}

TEST_F(RenderScene, ProbesCaptureOncePerRequest) {
    rb::ReflectionProbe& p = *h->node("/Probe")->get<rb::ReflectionProbe>();
    // Later counts are compared with this one, so it does not matter how many captures starting up
    // took.
    std::uint64_t n = p.renderCount();
    EXPECT_GE(n, 1u) << "a probe captures once when enabled";
    h->frame(3);
    EXPECT_EQ(p.renderCount(), n);
    p.renderNow();
    // Two requests before the same frame merge into one capture, hence n + 1 below and not n + 2.
    p.renderNow();
    h->frame();
    EXPECT_EQ(p.renderCount(), n + 1);
}

TEST(RenderAssets, MissingTextureIsAMagentaStandInWithAnErrorNamingBothFiles) {
    rbtest::ContentDir c{{{"scenes/build.json", R"({"scenes": ["scenes/t.json"]})"},
                            {"scenes/t.json", R"({"name": "T", "nodes": [
                               {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                                 {"name": "Pic", "components": [{"type": "Image", "texture": "textures/gone.png"}]}]},
                               {"name": "Box", "components": [{"type": "MeshRenderer", "material": "materials/m.json"}]}]})"},
                            {"materials/m.json", R"({"texture": "textures/gone.png"})"}}};
    rbtest::HarnessOptions o;
    o.contentDir = c.path();
    rbtest::Harness h(o);
    std::vector<rb::LoadError> errors;
    // The engine is started directly to get at the list of load errors.
    ASSERT_TRUE(h.engine().start(errors)) << "the scene still loads";
    // Fatal, as both entries are indexed below. The same missing file is reported once for the
    // image in the scene and once for the material.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].file, "scenes/t.json");
    EXPECT_NE(errors[0].str().find("Texture 'textures/gone.png'"), std::string::npos) << errors[0].str();
    EXPECT_NE(errors[1].str().find("materials/m.json: /texture: Texture 'textures/gone.png'"), std::string::npos) << errors[1].str();
    // The cast reaches the implementation class, where the missing flag and the pixels can be
    // read.
    auto* tex = dynamic_cast<rb::TextureImpl*>(rb::findNode("/Canvas/Pic")->get<rb::Image>()->texture);
    ASSERT_NE(tex, nullptr);
    EXPECT_TRUE(tex->missing());
    EXPECT_EQ(tex->rgba[0], 255);
    EXPECT_EQ(tex->rgba[1], 0);
    EXPECT_EQ(tex->rgba[2], 255);
    EXPECT_EQ(rb::findNode("/Box")->get<rb::MeshRenderer>()->material->mainTexture, tex) << "one stand-in, shared";
}

TEST(Culling, SpheresOutsideTheFrustumAreRejected) {
    rb::Camera cam;  // not in a scene: only its settings are used
    // The view is applied first and the projection second, so the planes taken from the product
    // are in world space. With no rotation the camera looks along +z.
    glm::mat4 vp = rb::projection(cam, 16.0f / 9.0f) * rb::viewFrom({0, 0, 0}, rb::Quat{});
    rb::Frustum f;
    f.fromMatrix(vp);
    // The sphere at z = 0.1 with radius 0.5 reaches from -0.4 to 0.6: partly behind the camera, it
    // must still be kept. The one at z = 2000 lies ahead but past the far plane.
    struct Case {
        glm::vec3 c;
        float r;
        bool visible;
    } cases[] = {{{0, 0, 10}, 1, true},   {{0, 0, -10}, 1, false}, {{100, 0, 10}, 1, false},
                 {{7, 0, 10}, 2, true},   {{0, 0, 0.1f}, 0.5f, true}, {{0, 0, 2000}, 1, false}};
    for (auto& k : cases)
        EXPECT_EQ(f.sphereVisible(k.c, k.r), k.visible) << k.c.x << "," << k.c.y << "," << k.c.z;
}

}  // namespace
