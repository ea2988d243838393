// Scene data: every field kind loads, and every kind of bad input is reported with its
// file, its JSON path and what was expected, without a crash.
#include <gtest/gtest.h>

#include "runtime/core/validate.h"
#include "tests/support/content_dir.h"
#include "tests/unit/core/probe.h"

namespace {

using coretest::Kinds;
using coretest::Probe;

std::string sceneWith(const std::string& nodes) {
    return R"({"name": "S", "nodes": [)" + nodes + "]}";
}

TEST(SceneData, EveryFieldKindLoads) {
    coretest::registerTypes();
    rbtest::ContentDir content({
        {"scenes/build.json", R"({"scenes": ["scenes/s.json"]})"},
        {"templates/t.json", R"({"name": "T"})"},
        {"scenes/s.json", sceneWith(R"(
          {"name": "K", "components": [{"type": "Kinds", "i": -3, "f": 2.5, "b": true, "s": "hi",
            "v": [1, 2, 3], "c": "#ff8000", "q": [0, 90, 0], "ints": [4, 5],
            "axles": [{"torque": 300, "motor": true}, {"torque": 0}], "tmpl": "templates/t.json",
            "calls": [{"node": "/P", "op": "Count", "arg": 7}, {"node": "/P", "component": "Probe", "op": "Mark"}],
            "limited": 10, "needed": "x"}]},
          {"name": "P", "components": [{"type": "Probe", "other": "/K", "peer": "/P:Probe", "list": ["/K", "/P"]}]})")},
    });
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    ASSERT_TRUE(h.start());
    auto& k = *h.node("/K")->get<Kinds>();
    EXPECT_EQ(k.i, -3);
    EXPECT_FLOAT_EQ(k.f, 2.5f);
    EXPECT_TRUE(k.b);
    EXPECT_EQ(k.s, "hi");
    EXPECT_EQ(k.v, (rb::Vec3{1, 2, 3}));
    EXPECT_NEAR(k.c.g, 128.0f / 255.0f, 1e-6);
    EXPECT_NEAR((k.q * rb::Vec3::forward()).x, 1.0f, 1e-5);
    EXPECT_EQ(k.ints, (std::vector<int>{4, 5}));
    ASSERT_EQ(k.axles.size(), 2u);
    EXPECT_TRUE(k.axles[0].motor);
    EXPECT_FLOAT_EQ(k.axles[0].torque, 300);
    ASSERT_NE(k.tmpl, nullptr);
    EXPECT_EQ(k.tmpl->root().name(), "T");
    auto& p = *h.node("/P")->get<Probe>();
    EXPECT_EQ(p.other, h.node("/K"));
    EXPECT_EQ(p.peer, &p);
    EXPECT_EQ(p.list, (std::vector<rb::Node*>{h.node("/K"), h.node("/P")}));
    coretest::journal().clear();
    for (auto& c : k.calls) c.run();
    EXPECT_EQ(coretest::journal(), (std::vector<std::string>{"p:Count 7", "p:Mark"}));
}

struct BadCase {
    const char* what;
    std::string sceneText;
    const char* path;      // JSON pointer of the reported problem
    const char* message;   // part of the message
};

TEST(SceneData, BadInputIsReportedWithFileAndPath) {
    coretest::registerTypes();
    const std::string k = R"({"name": "K", "components": [{"type": "Kinds", "needed": "x", )";
    const BadCase cases[] = {
        {"malformed JSON", "{\"name\": \"S\",\n \"nodes\": [ {\"name\": } ]}", "/", "line 2"},
        {"unknown type", sceneWith(R"({"name": "A", "components": [{"type": "Nope"}]})"), "/nodes/0/components/0/type", "unknown component type 'Nope'"},
        {"unknown field", sceneWith(k + R"("zzz": 1}]})"), "/nodes/0/components/0/zzz", "unknown field 'zzz'"},
        {"wrong type", sceneWith(k + R"("i": 1.5}]})"), "/nodes/0/components/0/i", "expected an integer, found a number"},
        {"text for bool", sceneWith(k + R"("b": "yes"}]})"), "/nodes/0/components/0/b", "expected a boolean"},
        {"short vector", sceneWith(k + R"("v": [1, 2]}]})"), "/nodes/0/components/0/v", "expected a 3-vector"},
        {"bad colour", sceneWith(k + R"("c": "#12"}]})"), "/nodes/0/components/0/c", "expected a colour"},
        {"out of range", sceneWith(k + R"("limited": 11}]})"), "/nodes/0/components/0/limited", "out of range"},
        {"record range", sceneWith(k + R"("axles": [{"torque": -1}]}]})"), "/nodes/0/components/0/axles/0/torque", "out of range"},
        {"missing required", sceneWith(R"({"name": "K", "components": [{"type": "Kinds"}]})"), "/nodes/0/components/0", "missing required field 'needed'"},
        {"missing node", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "other": "/Nowhere"}]})"), "/nodes/0/components/0/other", "no node at '/Nowhere'"},
        {"wrong component", sceneWith(R"({"name": "A", "components": [{"type": "Probe", "peer": "/B"}]}, {"name": "B"})"), "/nodes/0/components/0/peer", "has no component"},
        {"missing template", sceneWith(k + R"("tmpl": "templates/none.json"}]})"), "/nodes/0/components/0/tmpl", "could not be loaded"},
        {"unknown op", sceneWith(k + R"("calls": [{"node": "/K", "op": "Fly"}]}]})"), "/nodes/0/components/0/calls/0/op", "no operation 'Fly'"},
        {"bad arg", sceneWith(R"({"name": "P", "components": [{"type": "Probe"}]},)" + k + R"("calls": [{"node": "/P", "op": "Count", "arg": "two"}]}]})"), "/nodes/1/components/0/calls/0/arg", "takes an integer argument"},
        {"unknown node key", sceneWith(R"({"name": "A", "colour": 1})"), "/nodes/0/colour", "unknown node key 'colour'"},
        {"missing name", sceneWith(R"({"active": true})"), "/nodes/0/name", "missing node name"},
    };
    for (const auto& c : cases) {
        rbtest::ContentDir content({{"scenes/build.json", R"({"scenes": ["scenes/s.json"]})"},
                                      {"scenes/s.json", c.sceneText}});
        std::vector<rb::LoadError> errors = rb::validateContent(content.path());
        ASSERT_FALSE(errors.empty()) << c.what;
        bool found = false;
        for (auto& e : errors)
            found |= e.file == "scenes/s.json" && (e.path.empty() ? std::string("/") : e.path) == c.path &&
                     e.message.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": got " << errors.front().str();
    }
}

TEST(SceneData, ABrokenSceneLoadKeepsTheCurrentScene) {
    coretest::registerTypes();
    rbtest::ContentDir content({{"scenes/build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})"},
                                  {"scenes/a.json", sceneWith(R"({"name": "A"})")},
                                  {"scenes/b.json", "{ not json"}});
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    ASSERT_TRUE(h.start());
    h.engine().load(1);
    h.frame();
    EXPECT_EQ(h.engine().activePosition(), 0);
    ASSERT_FALSE(h.engine().runtimeErrors.empty());
    EXPECT_EQ(h.engine().runtimeErrors[0].file, "scenes/b.json");
}

}  // namespace
