// The night-vision effect drawn for real (SDL's offscreen driver on llvmpipe): pixel
// probes of the frame after a change of Vignette, a shader lacking "_Flicker", no
// shader at all; and the shader compiled as GLSL ES 3.00 when glslangValidator is here.
// Also the mirror floor: a probe kept below it by ProbeRef shows what stands above.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/fx/SceneUtils.h"
#include "game/fx/UBNightVisionsPE.h"
#include "game/register.h"
#include "platform/engine/audio.h"
#include "runtime/render/registry.h"
#include "runtime/render/render_system.h"
#include "runtime/render/window.h"
#include "runtime/runtime.h"
#include "tests/support/process.h"
#include "tests/support/content_dir.h"
#include "tests/support/window_runtime.h"

namespace {

std::string realFile(const std::string& rel) {
    std::ifstream f(rb::defaultContentDir() + "/" + rel);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A camera that sees only its grey clear colour, so every pixel of the raw image is the
// same and whatever differs across the frame is the effect's doing.
const char* kScene = R"({"name": "N", "nodes": [
  {"name": "Cam", "components": [{"type": "Camera", "clearFlags": "color", "backgroundColor": [0.3, 0.3, 0.3, 1]},
     {"type": "UBNightVisionsPE", "Shader": "shaders/nightvision.json", "Noise": 0, "Flicker": 0, "Vignette": 5}]}
]})";

constexpr int kW = 320, kH = 180;

struct NightVision : ::testing::Test, rbtest::WindowRuntime {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/n.json"]})"},
                                  {"scenes/n.json", kScene},
                                  {"shaders/nightvision.json", realFile("shaders/nightvision.json")},
                                  {"shaders/nightvision.frag", realFile("shaders/nightvision.frag")},
                                  {"shaders/noflicker.json",
                                   R"({"fragment": "shaders/nightvision.frag", "properties": {"_Noise": 0.5, "_Power": 0.5, "_Vignette": 5}})"}}};
    rbtest::TempDir data;
    std::vector<std::uint8_t> px;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(open(kW, kH, content.path(), data.path()));
    }
    void TearDown() override { close(); }
    UBNightVisionsPE& nv() { return *rb::findNode("/Cam")->get<UBNightVisionsPE>(); }
    void frame() {
        rt->engine().frame(1.0 / 60.0);
        int w = 0, h = 0;
        ASSERT_TRUE(rb::RenderSystem::instance()->readPixels(px, w, h));
        ASSERT_EQ(w, kW);
    }
    // RGB of a pixel, y from the top.
    rb::Vec3 at(int x, int y) const {
        const std::uint8_t* p = &px[static_cast<std::size_t>((y * kW + x) * 4)];
        return {float(p[0]), float(p[1]), float(p[2])};
    }
    rb::Vec3 center() const { return at(kW / 2, kH / 2); }
    rb::Vec3 corner() const { return at(2, 2); }
};

TEST_F(NightVision, GreenPhosphorAndAVignetteChangeShowsOnTheNextFrame) {
    frame();
    rb::Vec3 c = center(), k = corner();
    EXPECT_GT(c.y, 150) << "the dim grey image is lifted";
    EXPECT_GT(c.y, c.x + 80) << "and shown green";
    EXPECT_GT(c.y, c.z + 80);
    EXPECT_LT(k.y, c.y * 0.3f) << "corners dark with Vignette 5: " << k.y << " vs " << c.y;
    nv().Vignette = 0;
    frame();
    EXPECT_NEAR(corner().y, center().y, 2) << "no vignette: the corner is as bright as the middle";
    EXPECT_NEAR(center().y, c.y, 2) << "the middle had no vignette to lose";
    nv().Vignette = 2;
    frame();
    EXPECT_GT(corner().y, k.y + 20);
    EXPECT_LT(corner().y, center().y - 20);
    EXPECT_EQ(nv().material(), nv().material()) << "one material kept";
}

TEST_F(NightVision, PowerAndTheMaterialKeptAcrossFrames) {
    frame();
    rb::Material* m = nv().material();
    ASSERT_NE(m, nullptr);
    float bright = center().y;
    nv().Power = 0;
    frame();
    EXPECT_EQ(nv().material(), m) << "the same material, its values set again";
    EXPECT_LT(center().y, bright - 40) << "less gain, a darker image";
    EXPECT_FLOAT_EQ(m->getFloat("_Power"), 0);
}

TEST_F(NightVision, AShaderWithoutFlickerStillGetsTheOtherThree) {
    std::string err;
    rb::Asset* a = rt->engine().loadAsset("Shader", "shaders/noflicker.json", err);
    ASSERT_NE(a, nullptr) << err;
    nv().Shader = dynamic_cast<rb::Shader*>(a);
    nv().Noise = 0.25f;
    nv().Power = 0.75f;
    nv().Flicker = 0.9f;
    nv().Vignette = 5;
    frame();
    rb::Material& m = *nv().material();
    EXPECT_EQ(m.shader(), nv().Shader) << "rebuilt for the new shader";
    EXPECT_FALSE(m.hasFloat("_Flicker")) << "a property the shader lacks is not added";
    EXPECT_FLOAT_EQ(m.getFloat("_Noise"), 0.25f);
    EXPECT_FLOAT_EQ(m.getFloat("_Power"), 0.75f);
    EXPECT_FLOAT_EQ(m.getFloat("_Vignette"), 5);
    EXPECT_LT(corner().y, center().y * 0.3f) << "the vignette reached the shader";
    nv().Vignette = 0;
    frame();
    EXPECT_GT(corner().y, center().y * 0.6f);
}

TEST_F(NightVision, WithoutAShaderNothingIsDrawnAndTheImagePassesUnchanged) {
    nv().Shader = nullptr;
    frame();
    EXPECT_EQ(nv().material(), nullptr);
    for (rb::Vec3 p : {center(), corner()}) {
        EXPECT_NEAR(p.x, p.y, 2) << "grey, not green";
        EXPECT_NEAR(p.y, p.z, 2);
    }
    EXPECT_NEAR(center().y, corner().y, 2) << "no vignette";
}

// The camera draws through an off-screen image only while something will draw into it:
// an enabled effect with a shader, or a render scale below 1. Otherwise it renders
// straight to the screen, and an audio listener on its node changes nothing.
TEST_F(NightVision, TheCameraDrawsStraightToTheScreenUnlessAnEffectWillDraw) {
    rb::Node* cam = rb::findNode("/Cam");
    cam->add<rb::AudioListener>();  // a component that draws nothing
    rb::Shader* shader = nv().Shader;
    struct Case {
        const char* what;
        bool enabled;
        bool withShader;
        float scale;
        int offscreen;
        bool green;
    } cases[] = {
        {"effect on", true, true, 1, 1, true},
        {"effect disabled", false, true, 1, 0, false},
        {"effect without a shader", true, false, 1, 0, false},
        {"half scale, effect disabled", false, true, 0.5f, 1, false},
        {"half scale, effect on", true, true, 0.5f, 1, true},
        {"full scale again, effect disabled", false, true, 1, 0, false},
    };
    auto* rs = rb::RenderSystem::instance();
    for (auto& c : cases) {
        nv().setEnabled(c.enabled);
        nv().Shader = c.withShader ? shader : nullptr;
        rs->setRenderScale(c.scale);
        frame();
        EXPECT_EQ(rs->stats().offscreenCameras, c.offscreen) << c.what;
        rb::Vec3 p = center();
        if (c.green) {
            EXPECT_GT(p.y, p.x + 80) << c.what << ": the effect drew";
        } else {
            EXPECT_NEAR(p.x, 77, 2) << c.what << ": the camera's own grey";
            EXPECT_NEAR(p.y, 77, 2) << c.what;
            EXPECT_NEAR(corner().y, 77, 2) << c.what << ": every pixel of it";
        }
    }
    rs->setRenderScale(1);
}

TEST(NightVisionShader, CompilesAsGlslEs300) {
    if (!rbtest::haveTool("glslangValidator")) GTEST_SKIP() << "glslangValidator (glslang-tools) is not installed";
    rbtest::TempDir dir;
    std::string file = dir.path() + "/nv.frag";
    std::ofstream(file) << "#version 300 es\nprecision mediump float;\nin vec2 vUv;\nin vec2 vNdc;\n"
                           "uniform sampler2D _MainTex;\nuniform float _Time;\nout vec4 fragColor;\n"
                        << realFile("shaders/nightvision.frag");
    std::string out = dir.path() + "/out.txt";
    EXPECT_EQ(rbtest::runStatus("glslangValidator " + file + " >" + out + " 2>&1"), 0) << rbtest::slurp(out);
}

// A red box above a black polished floor, the camera looking at both; the probe below
// the floor follows the camera. Only when the floor is marked "_Mirror" does the probe
// see past it, and the red shows in the floor under the box.
int redPixelsInTheFloor(float mirror) {
    std::string floorMat = R"({"color": "#000000", "floats": {"_Reflectivity": 1, "_Mirror": )" + std::to_string(mirror) + "}}";
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/m.json"]})"},
                                  {"scenes/m.json", R"({"name": "M", "nodes": [
      {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "shadows": false}]},
      {"name": "Cam", "position": [0, 2, -6], "rotation": [15, 0, 0], "components": [{"type": "Camera", "clearFlags": "color"}]},
      {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "MeshRenderer", "mesh": "meshes/floor.json", "material": "materials/floor.json"}]},
      {"name": "Box", "position": [0, 1.5, 2], "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/red.json"}]},
      {"name": "Probe", "components": [{"type": "ReflectionProbe", "resolution": 64}, {"type": "ProbeRef"}]}]})"},
                                  {"meshes/floor.json", R"({"shape": "box", "size": [20, 0.2, 20]})"},
                                  {"meshes/box.json", R"({"shape": "box"})"},
                                  {"materials/floor.json", floorMat},
                                  {"materials/red.json", R"({"color": "#ff0000"})"}}};
    rbtest::TempDir data;
    std::string err;
    rb::WindowOptions wo;
    wo.width = kW;
    wo.height = kH;
    wo.vsync = false;
    auto window = rb::Window::open(wo, err);
    if (!window) return -1;
    rb::setScreenSize(kW, kH);
    registerGameTypes();
    rb::RuntimeOptions o;
    o.headless = false;
    o.contentDir = content.path();
    o.dataDir = data.path();
    auto rt = rb::Runtime::create(o, err);
    std::vector<rb::LoadError> errors;
    if (!rt || !rt->engine().start(errors) || !errors.empty()) return -2;
    rt->engine().frame(1.0 / 60.0);
    rt->engine().frame(1.0 / 60.0);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    rb::RenderSystem::instance()->readPixels(px, w, h);
    int red = 0;
    // The box itself is drawn above the screen's middle; its mirror image below it.
    for (int y = kH / 2 + 5; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::uint8_t* p = &px[static_cast<std::size_t>((y * kW + x) * 4)];
            if (p[0] > p[1] + 50 && p[0] > p[2] + 50) ++red;
        }
    rt.reset();
    window.reset();
    rb::setScreenSize(1920, 1080);
    return red;
}

TEST(MirrorFloor, TheProbeBelowAMirrorSurfaceSeesWhatStandsAboveIt) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    int mirrored = redPixelsInTheFloor(1);
    if (mirrored == -1) GTEST_SKIP() << "no GL context here";
    ASSERT_GE(mirrored, 0) << "the fixture did not start";
    int blocked = redPixelsInTheFloor(0);
    EXPECT_GT(mirrored, 100) << "the box's reflection in the floor";
    EXPECT_LT(blocked, mirrored / 10) << "unmarked, the floor hides the box from its own probe";
}

}  // namespace
