// The game binary with --ads and the ad script verbs, on the shipped content.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

std::string run(const std::string& cmd) { return rbtest::runOutput(cmd); }

const std::string kFixtureAds = std::string(RB_TEST_FIXTURES) + "/ads/manager/config/ads.json";

}  // namespace

TEST(AdsCommandLine, BrokenAdsFileIsRefusedWithItsPath) {
    rbtest::TempDir dir;
    const std::string bad = dir.path() + "/ads.json";
    std::ofstream(bad) << R"({"primary": {"banner": {"fill": 2}}})";
    // 2>&1 folds the error stream into the captured text and the echo adds the exit status as
    // rc=N, so one string carries all that is checked. The semicolon makes the echo run whatever
    // the binary's result.
    std::string out = run(std::string(RB_BINARY) + " --headless --frames 1 --ads " + bad + " --data-dir " +
                          dir.path() + " 2>&1; echo rc=$?");
    EXPECT_NE(out.find(bad + ": /primary/banner/fill: expected a number in [0, 1], found 2"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=2"), std::string::npos) << out;
    // The same file under --validate names the same field, but the status is 1 where a run gives
    // 2.
    out = run(std::string(RB_BINARY) + " --validate --ads " + bad + " 2>&1; echo rc=$?");
    EXPECT_NE(out.find("/primary/banner/fill"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=1"), std::string::npos) << out;
}

TEST(AdsCommandLine, ScriptsProbeTheNetworksAndActAsThePlayer) {
    rbtest::TempDir dir;
    const std::string script = dir.path() + "/s.txt";
    std::ofstream(script) << "at 2 print ads\n"
                             "at 2.5 ad close   # nothing on screen\n";
    const std::string cmd = std::string(RB_BINARY) + " --headless --seconds 3 --ads " + kFixtureAds +
                            " --script " + script + " --data-dir ";
    // The run gets its own data folder beside the script, and analytics.jsonl is read from there
    // afterwards.
    std::string a = run(cmd + dir.path() + "/a 2>&1; echo rc=$?");
    EXPECT_NE(a.find(R"("probe":"ads","primary":{"init":"ready","mainThread":true,"testDevice":true)"),
              std::string::npos) << a;
    EXPECT_NE(a.find(R"("interstitial":"loaded")"), std::string::npos) << a;
    EXPECT_NE(a.find(R"("appOpen":"loaded")"), std::string::npos) << a;
    EXPECT_NE(a.find(R"("video":{"init":"ready","testMode":false,"video":"loaded","rewardedVideo":"loaded"})"),
              std::string::npos) << a;
    EXPECT_NE(a.find("script line 2: ad close: no ad on screen"), std::string::npos) << a;
    EXPECT_NE(a.find("rc=3"), std::string::npos) << a;
    // The manager's start-up event reached the shared event log.
    std::ifstream log(dir.path() + "/a/analytics.jsonl");
    std::string line;
    // Just the first line is read, so app_open has to be the first event logged.
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_NE(line.find(R"("service":"measurement","name":"app_open")"), std::string::npos) << line;
}
