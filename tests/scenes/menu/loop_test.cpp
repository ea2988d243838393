// The whole loop through the real program, headless, as scripts a player could play:
// boot, menu, garage, play, level 1 won by the route driver, next, home, buy, quit,
// then a restart on the same data folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

struct Result {
    // Stays -1 when the program could not be started or did not exit normally, so a check for 0
    // fails in both cases.
    int rc = -1;
    std::string out;
};

Result run(const std::string& args) {
    Result r;
    // Standard error is merged into the same pipe, so the text searches cover both streams.
    std::string cmd = std::string(RB_BINARY) + " --headless " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    // Reached once the output is read to its end, so the program cannot block on a full pipe while
    // pclose waits for it.
    int st = pclose(p);
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Each expected piece must appear, in this order.
void expectInOrder(const std::string& out, const std::vector<std::string>& pieces) {
    std::size_t at = 0;
    for (const std::string& p : pieces) {
        std::size_t f = out.find(p, at);
        // A fatal assertion leaves this helper but not the calling test, which goes on with its
        // next statement.
        ASSERT_NE(f, std::string::npos) << "missing, or out of order: " << p << "\n--- output:\n" << out;
        // The next search starts behind this match, so one piece of output cannot satisfy two
        // expectations.
        at = f + p.size();
    }
}

TEST(MenuLoop, BootMenuGaragePlayWinNextHomeBuyQuitRestart) {
    rbtest::TempDir data;
    const std::string dir = std::string(RB_LOOP_DIR);
    // Bounded so a quit that fails cannot hang the suite; the quit must come first.
    Result a = run("--autodrive --seconds 200 --data-dir " + data.path() + " --script " + dir + "/play.txt");
    EXPECT_EQ(a.rc, 0) << a.out;
    EXPECT_EQ(a.out.find("script line"), std::string::npos) << a.out;
    // The order carries the meaning: vehicle 1 is still not owned after the panel about missing
    // coins, and becomes owned and selected later.
    expectInOrder(a.out, {
        R"({"t":16.000,"probe":"scene","position":1,"name":"MainMenu"})",
        R"("probe":"showroom","vehicle":0,"owned":true,"price":0,"selected":0})",
        R"("probe":"showroom","vehicle":1,"owned":false,"price":2500,"selected":0})",
        R"("path":"/Canvas/garage_panel/BaseView/vehicle_lock_Panel/PriceTag/Price","value":"2500"})",
        R"("path":"/Canvas/menu_panel","value":true})",
        R"("probe":"scene","position":2,"name":"Gameplay"})",
        R"("probe":"gameplay","level":1,"completed":true)",
        R"("key":"cash","value":600})",          // 100 for level 1 + 5 x 100 intact
        R"("probe":"gameplay","level":2,"completed":false)",
        R"("probe":"gameplay","level":2,"completed":true)",
        R"("probe":"scene","position":1,"name":"MainMenu"})",
        R"("path":"/Canvas/NotEnoughCoinsPanel","value":true})",
        R"("probe":"showroom","vehicle":1,"owned":false,"price":2500,"selected":0})",
        R"("probe":"showroom","vehicle":1,"owned":true,"price":2500,"selected":1})",
        R"("path":"/Canvas/garage_panel/BaseView/vehicle_unlock_Panel","value":true})",
    });
    // The run would also stop at its 200 second limit, so the exit code alone does not prove the
    // quit; output stamped 150 would mean the program ran on.
    EXPECT_EQ(a.out.find(R"("t":150.000)"), std::string::npos) << "the quit confirmation did not end the program";

    // The coins seen after buying: the balance before minus 2500, shown on the label.
    auto coinsAfter = [](const std::string& out, const std::string& after) {
        // Takes the first coins probe after the given time stamp, up to its closing brace. If the
        // stamp is missing, the inner find yields npos, the outer one then finds nothing, and the
        // result is empty.
        std::size_t f = out.find(R"("probe":"coins","label":")", out.find(after));
        return f == std::string::npos ? std::string() : out.substr(f, out.find('}', f) - f);
    };
    const std::string before = coinsAfter(a.out, R"("t":149.000)");
    const std::string left = coinsAfter(a.out, R"("t":149.500)");
    // Fatal, because std::stoi below throws on an empty string.
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(left.empty());
    // The cash amount is the last field, so the number follows the last colon: a probe ending in
    // "cash":600 gives 600.
    int cashBefore = std::stoi(before.substr(before.rfind(':') + 1));
    int cashLeft = std::stoi(left.substr(left.rfind(':') + 1));
    EXPECT_GE(cashBefore, 2500);
    EXPECT_EQ(cashLeft, cashBefore - 2500);
    // The label is compared as quoted text, so the amount on screen has to match the stored one
    // exactly.
    EXPECT_NE(left.find("\"label\":\"" + std::to_string(cashLeft) + "\""), std::string::npos) << left;

    // A new process on the same folder, without the route driver: the coins, progress and vehicle
    // it reports must come from what the first run saved.
    Result b = run("--seconds 30 --data-dir " + data.path() + " --script " + dir + "/restart.txt");
    EXPECT_EQ(b.rc, 0) << b.out;
    expectInOrder(b.out, {
        R"("probe":"coins","label":")" + std::to_string(cashLeft) + R"(","cash":)" + std::to_string(cashLeft),
        R"("probe":"showroom","vehicle":1,"owned":true,"price":2500,"selected":1})",
        R"("key":"LevelsUnlocked","value":2})",
        R"("key":"vehicle1","value":1})",
        R"("key":"default_vehicle","value":1})",
        R"("t":16.200,"probe":"showroom","vehicle":1,"owned":true)",
    });
}

TEST(MenuScript, DragTurnsTheGarageCameraAndLiftsTheFinger) {
    rbtest::TempDir data;
    const std::string script = data.path() + "/drag.txt";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the program reads it. The drag runs from 16.3 for 0.5 s, which puts the 16.5
    // print in the middle of it and the 17.5 print well after the lift.
    std::ofstream(script) << "at 16.1 press /Canvas/menu_panel/PlayButton\n"
                             "at 16.2 print orbit\n"
                             "at 16.3 drag /Canvas/garage_panel/BaseView/DragSurface 120 0 0.5\n"
                             "at 16.5 print orbit\n"
                             "at 17.5 print orbit\n"
                             "at 17.6 quit\n";
    Result r = run("--seconds 30 --data-dir " + data.path() + "/d --script " + script);
    ASSERT_EQ(r.rc, 0) << r.out;
    auto yaw = [&](const char* t) {
        std::size_t f = r.out.find(std::string("{\"t\":") + t + ",\"probe\":\"orbit\"");
        // A missing probe gives a value far below any angle expected here, so the first two checks
        // fail instead of std::stod throwing.
        if (f == std::string::npos) return -1e9;
        return std::stod(r.out.substr(r.out.find("\"yaw\":", f) + 6));
    };
    EXPECT_DOUBLE_EQ(yaw("16.200"), 30.0);  // the scene's starting angle
    EXPECT_GT(yaw("16.500"), 30.0);         // dragging right raises the yaw
    EXPECT_GT(yaw("17.500"), yaw("16.500")); // and it coasts on after the lift
    EXPECT_NE(r.out.find(R"({"t":16.500,"probe":"orbit")"), std::string::npos);
    EXPECT_NE(r.out.find(R"("dragging":true})"), std::string::npos) << r.out;
    // The search for the lifted state starts at this probe, because the one printed before the
    // drag could report the same flag.
    std::size_t last = r.out.find(R"({"t":17.500,"probe":"orbit")");
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(r.out.find(R"("dragging":false})", last), std::string::npos) << "the finger was lifted";
}

}  // namespace
