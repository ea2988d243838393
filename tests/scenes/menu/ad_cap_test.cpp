// The primary network's frequency cap through the real program: ten level starts, each
// with its pause, ask for an interstitial twenty times; the shipped settings show at most
// one a minute, and with the cap taken out every request that finds an ad loaded shows.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

// Menu → garage → level mode → level 1, then pause and home, ten times.
std::string tenLevelStarts() {
    std::ostringstream s;
    int t = 16;
    for (int i = 0; i < 10; ++i, t += 18) {
        s << "at " << t << " wait active /Canvas/menu_panel/PlayButton 30\n"
          << "at " << t << " press /Canvas/menu_panel/PlayButton\n"
          << "at " << t << ".2 press /Canvas/garage_panel/BaseView/vehicle_unlock_Panel/SelectButton\n"
          << "at " << t << ".4 press /Canvas/mode_panel/LevelModeButton\n"
          << "at " << t << ".6 press /Canvas/levelSelection_panel/Scroll/level_panel/0\n"
          << "at " << t + 2 << " wait active /Canvas/HUD/PauseButton 30\n"
          << "at " << t + 8 << " press /Canvas/HUD/PauseButton\n"
          << "at " << t + 9 << " wait active /Canvas/level_pause/Home 30\n"
          << "at " << t + 15 << " press /Canvas/level_pause/Home\n";
    }
    s << "at " << t << " quit\n";
    return s.str();
}

struct PlayResult {
    int rc = -1;
    int levelStarts = 0;
    std::vector<double> interstitials;  // impression times, seconds
};

PlayResult play(const std::string& extraArgs) {
    rbtest::TempDir dir;
    const std::string script = dir.path() + "/starts.txt";
    std::ofstream(script) << tenLevelStarts();
    PlayResult r;
    r.rc = rbtest::runStatus(std::string(RB_BINARY) + " --headless --frame-dt 0.05 --seconds 400 --data-dir " +
                             dir.path() + " --script " + script + " " + extraArgs + " >/dev/null 2>&1");
    std::istringstream lines(rbtest::slurp(dir.path() + "/analytics.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json e = nlohmann::json::parse(line);
        if (e["name"] == "level_start0") ++r.levelStarts;
        if (e["name"] == "ad_impression" && e["params"].value("format", "") == "interstitial")
            r.interstitials.push_back(e["time"].get<double>());
    }
    return r;
}

}  // namespace

TEST(AdFrequency, TheShippedCapShowsAtMostOneInterstitialAMinuteOverTenLevelStarts) {
    const PlayResult capped = play("");
    ASSERT_EQ(capped.rc, 0);
    ASSERT_EQ(capped.levelStarts, 10);
    ASSERT_FALSE(capped.interstitials.empty());
    for (std::size_t i = 1; i < capped.interstitials.size(); ++i)
        EXPECT_GE(capped.interstitials[i] - capped.interstitials[i - 1], 60.0) << "impression " << i;

    // The same settings without the cap: the network shows what it has loaded.
    rbtest::TempDir cfgDir;
    nlohmann::json cfg = nlohmann::json::parse(rbtest::slurp(std::string(RB_CONTENT) + "/config/ads.json"));
    cfg["primary"].erase("frequencyCap");
    cfg["video"].erase("frequencyCap");
    const std::string path = cfgDir.path() + "/ads.json";
    std::ofstream(path) << cfg.dump();
    const PlayResult open = play("--ads " + path);
    ASSERT_EQ(open.rc, 0);
    ASSERT_EQ(open.levelStarts, 10);
    EXPECT_GE(open.interstitials.size(), 10u);
    EXPECT_GT(open.interstitials.size(), 2 * capped.interstitials.size());
}
