/*
 * Stands in for Android's activity and package services and holds the state of one share sheet.
 * startActivity stores a copy of the intent and, for a chooser with a target, marks the sheet
 * open; act carries out one button, whether touched or scripted, and ends in close. readInput then
 * brings the engine into line with that state on each call: it builds the sheet late, holds focus
 * away from the game and sets or clears the input blocker. The free functions load the package
 * list and give access to the active desktop through one global pointer.
 */
#include "runtime/services/android/android_desktop.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>

#include "platform/engine/ui.h"
#include "runtime/core/json_text.h"
#include "runtime/services/android/share_sheet.h"
#include "runtime/services/script.h"

namespace rb {
namespace {

// Not owned. setActiveAndroid sets it, and the destructor of the desktop it names clears it.
AndroidDesktop* g_android = nullptr;

// Where no desktop services run (a bare engine in a test): no activity at all.
class NoAndroid final : public AndroidRuntime {
public:
    Activity* currentActivity() override { return nullptr; }
};

}  // namespace

// Callers get a usable reference even with no desktop active, so the thing to test for null is
// currentActivity(), not the runtime.
AndroidRuntime& android() {
    static NoAndroid none;
    if (g_android) return *g_android;
    return none;
}

void setActiveAndroid(AndroidDesktop* a) { g_android = a; }
AndroidDesktop* activeAndroid() { return g_android; }

// act() fills the {text} marker in the link with the encoded message.
AndroidConfig defaultAndroidConfig() {
    AndroidConfig c;
    c.installed.push_back({"com.whatsapp", "Messages", "https://share.ridgeback.example/send?text={text}"});
    return c;
}

// Gathers as many faults as it can in one pass instead of stopping at the first. The last check
// looks at the whole errors list, so entries already in it on entry also leave nothing installed.
AndroidConfig parseAndroidConfig(const std::string& text, const std::string& file, std::vector<LoadError>& errors) {
    AndroidConfig c;
    nlohmann::json j;
    std::string message;
    if (!parseJson(text, j, message)) {
        errors.push_back({file, "", message});
        return c;
    }
    // The path is a JSON pointer into the file; an empty one means the whole document.
    auto fail = [&](const std::string& path, const std::string& m) { errors.push_back({file, path, m}); };
    if (!j.is_object()) {
        fail("", "expected an object, found " + describeJson(j));
        return c;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "installedPackages") fail("/" + escapePointer(it.key()), "unknown setting");
    const auto list = j.find("installedPackages");
    // A file without the list is valid and installs nothing, unlike a missing file, which gives
    // the default.
    if (list == j.end()) return c;
    if (!list->is_array()) {
        fail("/installedPackages", "expected a list, found " + describeJson(*list));
        return c;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const auto& e = (*list)[i];
        // Indexes count from 0, so a fault in the second entry is reported under
        // /installedPackages/1.
        const std::string at = "/installedPackages/" + std::to_string(i);
        if (!e.is_object()) {
            fail(at, "expected an object, found " + describeJson(e));
            continue;
        }
        InstalledApp app;
        // A fault drops the entry but the checks go on, so one run reports its other faults too.
        bool ok = true;
        for (auto f = e.begin(); f != e.end(); ++f) {
            // Picks the field that the key fills; null marks an unknown key.
            std::string* into = f.key() == "packageName" ? &app.packageName
                                : f.key() == "label"     ? &app.label
                                : f.key() == "webShare"  ? &app.webShare
                                                         : nullptr;
            if (!into) {
                fail(at + "/" + escapePointer(f.key()), "unknown setting");
                ok = false;
            } else if (!f->is_string()) {
                fail(at + "/" + escapePointer(f.key()), "expected a text, found " + describeJson(*f));
                ok = false;
            } else {
                *into = f->get<std::string>();
            }
        }
        // A missing name and one of the wrong type both end here. A packageName of 5 is reported
        // twice: not a text, and no name.
        if (app.packageName.empty()) {
            fail(at + "/packageName", "a package needs a name");
            ok = false;
        }
        // Checks the link with its marker still in place; act() checks again once the text is in.
        if (!app.webShare.empty() && !isWebLink(app.webShare)) {
            fail(at + "/webShare", "expected an http or https link");
            ok = false;
        }
        if (ok) c.installed.push_back(std::move(app));
    }
    // A file with any fault installs nothing, so a typo cannot half-work.
    if (!errors.empty()) c.installed.clear();
    return c;
}

AndroidConfig loadContentAndroidConfig(const std::string& contentDir, std::vector<LoadError>& errors) {
    const std::string path = contentDir + "/config/android.json";
    std::error_code ec;
    // The error_code overload keeps a file system error from being thrown out of here.
    if (!std::filesystem::exists(path, ec)) return defaultAndroidConfig();
    std::string text;
    if (!readTextFile(path, text)) {
        errors.push_back({path, "", "cannot read the file"});
        return {};
    }
    return parseAndroidConfig(text, path, errors);
}

// Works on bytes, so a UTF-8 character becomes several escapes: "é" is C3 A9 and gives %C3%A9. A
// space gives %20, not a plus sign.
std::string urlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The worst case is three characters for each byte, so the string does not grow again in the
    // loop.
    out.reserve(text.size() * 3);
    // The byte must be unsigned: a negative char would make ch >> 4 a negative index into kHex.
    // For 0xC3 the indexes are 12 and 3.
    for (unsigned char ch : text) {
        const bool keep = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                          ch == '.' || ch == '_' || ch == '~';
        if (keep) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
        }
    }
    return out;
}

AndroidDesktop::AndroidDesktop(AndroidConfig config, bool headless) : cfg_(std::move(config)), headless_(headless) {}

AndroidDesktop::~AndroidDesktop() {
    // Leaves the pointer alone when another desktop has been made active since.
    if (g_android == this) g_android = nullptr;
}

std::vector<PackageInfo> AndroidDesktop::getInstalledPackages(int) {
    std::vector<PackageInfo> out;
    out.reserve(cfg_.installed.size());
    for (const auto& a : cfg_.installed) out.push_back({a.packageName});
    return out;
}

// Needs a recorded intent, since last_ is dereferenced unchecked. sheetApp and stateJson test
// last_ first; act relies on sheetOpen_, which is set only after last_.
const Intent& AndroidDesktop::shared() const {
    const Intent* t = last_->chooserTarget();
    return t ? *t : *last_;
}

// The first entry wins when a package is listed twice. The result points into cfg_, so it lives as
// long as this object.
const InstalledApp* AndroidDesktop::sheetApp() const {
    if (!last_) return nullptr;
    const std::string& pkg = shared().getPackage();
    for (const auto& a : cfg_.installed)
        if (a.packageName == pkg) return &a;
    return nullptr;
}

void AndroidDesktop::startActivity(const Intent& intent) {
    // Stored before the sheet is shown, because show() reads the texts and the app back through
    // lastIntent() and sheetApp().
    last_ = std::make_unique<Intent>(intent);
    ++starts_;
    // A chooser that wraps no target has nothing to share, so it is treated like any other intent.
    if (intent.getAction() != Intent::ACTION_CHOOSER || !intent.chooserTarget()) {
        logInfo("android", "intent " + intent.getAction() + " recorded; nothing on the desktop handles it");
        return;
    }
    if (sheetOpen_) logInfo("android", "a second chooser replaces the one on screen");
    sheetOpen_ = true;
    // A headless run has no sheet object; sheetOpen_ alone stands for it.
    if (sheet_) sheet_->show(*this);
    if (Engine* e = Engine::current()) e->setFocus(false);
}

// Leaves the input blocker for the next readInput to clear, as a touched button gets here from
// inside the blocker's own callback. The intent is kept, so a probe can still print it.
void AndroidDesktop::close() {
    sheetOpen_ = false;
    if (sheet_) sheet_->hide();
    if (Engine* e = Engine::current()) e->setFocus(true);
}

// On false the sheet stays open and why holds the reason; on true the sheet has closed.
bool AndroidDesktop::act(Action a, std::string& why) {
    if (!sheetOpen_) {
        why = "no share sheet is open";
        return false;
    }
    const Intent& s = shared();
    const std::string text = s.getStringExtra(Intent::EXTRA_TEXT);
    switch (a) {
        case Action::Copy:
            // Kept before SDL is asked, so the probe shows the text even if the clipboard refuses
            // it. A refusal is logged and the action still succeeds.
            copied_ = text;
            if (!headless_ && SDL_SetClipboardText(text.c_str()) != 0)
                logWarn("android", std::string("cannot put the text on the clipboard: ") + SDL_GetError());
            break;
        case Action::Open: {
            const InstalledApp* app = sheetApp();
            if (!app || app->webShare.empty()) {
                why = "the app has no web share link";
                return false;
            }
            std::string url = app->webShare;
            const std::size_t at = url.find("{text}");
            // Replaces the first marker, whose six characters are the 6 here; "Hi you" goes in as
            // "Hi%20you". A link without the marker is opened unchanged.
            if (at != std::string::npos) url.replace(at, 6, urlEncode(text));
            // A config handed straight to the constructor has not been through the parser's link
            // check.
            if (!isWebLink(url)) {
                why = "the web share link is not http or https";
                return false;
            }
            if (Engine* e = Engine::current()) e->openUrl(url);
            break;
        }
        case Action::Cancel: break;
    }
    close();
    return true;
}

void AndroidDesktop::readInput() {
    Engine* e = Engine::current();
    if (!e) return;
    // The sheet is built on the first frame, when the engine can hold nodes.
    if (!headless_ && !sheet_) sheet_ = std::make_unique<ShareSheet>(*this);
    // The window may report focus back while the sheet is still in front: the sheet has it.
    if (sheetOpen_ && e->focused()) e->setFocus(false);
    const bool block = sheetOpen_ && !headless_;
    // Acts on a change of state, so the blocker is set once per opening and not on every frame.
    if (block != blocking_) {
        blocking_ = block;
        // The null test covers shutdown, which drops the sheet before it clears the blocker.
        if (block) ui().setInputBlocker(this, [this](const Touch& t) { if (sheet_) sheet_->touch(t); });
        else ui().clearInputBlocker(this);
    }
}

void AndroidDesktop::afterFrameSteps() {
    if (sheet_) sheet_->sync();
}

// The engine owns the nodes, so release() just forgets the root. The blocker holds this object's
// pointer and has to be cleared before the object goes away. A second call does nothing.
void AndroidDesktop::shutdown() {
    if (sheet_) sheet_->release();
    sheet_.reset();
    if (blocking_) ui().clearInputBlocker(this);
    blocking_ = false;
}

// Returns fields without the outer braces, because ScriptContext::probe puts them inside its own
// object.
std::string AndroidDesktop::stateJson() const {
    std::string o = std::string("\"sheet\":") + (sheetOpen_ ? "true" : "false") + ",\"intent\":";
    if (!last_) {
        o += "null";
    } else {
        // These fields describe the wrapped intent; the title comes from the chooser around it and
        // is null when there is no chooser.
        const Intent& s = shared();
        o += "{\"action\":" + jsonQuote(s.getAction());
        o += ",\"type\":" + jsonQuote(s.getType());
        o += ",\"subject\":" + jsonQuote(s.getStringExtra(Intent::EXTRA_SUBJECT));
        o += ",\"text\":" + jsonQuote(s.getStringExtra(Intent::EXTRA_TEXT));
        o += ",\"package\":" + jsonQuote(s.getPackage());
        o += ",\"chooserTitle\":";
        o += last_->chooserTarget() ? jsonQuote(last_->getStringExtra(Intent::EXTRA_TITLE)) : std::string("null");
        o += "}";
    }
    o += ",\"copied\":" + jsonQuote(copied_);
    return o;
}

// Both handlers look up the active desktop when they run, so they can be registered before one
// exists.
void registerAndroidScriptVerbs() {
    registerScriptVerb("share", [](const ScriptContext& c) {
        const auto& w = c.line.words;
        if (w.size() != 2 || (w[1] != "copy" && w[1] != "open" && w[1] != "cancel")) {
            c.fail("expected 'share copy|open|cancel'");
            return false;
        }
        AndroidDesktop* a = activeAndroid();
        if (!a) {
            c.fail("this run has no Android services");
            return false;
        }
        const auto act = w[1] == "copy" ? AndroidDesktop::Action::Copy
                         : w[1] == "open" ? AndroidDesktop::Action::Open
                                          : AndroidDesktop::Action::Cancel;
        std::string why;
        if (!a->act(act, why)) {
            c.fail("share " + w[1] + ": " + why);
            return false;
        }
        return true;
    });
    registerScriptProbe("share", [](const ScriptContext& c) {
        AndroidDesktop* a = activeAndroid();
        // Without a desktop the probe prints the same fields as an idle one, so a script's reader
        // sees one shape.
        c.probe("share", a ? a->stateJson() : std::string("\"sheet\":false,\"intent\":null,\"copied\":\"\""));
        return true;
    });
}

}  // namespace rb
