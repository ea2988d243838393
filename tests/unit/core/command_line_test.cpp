// The program's command line and script loading: every bad value is refused with the
// option or line named and exit code 2, before anything runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the built program as a child process and checks its exit code and printed text. Tables of
// cases pair an argument string or script with the expected message, and runCase turns each into a
// shell command inside a fresh data folder. Exit code 2 stands for a refusal while options or
// scripts are read, 3 for a script line that failed while running. The last test also watches the
// temporary folder and tries scene paths that are outside the content folder or missing.
struct Case {
    const char* args;     // after the binary; DATA is the test's data folder
    int rc;
    const char* message;  // in the combined output
};

// Swaps each DATA for the folder's path, then runs the binary from inside that folder, so relative
// output names land there. Both output streams are merged and the exit code is appended as a final
// rc= line, which lets callers search one string for everything. The search restarts from the
// beginning after each replacement, so the folder's path must not itself contain DATA.
std::string runCase(const std::string& args, const std::string& data) {
    std::string a = args;
    for (std::size_t p; (p = a.find("DATA")) != std::string::npos;) a.replace(p, 4, data);
    // A refused value must stop at once; an accepted one would run on to the timeout.
    return rbtest::runOutput("cd " + data + " && timeout 20 " + std::string(RB_BINARY) + " " + a + " 2>&1; echo rc=$?");
}

TEST(CommandLine, OptionsAreCheckedAndRefusedWithTheOptionNamed) {
    // The seed cases sit on the edge of an unsigned 64-bit number: 18446744073709551615 is 2^64 -
    // 1 and accepted, one more is refused. 1e999 is too large for a double, so it is refused along
    // with inf. Options after a bad value are valid, which leaves that value as the reason for the
    // refusal.
    const Case cases[] = {
        {"--headless --frames 1 --data-dir=DATA/x", 0, ""},
        {"--headless --frames=1 --data-dir DATA/x --seed=0", 0, ""},
        {"--headless --frames 1 --data-dir DATA/x --seed 18446744073709551615", 0, ""},
        {"--headless --seed -1 --frames 1 --data-dir DATA", 2, "--seed expects a whole number"},
        {"--headless --seed 1.5 --frames 1 --data-dir DATA", 2, "--seed expects a whole number"},
        {"--headless --seed 18446744073709551616 --frames 1 --data-dir DATA", 2, "--seed expects a whole number"},
        {"--headless --frames 2.5 --data-dir DATA", 2, "--frames expects a whole number of frames from 0, not '2.5'"},
        {"--headless --frames -3 --data-dir DATA", 2, "--frames expects a whole number"},
        {"--headless --seconds -5 --data-dir DATA", 2, "--seconds expects a finite number of seconds from 0, not '-5'"},
        {"--headless --seconds nan --data-dir DATA", 2, "--seconds expects a finite number"},
        {"--headless --seconds inf --data-dir DATA", 2, "--seconds expects a finite number"},
        {"--headless --seconds 1e999 --data-dir DATA", 2, "--seconds expects a finite number"},
        {"--headless --frame-dt nan --frames 1 --data-dir DATA", 2, "--frame-dt expects seconds in (0, 1], not 'nan'"},
        {"--headless --frame-dt 0 --frames 1 --data-dir DATA", 2, "--frame-dt expects seconds in (0, 1]"},
        {"--headless --level 1.5 --frames 1 --data-dir DATA", 2, "--level expects a level number from 1"},
        {"--headless --level 0 --frames 1 --data-dir DATA", 2, "--level expects a level number from 1"},
        {"--headless --vehicle -1 --frames 1 --data-dir DATA", 2, "--vehicle expects a vehicle number from 0"},
        {"--headless --window 800x600x3 --frames 1 --data-dir DATA", 2, "--window expects WIDTHxHEIGHT"},
        {"--headless --log-level loud --frames 1 --data-dir DATA", 2, "--log-level expects debug, info, warn or error"},
        {"--headless --frames", 2, "--frames needs a value"},
        {"--headless --frames 1 stray", 2, "unexpected argument stray"},
        {"--frobnicate", 2, "unknown option --frobnicate"},
        {"--version", 0, "ridgeback " RB_VERSION "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // A new folder per case keeps a store written by one accepted run away from the next.
        rbtest::TempDir data;
        std::string out = runCase(c.args, data.path());
        // The newline ends the number, so an expected rc=2 cannot match a longer code such as
        // rc=20.
        EXPECT_NE(out.find("rc=" + std::to_string(c.rc) + "\n"), std::string::npos) << out;
        // An empty message is found at position 0, so for those rows the exit code alone decides.
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        if (c.rc == 2) {
            EXPECT_NE(out.find("usage: ridgeback"), std::string::npos) << out;
        }
    }
    // The equals form reached the data folder it named.
    rbtest::TempDir data;
    runCase("--headless --frames 1 --data-dir=DATA/eq", data.path());
    // The store file appears in the named subfolder, which did not exist before the run, so the
    // program creates its data folder from the text after the equals sign.
    EXPECT_TRUE(std::filesystem::exists(data.path() + "/eq/store.db"));
}

TEST(CommandLine, ScriptsWithNonFiniteNumbersOrNoFileAreRefusedWithTheLine) {
    struct ScriptCase {
        const char* text;
        const char* message;
    };
    // The third case has a sound first line and a bad second one, so the number in the message
    // must follow the file's lines. The last rows cover numbers in different arguments: drag
    // offsets and a wait limit.
    const ScriptCase cases[] = {
        {"at nan quit\n", "line 1: bad time 'nan'"},
        {"at inf quit\n", "line 1: bad time 'inf'"},
        {"at 1e999 quit\n", "line 1: bad time '1e999'"},
        {"at 0 print scene\nat 1 axis Horizontal nan\n", "line 2: not a finite number: 'nan'"},
        {"at 1 axis Vertical -inf\n", "line 1: not a finite number: '-inf'"},
        {"at 1 drag /Canvas/Title nan 0 0.5\n", "line 1: not a finite number: 'nan'"},
        {"at 1 drag /Canvas/Title 10 0 INF\n", "line 1: not a finite number: 'INF'"},
        {"at 1 wait active /Canvas/menu_panel nan\n", "line 1: not a finite number: 'nan'"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.text);
        rbtest::TempDir data;
        std::ofstream(data.path() + "/s.txt") << c.text;
        // The time limit ends the run even if a script were wrongly accepted; its exit code would
        // then not be the expected 2.
        std::string out = runCase("--headless --seconds 2 --data-dir DATA --script DATA/s.txt", data.path());
        EXPECT_NE(out.find("s.txt: " + std::string(c.message)), std::string::npos) << out;
        EXPECT_NE(out.find("rc=2\n"), std::string::npos) << out;
    }
    rbtest::TempDir data;
    // The data folder itself is passed as the script, which must be told apart from a file that
    // cannot be read.
    std::string out = runCase("--headless --seconds 1 --data-dir DATA --script DATA", data.path());
    EXPECT_NE(out.find(data.path() + ": a folder, not a script file"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=2\n"), std::string::npos) << out;
}

TEST(CommandLine, ScriptLinesThatCannotRunHeadlessOrOutOfRangeFail) {
    // Checked when they run: the line is named and the run ends with code 3.
    struct RunCase {
        const char* line;
        const char* message;
    };
    const RunCase cases[] = {
        {"at 0.5 screenshot shot.png", "script line 1: screenshot needs a window"},
        {"at 0.5 axis Horizontal 1.5", "script line 1: bad axis value '1.5'"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.line);
        rbtest::TempDir data;
        std::ofstream(data.path() + "/s.txt") << c.line << "\n";
        std::string out = runCase("--headless --seconds 1 --data-dir DATA --script DATA/s.txt", data.path());
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find("rc=3\n"), std::string::npos) << out;
        // runCase changes into the data folder, so this is where the relative name shot.png would
        // have been written.
        EXPECT_FALSE(std::filesystem::exists(data.path() + "/shot.png"));
    }
}

}  // namespace

namespace {

// --scene plays one scene with its build list held in memory: nothing is written to the
// temporary folder (a predictable name there could be a planted link), and a scene file
// outside the content folder is refused, as any path leaving it is.
TEST(CommandLine, SceneOptionWritesNoFileAndStaysInTheContentFolder) {
    // The data folder and the temporary folder are kept apart, so the store written by the run
    // does not count as something left behind.
    rbtest::TempDir data, tmp;
    // TMPDIR points the child at an empty folder of its own, which makes a leftover file visible.
    std::string out = rbtest::runOutput("TMPDIR=" + tmp.path() + " " + std::string(RB_BINARY) + " --headless --frames 3 --data-dir " +
                            data.path() + "/d --scene scenes/demo.json 2>&1; echo rc=$?");
    EXPECT_NE(out.find("rc=0\n"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "something was left in the temporary folder";
    // The scene text is well formed, so the refusal below can come from where the file is and not
    // from what it holds.
    std::ofstream(data.path() + "/elsewhere.json") << R"({"name": "E", "nodes": []})";
    out = runCase("--headless --frames 3 --data-dir DATA/d --scene DATA/elsewhere.json", data.path());
    EXPECT_NE(out.find("elsewhere.json is not inside the content folder"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=2\n"), std::string::npos) << out;
    // A relative name is looked up within the content folder; here it stays inside but no file is
    // there, which gives a different message from the one above.
    out = runCase("--headless --frames 3 --data-dir DATA/d --scene scenes/none.json", data.path());
    EXPECT_NE(out.find("no scene file scenes/none.json"), std::string::npos) << out;
}

}  // namespace
