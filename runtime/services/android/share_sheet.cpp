/*
 * Builds the share sheet's nodes once and afterwards just rewrites their texts and switches them
 * on or off. The desktop owns the open state: it calls show and hide, and sync corrects the root
 * if the two disagree. Touches come in through the desktop's input blocker; a completed press goes
 * back to AndroidDesktop::act, which calls hide when it succeeds. The engine owns the nodes, and
 * the pointers here are borrowed.
 */
#include "runtime/services/android/share_sheet.h"

#include <string>

#include "runtime/core/engine.h"
#include "runtime/services/android/android_desktop.h"
#include "runtime/ui/ui_build.h"

namespace rb {
namespace {

// Black at 0.55 opacity leaves 45 percent of the game's brightness showing behind the sheet.
constexpr Color kScrim{0, 0, 0, 0.55f};
constexpr Color kSheet{0.97f, 0.97f, 0.98f, 1};
constexpr Color kInk{0.10f, 0.11f, 0.13f, 1};
constexpr Color kMuted{0.38f, 0.40f, 0.45f, 1};
constexpr Color kCard{0.90f, 0.91f, 0.93f, 1};
constexpr Color kAccent{0.13f, 0.55f, 0.42f, 1};
constexpr Color kWhite{1, 1, 1, 1};

using uibuild::image;
using uibuild::make;
using uibuild::place;
using uibuild::rt;

Text& text(Node& n, float size, Color c, const char* align, bool bold, bool wrap) {
    Text& t = n.add<Text>();
    t.fontSize = size;
    t.color = c;
    t.alignment = align;
    t.bold = bold;
    t.wrap = wrap;
    t.richText = false;  // shared text is shown as written
    return t;
}

// A button: a coloured block with its label laid over it as a sibling.
Node* button(Node& parent, const char* name, const char* label, float x, Color back, Color ink) {
    Node* b = make(parent, name);
    place(rt(*b), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {x, 40}, {380, 110});
    image(*b, back, true);
    Node* l = make(*b, "Label");
    place(rt(*l), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    text(*l, 44, ink, "middleCenter", true, false).text = label;
    return b;
}

// Takes the first byte of each of the first two words, split at spaces: "Big Blue App" gives "BB".
// Leading and repeated spaces are skipped, and an empty or blank label gives "?".
std::string initialsOf(const std::string& label) {
    std::string out;
    bool start = true;
    for (char ch : label) {
        if (ch == ' ') start = true;
        else if (start && out.size() < 2) { out += ch; start = false; }
        else start = false;
    }
    return out.empty() ? "?" : out;
}

}  // namespace

ShareSheet::ShareSheet(AndroidDesktop& android) : android_(android) { build(); }

void ShareSheet::build() {
    Engine* e = Engine::current();
    // Without an engine root_ stays null, and show, hide, sync and touch each test for that.
    if (!e) return;
    auto owned = std::make_unique<Node>(kRootName);
    // Inactive before it joins the engine, so an empty sheet does not appear while it is being
    // filled.
    owned->setActive(false);
    root_ = e->addRoot(std::move(owned));
    // The node pointers taken below are used for as long as the sheet lives, so the tree has to
    // outlast a scene change.
    keepAcrossLoads(root_);
    root_->add<Canvas>().sortOrder = kCanvasOrder;
    Node* scrim = make(*root_, "Scrim");
    place(rt(*scrim), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    image(*scrim, kScrim, true);

    panel_ = make(*root_, "Sheet");
    // Clear of the bottom banner slot (50 dp), so an ad never hides the buttons.
    place(rt(*panel_), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 120}, {1500, 760});
    image(*panel_, kSheet, true);

    Node* title = make(*panel_, "Title");
    place(rt(*title), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -30}, {1400, 70});
    title_ = &text(*title, 46, kInk, "middleCenter", true, false);

    Node* icon = make(*panel_, "AppIcon");
    place(rt(*icon), {0, 1}, {0, 1}, {0, 1}, {60, -130}, {110, 110});
    image(*icon, kAccent, false);
    Node* initials = make(*icon, "Initials");
    place(rt(*initials), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    initials_ = &text(*initials, 48, kWhite, "middleCenter", true, false);
    Node* app = make(*panel_, "AppName");
    place(rt(*app), {0, 1}, {0, 1}, {0, 1}, {200, -150}, {1200, 70});
    app_ = &text(*app, 40, kMuted, "middleLeft", false, false);

    Node* card = make(*panel_, "Message");
    place(rt(*card), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -270}, {1380, 330});
    image(*card, kCard, false);
    // Subject and text are children of the panel, not of the card, so their offsets count from the
    // panel's top. The card spans 270 to 600 below it, the subject 285 to 341 and the text 345 to
    // 595; moving the card means moving all three.
    Node* subject = make(*panel_, "Subject");
    place(rt(*subject), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -285}, {1320, 56});
    subject_ = &text(*subject, 38, kInk, "upperLeft", true, false);
    Node* body = make(*panel_, "Text");
    place(rt(*body), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -345}, {1320, 250});
    body_ = &text(*body, 27, kInk, "upperLeft", false, true);

    // Buttons 380 wide placed 420 apart leave gaps of 40.
    copy_ = button(*panel_, "CopyButton", "Copy", -420, kCard, kInk);
    open_ = button(*panel_, "OpenButton", "Open", 0, kAccent, kWhite);
    cancel_ = button(*panel_, "CancelButton", "Cancel", 420, kCard, kInk);
    root_->setActive(false);
}

// Reads everything back from the desktop, which must have stored the new intent by now.
void ShareSheet::show(const AndroidDesktop& a) {
    if (!root_) return;
    const Intent* chooser = a.lastIntent();
    const Intent* shared = chooser && chooser->chooserTarget() ? chooser->chooserTarget() : chooser;
    title_->text = chooser ? chooser->getStringExtra(Intent::EXTRA_TITLE) : std::string();
    const InstalledApp* app = a.sheetApp();
    // Falls back from the label to the package name, then to a message when the chooser names no
    // installed package.
    const std::string label = app ? (app->label.empty() ? app->packageName : app->label) : std::string("No app can share this");
    app_->text = label;
    initials_->text = app ? initialsOf(label) : "!";
    subject_->text = shared ? shared->getStringExtra(Intent::EXTRA_SUBJECT) : std::string();
    body_->text = shared ? shared->getStringExtra(Intent::EXTRA_TEXT) : std::string();
    // No link to open, no button that promises one.
    open_->setActive(app && !app->webShare.empty());
    root_->setActive(true);
}

void ShareSheet::hide() {
    if (root_) root_->setActive(false);
    // Forgets a finger still down, so lifting it cannot press a button on the next sheet.
    armed_ = Press::None;
    armedTouch_ = -1;
}

void ShareSheet::sync() {
    if (root_ && root_->activeSelf() != android_.sheetOpen()) root_->setActive(android_.sheetOpen());
}

ShareSheet::Press ShareSheet::pressAt(Vec2 pixel) const {
    // The hit may be a button's label, so the walk goes up through the parents until it meets a
    // button or runs out.
    for (Node* n = ui().hitTest(pixel); n; n = n->parent()) {
        if (n == copy_) return Press::Copy;
        if (n == open_) return Press::Open;
        if (n == cancel_) return Press::Cancel;
    }
    return Press::None;
}

// Remembers one press at a time; a second finger going down replaces the first.
void ShareSheet::touch(const Touch& t) {
    if (!root_) return;
    switch (t.phase) {
        case TouchPhase::Began:
            armed_ = pressAt(t.position);
            armedTouch_ = t.id;
            break;
        case TouchPhase::Ended: {
            const Press p = t.id == armedTouch_ ? armed_ : Press::None;
            armed_ = Press::None;
            armedTouch_ = -1;
            // The finger must lift over the button it went down on: down on Copy and up over
            // Cancel does nothing.
            if (p == Press::None || pressAt(t.position) != p) break;
            std::string why;
            const auto a = p == Press::Copy ? AndroidDesktop::Action::Copy
                           : p == Press::Open ? AndroidDesktop::Action::Open
                                              : AndroidDesktop::Action::Cancel;
            if (!android_.act(a, why)) logDebug("android", "share sheet button: " + why);
            break;
        }
        case TouchPhase::Canceled:
            if (t.id == armedTouch_) {
                armed_ = Press::None;
                armedTouch_ = -1;
            }
            break;
        // Moving does not disarm, so a finger may slide off a button and back before it lifts.
        case TouchPhase::Moved:
        case TouchPhase::Stationary: break;
    }
}

}  // namespace rb
