// The rewards through the real program, headless, on one data folder across restarts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

// Writes the script into the data folder, runs the real program on it and waits for it to quit. A
// second call with the same folder acts as a restart.
std::string play(const std::string& dataDir, const std::string& script) {
    const std::string path = dataDir + "/script.txt";
    // The unnamed stream closes at the end of the statement, so the script is complete before the
    // program reads it.
    std::ofstream(path) << script;
    // The shell merges stderr into the captured text, so messages printed there can be matched
    // too.
    return rbtest::runOutput(std::string(RB_BINARY) + " --headless --data-dir " + dataDir + " --script " + path + " 2>&1");
}

// The value of the first text probe of path.
std::string textProbe(const std::string& out, const std::string& path) {
    const std::regex re("\"probe\":\"text\",\"path\":\"" + path + "\",\"value\":\"([^\"]*)\"");
    std::smatch m;
    // The marker tells a missing probe from an empty text.
    return std::regex_search(out, m, re) ? m[1].str() : "<no probe>";
}

// Sixteen seconds leave the boot time to reach the menu. The timer is printed before any collect
// press, so a first run shows the prompt and a later one the wait.
constexpr const char* kOpenDaily =
    "at 16 press /Canvas/menu_panel/MoreCoinsButton\n"
    "at 16.2 press /Canvas/moreCoins/DailyRewardButton\n"
    "at 16.4 print text /Canvas/dailyReward_panel/Timer\n";

TEST(RewardsProgram, DailyRewardPaysOnceAndItsWaitSurvivesARestart) {
    rbtest::TempDir data;
    const std::string first = play(data.path(), std::string(kOpenDaily) +
                                                    "at 16.5 press /Canvas/dailyReward_panel/CollectButton\n"
                                                    "at 16.6 print store cash\n"
                                                    "at 16.7 quit\n");
    EXPECT_EQ(textProbe(first, "/Canvas/dailyReward_panel/Timer"), "Collect Reward!!") << first;
    // The closing brace ends the number, so 5000 would not match.
    EXPECT_NE(first.find(R"("probe":"store","key":"cash","value":500})"), std::string::npos) << first;

    const std::string second = play(data.path(), std::string(kOpenDaily) +
                                                     "at 16.5 print active /Canvas/moreCoins/DailyRewardButton/DayCoin\n"
                                                     "at 16.6 print store cash\n"
                                                     "at 16.7 quit\n");
    // The restart resumes the wait from the stored moment: a little under a day.
    const std::string timer = textProbe(second, "/Canvas/dailyReward_panel/Timer");
    // The program is not on the test's clock, so any second of the first minute is accepted; the
    // tens digit is optional because seconds are not padded.
    EXPECT_TRUE(std::regex_match(timer, std::regex("23:59:[0-5]?[0-9]"))) << timer;
    EXPECT_NE(second.find(R"("path":"/Canvas/moreCoins/DailyRewardButton/DayCoin","value":false)"), std::string::npos)
        << second;
    EXPECT_NE(second.find(R"("probe":"store","key":"cash","value":500})"), std::string::npos) << second;
}

TEST(RewardsProgram, ShareProbeAndVerbRunTheSheetHeadless) {
    rbtest::TempDir data;
    const std::string out = play(data.path(),
                                 "at 16 press /Canvas/menu_panel/MoreCoinsButton\n"
                                 "at 16.2 press /Canvas/moreCoins/ShareButton\n"
                                 "at 16.3 print share\n"
                                 "at 16.4 share cancel\n"
                                 "at 16.5 print share\n"
                                 "at 16.5 print store cash\n"
                                 "at 16.6 share cancel\n"
                                 "at 16.7 quit\n");
    // In a raw string \n is a backslash and an n, which is how the JSON output writes a line
    // break. The match stops before the store links and resumes after them, so their addresses are
    // not fixed here.
    EXPECT_NE(out.find(R"("probe":"share","sheet":true,"intent":{"action":"android.intent.action.SEND","type":"text/plain","subject":"KORVANO ","text":"I challenge you to finish all levels before me. Download the app Right now!.\n\nANDROID: \n)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(R"(","package":"com.whatsapp","chooserTitle":"Share your high score"},"copied":""})"), std::string::npos)
        << out;
    EXPECT_NE(out.find(R"("t":16.500,"probe":"share","sheet":false)"), std::string::npos) << out;
    // Cancelling the sheet counts as a return from sharing, and the first return pays 500.
    EXPECT_NE(out.find(R"("probe":"store","key":"cash","value":500})"), std::string::npos) << out;
    EXPECT_NE(out.find("share cancel: no share sheet is open"), std::string::npos) << "a second cancel has no sheet\n" << out;
}

}  // namespace
