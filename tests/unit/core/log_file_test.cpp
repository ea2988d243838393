// The log file in the data folder: every run writes its own, the last few runs are kept,
// each line carries its UTC time, and a folder that cannot be written is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "runtime/core/log.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

TEST(LogFile, RunsRotateAndLinesCarryTheirTime) {
    rbtest::TempDir dir;
    std::string err;
    for (int run = 0; run < 5; ++run) {
        ASSERT_TRUE(rb::openLogFile(dir.path(), 3, err)) << err;
        rb::logWarn("test", "run " + std::to_string(run));
    }
    rb::closeLogFile();
    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[warn\] test: run (\d)\n)");
    struct Case { const char* file; char run; };
    const Case kept[] = {{"ridgeback.log", '4'}, {"ridgeback.1.log", '3'}, {"ridgeback.2.log", '2'}, {"ridgeback.3.log", '1'}};
    for (const Case& c : kept) {
        SCOPED_TRACE(c.file);
        const std::string text = rbtest::slurp(dir.path() + "/" + c.file);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        EXPECT_EQ(m[1].str()[0], c.run);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/ridgeback.4.log"));  // the oldest run went

    EXPECT_FALSE(rb::openLogFile(dir.path() + "/no/such/folder", 3, err));
    EXPECT_NE(err.find("ridgeback.log"), std::string::npos) << err;
    rb::logWarn("test", "still on the console");  // no file: nothing breaks
}
