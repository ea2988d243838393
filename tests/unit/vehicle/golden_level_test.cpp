// Level 1 driven by the route driver, headless at a fixed frame step: the whole probe
// output (the run every second, the store at the end) hashed against a constant.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/golden.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

// Update deliberately, in the commit that changes how a level plays.
constexpr std::uint64_t kLevelOneGolden = 0xe5bf0f921c0813fdull;

TEST(GoldenState, LevelOneAutodrive) {
    rbtest::TempDir dir;
    const std::string script = dir.path() + "/run.txt";
    {
        std::ofstream s(script);
        for (int t = 1; t <= 60; ++t) s << "at " << t << " print gameplay\n";
        for (const char* key : {"cash", "LevelsUnlocked", "default_vehicle"}) s << "at 60 print store " << key << "\n";
        s << "at 60 quit\n";
    }
    const std::string out = rbtest::runOutput(std::string(RB_BINARY) + " --headless --level 1 --autodrive --frame-dt 0.05 --data-dir '" +
                                              dir.path() + "/data' --script '" + script + "' 2>/dev/null");
    // The run got somewhere: won, paid out, one more level open.
    EXPECT_NE(out.find(R"("completed":true)"), std::string::npos) << out;
    EXPECT_NE(out.find(R"({"t":60.000,"probe":"store","key":"LevelsUnlocked","value":1})"), std::string::npos) << out;
    const std::uint64_t h = rbtest::fnv1a(out);
    char line[64];
    std::snprintf(line, sizeof line, "hash 0x%016" PRIx64, h);
    EXPECT_EQ(h, kLevelOneGolden) << out << line;
}

}  // namespace
