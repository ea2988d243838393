/*
 * Gives the core tests one component that records its lifecycle and another whose fields exercise
 * the content loader. The describe functions tie the names used in content to members, so
 * registerTypes must run before a scene using these types is loaded. Probes write to one shared
 * journal, which tests read back or clear.
 */
#pragma once
// A component that records what happens to it, for the core tests.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace coretest {

// One vector for the whole process, even when several source files include this header. Entries
// last until a test clears them.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// Frame and physics callbacks count instead of logging, so the journal does not grow with the
// number of frames run.
class Probe : public rb::Component {
public:
    std::string tag = "p";
    int steps = 0, frames = 0, physics = 0;
    // Probe never deletes what these point to; content fills them from node paths.
    rb::Node* other = nullptr;
    Probe* peer = nullptr;
    std::vector<rb::Node*> list;

    void onCreate() override { log("created"); }
    void onEnable() override { log("enabled"); }
    void onStart() override { log("start"); }
    void onPhysicsStep() override { ++physics; }
    void onFrame() override { ++frames; }
    void onDisable() override { log("disabled"); }
    void onDestroy() override { log("destroyed"); }

    void Mark() { log("Mark"); }
    void Say(const std::string& s) { log("Say " + s); }
    void Count(int n) { log("Count " + std::to_string(n)); }
    // The tag is read at the time of the call, giving entries such as "wheel:destroyed".
    void log(const std::string& what) { journal().push_back(tag + ":" + what); }

    static void describe(rb::TypeBuilder<Probe>& t) {
        t.field("tag", &Probe::tag);
        t.field("other", &Probe::other);
        t.field("peer", &Probe::peer);
        t.field("list", &Probe::list);
        t.op("Mark", &Probe::Mark);
        t.op("Say", &Probe::Say);
        t.op("Count", &Probe::Count);
    }
};

// Fields of every kind the loader knows, with limits.
struct Axle {
    float torque = 0;
    bool motor = false;
    static void describe(rb::RecordBuilder<Axle>& r) {
        r.field("torque", &Axle::torque).range(0, 1000);
        r.field("motor", &Axle::motor);
    }
};

class Kinds : public rb::Component {
public:
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    rb::Vec3 v;
    rb::Color c;
    rb::Quat q;
    std::vector<int> ints;
    std::vector<Axle> axles;
    rb::Template* tmpl = nullptr;
    rb::TemplateRef later;
    std::vector<rb::Call> calls;
    int limited = 0;
    std::string needed;
    static void describe(rb::TypeBuilder<Kinds>& t) {
        t.field("i", &Kinds::i);
        t.field("f", &Kinds::f);
        t.field("b", &Kinds::b);
        t.field("s", &Kinds::s);
        t.field("v", &Kinds::v);
        t.field("c", &Kinds::c);
        t.field("q", &Kinds::q);
        t.field("ints", &Kinds::ints);
        t.field("axles", &Kinds::axles);
        t.field("tmpl", &Kinds::tmpl);
        t.field("later", &Kinds::later);
        t.field("calls", &Kinds::calls);
        t.field("limited", &Kinds::limited).range(0, 10);
        // Content must supply this field, hence the "needed": "x" in the spawn fixtures.
        t.field("needed", &Kinds::needed).require();
    }
};

void registerTypes();

}  // namespace coretest
