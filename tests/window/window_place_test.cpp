// The window comes back as the player left it: size, position and full screen written to
// window.json in the config folder at exit and read at the next start; --window wins for
// its run and is not remembered; a broken file is reported and replaced by good values.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

using rbtest::slurp;

struct Placed {
    rbtest::TempDir dir;
    std::string file() const { return dir.path() + "/config/ridgeback/window.json"; }
    void write(const std::string& text) const {
        std::filesystem::create_directories(dir.path() + "/config/ridgeback");
        std::ofstream(file()) << text;
    }
    // An offscreen run of a few frames; the size of its last frame, or 0x0.
    std::pair<int, int> run(const std::string& args, std::string& err) const {
        const std::string shot = dir.path() + "/shot.png";
        std::remove(shot.c_str());
        const std::string cmd = "XDG_CONFIG_HOME=" + dir.path() + "/config SDL_VIDEODRIVER=offscreen " + RB_BINARY +
                                " --data-dir " + dir.path() + "/data --frames 3 --screenshot " + shot + " " + args + " 2>" +
                                dir.path() + "/err.txt";
        EXPECT_EQ(rbtest::runStatus(cmd), 0) << slurp(dir.path() + "/err.txt");
        err = slurp(dir.path() + "/err.txt");
        rbtest::Screenshot s;
        if (!s.load(shot)) return {0, 0};
        return {s.w, s.h};
    }
};

TEST(WindowPlace, AnXClientsResizeMoveAndFullScreenAreRememberedAndComeBack) {
    if (!rbtest::haveTool("xvfb-run") || !rbtest::haveTool("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed";
    Placed p;
    int rc = rbtest::runStatus(std::string("xvfb-run -a -s '-screen 0 1280x720x24' ") + RB_WINDOW_PLACE + " " + RB_BINARY +
                               " " + p.dir.path() + " >" + p.dir.path() + "/xvfb.txt 2>&1");
    ASSERT_EQ(rc, 0) << slurp(p.dir.path() + "/xvfb.txt") << slurp(p.dir.path() + "/stderr.txt");
    const auto saved = nlohmann::json::parse(slurp(p.file()), nullptr, false);
    ASSERT_TRUE(saved.is_object()) << slurp(p.file());
    // Full screen, with the window's own size and place kept for when it leaves it.
    EXPECT_EQ(saved.value("width", 0), 900) << saved.dump();
    EXPECT_EQ(saved.value("height", 0), 560) << saved.dump();
    EXPECT_EQ(saved.value("x", -1), 40) << saved.dump();
    EXPECT_EQ(saved.value("y", -1), 30) << saved.dump();
    EXPECT_EQ(saved.value("fullscreen", false), true) << saved.dump();

    // The next start opens at that size (here as a window, to measure its frame).
    p.write(R"({"width": 900, "height": 560, "x": 40, "y": 30, "fullscreen": false})");
    std::string err;
    EXPECT_EQ(p.run("", err), std::make_pair(900, 560)) << err;
}

TEST(WindowPlace, TheCommandLineWinsForItsRunAndIsNotRemembered) {
    Placed p;
    const std::string text = R"({"width": 800, "height": 480, "fullscreen": false})";
    p.write(text);
    std::string err;
    EXPECT_EQ(p.run("--window 640x360", err), std::make_pair(640, 360)) << err;
    EXPECT_EQ(slurp(p.file()), text) << "an override leaves the file as it was";
    EXPECT_EQ(p.run("", err), std::make_pair(800, 480)) << err;
}

TEST(WindowPlace, ABrokenFileIsReportedTheGoodValuesStayAndExitWritesItWhole) {
    Placed p;
    p.write(R"({"width": 1e9, "height": 400, "x": "left", "y": 10, "fullscreen": 1})");
    std::string err;
    // A size is only used whole: the default one.
    EXPECT_EQ(p.run("", err), std::make_pair(1280, 720)) << err;
    const std::string f = p.file();
    EXPECT_NE(err.find(f + ": /width: expected a whole number from 16 to 16384"), std::string::npos) << err;
    EXPECT_NE(err.find(f + ": /x: expected a number"), std::string::npos) << err;
    EXPECT_NE(err.find(f + ": /fullscreen: expected true or false"), std::string::npos) << err;
    const auto saved = nlohmann::json::parse(slurp(f), nullptr, false);
    ASSERT_TRUE(saved.is_object()) << slurp(f);
    EXPECT_EQ(saved.value("width", 0), 1280);
    EXPECT_EQ(saved.value("fullscreen", true), false);
    p.run("", err);
    EXPECT_EQ(err.find("window.json"), std::string::npos) << "the rewritten file reads cleanly: " << err;
}

}  // namespace
