// UI behaviour headless: layout, pointer routing to the top-most element, the overlay
// that takes all input, toggle press order, colour tags, fills and the value controls.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/onscreen_input.h"
#include "runtime/render/registry.h"
#include "runtime/ui/rich_text.h"
#include "runtime/ui/ui_geometry.h"
#include "runtime/ui/ui_system.h"
#include "tests/support/content_dir.h"

namespace {

// Records what a binding saw when it ran.
class Recorder : public rb::Component {
public:
    // The scene sets this by path to /Canvas/Sound, so log entries carry that toggle's state even
    // when a button made the call.
    rb::Toggle* toggle = nullptr;
    std::vector<std::string> log;
    // The state is read at the moment the binding runs, which is how the tests tell a call before
    // the flip from one after it. With no toggle wired the name is logged bare.
    void Seen(const std::string& s) { log.push_back(s + (toggle ? (toggle->isOn ? ":on" : ":off") : "")); }
    // std::to_string gives six decimals and the cut keeps four characters, so 0.25 is logged as
    // "0.25" and 1 as "1.00". The slider's range of 0 to 1 fits this; 10 would come out as "10.0".
    void Value(float v) { log.push_back("value " + std::to_string(v).substr(0, 4)); }
    // These strings are the names the scene JSON uses for the field and the two ops, so renaming
    // one means changing kScene too.
    static void describe(rb::TypeBuilder<Recorder>& t) {
        t.field("toggle", &Recorder::toggle);
        t.op("Seen", &Recorder::Seen);
        t.op("Value", &Recorder::Value);
    }
};

// Builds one binding as JSON: call("Seen", "top") gives {"node": "/Rec", "op": "Seen", "arg":
// "top"}. Nothing is escaped, so neither argument may hold a quote or a backslash.
std::string call(const char* op, const char* arg) {
    return std::string(R"({"node": "/Rec", "op": ")") + op + R"(", "arg": ")" + arg + R"("})";
}

// A 1920x1080 canvas: two overlapping buttons (Top is later, so drawn over Under), a
// toggle, a slider, a scroll view with a button inside, and a steering wheel.
const std::string kScene = R"({"name": "Ui", "nodes": [
  {"name": "Rec", "components": [{"type": "Recorder", "toggle": "/Canvas/Sound"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Under", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [100, 100], "size": [300, 200]},
       {"type": "Image"}, {"type": "Button", "onClick": [)" + call("Seen", "under") + R"(]}]},
    {"name": "Top", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [250, 150], "size": [300, 200]},
       {"type": "Image"}, {"type": "Button", "onPress": [)" + call("Seen", "top-press") + R"(], "onClick": [)" + call("Seen", "top") + R"(]}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"type": "Image"}]}]},
    {"name": "Sound", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "position": [-50, -50], "size": [100, 100]},
       {"type": "Image"}, {"type": "Toggle", "isOn": true, "onGraphic": "/Canvas/Sound/Check", "onPress": [)" + call("Seen", "press") + R"(], "onValueChanged": [)" + call("Seen", "changed") + R"(]}],
     "children": [{"name": "Check", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"type": "Image", "raycastTarget": false}]}]},
    {"name": "Volume", "components": [{"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0, 0], "position": [0, 100], "size": [400, 50]},
       {"type": "Image"}, {"type": "Slider", "value": 0.5, "fillRect": "/Canvas/Volume/Fill", "onValueChanged": [{"node": "/Rec", "op": "Value", "arg": 0.0}]}],
     "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0.5, 1], "size": [0, 0]}, {"type": "Image", "raycastTarget": false}]}]},
    {"name": "List", "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "position": [0, 0], "size": [400, 400]},
       {"type": "Image"}, {"type": "ScrollView", "content": "/Canvas/List/Content"}],
     "children": [{"name": "Content", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 1400]}],
        "children": [{"name": "First", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 100]},
           {"type": "Image"}, {"type": "Button", "onClick": [)" + call("Seen", "first") + R"(]}]}]}]},
    {"name": "Wheel", "components": [{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "position": [-100, 100], "size": [300, 300]},
       {"type": "Image"}, {"type": "SteeringWheel", "maximumSteeringAngle": 180, "wheelReleasedSpeed": 360}]}
  ]}
]})";

// Starts a fresh harness on kScene for each test, so toggles, scroll positions and the log do not
// carry over from one test to the next.
struct Ui : ::testing::Test {
    // Declared before the harness, so it is destroyed after it: members go in reverse order, and
    // the content directory outlives the runtime started on it.
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/ui.json"]})"}, {"scenes/ui.json", kScene}}};
    std::unique_ptr<rbtest::Harness> h;
    void SetUp() override {
        // SetUp runs once per test but the type is registered once per process, hence the static
        // flag. It has to happen before start(), which loads a scene that names Recorder.
        static bool reg = false;
        if (!reg) { rb::registerComponent<Recorder>("Recorder"); reg = true; }
        // The screen size is global and a test may have changed it. At 1920x1080 the canvas scale
        // is 1, so the pointer positions in these tests are also canvas units.
        rb::setScreenSize(1920, 1080);
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        h = std::make_unique<rbtest::Harness>(o);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the
        // harness without checking it again.
        ASSERT_TRUE(h->start());
        h->frame();
    }
    // Dereferences without a check, so /Rec must stay in the scene with its Recorder.
    Recorder& rec() { return *h->node("/Rec")->get<Recorder>(); }
    rb::UiSystem& ui() { return h->runtime().uiSystem(); }
    // One pointer: down this frame, optional moves, up on the next.
    void touch(rb::Vec2 p, rb::TouchPhase ph, int id = 1) {
        // The list handed to the input holds just this touch, and one frame runs with it. Began,
        // Moved and Ended therefore land in separate frames when called in turn.
        rb::Touch t;
        t.id = id;
        t.position = p;
        t.phase = ph;
        h->input().setTouches({t});
        h->frame();
    }
    // Press, release, then a frame with no touches, so the ended touch is not still in the list
    // when the next gesture begins.
    void tap(rb::Vec2 p) {
        touch(p, rb::TouchPhase::Began);
        touch(p, rb::TouchPhase::Ended);
        h->input().setTouches({});
        h->frame();
    }
};

// The expected rects follow one rule per axis: extent = anchor span * parent + size, start =
// anchor point + position - pivot * extent for a fixed size. The top-left case gives y = 500 - 10
// - 1 * 50 = 440.
TEST(UiLayout, AnchorsPivotPositionAndSize) {
    // Not square, so a mix-up of the two axes shows in the results. For the full stretch, width is
    // 1000 - 40 = 960 and the pivot of 0.5 splits the inset, leaving 20 on the left; height is 500
    // - 20 = 480 with 10 below.
    const rb::Rect parent{0, 0, 1000, 500};
    struct Case {
        const char* what;
        rb::Vec2 aMin, aMax, pivot, pos, size;
        rb::Rect expect;
    } cases[] = {
        {"centred fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {450, 225, 100, 50}},
        {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {20, -10}, {100, 50}, {20, 440, 100, 50}},
        {"stretch full with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 960, 480}},
        {"stretch horizontally, fixed height at bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 60}, {0, 30, 1000, 60}},
        {"right edge, pivot right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-5, 0}, {200, 100}, {795, 200, 200, 100}},
    };
    for (auto& c : cases) {
        rb::Rect r = rb::RectTransform::layout(parent, c.aMin, c.aMax, c.pivot, c.pos, c.size);
        EXPECT_EQ(r, c.expect) << c.what << ": got " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

// Checks the scale at the reference size, at a smaller screen of the same shape and at a wider
// one.
TEST_F(Ui, CanvasScalesFromTheReferenceResolution) {
    rb::Canvas& c = *h->node("/Canvas")->get<rb::Canvas>();
    EXPECT_FLOAT_EQ(c.scaleFactor(), 1);
    rb::setScreenSize(1280, 720);
    // 1280/1920 and 720/1080 are both 2/3, so the blend between width and height cannot affect
    // this case, and the canvas stays 1920 units wide.
    EXPECT_NEAR(c.scaleFactor(), 2.0f / 3.0f, 1e-5);
    EXPECT_NEAR(c.size().x, 1920, 0.01);
    // A wider window with match 0.5 blends: neither width nor height alone.
    rb::setScreenSize(2560, 1080);
    EXPECT_GT(c.scaleFactor(), 1.0f);
    // The height ratio is 1 and the width ratio 2560/1920 = 1.33; the blended scale must fall
    // strictly between them.
    EXPECT_LT(c.scaleFactor(), 2560.0f / 1920.0f);
    rb::Rect px = ui().screenRect(*h->node("/Canvas/Sound"));
    // Sound is anchored and pivoted at the top-right corner with an offset of -50 units.
    // screenRect answers in pixels, so the gap to the screen edge is 50 times the scale.
    EXPECT_NEAR(px.x + px.w, 2560 - 50 * c.scaleFactor(), 0.01);
    // Puts the global size back for whatever runs next in this process.
    rb::setScreenSize(1920, 1080);
}

TEST_F(Ui, TheTopMostElementTakesThePressAndChildrenPassItToTheirButton) {
    // (300, 200) lies in both buttons; Top's child image is the very top.
    EXPECT_EQ(ui().hitTest({300, 200}), h->node("/Canvas/Top/Label"));
    tap({300, 200});
    // onPress runs on the way down and onClick on the release, and Under logs nothing although the
    // point lies in it. The ":on" is Sound's starting state, not the button's.
    EXPECT_EQ(rec().log, (std::vector<std::string>{"top-press:on", "top:on"}));
    // Selection goes to the node with the button, not to the label that was hit.
    EXPECT_EQ(ui().selected(), h->node("/Canvas/Top"));
    rec().log.clear();
    // Under spans x 100 to 400 and Top starts at x 250, so x 150 is clear of Top.
    tap({150, 120});  // only Under is there
    EXPECT_EQ(rec().log, (std::vector<std::string>{"under:on"}));
}

// The point (900, 900) is on empty canvas, above the list's top edge at y 740 and left of Sound.
// The press binding has already run by then; the release must clear the held state and leave
// onClick out.
TEST_F(Ui, ReleasingAwayFromTheButtonReleasesWithoutAClick) {
    touch({300, 200}, rb::TouchPhase::Began);
    EXPECT_TRUE(h->node("/Canvas/Top")->get<rb::Button>()->isHeld());
    touch({900, 900}, rb::TouchPhase::Moved);
    touch({900, 900}, rb::TouchPhase::Ended);
    EXPECT_EQ(rec().log, (std::vector<std::string>{"top-press:on"}));
    EXPECT_FALSE(h->node("/Canvas/Top")->get<rb::Button>()->isHeld());
}

// A held control is drawn smaller, yet a release near its rim must still count. Top is 300 wide
// and its edge point lies 145 from the centre, so that point falls outside the drawn rect once the
// scale is below 145/150, about 0.97.
TEST_F(Ui, AHeldControlShrinksAboutItsCentreAndStillTakesTheReleaseAtItsEdge) {
    struct Case {
        const char* path;
        const char* child;
        rb::Vec2 edge;  // just inside the control's far corner: outside its pressed size
        std::vector<std::string> log;
    } cases[] = {
        {"/Canvas/Top", "/Canvas/Top/Label", {545, 345}, {"top-press:on", "top:on"}},
        {"/Canvas/Sound", "/Canvas/Sound/Check", {1772, 932}, {"press:on", "changed:off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        rec().log.clear();
        rb::Node& n = *h->node(c.path);
        // Button and Toggle are asked separately: get<Button>() is null on the toggle's node, and
        // the lambda then falls through to the Toggle.
        auto held = [&] {
            if (auto* b = n.get<rb::Button>()) return b->isHeld();
            return n.get<rb::Toggle>()->isHeld();
        };
        const float s = n.get<rb::Button>() ? n.get<rb::Button>()->pressedScale : n.get<rb::Toggle>()->pressedScale;
        // With a scale of 1 nothing would shrink, and the later check that the edge point leaves
        // the pressed rect could not hold.
        ASSERT_LT(s, 1.0f);
        // Both rects are taken before the press, as the reference for the shrink and for the
        // return to full size.
        const rb::Rect rest = ui().screenRect(n), child = ui().screenRect(*h->node(c.child));
        ASSERT_TRUE(rest.contains(c.edge));
        touch(c.edge, rb::TouchPhase::Began);
        ASSERT_TRUE(held());
        const rb::Rect pressed = ui().screenRect(n);
        EXPECT_NEAR(pressed.w, rest.w * s, 0.01);
        EXPECT_NEAR(pressed.h, rest.h * s, 0.01);
        EXPECT_NEAR(pressed.center().x, rest.center().x, 0.01);
        EXPECT_NEAR(pressed.center().y, rest.center().y, 0.01);
        // The child's anchors stretch over the full parent with size 0, so at rest and while held
        // its rect equals the control's.
        EXPECT_EQ(ui().screenRect(*h->node(c.child)), pressed) << "the child shrinks with its control";
        // Proves that the release below lands outside the drawn rect, so the logged click or
        // change depends on the size at rest.
        EXPECT_FALSE(pressed.contains(c.edge));
        touch(c.edge, rb::TouchPhase::Ended);
        h->input().setTouches({});
        h->frame();
        EXPECT_EQ(rec().log, c.log) << "released over the control: a press";
        EXPECT_FALSE(held());
        EXPECT_EQ(ui().screenRect(n), rest);
        // (The toggle's mark hides with the switch turned off.)
        if (h->node(c.child)->activeInHierarchy()) EXPECT_EQ(ui().screenRect(*h->node(c.child)), child);
    }
}

// A node's scale sizes it about its pivot, its children with it (fixed-size ones too),
// and presses land where it is drawn.
TEST_F(Ui, ANodesScaleShrinksItAndItsChildrenAboutThePivotAsDrawnAndAsHit) {
    rb::Node& top = *h->node("/Canvas/Top");
    auto* label = h->node("/Canvas/Top/Label")->get<rb::RectTransform>();
    // A stretched label would shrink just by following its parent's rect. Fixed anchors and a
    // fixed size make sure the scale itself reaches the child.
    label->anchorMin = label->anchorMax = {0.5f, 0.5f};
    label->size = {100, 50};
    h->frame();
    EXPECT_EQ(ui().screenRect(*label->node().parent()), (rb::Rect{250, 150, 300, 200}));
    // Top's centre is (400, 250); taking off half of 100x50 puts the label's corner at (350, 225).
    EXPECT_EQ(ui().screenRect(label->node()), (rb::Rect{350, 225, 100, 50}));
    top.setLocalScale({0.5f, 0.5f, 1});
    h->frame();
    // Pivot (0, 0) at (250, 150): the corner stays, the rest comes in by half.
    EXPECT_EQ(ui().screenRect(top), (rb::Rect{250, 150, 150, 100}));
    // The scaled button's centre is (325, 200) and the label is halved to 50x25, so its corner is
    // (325 - 25, 200 - 12.5).
    EXPECT_EQ(ui().screenRect(label->node()), (rb::Rect{300, 187.5f, 50, 25}));
    // Nothing else in the scene covers (500, 300): Under ends at x 400 and the list begins at x
    // 760, hence null.
    EXPECT_EQ(ui().hitTest({500, 300}), nullptr) << "inside its full size, outside the scaled one";
    EXPECT_EQ(ui().hitTest({320, 200}), &label->node());
    // Under also covers (380, 230), so this shows too that the scaled Top keeps its place in
    // front.
    tap({380, 230});  // off the label, on the scaled button
    EXPECT_EQ(rec().log, (std::vector<std::string>{"top-press:on", "top:on"}));
    // A held control inside a scaled one: its pressed look on top of the scale.
    rec().log.clear();
    touch({380, 230}, rb::TouchPhase::Began);
    const float s = top.get<rb::Button>()->pressedScale;
    const rb::Rect held = ui().screenRect(top);
    // The two factors multiply: the node's 0.5 makes 300 into 150, and the pressed scale applies
    // to that.
    EXPECT_NEAR(held.w, 150 * s, 0.01);
    // The node's scale works about the pivot at x 250, the pressed look about the centre of the
    // result, 250 + 150 / 2 = 325.
    EXPECT_NEAR(held.center().x, 325, 0.01);
    touch({380, 230}, rb::TouchPhase::Ended);
    h->input().setTouches({});
    // Set back after the release but before the frame, so the check below sees neither the scale
    // nor the pressed look.
    top.setLocalScale({1, 1, 1});
    h->frame();
    EXPECT_EQ(ui().screenRect(label->node()), (rb::Rect{350, 225, 100, 50}));
}

TEST_F(Ui, AFullScreenOverlayTakesEveryPointerUntilItLetsGo) {
    std::vector<rb::Vec2> seen;
    int owner = 0;
    // The address of owner identifies who holds the block, and the same address is passed to clear
    // it. The callback refers to the local vector, so it must not run after this test returns.
    ui().setInputBlocker(&owner, [&](const rb::Touch& t) { seen.push_back(t.position); });
    touch({300, 200}, rb::TouchPhase::Began);
    EXPECT_EQ(h->input().touchCount(), 0) << "the game must not see touches under the overlay";
    touch({300, 200}, rb::TouchPhase::Ended);
    // A click made from code is refused as well, not just pointer input.
    EXPECT_FALSE(ui().click(*h->node("/Canvas/Under")));
    EXPECT_TRUE(rec().log.empty());
    // One call per touch() above, for the press and for the release.
    EXPECT_EQ(seen.size(), 2u);
    ui().clearInputBlocker(&owner);
    // An empty frame after the block is lifted keeps the old touch out of the tap that follows.
    h->input().setTouches({});
    h->frame();
    tap({300, 200});
    EXPECT_EQ(rec().log, (std::vector<std::string>{"top-press:on", "top:on"}));
}

// Press bindings see the state from before the press; the on-graphic follows the state.
TEST_F(Ui, TogglePressBindingsSeeTheStateFromBeforeThePressAndItsGraphicFollows) {
    EXPECT_TRUE(h->active("/Canvas/Sound/Check"));
    // This is the centre of Sound, which spans 1770 to 1870 by 930 to 1030.
    tap({1920 - 100, 1080 - 100});
    // The order is onPress, flip, onValueChanged: the first binding reads the toggle still on, the
    // second reads it already off.
    EXPECT_EQ(rec().log, (std::vector<std::string>{"press:on", "changed:off"}));
    EXPECT_FALSE(h->active("/Canvas/Sound/Check"));
    rec().log.clear();
    // A press through the harness by path must give the same order as a pointer, this time from
    // off to on.
    ASSERT_TRUE(h->press("/Canvas/Sound"));
    EXPECT_EQ(rec().log, (std::vector<std::string>{"press:off", "changed:on"}));
    EXPECT_TRUE(h->active("/Canvas/Sound/Check"));
}

// The slider spans 960 to 1360, so 100 units in gives 100/400 = 0.25, and 500 units in gives 1.25,
// which is held at 1.
TEST_F(Ui, SliderFollowsTheDragAndPassesItsValue) {
    rb::Slider& s = *h->node("/Canvas/Volume")->get<rb::Slider>();
    float x0 = 960;  // the slider's left edge
    touch({x0 + 100, 120}, rb::TouchPhase::Began);
    EXPECT_NEAR(s.value, 0.25f, 1e-4);
    touch({x0 + 500, 120}, rb::TouchPhase::Moved);  // past the end: clamped
    EXPECT_FLOAT_EQ(s.value, 1);
    touch({x0 + 500, 120}, rb::TouchPhase::Ended);
    // The scene binds Value with an argument of 0.0, but the slider's own value arrives instead.
    // The release at the same spot adds no third entry.
    EXPECT_EQ(rec().log, (std::vector<std::string>{"value 0.25", "value 1.00"}));
    // The fill is shown by moving the right anchor of the fill rect to the value, so at 1 it
    // covers the full width.
    EXPECT_FLOAT_EQ(h->node("/Canvas/Volume/Fill")->get<rb::RectTransform>()->anchorMax.x, 1);
    EXPECT_EQ(ui().selected(), h->node("/Canvas/Volume"));
}

// The view spans y 340 to 740 and the content is 1400 tall, leaving 1000 units of travel.
// Normalized position 1 is the top and 0 the bottom.
TEST_F(Ui, ScrollViewMovesAndClipsItsContent) {
    rb::ScrollView& sv = *h->node("/Canvas/List")->get<rb::ScrollView>();
    rb::Node* first = h->node("/Canvas/List/Content/First");
    // At the top the first row sits at the view's top edge (y 740 in canvas units).
    EXPECT_NEAR(ui().screenRect(*first).y + 100, 740, 0.01);
    // The row's top edge goes from 740 to 740 + 1000 = 1740. The row then lies from 1640 to 1740,
    // which contains the tap at y 1700, but the view ends at 740.
    sv.setVerticalNormalizedPosition(0);  // bottom: content moved up by 1400 - 400
    EXPECT_NEAR(ui().screenRect(*first).y + 100, 1740, 0.01);
    h->frame();
    // The first row is outside the view now: a tap where it would be misses it.
    tap({960, 1700});
    EXPECT_TRUE(rec().log.empty());
    // Back to the top, so the drag below starts from a known position.
    sv.setVerticalNormalizedPosition(1);
    h->frame();
    // Dragging the background up by 500 units scrolls half way down.
    touch({1100, 400}, rb::TouchPhase::Began);
    // The pointer ends above the view's edge at y 740 and the drag still counts in full: 500 of
    // 1000 units takes the position from 1 to 0.5.
    touch({1100, 900}, rb::TouchPhase::Moved);
    touch({1100, 900}, rb::TouchPhase::Ended);
    EXPECT_NEAR(sv.verticalNormalizedPosition, 0.5f, 1e-4);
}

TEST_F(Ui, SteeringWheelTurnsWithTheDragAndReturnsToTheCentre) {
    rb::SteeringWheel& w = *h->node("/Canvas/Wheel")->get<rb::SteeringWheel>();
    // The wheel is pivoted at its lower right corner, at (1820, 100), and is 300 units across, so
    // its centre lies 150 further left and up.
    rb::Vec2 c{1920 - 100 - 150, 100 + 150};
    touch({c.x, c.y + 100}, rb::TouchPhase::Began);   // top of the wheel
    touch({c.x + 100, c.y}, rb::TouchPhase::Moved);   // a quarter turn clockwise
    EXPECT_NEAR(w.axisValue(), 0.5f, 1e-3) << "90 of 180 degrees is half lock to the right";
    // The drag goes round in quarter turns, so each step gives a clear direction of travel. The
    // total would be 270 degrees, which the 180 degree limit holds at an axis value of 1.
    touch({c.x, c.y - 100}, rb::TouchPhase::Moved);   // another quarter
    touch({c.x - 100, c.y}, rb::TouchPhase::Moved);   // beyond full lock: clamped
    EXPECT_FLOAT_EQ(w.axisValue(), 1);
    touch({c.x - 100, c.y}, rb::TouchPhase::Ended);
    h->input().setTouches({});
    h->seconds(0.25);  // 360 deg/s takes 90 of the 180
    // The tolerance of 0.05 is 9 degrees, or 0.025 s of return, which leaves room for the time
    // being cut into whole frames.
    EXPECT_NEAR(w.axisValue(), 0.5f, 0.05f);
    h->seconds(0.5);
    // Half a second covers up to 180 degrees and about 90 are left, so the wheel must stop exactly
    // at 0 and not swing past it.
    EXPECT_EQ(w.axisValue(), 0);
}

TEST(RichText, ColourTags) {
    // The named colour green is half bright, 128 of 255, unlike #00ff00.
    const rb::Color white = rb::Color::white(), green{0, 128 / 255.0f, 0, 1};
    struct Case {
        const char* in;
        const char* plain;
        int colouredFrom, colouredTo;  // character range in the special colour
        rb::Color colour;
    } cases[] = {
        {"TOTAL CHECKPOINTS - x <color=green>3</color>", "TOTAL CHECKPOINTS - x 3", 22, 23, green},
        {"a<color=#ff8000>bc</color>d", "abcd", 1, 3, {1, 128 / 255.0f, 0, 1}},
        {"<color=#00ff0080>x</color>", "x", 0, 1, {0, 1, 0, 128 / 255.0f}},
        {"<b>bold</b> and <i>it</i>", "bold and it", 0, 0, white},
        {"<color=nosuch>x</color>", "<color=nosuch>x</color>", 0, 0, white},
        {"1 < 2 </color> <color=red", "1 < 2 </color> <color=red", 0, 0, white},
    };
    // Bold and italic tags drop out of the text without touching the colour, while an unknown
    // colour, a stray closing tag and an unfinished tag stay as plain text. A range of 0 to 0
    // means that no character is coloured.
    for (auto& c : cases) {
        std::vector<rb::RichChar> out;
        rb::parseRichText(c.in, white, true, out);
        EXPECT_EQ(rb::plainText(c.in), c.plain) << c.in;
        // The index counts characters after the tags are gone, and the end of the range is
        // exclusive: in "abcd" the range 1 to 3 is "bc".
        for (int i = 0; i < static_cast<int>(out.size()); ++i) {
            rb::Color want = i >= c.colouredFrom && i < c.colouredTo ? c.colour : white;
            EXPECT_EQ(out[static_cast<std::size_t>(i)].color, want) << c.in << " char " << i;
        }
    }
    std::vector<rb::RichChar> nested;
    rb::parseRichText("<color=red>r<color=blue>b</color>r</color>w", white, true, nested);
    // Fatal on a wrong count, because the lines below index into the result. The four characters
    // are r, b, r and w.
    ASSERT_EQ(nested.size(), 4u);
    EXPECT_EQ(nested[2].color, rb::Color::red()) << "closing the inner tag restores the outer colour";
    EXPECT_EQ(nested[3].color, white);
    std::vector<rb::RichChar> off;
    rb::parseRichText("<color=red>x</color>", white, false, off);
    // The tags are 11 and 8 characters long, plus the x: 20.
    EXPECT_EQ(off.size(), 20u) << "with rich text off the tags are text";
}

// Adds up the triangles that imageGeometry emits, three points at a time. Taking the absolute
// value makes the winding irrelevant, but overlapping triangles would count twice.
double area(const rb::Rect& r, rb::FillMethod m, float amount, int origin = 0, bool cw = true) {
    std::vector<rb::Vec2> v;
    rb::imageGeometry(r, m, amount, origin, cw, [&](float x, float y, float, float) { v.push_back({x, y}); });
    double a = 0;
    // Written as i + 2 < size so that an empty list gives 0; size() - 2 would wrap round, being
    // unsigned.
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
        a += std::fabs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) / 2;
    return a;
}

// Each expected area is the fill amount times 20000, except for None, which ignores the amount.
// The quarter steps of the radial fill hold on this 2:1 rect because the four quadrants are equal
// in area.
TEST(ImageFill, CoveredAreaFollowsTheFillAmount) {
    const rb::Rect r{10, 20, 200, 100};  // area 20000
    struct Case {
        rb::FillMethod m;
        float amount;
        double expect;
    } cases[] = {
        {rb::FillMethod::None, 0.3f, 20000},
        {rb::FillMethod::Horizontal, 0.25f, 5000},
        {rb::FillMethod::Horizontal, 0, 0},
        {rb::FillMethod::Vertical, 0.6f, 12000},
        {rb::FillMethod::Radial, 0.25f, 5000},
        {rb::FillMethod::Radial, 0.5f, 10000},
        {rb::FillMethod::Radial, 0.75f, 15000},
        {rb::FillMethod::Radial, 1, 20000},
        {rb::FillMethod::Radial, 1.5f, 20000},  // clamped
    };
    for (auto& c : cases) EXPECT_NEAR(area(r, c.m, c.amount), c.expect, 1e-2) << int(c.m) << " " << c.amount;
    // Radial on a square: an eighth of the sweep is the triangle from the centre to the top-right corner.
    EXPECT_NEAR(area({0, 0, 100, 100}, rb::FillMethod::Radial, 0.125f), 1250, 1e-2);
    // Horizontal from the right keeps the right part.
    std::vector<float> xs;
    // The fourth argument, 1, starts the fill at the right-hand side; area() leaves it at 0.
    rb::imageGeometry(r, rb::FillMethod::Horizontal, 0.25f, 1, true, [&](float x, float, float, float) { xs.push_back(x); });
    // The rect spans x 10 to 210 and a quarter of its width is 50, so the kept part begins at 160.
    EXPECT_NEAR(*std::min_element(xs.begin(), xs.end()), 160, 1e-3);
    // Clockwise radial at a quarter covers the top-right, not the top-left.
    std::vector<float> rx;
    rb::imageGeometry({0, 0, 100, 100}, rb::FillMethod::Radial, 0.25f, 0, true, [&](float x, float, float, float) { rx.push_back(x); });
    // The centre is at x 50. A sweep the other way would place points left of it, so the smallest
    // x tells the two directions apart where the area could not.
    EXPECT_GE(*std::min_element(rx.begin(), rx.end()), 50 - 1e-3);
}

}  // namespace
