// Malformed input through the real program, one table per loader (content, store,
// scripts, ad settings): every mutation ends in a clear error naming the file and the
// JSON path or line, or in the documented fallback, and never in a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using json = nlohmann::json;

// The number after the last "rc=" goes into rc, and the merged output printed before that marker
// goes into out.
struct Outcome {
    int rc;
    std::string out;
};

// Bounded: a hang shows as 124, a crash as a signal number above 128.
Outcome run(const std::string& args) {
    // The exit status travels inside the text: the shell prints it last, after timeout has passed
    // on the program's own status or given 124. Standard error is folded in so that one search
    // covers every message. The arguments reach the shell unquoted, so paths in them must hold no
    // spaces or shell characters.
    std::string out = rbtest::runOutput("timeout 20 " + std::string(RB_BINARY) + " " + args + " 2>&1; echo rc=$?");
    // Searching from the end skips an "rc=" the program itself may have printed. For
    // "error\nrc=1\n" the marker is at 6, so the number is read from 9 and out is "error\n".
    const std::size_t at = out.rfind("rc=");
    return {std::stoi(out.substr(at + 3)), out.substr(0, at)};
}

// The mutation table below addresses this scene by index: components/0 is the RigidBody and
// components/1 the BoxCollider. Keep both in step, because writing through a JSON pointer to a
// missing object key adds the key instead of failing.
const json kScene = json::parse(R"({"name": "S", "nodes": [
  {"name": "A", "position": [0, 1, 0], "rotation": [0, 90, 0],
   "components": [{"type": "RigidBody", "mass": 2}, {"type": "BoxCollider", "size": [1, 1, 1]}],
   "children": [{"name": "B", "scale": 1, "active": true}]}]})");

// The build list names a single scene, so an error can only concern that file. The folders come
// first because an ofstream does not create them and would fail silently.
void writeContent(const std::string& dir, const std::string& sceneText) {
    std::filesystem::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes/build.json") << R"({"scenes": ["scenes/s.json"]})";
    std::ofstream(dir + "/scenes/s.json") << sceneText;
}

TEST(MalformedInput, SceneMutationsAreReportedWithFileAndPath) {
    {
        rbtest::TempDir d;
        writeContent(d.path(), kScene.dump());
        Outcome o = run("--validate --content " + d.path());
        // A fatal check: with an invalid fixture the mutations below could exit with 1 for a
        // reason of their own.
        ASSERT_EQ(o.rc, 0) << "the unmutated fixture must be valid: " << o.out;
    }
    // Each value put in place of each of these: every one is wrong there.
    const char* pointers[] = {"/nodes/0/position", "/nodes/0/rotation", "/nodes/0/components/0/mass",
                              "/nodes/0/components/1/size", "/nodes/0/children", "/nodes/0/children/0/scale",
                              "/nodes/0/children/0/active", "/nodes/0/components", "/nodes", "/nodes/0/components/0/type"};
    // The array has the right outer type for a vector or a list but the wrong length or element
    // type. 1e39 is valid JSON and fits a double, yet lies above the float maximum of about
    // 3.4e38.
    const json values[] = {nullptr, "text", json::object(), json::array({1}), 1e39};
    int cases = 0;
    for (const char* p : pointers)
        for (const json& v : values) {
            // A fresh copy for each pair keeps one mutation from hiding another.
            json doc = kScene;
            doc[json::json_pointer(p)] = v;
            SCOPED_TRACE(std::string(p) + " = " + v.dump());
            rbtest::TempDir d;
            writeContent(d.path(), doc.dump());
            Outcome o = run("--validate --content " + d.path());
            EXPECT_EQ(o.rc, 1) << o.out;
            // The pointer is matched as a prefix, so a report about a deeper element passes too:
            // for "/nodes" a message about "/nodes/0" is enough.
            EXPECT_NE(o.out.find(std::string("scenes/s.json: ") + p), std::string::npos) << o.out;
            ++cases;
        }
    // Broken text and shapes of the file itself.
    const std::pair<const char*, const char*> texts[] = {
        {"", "scenes/s.json: /: malformed JSON at line 1, column 1"},
        {"{\"name\": \"S\", \"nodes\": [", "scenes/s.json: /: malformed JSON at line 1"},
        {"\xff\xfe{}", "scenes/s.json: /: malformed JSON"},
        {"[]", "scenes/s.json: /: expected a scene object"},
        {R"({"name": "S", "nodes": [], "extra": 1})", "scenes/s.json: /extra: unknown scene key"},
    };
    for (auto [text, message] : texts) {
        SCOPED_TRACE(text);
        rbtest::TempDir d;
        writeContent(d.path(), text);
        Outcome o = run("--validate --content " + d.path());
        EXPECT_EQ(o.rc, 1) << o.out;
        EXPECT_NE(o.out.find(message), std::string::npos) << o.out;
        ++cases;
    }
    // Ten pointers times five values plus five texts make 55, so this fails if a table shrinks by
    // more than a few entries.
    EXPECT_GE(cases, 50);
}

TEST(MalformedInput, ABrokenStoreIsSetAsideAndTheGameStartsFresh) {
    // The documented fallback: the file is renamed store.db.corrupt-<timestamp>, reported,
    // and the run goes on with a fresh store.
    const std::pair<const char*, std::string> files[] = {
        {"text", "not a database at all\n"},
        {"a truncated header", std::string("SQLite format 3\0", 16)},
        {"zeros", std::string(4096, '\0')},
        {"a page of noise", std::string(4096, '\x5a')},
    };
    // The strings with zero bytes are built with an explicit length. The header is 16 bytes
    // including its final zero, which construction from a plain literal would drop.
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        rbtest::TempDir d;
        // Binary mode, since the file set aside is later compared byte for byte with this text.
        std::ofstream(d.path() + "/store.db", std::ios::binary) << bytes;
        Outcome o = run("--headless --frames 5 --data-dir " + d.path());
        EXPECT_EQ(o.rc, 0) << o.out;
        bool asideKept = false;
        // The timestamp in the name is not known in advance, so the folder is scanned for the
        // prefix. The content must match too: a renamed file that lost its bytes does not count.
        for (const auto& e : std::filesystem::directory_iterator(d.path()))
            asideKept |= e.path().filename().string().rfind("store.db.corrupt-", 0) == 0 &&
                         rbtest::slurp(e.path().string()) == bytes;
        EXPECT_TRUE(asideKept) << o.out;
        EXPECT_NE(o.out.find("store.db.corrupt-"), std::string::npos) << o.out;
    }
    // Stored values the game cannot use: it starts on its defaults and plays on.
    const char* values[] = {
        "insert into entries values ('cash', 'text', 'lots')",
        "insert into entries values ('default_vehicle', 'int', 99)",
        "insert into entries values ('default_vehicle', 'int', -5)",
        "insert into entries values ('level', 'int', 2147483647)",
    };
    // The skip leaves the test at this point, so the broken files above are still checked on a
    // machine without the tool.
    if (!rbtest::haveTool("sqlite3")) GTEST_SKIP() << "sqlite3 is needed to write the stored values";
    for (const char* sql : values) {
        SCOPED_TRACE(sql);
        rbtest::TempDir d;
        // This first run creates the store and its entries table, which the insert needs. The
        // later run then reads the planted value.
        ASSERT_EQ(run("--headless --frames 1 --data-dir " + d.path()).rc, 0);
        // The statement is wrapped in double quotes for the shell, which is why the SQL uses
        // single quotes for its text.
        ASSERT_EQ(rbtest::runStatus("sqlite3 " + d.path() + "/store.db \"" + sql + "\""), 0);
        Outcome o = run("--headless --seconds 17 --data-dir " + d.path());
        EXPECT_EQ(o.rc, 0) << o.out;
    }
}

TEST(MalformedInput, ScriptMutationsNameTheLine) {
    const std::pair<std::string, const char*> scripts[] = {
        {"at\n", "line 1: expected 'at T verb ...'"},
        {"at 1\n", "line 1: expected 'at T verb ...'"},
        {"quit at 1\n", "line 1: expected 'at T verb ...'"},
        {"at x quit\n", "line 1: bad time 'x'"},
        {"at -1 quit\n", "line 1: bad time '-1'"},
        {"at 1 fly\n", "line 1: unknown verb 'fly'"},
        {"at 1 print nothing\n", "line 1: unknown probe 'nothing'"},
        {"at 1 wait active\n", "line 1: expected 'wait active PATH [MAX]'"},
        {"at 1 wait text /a ~= b\n", "line 1: expected 'wait active PATH [MAX]' or 'wait text"},
        {"at 1 wait active /a -3\n", "line 1: bad wait limit '-3'"},
        {"# fine\n\nat 1 quit\nat 2 \x01\xff\n", "line 4: unknown verb"},
        {"at 1 quit\nat 1 " + std::string(100000, 'x') + "\n", "line 2: unknown verb"},
    };
    for (const auto& [text, message] : scripts) {
        // Traced by message, because a script here can be 100,000 characters long or hold control
        // bytes.
        SCOPED_TRACE(message);
        rbtest::TempDir d;
        std::ofstream(d.path() + "/s.txt", std::ios::binary) << text;
        Outcome o = run("--headless --seconds 2 --data-dir " + d.path() + "/data --script " + d.path() + "/s.txt");
        // A rejected script or ad settings file exits with 2, while a scene rejected by --validate
        // exits with 1.
        EXPECT_EQ(o.rc, 2) << o.out;
        EXPECT_NE(o.out.find(d.path() + "/s.txt: " + message), std::string::npos) << o.out.substr(0, 400);
    }
}

TEST(MalformedInput, AdSettingsMutationsNameFileAndPath) {
    const std::pair<const char*, const char*> files[] = {
        {"{", "ads.json: /: malformed JSON at line 1"},
        {"[]", "ads.json: /: expected"},
        {R"({"primary": {"banner": {"fill": 2}}})", "ads.json: /primary/banner/fill: expected a number in [0, 1]"},
        {R"({"primary": {"banner": {"fill": "most"}}})", "ads.json: /primary/banner/fill"},
        {R"({"primary": {"interstitial": {"latency": [3, 1]}}})", "ads.json: /primary/interstitial/latency"},
        {R"({"primary": {"interstitial": {"duration": -1}}})", "ads.json: /primary/interstitial/duration"},
        {R"({"primary": {"nonsense": {}}})", "ads.json: /primary/nonsense"},
        {R"({"video": {"placements": {"video": {"fill": null}}}})", "ads.json: /video/placements/video/fill"},
        {R"({"primary": {"frequencyCap": {"impressions": -1, "seconds": 60}}})", "ads.json: /primary/frequencyCap/impressions"},
        {R"({"primary": {"appOpen": {"maxAgeHours": 1e39}}})", "ads.json: /primary/appOpen/maxAgeHours"},
    };
    // Some entries give the reason as well as the path, others only the path, so the wording after
    // the path is free to change for those.
    for (auto [text, message] : files) {
        SCOPED_TRACE(text);
        rbtest::TempDir d;
        std::ofstream(d.path() + "/ads.json") << text;
        Outcome o = run("--headless --frames 5 --data-dir " + d.path() + "/data --ads " + d.path() + "/ads.json");
        EXPECT_EQ(o.rc, 2) << o.out;
        EXPECT_NE(o.out.find(message), std::string::npos) << o.out;
    }
}

}  // namespace
