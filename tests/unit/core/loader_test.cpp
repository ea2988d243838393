// Scene data: every field kind loads, and every kind of bad input is reported with its
// file, its JSON path and what was expected, without a crash.
#include <gtest/gtest.h>

#include "runtime/core/validate.h"
#include "game/register.h"
#include "runtime/runtime.h"
#include "tests/support/content_dir.h"
#include "tests/unit/core/probe.h"

namespace {

using coretest::Kinds;
using coretest::Probe;

// Writes small content folders, loads or validates them, and compares the result with what the
// JSON said. Good input is read back through the fields of the Kinds and Probe components; bad
// input is judged by the file, JSON pointer and message of the reported errors. sceneWith wraps
// node text into a scene, so a first node's errors start at /nodes/0. Component types must be
// registered before content is validated. Later tests run the same cases through validateContent
// and a real engine start, as both must report the same problems.
std::string sceneWith(const std::string& nodes) {
    return R"({"name": "S", "nodes": [)" + nodes + "]}";
}

TEST(SceneData, EveryFieldKindLoads) {
    coretest::registerTypes();
    // The template exists because tmpl is read along with the scene. K refers to P, which comes
    // later in the file, so references have to be resolved after the nodes are built.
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
    // In #ff8000 the green part is hex 80, which is 128 of 255.
    EXPECT_NEAR(k.c.g, 128.0f / 255.0f, 1e-6);
    // The three numbers given for q are Euler angles in degrees: a yaw of 90 turns forward from +z
    // to +x.
    EXPECT_NEAR((k.q * rb::Vec3::forward()).x, 1.0f, 1e-5);
    EXPECT_EQ(k.ints, (std::vector<int>{4, 5}));
    ASSERT_EQ(k.axles.size(), 2u);
    EXPECT_TRUE(k.axles[0].motor);
    EXPECT_FLOAT_EQ(k.axles[0].torque, 300);
    ASSERT_NE(k.tmpl, nullptr);
    EXPECT_EQ(k.tmpl->root().name(), "T");
    auto& p = *h.node("/P")->get<Probe>();
    EXPECT_EQ(p.other, h.node("/K"));
    // The path /P:Probe names a node and, after the colon, a component type; here it leads back to
    // the component that holds the reference.
    EXPECT_EQ(p.peer, &p);
    EXPECT_EQ(p.list, (std::vector<rb::Node*>{h.node("/K"), h.node("/P")}));
    // Entries from scene start are dropped first, so the journal shows just the two calls. The
    // first call names no component and is found through the node alone; the second names Probe.
    // The 7 shows that the argument is passed on.
    coretest::journal().clear();
    for (auto& c : k.calls) c.run();
    EXPECT_EQ(coretest::journal(), (std::vector<std::string>{"p:Count 7", "p:Mark"}));
}

// One faulty scene and the error it must cause. The scene is a std::string because most rows are
// put together at run time, while the expected texts are literals.
struct BadCase {
    const char* what;
    std::string sceneText;
    const char* path;      // JSON pointer of the reported problem
    const char* message;   // part of the message
};

TEST(SceneData, BadInputIsReportedWithFileAndPath) {
    coretest::registerTypes();
    // Opens a Kinds component with its required field already filled and leaves it unclosed. A
    // case adds one field and the closing brackets, so that field is the one thing wrong in the
    // scene.
    const std::string k = R"({"name": "K", "components": [{"type": "Kinds", "needed": "x", )";
    // Pointers go down to the faulty value, as in axles/0/torque for a range error within a
    // record. The missing field has no place of its own, so its component is named. In the bad
    // argument case P is written first, which moves K to /nodes/1. The limit on limited lies
    // between 10, accepted in the test above, and 11.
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
        {"missing template read later", sceneWith(k + R"("later": "templates/none.json"}]})"), "/nodes/0/components/0/later", "'templates/none.json' could not be loaded: no such file"},
        {"template read later outside", sceneWith(k + R"("later": "../x.json"}]})"), "/nodes/0/components/0/later", "'../x.json' leaves the content folder"},
        {"template read later no text", sceneWith(k + R"("later": 3}]})"), "/nodes/0/components/0/later", "expected a template file, found"},
        {"unknown op", sceneWith(k + R"("calls": [{"node": "/K", "op": "Fly"}]}]})"), "/nodes/0/components/0/calls/0/op", "no operation 'Fly'"},
        {"bad arg", sceneWith(R"({"name": "P", "components": [{"type": "Probe"}]},)" + k + R"("calls": [{"node": "/P", "op": "Count", "arg": "two"}]}]})"), "/nodes/1/components/0/calls/0/arg", "takes an integer argument"},
        {"unknown node key", sceneWith(R"({"name": "A", "colour": 1})"), "/nodes/0/colour", "unknown node key 'colour'"},
        {"missing name", sceneWith(R"({"active": true})"), "/nodes/0/name", "missing node name"},
    };
    for (const auto& c : cases) {
        rbtest::ContentDir content({{"scenes/build.json", R"({"scenes": ["scenes/s.json"]})"},
                                      {"scenes/s.json", c.sceneText}});
        std::vector<rb::LoadError> errors = rb::validateContent(content.path());
        // Stops here when nothing was reported, since the failure message further down reads the
        // first error.
        ASSERT_FALSE(errors.empty()) << c.what;
        bool found = false;
        // One match among the errors is enough, so a fault may cause further reports. A whole-file
        // problem can have an empty pointer, which is compared as "/".
        for (auto& e : errors)
            found |= e.file == "scenes/s.json" && (e.path.empty() ? std::string("/") : e.path) == c.path &&
                     e.message.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": got " << errors.front().str();
    }
}

// A template named through a TemplateRef is read when asked for, reports its problems
// then with file and pointer, and is dropped at the next scene load unless claimed.
TEST(SceneData, ATemplateReadLaterLoadsOnDemandAndGoesWithTheScene) {
    coretest::registerTypes();
    // Same opening as in the test above, but it ends at the later field, so each node adds just a
    // template path.
    const std::string k = R"({"name": "K", "components": [{"type": "Kinds", "needed": "x", "later": )";
    // The first scene names a good, a malformed and a wrongly typed template through later. The
    // second names the good one through tmpl, the kind of field that loads with the scene and so
    // claims it.
    rbtest::ContentDir content({
        {"scenes/build.json", R"({"scenes": ["scenes/s.json", "scenes/claim.json"]})"},
        {"scenes/s.json", sceneWith(k + R"("templates/t.json"}]}, )" + k + R"("templates/bad.json"}]}, )" +
                                    k + R"("templates/odd.json"}]})")},
        {"scenes/claim.json", sceneWith(R"({"name": "K", "components": [{"type": "Kinds", "needed": "x", "tmpl": "templates/t.json"}]})")},
        {"templates/t.json", R"({"name": "T", "children": [{"name": "C"}]})"},
        {"templates/bad.json", "{\"name\": \"B\",\n \"children\": [ {\"name\": } ]}"},
        {"templates/odd.json", R"({"name": "O", "components": [{"type": "Kinds", "needed": "x", "i": 1.5}]})"},
    });
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    ASSERT_TRUE(h.start());
    rb::Engine& e = h.engine();
    std::vector<rb::Node*> roots;
    roots.clear();
    // The three nodes are all called K, so they are told apart by their order among the roots and
    // not by path.
    rb::rootNodes(roots);
    ASSERT_EQ(roots.size(), 3u);
    // These refer to fields of components in the current scene and are not used after the reload
    // below; from there on the roots are fetched again.
    const rb::TemplateRef& good = roots[0]->get<Kinds>()->later;
    const rb::TemplateRef& bad = roots[1]->get<Kinds>()->later;
    const rb::TemplateRef& odd = roots[2]->get<Kinds>()->later;
    EXPECT_EQ(good.path(), "templates/t.json");
    EXPECT_EQ(e.templateCount(), 0u) << "nothing is read at scene load";

    std::string err;
    rb::Template* t = good.load(err);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(err, "");
    EXPECT_EQ(t->root().find("C")->name(), "C");
    // The same pointer comes back and the count stays at 1, so the second call is answered from
    // what was read before.
    EXPECT_EQ(good.load(err), t) << "read once";
    EXPECT_EQ(e.templateCount(), 1u);

    EXPECT_EQ(bad.load(err), nullptr);
    // rfind with position 0 tests for a prefix: file, pointer and line are fixed, the parser's own
    // wording after them is left open.
    EXPECT_EQ(err.rfind("templates/bad.json: /: malformed JSON at line 2", 0), 0u) << err;
    // A field gone wrong: the layout is built with its default, and the problem named.
    ASSERT_NE(odd.load(err), nullptr);
    // The pointer starts at the template's own root, so it has no /nodes part as a scene's would.
    EXPECT_EQ(err, "templates/odd.json: /components/0/i: expected an integer, found a number");

    // A reference that was never given a path must give null and a reason.
    rb::TemplateRef none;
    EXPECT_EQ(none.load(err), nullptr);
    EXPECT_FALSE(err.empty());

    // Reloading the scene drops what was read for it.
    e.load(0);
    // A frame runs between asking for the load and checking it, so the old scene has been replaced
    // when the count is read.
    h.frame();
    EXPECT_EQ(e.templateCount(), 0u);
    // Read again, then claimed by a plain template field: it outlives the load.
    roots.clear();
    rb::rootNodes(roots);
    // Puts the template back among the loaded ones before the switch, so scene 1 meets it as one
    // read on demand.
    ASSERT_NE(roots[0]->get<Kinds>()->later.load(err), nullptr);
    e.load(1);
    h.frame();
    ASSERT_EQ(e.activePosition(), 1);
    roots.clear();
    rb::rootNodes(roots);
    // Scene 1 has the template through its plain field, which is what turns it into a claimed one.
    ASSERT_NE(roots[0]->get<Kinds>()->tmpl, nullptr);
    e.load(0);
    h.frame();
    // Back in scene 0 nothing has been read through later yet, so the one template counted is the
    // claimed one that outlived its scene.
    EXPECT_EQ(e.templateCount(), 1u);
    roots.clear();
    rb::rootNodes(roots);
    std::vector<rb::LoadError> none2;
    // Reading through the reference and loading by path must hand out the same object, not a
    // second copy.
    EXPECT_EQ(roots[0]->get<Kinds>()->later.load(err), e.loadTemplate("templates/t.json", none2));
}

TEST(SceneData, ABrokenSceneLoadKeepsTheCurrentScene) {
    coretest::registerTypes();
    // The broken second scene is listed in the build but not opened at start, so the engine comes
    // up with scene A and meets the bad file when asked for position 1.
    rbtest::ContentDir content({{"scenes/build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})"},
                                  {"scenes/a.json", sceneWith(R"({"name": "A"})")},
                                  {"scenes/b.json", "{ not json"}});
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    ASSERT_TRUE(h.start());
    h.engine().load(1);
    h.frame();
    // The failed load leaves position 0 active and puts its error in runtimeErrors, where a
    // running game can pick it up.
    EXPECT_EQ(h.engine().activePosition(), 0);
    // Checked with ASSERT because the next line reads the first entry.
    ASSERT_FALSE(h.engine().runtimeErrors.empty());
    EXPECT_EQ(h.engine().runtimeErrors[0].file, "scenes/b.json");
}

}  // namespace

namespace {

// Every path a content file names is resolved inside the content folder: a reference
// that leaves it is an error with the referring file and JSON path, and nothing outside
// is opened (before, its first byte came back in a parse error).
TEST(ContentPaths, AReferenceOutsideTheContentFolderIsRefusedWithFileAndPath) {
    // The first pass validates before a harness has been made, so the component types must be
    // known by then.
    rb::registerRuntimeTypes();
    struct Case {
        const char* what;
        std::string component;  // on node A of scenes/s.json
        const char* path;
        const char* message;
    };
    // meshes/../../x.json goes down one folder and up two, which ends one above the content
    // folder, so counting from the start of the path is not enough. In the material and terrain
    // cases the bad path stands in a second file; the error still points at the scene field that
    // led there, and the message carries the place inside that file.
    const Case cases[] = {
        {"mesh climbing out", R"({"type": "MeshRenderer", "mesh": "../../../../../../etc/passwd"})",
         "/nodes/0/components/0/mesh", "'../../../../../../etc/passwd' leaves the content folder"},
        {"mesh through a folder", R"({"type": "MeshRenderer", "mesh": "meshes/../../x.json"})",
         "/nodes/0/components/0/mesh", "'meshes/../../x.json' leaves the content folder"},
        {"absolute clip", R"({"type": "AudioSource", "clip": "/etc/passwd"})",
         "/nodes/0/components/0/clip", "'/etc/passwd' is outside the content folder"},
        {"texture of a material", R"({"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/m.json"})",
         "/nodes/0/components/0/material", "/texture: Texture '../../../../../../etc/passwd': '../../../../../../etc/passwd' leaves the content folder"},
        {"terrain height image", R"({"type": "MeshRenderer", "mesh": "meshes/t.json"})",
         "/nodes/0/components/0/mesh", "heights/image: '../secret.png' leaves the content folder"},
        {"empty path", R"({"type": "MeshRenderer", "mesh": ""})", "/nodes/0/components/0/mesh", "'' is not a file path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mesh, terrain and material files are present for all cases, so a missing helper file
        // cannot be what fails.
        rbtest::ContentDir content({{"scenes/build.json", R"({"scenes": ["scenes/s.json"]})"},
                                      {"scenes/s.json", sceneWith(R"({"name": "A", "components": [)" + c.component + "]}")},
                                      {"meshes/box.json", R"({"shape": "box"})"},
                                      {"meshes/t.json", R"({"shape": "terrain", "size": [10, 1, 10], "heights": {"image": "../secret.png"}})"},
                                      {"materials/m.json", R"({"texture": "../../../../../../etc/passwd"})"}});
        // Once through the validator and once through a real start, with the same expectation for
        // both.
        for (bool atLoad : {false, true}) {
            std::vector<rb::LoadError> errors;
            if (atLoad) {
                rbtest::HarnessOptions o;
                o.contentDir = content.path();
                rbtest::Harness h(o);
                // The engine is started directly to collect its errors. The return value is not
                // looked at, since these cases are about what is reported.
                h.engine().start(errors);
            } else {
                errors = rb::validateContent(content.path());
            }
            bool found = false;
            for (auto& e : errors)
                found |= e.file == "scenes/s.json" && e.path == c.path && e.message.find(c.message) != std::string::npos;
            EXPECT_TRUE(found) << (atLoad ? "at load: " : "validating: ") << (errors.empty() ? "no error" : errors.front().str());
        }
    }
    // Inside the folder, a path with a detour still loads.
    rbtest::ContentDir ok({{"scenes/build.json", R"({"scenes": ["scenes/s.json"]})"},
                             {"scenes/s.json", sceneWith(R"({"name": "A", "components": [{"type": "MeshRenderer", "mesh": "scenes/../meshes/./box.json"}]})")},
                             {"meshes/box.json", R"({"shape": "box"})"}});
    // scenes/../meshes/./box.json comes down to meshes/box.json, so going up is allowed as long as
    // the result stays inside.
    std::vector<rb::LoadError> errors = rb::validateContent(ok.path());
    // The streamed part is evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front().str();
}

// Deep nesting gets a clear error at a fixed depth instead of overflowing the stack, in
// --validate and in play alike; the shallower part of the tree still loads.
TEST(SceneData, DeepNestingIsCutAtTheDepthLimitWithAnError) {
    std::string deep = R"({"name": "n"})";
    // Built from the inside out: each turn wraps the text so far as the single child of a new
    // node, giving 30001 levels, far past the limit of 64.
    for (int i = 0; i < 30000; ++i) deep = R"({"name": "n", "children": [)" + deep + "]}";
    rbtest::ContentDir content({{"scenes/build.json", R"({"scenes": ["scenes/s.json"]})"},
                                  {"scenes/s.json", sceneWith(deep)},
                                  {"templates/deep.json", deep}});
    std::string at = "/nodes/0";
    // /nodes/0 is level 1, so 64 steps down reach level 65, the first one past the limit, and that
    // is where the error belongs.
    for (int i = 0; i < 64; ++i) at += "/children/0";
    // Asks for file, pointer and message in one and the same error, so parts of different errors
    // cannot add up to a match.
    auto reported = [&](const std::vector<rb::LoadError>& errors, const std::string& file, const std::string& path) {
        for (auto& e : errors)
            if (e.file == file && e.path == path && e.message.find("nested deeper than 64 levels") != std::string::npos) return true;
        return false;
    };
    std::vector<rb::LoadError> errors = rb::validateContent(content.path());
    EXPECT_TRUE(reported(errors, "scenes/s.json", at));
    // A template's pointers start at its root node, so the leading /nodes/0 is cut off and the 64
    // child steps remain.
    EXPECT_TRUE(reported(errors, "templates/deep.json", at.substr(std::string("/nodes/0").size())));
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    errors.clear();
    // The start succeeds although errors were reported: cutting the tree does not stop the scene.
    ASSERT_TRUE(h.engine().start(errors));
    EXPECT_TRUE(reported(errors, "scenes/s.json", at));
    rb::Node* n = h.node("/n");
    int depth = 0;
    while (n && n->childCount() > 0) { n = n->child(0); ++depth; }
    // The root counts as depth 0, so the 64 levels kept are 63 steps apart from top to bottom. A
    // missing root would leave 0 and fail here as well.
    EXPECT_EQ(depth, 63);
}

}  // namespace

namespace {

// Content that loads but cannot work is refused where it is written, by --validate and
// by a real load alike: each case's file, JSON path and message.
TEST(SceneData, ContentThatCannotWorkIsReportedAtValidationAndAtLoad) {
    // Both sets of types are registered up front because the validating pass has no harness yet;
    // without them the cases would report unknown component types instead.
    registerGameTypes();
    rb::registerRuntimeTypes();
    struct Case {
        const char* what;
        std::string node;  // the first node of scenes/s.json
        const char* path;
        const char* message;
    };
    // An opened TerrainCollider that the first two cases finish, one with too few heights and one
    // with a negative size.
    const std::string terrain = R"({"name": "T", "components": [{"type": "TerrainCollider", )";
    // 3 columns by 3 rows need 9 heights and 4 are given. 1e39 and 1e300 are ordinary doubles but
    // lie above the largest float, about 3.4e38, so they would turn infinite when stored. One zero
    // among the three scale axes is refused just like a zero for all. The last two cases use the
    // same node, with both lists empty, and look for one error each, so the first problem must not
    // hide the second.
    const Case cases[] = {
        {"too few heights", terrain + R"("columns": 3, "rows": 3, "heights": [0, 0, 0, 0]}]})",
         "/nodes/0/components/0/heights", "expected columns x rows = 9 heights, found 4"},
        {"negative terrain size", terrain + R"("columns": 2, "rows": 2, "heights": [0, 0, 0, 0], "size": [-10, 1, 10]}]})",
         "/nodes/0/components/0/size", "expected a positive extent"},
        {"position beyond a float", R"({"name": "P", "position": [0, 1e39, 0]})", "/nodes/0/position", "finite"},
        {"scale beyond a float", R"({"name": "C", "scale": 1e300})", "/nodes/0/scale", "finite"},
        {"number field beyond a float", R"({"name": "B", "components": [{"type": "RigidBody", "drag": 1e39}]})",
         "/nodes/0/components/0/drag", "value 1e+39 is beyond the range of a number here"},
        {"zero scale", R"({"name": "Z", "scale": 0})", "/nodes/0/scale", "a scale of 0 flattens the node"},
        {"zero scale on one axis", R"({"name": "Z", "scale": [1, 0, 1]})", "/nodes/0/scale", "a scale of 0 flattens the node"},
        {"no wheels", R"({"name": "Car", "components": [{"type": "CarController", "wheels": []}]})",
         "/nodes/0/components/0/wheels", "a vehicle needs at least one wheel"},
        {"no levels", R"({"name": "GM", "components": [{"type": "GameManager", "Levels": [], "Vehicles": []}]})",
         "/nodes/0/components/0/Levels", "expected at least one entry in 'Levels'"},
        {"no vehicles", R"({"name": "GM", "components": [{"type": "GameManager", "Levels": [], "Vehicles": []}]})",
         "/nodes/0/components/0/Vehicles", "expected at least one entry in 'Vehicles'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rbtest::ContentDir content({{"scenes/build.json", R"({"scenes": ["scenes/s.json"]})"},
                                      {"scenes/s.json", sceneWith(c.node)}});
        // A check made in just one of the two ways would let content pass validation and fail in
        // play, or the other way round.
        for (bool atLoad : {false, true}) {
            std::vector<rb::LoadError> errors;
            if (atLoad) {
                rbtest::HarnessOptions o;
                o.contentDir = content.path();
                rbtest::Harness h(o);
                h.engine().start(errors);
            } else {
                errors = rb::validateContent(content.path());
            }
            bool found = false;
            std::string all;
            for (auto& e : errors) {
                found |= e.file == "scenes/s.json" && e.path == c.path && e.message.find(c.message) != std::string::npos;
                // Gathers all errors, so a failed case shows what was reported in place of the
                // expected one.
                all += e.str() + "\n";
            }
            EXPECT_TRUE(found) << (atLoad ? "at load:\n" : "validating:\n") << all;
        }
    }
}

}  // namespace
