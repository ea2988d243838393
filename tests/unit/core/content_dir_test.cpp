// Where the program looks for its content: installed beside itself first, the source
// tree only from inside its build folder, and an error that names every folder tried.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/content_dir.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Checks how the content folder is chosen, in three steps. The candidate list is pure path
// arithmetic and needs no files; the search then takes the first candidate holding
// scenes/build.json; an explicitly given folder skips the list. makeContent writes the least that
// makes a folder count as content, which is that one build list.
void makeContent(const fs::path& dir) {
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/build.json") << "{\"scenes\": []}\n";
}

TEST(ContentDir, CandidatesPutTheInstalledLayoutFirstAndTheSourceTreeOnlyForTheBuildFolder) {
    struct Case {
        const char* what;
        std::string base;
        std::vector<std::string> expect;
    };
    // A base of /opt/rb/bin/ gives the share folder next to bin, then content inside bin. The
    // source tree is added when the base lies within /src/build. /src/build2 begins with the same
    // characters but is another folder, so comparing plain text prefixes would wrongly add it.
    const Case cases[] = {
        {"installed", "/opt/rb/bin/", {"/opt/rb/share/ridgeback/content", "/opt/rb/bin/content"}},
        {"run from the build folder", "/src/build/app/",
         {"/src/build/share/ridgeback/content", "/src/build/app/content", "/src/content"}},
        {"a sibling folder whose name starts like the build folder", "/src/build2/app/",
         {"/src/build2/share/ridgeback/content", "/src/build2/app/content"}},
        {"no base path", "", {"/src/content"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rb::contentCandidates(c.base, "/src/build", "/src/content"), c.expect);
    }
}

TEST(ContentDir, TheFirstFolderHoldingTheBuildListWinsAndNoneNamesThemAll) {
    rbtest::TempDir t;
    const fs::path root = t.path();
    fs::create_directories(root / "empty");  // a folder, but no build list
    makeContent(root / "second");
    makeContent(root / "third");
    std::string err;
    const std::vector<std::string> all = {(root / "empty").string(), (root / "missing").string(),
                                          (root / "second").string(), (root / "third").string()};
    EXPECT_EQ(rb::firstContent(all, err), (root / "second").string());
    // Two candidates failed before the match, yet no error may be left once one is found.
    EXPECT_TRUE(err.empty());

    const std::vector<std::string> none = {(root / "empty").string(), (root / "missing").string()};
    EXPECT_EQ(rb::firstContent(none, err), "");
    // Each folder tried stands on its own indented line; the closing newline keeps a longer path
    // from matching.
    EXPECT_NE(err.find("\n  " + none[0] + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("\n  " + none[1] + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("--content"), std::string::npos) << err;
}

TEST(ContentDir, AGivenFolderIsUsedAsItIsOrRefused) {
    rbtest::TempDir t;
    makeContent(fs::path(t.path()) / "c");
    std::string err;
    EXPECT_EQ(rb::locateContent(t.file("c"), err), t.file("c"));
    // The parent exists but has its build list one level down in c, so a given folder is not
    // searched any deeper.
    EXPECT_EQ(rb::locateContent(t.path(), err), "");
    EXPECT_NE(err.find(t.path() + " (--content)"), std::string::npos) << err;
}

}  // namespace
