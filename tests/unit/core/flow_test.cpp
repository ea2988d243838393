// The game's real boot scene hands over to the menu after its wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

// Plays the shipped content through the boot scene and into the menu, first inside the test with a
// harness, then by running the program with script files. The in-process test steps simulated time
// to either side of the 15 s boot wait. The program tests compare printed probe lines, exit codes
// and the result of --validate, so they depend on the real scenes' names, order and timing.
TEST(BootFlow, MenuFollowsTheBootSceneAfterItsWait) {
    rbtest::Harness h;
    ASSERT_TRUE(h.start());
    EXPECT_EQ(h.engine().activePosition(), 0);
    h.seconds(14.9);
    EXPECT_EQ(h.engine().activePosition(), 0);
    // 14.9 s stops just short of the wait; 0.2 s more makes 15.1 s and passes it.
    h.seconds(0.2);
    EXPECT_EQ(h.engine().activePosition(), 1);
    EXPECT_EQ(h.engine().activeName(), "MainMenu");
}

std::string run(const std::string& cmd) { return rbtest::runOutput(cmd); }

TEST(Program, ScriptedRunsAreRepeatableAndLogScenes) {
    rbtest::TempDir dir;
    std::string script = dir.path() + "/s.txt";
    // The line for 1.6 s is written after the one for 15.5 s, and the expected output has it in
    // time order. The trailing # text must be ignored.
    std::ofstream(script) << "at 0 print scene\n"
                             "at 1.5 print text /Canvas/Title\n"
                             "at 2 print store cash\n"
                             "at 15.5 print scene  # the menu by now\n"
                             "at 1.6 print active /Canvas/Title\n"
                             "at 16 quit\n";
    std::string cmd = std::string(RB_BINARY) + " --headless --log-scenes --script " + script + " --data-dir ";
    // Each run gets its own data folder, so the second cannot read a store left by the first; that
    // is also why cash prints null. Dropping stderr leaves the probe and scene lines to compare.
    std::string a = run(cmd + dir.path() + "/a 2>/dev/null");
    std::string b = run(cmd + dir.path() + "/b 2>/dev/null");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a,
              "scene 0 Boot\n"
              "{\"t\":0.000,\"probe\":\"scene\",\"position\":0,\"name\":\"Boot\"}\n"
              "{\"t\":1.500,\"probe\":\"text\",\"path\":\"/Canvas/Title\",\"value\":\"RIDGEBACK\"}\n"
              "{\"t\":1.600,\"probe\":\"active\",\"path\":\"/Canvas/Title\",\"value\":true}\n"
              "{\"t\":2.000,\"probe\":\"store\",\"key\":\"cash\",\"value\":null}\n"
              "scene 1 MainMenu\n"
              "{\"t\":15.500,\"probe\":\"scene\",\"position\":1,\"name\":\"MainMenu\"}\n");
}

TEST(Program, BadScriptAndBadOptionsAreRefused) {
    rbtest::TempDir dir;
    std::string script = dir.path() + "/bad.txt";
    std::ofstream(script) << "at 1 fly away\n";
    std::string out = run(std::string(RB_BINARY) + " --headless --script " + script + " --data-dir " + dir.path() + " 2>&1; echo rc=$?");
    EXPECT_NE(out.find("line 1: unknown verb 'fly'"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=2"), std::string::npos) << out;
    out = run(std::string(RB_BINARY) + " --frobnicate 2>&1; echo rc=$?");
    EXPECT_NE(out.find("unknown option --frobnicate"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=2"), std::string::npos);
}

TEST(Program, ShippedContentValidates) {
    // No --content is given, so this also relies on the program finding the content folder by
    // itself.
    std::string out = run(std::string(RB_BINARY) + " --validate 2>&1; echo rc=$?");
    EXPECT_NE(out.find("content is valid"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST(Program, WaitLinesHoldTheRestUntilTheGameGetsThereOrTheLimit) {
    rbtest::TempDir dir;
    std::string script = dir.path() + "/w.txt";
    // The menu comes after the boot scene's 15 s; the second wait can never be met.
    std::ofstream(script) << "at 1 wait active /Canvas/menu_panel 30\n"
                             "at 1 print scene\n"
                             "at 2 wait text /Canvas/menu_panel == nothing 0.5\n"
                             "at 2 print scene\n"
                             "at 3 quit\n";
    // The first wait may last 30 s and is met when the menu opens at about 15 s, so the print due
    // at 1 s comes late. The second gives up after 0.5 s and the lines after it still run.
    std::string out = rbtest::runOutput(std::string(RB_BINARY) + " --headless --script " + script +
                                        " --data-dir " + dir.path() + " 2>/dev/null; echo rc=$?");
    // Two probe lines and the rc line make three.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
    // Had the first wait not held the script back, the print at 1 s would have named Boot.
    EXPECT_EQ(out.find("\"name\":\"Boot\""), std::string::npos) << out;
    // The brace after the newline shows that a second probe line follows the first, so the script
    // went on after the unmet wait.
    EXPECT_NE(out.find("\"probe\":\"scene\",\"position\":1,\"name\":\"MainMenu\"}\n{"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=3"), std::string::npos) << out;  // the unmet wait counts as a failed line
}

}  // namespace
