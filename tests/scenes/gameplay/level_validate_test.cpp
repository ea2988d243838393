// --validate on level layouts: each broken layout is reported with its file and JSON
// pointer, and the program exits 1. Played, a layout is read only when its level starts:
// a broken one stops that level alone, with the same file and pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/runtime.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Relative to a content root. The same text serves as the path to write and as the file name the
// program's messages must begin with.
const char* const kLayout = "templates/levels/level05.json";

// The game's content as links, with one layout replaced by the given text.
void contentWithText(const fs::path& root, const std::string& text) {
    // The root must exist and hold none of these names yet, since creating a link over an existing
    // entry throws. Link targets are made absolute because a relative one would be resolved from
    // the link's own directory, not from the working directory.
    fs::path content = rb::defaultContentDir();
    for (auto& e : fs::directory_iterator(content))
        if (e.path().filename() != "templates") fs::create_directory_symlink(fs::absolute(e.path()), root / e.path().filename());
    // These two levels are real directories, not links: writing through a linked directory would
    // change the shipped content itself.
    fs::create_directories(root / "templates/levels");
    for (auto& e : fs::directory_iterator(content / "templates"))
        if (e.path().filename() != "levels") fs::create_directory_symlink(fs::absolute(e.path()), root / "templates" / e.path().filename());
    // The replaced layout gets no link, as the stream below would follow it and overwrite the
    // shipped file.
    for (auto& e : fs::directory_iterator(content / "templates/levels"))
        if (e.path().filename() != "level05.json")
            fs::create_symlink(fs::absolute(e.path()), root / "templates/levels" / e.path().filename());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // test starts the program.
    std::ofstream(root / kLayout) << text;
}

// The same with the layout a changed copy of the shipped one.
void contentWith(const fs::path& root, const std::function<void(json&)>& change) {
    std::ifstream in(fs::path(rb::defaultContentDir()) / kLayout);
    json doc = json::parse(in);
    change(doc);
    // The result is always well-formed JSON, so syntax errors have to go through contentWithText
    // instead.
    contentWithText(root, doc.dump(1));
}

// Gives the first child with that name, or -1 when none has it.
int childIndex(const json& n, const std::string& name) {
    for (std::size_t i = 0; i < n["children"].size(); ++i)
        if (n["children"][i]["name"] == name) return static_cast<int>(i);
    return -1;
}
// The name must be among the children: a -1 would turn into a huge index here.
json& named(json& n, const std::string& name) { return n["children"][static_cast<std::size_t>(childIndex(n, name))]; }
// One step of a JSON pointer: a child at index 2 gives "/children/2". Steps for nested nodes are
// joined by calling this again on the child found.
std::string at(const json& n, const std::string& name) { return "/children/" + std::to_string(childIndex(n, name)); }

TEST(LevelValidate, BrokenLayoutsAreReportedWithFileAndPointer) {
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        // Called with the unchanged layout, so nodes can still be looked up by names that the
        // change removes.
        std::function<std::string(const json&)> expect;  // the line after "file: "
    };
    // Each case breaks one thing. Erasing a single height leaves one fewer than columns x rows, so
    // the whole array is named, while a 7.5 written at index 77 is reported at that very element.
    const Case cases[] = {
        {"no spawn point", [](json& d) { d["children"][0]["children"] = json::array(); },
         [](const json&) { return std::string("/children/0: no spawn point"); }},
        {"no finish trigger", [](json& d) { named(named(d, "Bay"), "finish")["name"] = "start"; },
         [](const json&) { return std::string("/: no \"finish\" trigger"); }},
        {"a finish that is no trigger",
         [](json& d) { named(named(d, "Bay"), "finish")["components"][0].erase("isTrigger"); },
         [](const json& d) { return at(d, "Bay") + at(d["children"][childIndex(d, "Bay")], "finish") + ": \"finish\" has no trigger collider"; }},
        {"a route point outside the world", [](json& d) { named(d, "Route")["children"][2]["position"][0] = 500; },
         [](const json& d) { return at(d, "Route") + "/children/2/position: route point outside the world"; }},
        {"terrain without size", [](json& d) { named(d, "Ground")["components"][1]["size"] = json::array({0, 12, 260}); },
         [](const json& d) { return at(d, "Ground") + "/components/1/size: expected three finite sizes above 0"; }},
        {"terrain short of heights", [](json& d) { named(d, "Ground")["components"][1]["heights"].erase(0); },
         [](const json& d) { return at(d, "Ground") + "/components/1/heights: expected columns x rows"; }},
        {"a height out of range", [](json& d) { named(d, "Ground")["components"][1]["heights"][77] = 7.5; },
         [](const json& d) { return at(d, "Ground") + "/components/1/heights/77: expected a height from 0 to 1"; }},
    };
    std::ifstream in(fs::path(rb::defaultContentDir()) / kLayout);
    const json original = json::parse(in);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rbtest::TempDir dir;
        contentWith(dir.path(), c.change);
        // The shell merges the error stream into the output and appends the exit status as text,
        // so one string holds both things checked below.
        std::string out = rbtest::runOutput(std::string(RB_BINARY) + " --validate --content " + dir.path() + " 2>&1; echo rc=$?");
        std::string line = std::string(kLayout) + ": " + c.expect(original);
        EXPECT_NE(out.find(line), std::string::npos) << "expected: " << line << "\n" << out;
        EXPECT_NE(out.find("rc=1"), std::string::npos) << out;
    }
}

// Each run gets its own data directory, so nothing saved by one run reaches the next.
std::string play(const fs::path& content, int level) {
    rbtest::TempDir data;
    return rbtest::runOutput(std::string(RB_BINARY) + " --headless --content " + content.string() + " --data-dir " +
                             data.path() + " --level " + std::to_string(level) + " --seconds 0.5 2>&1; echo rc=$?");
}

TEST(LevelOnDemand, ABrokenLayoutStopsOnlyItsOwnLevel) {
    rbtest::TempDir dir;
    // The newline puts the missing value on the second line of the text, which is the line the
    // message must name.
    contentWithText(dir.path(), "{\"name\": \"Level05\",\n \"children\": [ {\"name\": } ]}");
    // Level 1 never reads level 5's file.
    std::string other = play(dir.path(), 1);
    EXPECT_EQ(other.find("level05"), std::string::npos) << other;
    EXPECT_NE(other.find("rc=0"), std::string::npos) << other;
    // Level 5 reads it at its start, and the run ends with the file and where it broke.
    std::string own = play(dir.path(), 5);
    EXPECT_NE(own.find("level 5 cannot be played: " + std::string(kLayout) + ": /: malformed JSON at line 2"), std::string::npos) << own;
    // An unplayable level ends the run with 2, where --validate gives 1 for a bad layout.
    EXPECT_NE(own.find("rc=2"), std::string::npos) << own;
}

TEST(LevelOnDemand, AFieldOutOfRangeIsReportedAndTheLevelStillPlays) {
    rbtest::TempDir dir;
    // Zero lies just below the accepted range, which starts at 1.
    contentWith(dir.path(), [](json& d) { d["components"][0]["timeLimit"] = 0; });
    std::string out = play(dir.path(), 5);
    std::string line = std::string(kLayout) + ": /components/0/timeLimit: value 0 out of range [1, 3600] for 'timeLimit'";
    EXPECT_NE(out.find(line), std::string::npos) << "expected: " << line << "\n" << out;
    // Unlike malformed JSON, this error is printed and the run still ends normally.
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

}  // namespace
