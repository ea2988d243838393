// Test folders leave nothing behind: each lies in the process's one root, which goes at
// exit, and a child that dies before its destructors (a death test re-running its body)
// makes its folders in the parent's root, where the parent's cleanup finds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

TEST(TempDir, FoldersLieInOneRootUnderTheTemporaryFolderAndGoWithIt) {
    std::string a, b;
    {
        rbtest::TempDir one, two;
        a = one.path();
        b = two.path();
        EXPECT_NE(a, b);
        EXPECT_EQ(fs::path(a).parent_path(), fs::path(rbtest::tempRoot()));
        EXPECT_EQ(fs::path(b).parent_path(), fs::path(rbtest::tempRoot()));
        EXPECT_EQ(fs::path(rbtest::tempRoot()).parent_path(), fs::temp_directory_path());
        const char* inherited = std::getenv("RB_TEST_TEMP_ROOT");
        ASSERT_NE(inherited, nullptr) << "children could not find the root";
        EXPECT_EQ(inherited, rbtest::tempRoot());
        std::ofstream(one.file("kept.txt")) << "x";
    }
    EXPECT_FALSE(fs::exists(a)) << "a folder outlived its owner";
    EXPECT_FALSE(fs::exists(b));

    // What a killed child left is inside the root; removing the root takes it.
    const std::string root = rbtest::tempRoot();
    fs::create_directories(root + "/left-by-a-child/deeper");
    std::ofstream(root + "/left-by-a-child/deeper/store.db") << "x";
    rbtest::removeTempRoot();
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(std::getenv("RB_TEST_TEMP_ROOT"), nullptr);
    // The next folder makes a fresh root.
    rbtest::TempDir again;
    EXPECT_TRUE(fs::is_directory(again.path()));
    EXPECT_NE(rbtest::tempRoot(), root);
}

TEST(TempDirDeathTest, AChildThatDiesMakesItsFolderInTheParentsRoot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child re-runs this body from the top
    const std::string root = rbtest::tempRoot();
    const std::set<std::string> before = entries(root);
    EXPECT_DEATH(
        {
            rbtest::TempDir d;
            std::ofstream(d.file("store.db")) << "x";
            std::abort();  // no destructor runs
        },
        "");
    std::set<std::string> after = entries(root);
    for (const std::string& e : before) after.erase(e);
    ASSERT_EQ(after.size(), 1u) << "the child's folder is not in the parent's root";
    EXPECT_TRUE(fs::exists(root + "/" + *after.begin() + "/store.db"));
    rbtest::removeTempRoot();  // as the exit does
    EXPECT_FALSE(fs::exists(root));
}

}  // namespace
