// Lifecycle order, the scheduler, sequences and fixed steps on a live scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "runtime/core/sequence_pool.h"

#include "tests/support/content_dir.h"
#include "tests/unit/core/probe.h"

namespace coretest {

// Registered only by the test that checks the start-up report, so no other test sees
// its unregistered member.
class Unlisted : public rb::Component {
public:
    // Both members exist to be named in scheduleBoth; what tells them apart is that describe gives
    // an operation name to this one and none to Forgotten.
    void Listed() {}
    void Forgotten() {}
    // No test calls this. Naming the two members in the template calls is enough for the start to
    // report Forgotten, so the body has to stay even though it never runs.
    void scheduleBoth() {
        invoke<&Unlisted::Listed>(0.1f);
        invoke<&Unlisted::Forgotten>(0.1f);
    }
    // Forgotten is left out on purpose: the test expects exactly one message, about that member.
    // Registering it here would let the start succeed and fail the test.
    static void describe(rb::TypeBuilder<Unlisted>& t) { t.op("Listed", &Unlisted::Listed); }
};

}  // namespace coretest

using coretest::journal;
using coretest::Probe;

namespace {

// B lies under A, so switching A's node off reaches B as well, while Off is inactive from the load
// on. Each tag becomes the prefix of that probe's journal entries, as in "a:created", so the tests
// depend on these spellings.
const char* kScene = R"({"name": "One", "nodes": [
  {"name": "A", "components": [{"type": "Probe", "tag": "a"}],
   "children": [{"name": "B", "components": [{"type": "Probe", "tag": "b"}]}]},
  {"name": "Off", "active": false, "components": [{"type": "Probe", "tag": "off"}]}
]})";
const char* kOther = R"({"name": "Two", "nodes": [{"name": "C", "components": [{"type": "Probe", "tag": "c"}]}]})";

// Starts a fresh engine on the two scenes for each test. The content folder is declared before the
// harness, so it is destroyed after it and the files outlast the engine that reads them.
struct Live : ::testing::Test {
    // The order in build.json gives the scenes their positions: one.json is 0 and starts first,
    // two.json is 1. The load tests pass these numbers.
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/one.json", "scenes/two.json"]})"},
                                  {"scenes/one.json", kScene},
                                  {"scenes/two.json", kOther}}};
    std::unique_ptr<rbtest::Harness> h;
    void SetUp() override {
        coretest::registerTypes();
        // The journal is shared by the whole process, so entries of an earlier test must go. It is
        // cleared before the start, because the first hook test reads what the start itself logs.
        journal().clear();
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        o.frameDt = 0.01;
        h = std::make_unique<rbtest::Harness>(o);
        ASSERT_TRUE(h->start());
    }
    // The path must name a node that carries a Probe. node() gives null for a path that is not
    // there, and the result is dereferenced here without a check. The reference ends with its
    // component, so it must not be used after a destroy or a scene load has taken effect.
    Probe& probe(const char* path) { return *h->node(path)->get<Probe>(); }
};

// A component is created and enabled before the next one is created, parent before child. The
// start hooks wait for the first frame, which is why none is in the journal right after the load.
TEST_F(Live, HooksRunInOrderAndInactiveNodesGetNone) {
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:created", "a:enabled", "b:created", "b:enabled"}));
    h->frame();
    EXPECT_EQ(journal().back(), "b:start");
    EXPECT_EQ(probe("/A").frames, 1);
    EXPECT_EQ(probe("/Off").frames, 0);

    // Switching off A's node disables B below it at once, before any frame. B's count then stays
    // at 1 over three more frames.
    h->node("/A")->setActive(false);
    EXPECT_EQ(journal().back(), "b:disabled");
    h->frame(3);
    EXPECT_EQ(probe("/A/B").frames, 1);
    // Off was skipped by the load, so its created hook comes only with this first activation. The
    // search at the end looks for the entry anywhere, since enabling and starting log after it.
    h->node("/Off")->setActive(true);
    h->frame();
    EXPECT_EQ(probe("/Off").frames, 1);
    EXPECT_NE(std::find(journal().begin(), journal().end(), "off:created"), journal().end());
}

TEST_F(Live, ScheduledCallsRunByDueTimeThenByOrderMade) {
    Probe& a = probe("/A");
    Probe& b = probe("/A/B");
    h->frame();
    journal().clear();
    // B's call is made first and has the same due time as A's Count, so it runs first although A
    // is the parent. Say is made third but is due at 0.02 s, ahead of both.
    b.invoke("Count", 0.05f, rb::CallArg::ofInt(2));
    a.invoke("Count", 0.05f, rb::CallArg::ofInt(3));
    a.invoke("Say", 0.02f, rb::CallArg::ofText("first"));
    a.invoke("Mark", 0.5f);
    h->seconds(0.1);
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:Say first", "b:Count 2", "a:Count 3"}));
    // Mark is due at 0.5 s and only 0.1 s has passed, so it is still pending and can be cancelled.
    EXPECT_TRUE(a.isInvoking("Mark"));
    a.cancelInvoke("Mark");
    EXPECT_FALSE(a.isInvoking("Mark"));
    // This runs well past the 0.5 s at which Mark was due; a journal still at three entries shows
    // that the cancel held.
    h->seconds(1);
    EXPECT_EQ(journal().size(), 3u);
}

TEST_F(Live, CallsScheduledByMemberRunUnderTheirRegisteredName) {
    Probe& a = probe("/A");
    Probe& b = probe("/A/B");
    h->frame();
    journal().clear();
    b.invoke<&Probe::Count>(0.05f, 2);
    // The float is cut, not rounded: 3.9 arrives as 3, and the journal shows "a:Count 3".
    a.invoke<&Probe::Count>(0.05f, 3.9f);  // converted to the operation's int
    a.invoke<&Probe::Say>(0.02f, "first");
    a.invoke<&Probe::Mark>(0.5f);
    // A call scheduled through a member pointer is found by its registered text name, so both
    // forms share one set of pending calls. The cancel by name further down relies on the same
    // thing.
    EXPECT_TRUE(a.isInvoking("Say"));
    EXPECT_TRUE(b.isInvoking("Count"));
    h->seconds(0.1);
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:Say first", "b:Count 2", "a:Count 3"}));
    EXPECT_TRUE(a.isInvoking("Mark"));
    a.cancelInvoke("Mark");
    h->seconds(1);
    EXPECT_EQ(journal().size(), 3u);
}

// The start has to fail here, so this test builds its own harness instead of using Live, whose
// SetUp demands a successful start.
TEST(ScheduledByMember, AMemberThatIsNotARegisteredOperationFailsTheStart) {
    coretest::registerTypes();
    rb::registerComponent<coretest::Unlisted>("Unlisted");
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/one.json"]})"},
                                  {"scenes/one.json", kScene}}};
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    std::vector<rb::LoadError> errors;
    // Goes to the engine directly because this form of start hands back the list of errors.
    EXPECT_FALSE(h.engine().start(errors));
    std::vector<std::string> messages;
    for (const rb::LoadError& e : errors) messages.push_back(e.str());
    // The whole list is compared, so a message about Listed, or a second one about Forgotten,
    // would fail the test too.
    EXPECT_EQ(messages, (std::vector<std::string>{
        "operations: /: coretest::Unlisted::Forgotten is scheduled by member but is not an operation of Unlisted"}));
    EXPECT_EQ(h.engine().scene(), nullptr);
}

TEST_F(Live, CancelAllDropsOnlyThatComponentsCalls) {
    Probe& a = probe("/A");
    Probe& b = probe("/A/B");
    h->frame();
    a.invoke("Mark", 0.1f);
    a.invoke("Say", 0.1f, rb::CallArg::ofText("x"));
    b.invoke("Mark", 0.1f);
    // Without a name this drops each pending call of A, here both Mark and Say. B's Mark has the
    // same name and due time and must survive, so calls are matched by component as well as by
    // name.
    a.cancelInvoke();
    journal().clear();
    h->seconds(0.2);
    EXPECT_EQ(journal(), std::vector<std::string>{"b:Mark"});
}

TEST_F(Live, DisablingKeepsCallsButDestroyingDropsThem) {
    Probe& a = probe("/A");
    Probe& b = probe("/A/B");
    h->frame();
    a.invoke("Mark", 0.1f);
    b.invoke("Mark", 0.1f);
    // This logs "a:disabled" at once, and the clear below removes it; that is why the expected
    // list has no such entry.
    a.setEnabled(false);
    rb::destroy(h->node("/A/B"));
    // Cleared after the destroy call, yet B's disabled and destroyed entries are still expected:
    // destruction is put off until a frame runs. B's own Mark is dropped with it.
    journal().clear();
    h->seconds(0.2);
    EXPECT_EQ(journal(), (std::vector<std::string>{"b:disabled", "b:destroyed", "a:Mark"}));
}

TEST_F(Live, DestroyingOneComponentDisablesItFirstAndKeepsItsNode) {
    Probe& b = probe("/A/B");
    h->frame();
    journal().clear();
    // Takes the component, not its node. After the next frame b refers to nothing, so the checks
    // go through the node again.
    rb::destroy(&b);
    h->frame();
    EXPECT_EQ(journal(), (std::vector<std::string>{"b:disabled", "b:destroyed"}));
    ASSERT_NE(h->node("/A/B"), nullptr);
    EXPECT_EQ(h->node("/A/B")->get<Probe>(), nullptr);
}

// A call due exactly at a frame's time runs in that frame, not the next. Frame and delay
// are powers of two, so the sums are exact.
TEST(ScheduledCalls, ACallDueExactlyAtAFramesTimeRunsInThatFrame) {
    coretest::registerTypes();
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/one.json"]})"}, {"scenes/one.json", kScene}}};
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    // A frame is 0.015625 s and the delay below 0.0625 s, exactly four frames. With 0.01 s frames
    // the sums would round and the boundary could fall on either side.
    o.frameDt = 1.0 / 64;
    rbtest::Harness h(o);
    ASSERT_TRUE(h.start());
    h.frame();
    h.node("/A")->get<Probe>()->invoke("Mark", 4.0f / 64);
    journal().clear();
    // The call was made after the first frame and is due four frames later, so three more frames
    // must not run it and the fourth must.
    h.frame(3);
    EXPECT_TRUE(std::find(journal().begin(), journal().end(), "a:Mark") == journal().end());
    h.frame();
    EXPECT_TRUE(std::find(journal().begin(), journal().end(), "a:Mark") != journal().end());
}

TEST_F(Live, ZeroDelayCallMadeInAPassRunsInTheNextFrame) {
    Probe& a = probe("/A");
    h->frame();
    a.invoke("Mark", 0);
    // Cleared after the call is made: had a delay of zero run Mark on the spot, its entry would be
    // lost here and the check below would fail.
    journal().clear();
    h->frame();
    EXPECT_EQ(journal(), std::vector<std::string>{"a:Mark"});
}

TEST_F(Live, TimeScaleZeroHoldsCallsSequencesAndPhysicsButNotRealWaits) {
    Probe& a = probe("/A");
    h->frame();
    int gameDone = 0, frameDone = 0, condDone = 0, realDone = 0;
    bool flag = true;
    a.invoke("Mark", 0.05f);
    // The counters are passed as parameters, not captured. A coroutine copies its parameters into
    // its frame, while the closure object is a temporary that dies at the end of this statement,
    // so a capture would dangle after the first wait.
    a.startSequence([](int& d) -> rb::Sequence { co_await rb::seconds(0.05f); ++d; }(gameDone));
    a.startSequence([](int& d) -> rb::Sequence { co_await rb::nextFrame(); ++d; }(frameDone));
    a.startSequence([](int& d, bool& f) -> rb::Sequence { co_await rb::until([&] { return f; }); ++d; }(condDone, flag));
    a.startSequence([](int& d) -> rb::Sequence { co_await rb::realSeconds(0.05f); ++d; }(realDone));
    EXPECT_EQ(condDone, 1);  // a condition already true does not wait
    int physicsBefore = a.physics;
    rb::time().setTimeScale(0);
    journal().clear();
    // One second of frames at scale 0 is far more than the 0.05 s waits need, so only the
    // real-time wait ends. The wait for the next frame is held as well, although frames do go by.
    h->seconds(1);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(gameDone, 0);
    EXPECT_EQ(frameDone, 0);
    EXPECT_EQ(realDone, 1);
    EXPECT_EQ(a.physics, physicsBefore);
    rb::time().setTimeScale(1);
    // The held calls and waits resume with the time they still had, at most 0.05 s, so 0.1 s is
    // enough to finish them.
    h->seconds(0.1);
    EXPECT_EQ(journal(), std::vector<std::string>{"a:Mark"});
    EXPECT_EQ(gameDone, 1);
    EXPECT_EQ(frameDone, 1);
    EXPECT_GT(a.physics, physicsBefore);
}

// Frames come from the pool and go back to it when their sequence ends or is stopped; a
// frame larger than a block comes from the heap and still runs and is freed there.
TEST_F(Live, SequenceFramesComeFromThePoolAndGoBack) {
    rb::SequencePool& pool = rb::sequencePool();
    ASSERT_GE(pool.capacity(), rb::SequencePool::kDefaultBlocks);
    // The pool is shared by the whole process, so the checks compare with these starting values
    // instead of fixed numbers.
    const std::size_t used0 = pool.inUse();
    const std::uint64_t heap0 = pool.heapFrames();
    Probe& a = probe("/A");
    int steps = 0;
    // A sequence runs up to its first wait inside startSequence, so this one has counted 1 before
    // any frame. The frame adds one from its loop and one from the second sequence, which gives
    // the 3 checked below.
    auto h1 = a.startSequence([](int& n) -> rb::Sequence { for (;;) { ++n; co_await rb::nextFrame(); } }(steps));
    a.startSequence([](int& n) -> rb::Sequence { co_await rb::nextFrame(); ++n; }(steps));
    EXPECT_EQ(pool.inUse(), used0 + 2);
    h->frame();
    EXPECT_EQ(pool.inUse(), used0 + 1);  // the one that ended gave its block back
    a.stopSequence(h1);
    EXPECT_EQ(pool.inUse(), used0);
    EXPECT_EQ(steps, 3);

    int sum = 0;
    a.startSequence([](int& out) -> rb::Sequence {
        // Twice a block's size, so the frame cannot fit in one. The array is written before the
        // wait and read after it, which forces it into the coroutine frame, and volatile keeps the
        // compiler from dropping it.
        volatile unsigned char big[2 * rb::SequencePool::kBlockSize];  // kept across the wait
        for (std::size_t i = 0; i < sizeof big; ++i) big[i] = static_cast<unsigned char>(i);
        co_await rb::nextFrame();
        int s = 0;
        for (std::size_t i = 0; i < sizeof big; ++i) s += big[i];
        out = s;
    }(sum));
    EXPECT_EQ(pool.heapFrames(), heap0 + 1);
    EXPECT_EQ(pool.inUse(), used0);
    h->frame();
    // The factor 8 holds for an array of 2048 bytes, thus for a block size of 1024; if kBlockSize
    // changes, this number must change with it.
    EXPECT_EQ(sum, 8 * 32640);  // 0..255 eight times over
    // heapFrames counts frames handed out over time, so it does not fall when the large frame is
    // freed.
    EXPECT_EQ(pool.heapFrames(), heap0 + 1);
}

// A full pool hands out heap frames and takes its own blocks back in any order.
TEST(SequencePool, FullPoolFallsBackToTheHeap) {
    rb::SequencePool pool;
    pool.reserve(2);
    // A request takes a whole block however small it is: 64 bytes and a full block use up the pool
    // of two, and the third request goes to the heap without counting as in use.
    void* a = pool.take(64);
    void* b = pool.take(rb::SequencePool::kBlockSize);
    void* c = pool.take(64);
    EXPECT_EQ(pool.inUse(), 2u);
    EXPECT_EQ(pool.heapFrames(), 1u);
    EXPECT_NE(a, b);
    pool.give(a, 64);
    pool.give(c, 64);  // a heap frame goes back to the heap
    EXPECT_EQ(pool.inUse(), 1u);
    void* d = pool.take(32);
    EXPECT_EQ(d, a);  // the freed block is reused
    // The storage can be replaced only while no block is out, since b and d still point into it.
    // The same call takes effect below, once both are back.
    pool.reserve(8);  // blocks taken: kept as it is
    EXPECT_EQ(pool.capacity(), 2u);
    pool.give(b, rb::SequencePool::kBlockSize);
    pool.give(d, 32);
    EXPECT_EQ(pool.inUse(), 0u);
    pool.reserve(8);
    EXPECT_EQ(pool.capacity(), 8u);
    EXPECT_EQ(pool.heapFrames(), 1u);
}

TEST_F(Live, SequencesStopWithTheirComponentOrNodeButNotWhenDisabled) {
    Probe& a = probe("/A");
    Probe& b = probe("/A/B");
    int ticksA = 0, ticksB = 0, ticksC = 0;
    // The closure captures nothing and gets its counter as a parameter, so one closure can start
    // several independent sequences.
    auto ticker = [](int& n) -> rb::Sequence {
        for (;;) { ++n; co_await rb::nextFrame(); }
    };
    auto h1 = a.startSequence(ticker(ticksA));
    b.startSequence(ticker(ticksB));
    probe("/A").setEnabled(false);
    h->frame(2);
    // One count at the start and one for each of the two frames.
    EXPECT_EQ(ticksA, 3);  // disabling the component does not stop it
    a.stopSequence(h1);
    h->node("/A/B")->setActive(false);  // deactivating the node does
    int a0 = ticksA, b0 = ticksB;
    h->frame(3);
    EXPECT_EQ(ticksA, a0);
    EXPECT_EQ(ticksB, b0);

    // A sequence may stop every sequence of its own component, itself included.
    Probe& c = probe("/Off");
    // The node must be active before the sequence starts, because sequences do not run on past a
    // node's deactivation.
    h->node("/Off")->setActive(true);
    c.startSequence([](int& n, Probe& p) -> rb::Sequence {
        co_await rb::nextFrame();
        ++n;
        // This stops the sequence that is running at this moment. Its frame must stay valid until
        // it reaches the next wait, and the second count must never be reached, so the total
        // remains 1.
        p.stopAllSequences();
        co_await rb::nextFrame();
        ++n;
    }(ticksC, c));
    h->frame(4);
    EXPECT_EQ(ticksC, 1);
}

TEST_F(Live, CallsAndSequencesDieWithTheirSceneAndKeptNodesSurvive) {
    Probe& a = probe("/A");
    Probe& b = probe("/A/B");
    int ticks = 0;
    a.invoke("Mark", 0.5f);
    a.startSequence([](int& n) -> rb::Sequence { for (;;) { ++n; co_await rb::nextFrame(); } }(ticks));
    rb::Node* kept = h->node("/Off");
    // Moves the node out of the scene's fate before the load; its pending Say must go with it.
    rb::keepAcrossLoads(kept);
    h->node("/Off")->setActive(true);
    b.invoke("Mark", 0.5f);  // b's node stays in the scene that goes
    probe("/Off").invoke("Say", 0.5f, rb::CallArg::ofText("kept"));
    // The load takes effect at the end of the next frame. From then on a and b refer to destroyed
    // components, and the test reads only the local counter and fresh lookups.
    h->engine().load(1);
    h->frame();
    EXPECT_EQ(h->engine().activeName(), "Two");
    h->frame();  // the new scene's first frame runs its start hooks
    int t0 = ticks;
    journal().clear();
    // The three calls were due at 0.5 s, within this second, so a surviving Mark of A or B would
    // show beside the kept Say.
    h->seconds(1);
    EXPECT_EQ(ticks, t0);
    EXPECT_EQ(journal(), std::vector<std::string>{"off:Say kept"});
    // The same pointer, so the node was carried over and not built again.
    EXPECT_EQ(h->node("/Off"), kept);
    EXPECT_EQ(h->node("/A"), nullptr);
}

TEST_F(Live, LoadsHappenAtTheEndOfTheFrameAndAsyncReportsProgress) {
    h->engine().load(1);
    EXPECT_EQ(h->engine().activeName(), "One");
    h->frame();
    EXPECT_EQ(h->engine().activeName(), "Two");
    EXPECT_EQ(h->engine().activePosition(), 1);

    rb::AsyncLoad& op = rb::scenes().loadAsync(0);
    std::vector<float> seen;
    // The limit of ten frames keeps a load that never finishes from hanging the test. Progress is
    // noted before each frame, so seen holds one value per frame the load needed.
    for (int i = 0; i < 10 && !op.isDone(); ++i) {
        seen.push_back(op.progress());
        h->frame();
    }
    EXPECT_TRUE(op.isDone());
    EXPECT_FLOAT_EQ(op.progress(), 1.0f);
    EXPECT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(h->engine().activeName(), "One");
}

// One run of equal frames: dt is the frame time in seconds, maxSteps the most steps a single frame
// may take, expectedSteps the total over the run.
struct StepCase {
    double dt;
    int frames;
    int maxSteps;
    int expectedSteps;
};

TEST(FixedSteps, OwedStepsAndTheCap) {
    // The step is 0.02 s throughout. Four frames of 0.05 s make 0.2 s, ten steps, with the odd
    // half carried from frame to frame. A frame of 0.5 s owes 25 steps but gets 8, so two frames
    // give 16.
    const StepCase cases[] = {
        {1.0 / 60, 60, 8, 50},   // 1 s at 0.02 s steps
        {0.02, 10, 8, 10},       // exactly one per frame, no drift from rounding
        {0.05, 4, 8, 10},        // two and a half per frame
        {0.5, 2, 8, 16},         // the cap drops owed time
        {0.0, 5, 8, 0},          // paused
    };
    for (const auto& c : cases) {
        // Carries the time left over from one call to the next, so each case needs its own,
        // starting at zero.
        double acc = 0;
        int total = 0;
        for (int i = 0; i < c.frames; ++i) total += rb::fixedStepsOwed(acc, c.dt, 0.02, c.maxSteps);
        EXPECT_EQ(total, c.expectedSteps) << "dt " << c.dt;
    }
    // Owing exactly the cap is not over it: the remainder is kept for the next frame.
    double acc = 0;
    // 0.17 s holds eight whole steps of 0.02 s and leaves 0.01 s. Another 0.01 s then completes
    // one more step; had the rest been dropped at the cap, the second call would return 0.
    EXPECT_EQ(rb::fixedStepsOwed(acc, 0.17, 0.02, 8), 8);
    EXPECT_NEAR(acc, 0.01, 1e-9);
    EXPECT_EQ(rb::fixedStepsOwed(acc, 0.01, 0.02, 8), 1);
}

TEST(RandomDraws, SeededRangesAreRepeatableAndInBounds) {
    rb::Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        int x = a.range(-150, 150);
        ASSERT_EQ(x, b.range(-150, 150));
        ASSERT_GE(x, -150);
        // The integer range leaves out its upper end, while the float range below may return it.
        ASSERT_LT(x, 150);
        // Not a short-circuit: c draws on every pass, even once a difference has been found.
        differs |= x != c.range(-150, 150);
        float f = a.range(2.0f, 3.0f);
        // The result is not needed, but b must draw whenever a does, or their next integers would
        // no longer match.
        b.range(2.0f, 3.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 3.0f);
    }
    EXPECT_TRUE(differs);
    // An empty integer range returns its lower end.
    EXPECT_EQ(a.range(5, 5), 5);
}

}  // namespace

namespace {

// Keeps its own node across loads as soon as it is created, like a service singleton.
class Keeper : public rb::Component {
public:
    // This runs while the start is still going through the scene's roots and makes the node
    // persistent in the middle of it. The roots that follow must get their hooks all the same.
    void onCreate() override { rb::keepAcrossLoads(&node()); }
};

TEST(KeptAtCreation, TheRootsAfterItStillStart) {
    coretest::registerTypes();
    rb::registerComponent<Keeper>("Keeper");
    rbtest::ContentDir content({{"scenes/build.json", R"({"scenes": ["scenes/k.json"]})"},
                                  {"scenes/k.json", R"({"name": "K", "nodes": [
                                      {"name": "Service", "components": [{"type": "Keeper"}]},
                                      {"name": "Next", "components": [{"type": "Probe", "tag": "next"}]}]})"}});
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    journal().clear();
    ASSERT_TRUE(h.start());
    h.frame();
    EXPECT_EQ(journal(), (std::vector<std::string>{"next:created", "next:enabled", "next:start"}));
    EXPECT_TRUE(h.node("/Service")->persistent());
}

}  // namespace
