// Every shader compiles as GLSL ES 3.00 with the header an ES context gets, checked by
// glslangValidator (Debian: glslang-tools), so a phone's driver sees sources it accepts.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/render/gl_device.h"
#include "runtime/render/shaders.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace sh = rb::shaders;

std::string slurpFile(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShaderEs, EveryProgramCompilesAsGlslEs300) {
    if (!rbtest::haveTool("glslangValidator")) GTEST_SKIP() << "glslangValidator is needed (Debian: glslang-tools)";
    struct Program {
        std::string name, vertex, fragment;
    };
    std::vector<Program> programs = {
        {"depth", sh::kDepthVertex, sh::kDepthFragment},  {"depth_instanced", sh::kDepthInstancedVertex, sh::kDepthFragment},
        {"sky", sh::kFullscreenVertex, sh::kSkyFragment}, {"skyview", sh::kSkyViewVertex, sh::kSkyViewFragment},
        {"copy", sh::kFullscreenVertex, sh::kCopyFragment},
        {"ui", sh::kUiVertex, sh::kUiFragment},
    };
    // Every variant of the lit shader the renderer builds.
    for (int v = 0; v < sh::kLitVariants; ++v)
        if (sh::litVariantValid(v))
            programs.push_back({"lit" + std::to_string(v), std::string(sh::litDefines(v)) + sh::kLitVertex,
                                std::string(sh::litDefines(v)) + sh::kLitFragment});
    // Post effects from the content: the prelude plus the effect's own fragment source.
    for (auto& e : fs::directory_iterator(fs::path(RB_CONTENT_DIR) / "shaders"))
        if (e.path().extension() == ".frag")
            programs.push_back({e.path().stem().string(), sh::kFullscreenVertex,
                                std::string(sh::kEffectPrelude) + slurpFile(e.path())});
    ASSERT_GT(programs.size(), 17u) << "the content's effects were found";

    rbtest::TempDir dir;
    const std::string header = rb::gl::versionHeader(true);
    ASSERT_EQ(header.rfind("#version 300 es", 0), 0u);
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        const std::string v = dir.file(p.name + ".vert"), f = dir.file(p.name + ".frag"), log = dir.file(p.name + ".txt");
        std::ofstream(v) << header << p.vertex;
        std::ofstream(f) << header << p.fragment;
        // -l links the two stages, so varyings must match as well.
        const int rc = rbtest::runStatus("glslangValidator -l " + v + " " + f + " >" + log + " 2>&1");
        EXPECT_EQ(rc, 0) << rbtest::slurp(log);
    }
}

}  // namespace
