// The simulated networks' creatives and buttons, as UI nodes on a kept canvas.
#include "runtime/services/ads/ads_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/render/texture_data.h"
#include "runtime/services/ads/ads_system.h"
#include "runtime/ui/font.h"
#include "runtime/ui/rich_text.h"
#include "runtime/ui/ui_build.h"

namespace rb {

// A house ad for a game of our own invention.
struct AdsOverlay::Creative {
    const char* name;
    const char* initials;
    const char* tagline;
    const char* cta;
    const char* rating;
    Color top, bottom;  // the backdrop's gradient
    Color accent;       // icon and progress
    Color button, buttonText;
};

namespace {

// dressBanner() and dressFullScreen() find a creative's backdrop by its position in this table, so
// gradients_ must keep the same order and have room for every row added here. Two of the colours
// are often equal on purpose: the accent paints the icon and progress bar, the button colour the
// install button.
constexpr AdsOverlay::Creative kCreatives[] = {
    {"Tidepool Tactics", "TT", "Command the reef. Outwit the tide.", "PLAY FREE", "4.7  \u2605\u2605\u2605\u2605\u2605",
     {0.05f, 0.62f, 0.66f, 1}, {0.03f, 0.16f, 0.38f, 1}, {1.0f, 0.50f, 0.42f, 1}, {1.0f, 0.50f, 0.42f, 1},
     {0.10f, 0.06f, 0.08f, 1}},
    {"Ember Orchard", "EO", "Grow a grove that glows at night.", "INSTALL", "4.8  \u2605\u2605\u2605\u2605\u2605",
     {1.0f, 0.62f, 0.16f, 1}, {0.55f, 0.06f, 0.12f, 1}, {1.0f, 0.86f, 0.30f, 1}, {1.0f, 0.86f, 0.30f, 1},
     {0.30f, 0.05f, 0.05f, 1}},
    {"Paper Comets", "PC", "Fold, fling and chase the stars.", "PLAY NOW", "4.6  \u2605\u2605\u2605\u2605\u2605",
     {0.47f, 0.30f, 0.86f, 1}, {0.06f, 0.05f, 0.22f, 1}, {0.35f, 0.92f, 1.0f, 1}, {0.35f, 0.92f, 1.0f, 1},
     {0.04f, 0.05f, 0.20f, 1}},
    {"Moss & Mortar", "MM", "Build a village stone by stone.", "GET IT", "4.5  \u2605\u2605\u2605\u2605\u2605",
     {0.55f, 0.74f, 0.30f, 1}, {0.14f, 0.28f, 0.12f, 1}, {0.97f, 0.93f, 0.78f, 1}, {0.97f, 0.93f, 0.78f, 1},
     {0.14f, 0.22f, 0.10f, 1}},
};
constexpr int kCreativeCount = static_cast<int>(sizeof kCreatives / sizeof kCreatives[0]);

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kShade{0, 0, 0, 0.55f};
constexpr Color kBadge{1.0f, 0.84f, 0.22f, 1};
constexpr Color kInk{0.08f, 0.08f, 0.10f, 1};
constexpr Vec2 kCentre{0.5f, 0.5f};

// Only the colour channels are scaled; alpha passes through, so darkening an opaque colour keeps
// it opaque.
Color darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

using uibuild::image;
using uibuild::make;
using uibuild::place;
using uibuild::rt;

// An anchored point: both anchors and the pivot at `at`.
void pin(RectTransform& rt, Vec2 at, Vec2 pos, Vec2 size) { place(rt, at, at, at, pos, size); }

// Lays a label exactly over a sibling.
void over(Node& label, Node& under) {
    // The rectangle is copied once, not linked, so a later change to the lower node needs another
    // call. Both nodes must share a parent, since anchors are measured against it.
    const RectTransform& u = rt(under);
    place(rt(label), u.anchorMin, u.anchorMax, u.pivot, u.position, u.size);
}

// The caller keeps the returned reference so that later syncs can rewrite the text in place. With
// wrapping off, a long string stays on one line.
Text& text(Node& n, const char* s, float size, Color c, const char* align, bool bold) {
    Text& t = n.add<Text>();
    t.text.reserve(64);  // later rewrites fit without reallocating
    t.text = s;
    t.fontSize = size;
    t.color = c;
    t.alignment = align;
    t.bold = bold;
    t.wrap = false;
    return t;
}

// A stretched child with a text filling it.
Text& label(Node& parent, const char* name, const char* s, float size, Color c, const char* align = "middleCenter",
            bool bold = true) {
    // With anchors at opposite corners the size counts as a difference from the parent's, so zero
    // means exactly as large as the parent.
    Node* n = make(parent, name);
    place(rt(*n), {0, 0}, {1, 1}, kCentre, {0, 0}, {0, 0});
    return text(*n, s, size, c, align, bold);
}

std::unique_ptr<TextureImpl> gradient(Color top, Color bottom) {
    auto t = std::make_unique<TextureImpl>();
    // Nearest sampling of enough rows that each band is under one colour step: as smooth
    // as filtering, and mipmapped sampling costs a software rasteriser dearly.
    t->w = 2;
    // The widest channel change in the table is the blue of Paper Comets, 0.86 to 0.22. That is
    // about 163 of 255 levels spread over 255 row steps, or 0.64 of a level per row, so no visible
    // banding appears without filtering.
    t->h = 256;
    t->repeat = false;
    t->smooth = false;
    t->rgba.resize(static_cast<std::size_t>(t->w * t->h * 4));
    for (int y = 0; y < t->h; ++y) {
        // Dividing by h - 1 makes the last row exactly the bottom colour: row 0 gives 0 and row
        // 255 gives 1.
        Color c = lerp(top, bottom, float(y) / float(t->h - 1));  // rows run from the top
        for (int x = 0; x < t->w; ++x) {
            std::uint8_t* p = &t->rgba[static_cast<std::size_t>((y * t->w + x) * 4)];
            // Clamping comes before the cast because a value outside 0..255 would not fit a byte.
            // Rounding gives the nearest level: 0.62 becomes 158.1 and is stored as 158.
            p[0] = static_cast<std::uint8_t>(std::lround(clamp01(c.r) * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(clamp01(c.g) * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(clamp01(c.b) * 255));
            p[3] = 255;
        }
    }
    return t;
}

// The result serves as both anchor and pivot in pin(), so a zero offset puts the banner flush
// against that edge or corner. In y, 1 is the top and 0 the bottom.
Vec2 anchorOf(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return {0.5f, 1};
        case AdPosition::Bottom: return {0.5f, 0};
        case AdPosition::TopLeft: return {0, 1};
        case AdPosition::BottomLeft: return {0, 0};
        case AdPosition::BottomRight: return {1, 0};
    }
    // Reached only for a value outside the cases above, which is then treated as top centre.
    return {0.5f, 1};
}

// Accepts null, since the cast of a null pointer is null and reads as "none". The order matters:
// showing and loading are tested before the held ad, and an ad that can't be shown counts as
// "expired" only if it was not already shown.
const char* controllerState(const Component* c) {
    auto* f = dynamic_cast<const FullScreenAdController*>(c);
    if (!f) return "none";
    if (f->showing()) return "showing";
    if (f->loading()) return "loading";
    if (const FullScreenAd* a = f->ad()) return a->canShowAd() ? "loaded" : a->shown() ? "shown" : "expired";
    return "none";
}

// Inspector colours by state, as colour tags.
const char* stateColour(const char* s) {
    // The states are compared by content, not by pointer, because they come from several
    // functions. States not listed here, such as "none" and "shown", get the neutral grey.
    if (!std::strcmp(s, "ready") || !std::strcmp(s, "loaded") || !std::strcmp(s, "showing")) return "#7dffa0";
    if (!std::strcmp(s, "loading") || !std::strcmp(s, "starting")) return "#ffd45a";
    if (!std::strcmp(s, "failed") || !std::strcmp(s, "expired")) return "#ff7a6e";
    return "#b8bcc8";
}

// Appends to a fixed buffer; the list is cut short rather than overflow.
struct Lines {
    char* buf;
    std::size_t cap, len = 0;
    template <class... A>
    void add(const char* fmt, A... a) {
        // One byte is always kept for the terminator. With cap 100 and len 90, a 30-character line
        // is cut to 9 characters, len becomes 99, and each later call returns here.
        if (len + 1 >= cap) return;
        int n = std::snprintf(buf + len, cap - len, fmt, a...);
        // snprintf returns the length it wanted, not what it wrote, so without the min a cut line
        // would push len past the buffer.
        if (n > 0) len = std::min(cap - 1, len + static_cast<std::size_t>(n));
    }
    void state(const char* what, const char* s) { add("%s: <color=%s>%s</color>\n", what, stateColour(s), s); }
};

}  // namespace

// The gradients must exist before build(), which gives the first one to every banner and to the
// full-screen backdrop.
AdsOverlay::AdsOverlay(AdsSystem& ads) : ads_(ads) {
    for (int i = 0; i < kCreativeCount; ++i) gradients_[i] = gradient(kCreatives[i].top, kCreatives[i].bottom);
    build();
}

AdsOverlay::~AdsOverlay() = default;

void AdsOverlay::build() {
    Engine* e = Engine::current();
    // With no engine there is nothing to attach to, so no nodes are made; sync() and touch() test
    // root_ before using them.
    if (!e) return;
    auto owned = std::make_unique<Node>(kRootName);
    owned->setActive(false);  // built switched off, then started as one tree
    // Ownership of the tree moves to the engine here. root_ and the other node and component
    // members are plain pointers into it.
    root_ = e->addRoot(std::move(owned));
    // The nodes are built once and then only redressed, so the tree has to outlive a scene change
    // or the stored pointers would dangle.
    keepAcrossLoads(root_);
    Canvas& c = root_->add<Canvas>();
    c.sortOrder = kCanvasOrder;  // the default reference and match, like the game's canvases
    for (int i = 0; i < kBannerSlotCount; ++i) buildBanner(i);
    buildFullScreen(*root_);
    buildInspector(*root_);
    root_->setActive(true);
}

void AdsOverlay::buildBanner(int slot) {
    // The names follow the order of BannerSlot, because syncBanners() casts the same index to that
    // enum.
    static const char* names[kBannerSlotCount] = {"BannerSmall", "BannerSmall2", "BannerGamePlay", "BannerLarge"};
    BannerNodes& b = banners_[slot];
    b.node = make(*root_, names[slot], false);
    b.rt = &rt(*b.node);
    // A banner is a view of its own on a phone: touches on it do not reach the game.
    b.back = &image(*b.node, kWhite, true);
    b.back->texture = gradients_[0].get();  // so the UI's warm-up draws one of its kind
    // Shapes are made before texts here as well. That is why the labels are siblings which
    // dressBanner() lays over the icon, button and badge, rather than children of them.
    b.icon = make(*b.node, "Icon");
    b.iconImage = &image(*b.icon, kWhite);
    b.cta = make(*b.node, "Install");
    b.ctaImage = &image(*b.cta, kWhite);
    b.badge = make(*b.node, "Badge");
    image(*b.badge, kBadge);
    b.initialsNode = make(*b.node, "Initials");
    b.initials = &text(*b.initialsNode, "", 34, kInk, "middleCenter", true);
    b.title = make(*b.node, "Title");
    b.titleText = &text(*b.title, "", 30, kWhite, "lowerLeft", true);
    b.tagline = make(*b.node, "Tagline");
    b.taglineText = &text(*b.tagline, "", 18, withAlpha(kWhite, 0.85f), "upperLeft", false);
    b.ctaLabel = make(*b.node, "InstallLabel");
    b.ctaText = &text(*b.ctaLabel, "", 24, kInk, "middleCenter", true);
    b.badgeLabel = make(*b.node, "BadgeLabel");
    b.badgeText = &text(*b.badgeLabel, "", 16, kInk, "middleCenter", true);
}

// One set of nodes serves both layouts, so each branch must set the same rectangles, font sizes
// and alignments as the other. A property set in only one would linger when the slot changes
// between strip and card.
void AdsOverlay::dressBanner(BannerNodes& b, const Creative& c, bool tall, bool test) {
    // The index is c's distance from the start of the table, so c must refer to an element of
    // kCreatives and not to a copy.
    b.back->texture = gradients_[&c - kCreatives].get();
    b.iconImage->color = c.accent;
    b.initials->text = c.initials;
    b.initials->color = darker(c.bottom, 0.8f);
    b.titleText->text = c.name;
    b.taglineText->text = c.tagline;
    b.ctaImage->color = c.button;
    b.ctaText->text = c.cta;
    b.ctaText->color = c.buttonText;
    b.badgeText->text = test ? "Test Ad" : "Ad";
    pin(rt(*b.badge), {0, 1}, {0, 0}, {test ? 96.0f : 40.0f, 26});
    if (!tall) {
        // A strip: icon, name over tagline, and the button at the right.
        pin(rt(*b.icon), {0, 0.5f}, {14, -6}, {70, 70});
        b.initials->fontSize = 30;
        // The text starts 100 units in and is 280 narrower than the banner, so it ends 180 short
        // of the right edge. The button takes the last 166 (150 wide, inset 16), which leaves a
        // gap of 14.
        place(rt(*b.title), {0, 0.5f}, {1, 1}, {0, 0.5f}, {100, -2}, {-280, 0});
        b.titleText->fontSize = 30;
        b.titleText->alignment = "lowerLeft";
        place(rt(*b.tagline), {0, 0}, {1, 0.5f}, {0, 0.5f}, {100, -4}, {-280, 0});
        b.taglineText->fontSize = 18;
        b.taglineText->alignment = "upperLeft";
        pin(rt(*b.cta), {1, 0.5f}, {-16, 0}, {150, 56});
        b.ctaText->fontSize = 24;
    } else {
        // A card: large icon on top, then name, tagline and a wide button.
        pin(rt(*b.icon), {0.5f, 1}, {0, -60}, {170, 170});
        b.initials->fontSize = 72;
        place(rt(*b.title), {0, 0.5f}, {1, 0.5f}, kCentre, {0, -40}, {-40, 64});
        b.titleText->fontSize = 48;
        b.titleText->alignment = "middleCenter";
        place(rt(*b.tagline), {0, 0.5f}, {1, 0.5f}, kCentre, {0, -100}, {-40, 50});
        b.taglineText->fontSize = 28;
        b.taglineText->alignment = "middleCenter";
        pin(rt(*b.cta), {0.5f, 0}, {0, 40}, {340, 84});
        b.ctaText->fontSize = 34;
    }
    // These copies come last because they take the rectangles set above; made earlier, they would
    // keep the previous layout.
    over(*b.initialsNode, *b.icon);
    over(*b.ctaLabel, *b.cta);
    over(*b.badgeLabel, *b.badge);
}

// Creates the nodes shared by every full-screen format. What differs between shows is filled in by
// dressFullScreen() when a show starts and by syncFullScreen() while it runs.
void AdsOverlay::buildFullScreen(Node& parent) {
    full_ = make(parent, "FullScreen", false);
    place(rt(*full_), {0, 0}, {1, 1}, kCentre, {0, 0}, {0, 0});
    fullBack_ = &image(*full_, kWhite, true);
    fullBack_->texture = gradients_[0].get();
    // Broad diagonal bands and a diamond behind the icon, for some life in the art.
    for (int i = 0; i < 3; ++i) {
        Node* s = make(*full_, "Band");
        // Each band sits further right, lower and thicker than the last: offsets (-300, 40), (120,
        // -120) and (540, -280), with heights of 90, 140 and 190.
        pin(rt(*s), kCentre, {-300.0f + 420.0f * float(i), 40.0f - 160.0f * float(i)}, {4200, 90.0f + 50.0f * float(i)});
        s->setLocalEulerAngles({0, 0, 24});
        stripes_[i] = &image(*s, withAlpha(kWhite, 0.07f));
    }
    Node* glow = make(*full_, "Glow");
    pin(rt(*glow), kCentre, {0, 240}, {300, 300});
    // Turned by 45 degrees, the 300-unit square reaches about 212 units from its centre, so its
    // corners stick out some 87 units beyond the 250-unit icon.
    glow->setLocalEulerAngles({0, 0, 45});
    glow_ = &image(*glow, kWhite);
    Node* icon = make(*full_, "Icon");
    pin(rt(*icon), kCentre, {0, 240}, {250, 250});
    icon_ = &image(*icon, kWhite);
    Node* inner = make(*full_, "IconInner");
    pin(rt(*inner), kCentre, {0, 240}, {214, 214});
    iconInner_ = &image(*inner, kWhite);
    installNode_ = make(*full_, "Install");
    pin(rt(*installNode_), kCentre, {0, -305}, {560, 116});
    install_ = &image(*installNode_, kWhite, true);
    badgeNode_ = make(*full_, "Badge");
    pin(rt(*badgeNode_), {0, 1}, {30, -30}, {160, 48});
    image(*badgeNode_, kBadge);
    progress_ = make(*full_, "Progress", false);
    place(rt(*progress_), {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 16});
    image(*progress_, withAlpha(kInk, 0.6f));
    Node* fill = make(*progress_, "Fill");
    place(rt(*fill), {0, 0}, {1, 1}, kCentre, {0, 0}, {0, 0});
    fill_ = &image(*fill, kWhite);
    // The bar grows through fillAmount from 0 to 1, so its rectangle never has to change during
    // playback.
    fill_->fillMethod = "horizontal";
    fill_->fillAmount = 0;

    // Texts after every shape they sit on, so the glyphs draw in one batch.
    Node* initials = make(*full_, "Initials");
    over(*initials, *inner);
    initials_ = &text(*initials, "", 110, kWhite, "middleCenter", true);
    Node* title = make(*full_, "Title");
    pin(rt(*title), kCentre, {0, -40}, {1600, 110});
    title_ = &text(*title, "", 86, kWhite, "middleCenter", true);
    Node* tag = make(*full_, "Tagline");
    pin(rt(*tag), kCentre, {0, -125}, {1600, 60});
    tagline_ = &text(*tag, "", 40, withAlpha(kWhite, 0.88f), "middleCenter", false);
    Node* rating = make(*full_, "Rating");
    pin(rt(*rating), kCentre, {0, -188}, {800, 50});
    rating_ = &text(*rating, "", 32, kBadge, "middleCenter", false);
    Node* installLabel = make(*full_, "InstallLabel");
    over(*installLabel, *installNode_);
    installText_ = &text(*installLabel, "", 46, kInk, "middleCenter", true);
    badgeLabel_ = make(*full_, "BadgeLabel");
    over(*badgeLabel_, *badgeNode_);
    badge_ = &text(*badgeLabel_, "", 28, kInk, "middleCenter", true);
    Node* count = make(*full_, "Countdown");
    // The left edge clears the wide test badge: 30 inset + 160 width + 25 gap = 215.
    // dressFullScreen() moves it when the badge is narrower.
    place(rt(*count), {0, 1}, {0, 1}, {0, 1}, {215, -30}, {900, 48});
    countdown_ = &text(*count, "", 34, kWhite, "middleLeft", true);
    Node* footer = make(*full_, "Footer");
    pin(rt(*footer), {0.5f, 0}, {0, 60}, {1600, 50});
    footer_ = &text(*footer, "", 30, withAlpha(kWhite, 0.8f), "middleCenter", false);

    // Close and Skip occupy the same corner, so syncFullScreen() must never switch both on.
    close_ = make(*full_, "Close", false);
    pin(rt(*close_), {1, 1}, {-30, -30}, {110, 110});
    image(*close_, kShade, true);
    label(*close_, "Label", "\u00d7", 84, kWhite);
    skip_ = make(*full_, "Skip", false);
    pin(rt(*skip_), {1, 1}, {-30, -30}, {230, 90});
    image(*skip_, kShade, true);
    label(*skip_, "Label", "Skip \u203a", 40, kWhite);
}

// Runs once for each new show, so everything that depends on the ad's format, network or test
// state has to be set here, including values that go back to empty.
void AdsOverlay::dressFullScreen(const Creative& c) {
    const AdsSystem::Showing& s = ads_.showing();
    fullBack_->texture = gradients_[&c - kCreatives].get();
    glow_->color = withAlpha(c.accent, 0.28f);
    icon_->color = c.accent;
    iconInner_->color = darker(c.bottom, 0.9f);
    initials_->text = c.initials;
    initials_->color = c.accent;
    title_->text = c.name;
    tagline_->text = c.tagline;
    rating_->text = c.rating;
    install_->color = c.button;
    installText_->text = c.cta;
    installText_->color = c.buttonText;
    fill_->color = c.accent;
    badge_->text = s.test ? "Test Ad" : "Ad";
    // The width changes first, then the label is laid over the badge again, since over() copied
    // the old size.
    rt(*badgeNode_).size.x = s.test ? 160.0f : 70.0f;
    over(*badgeLabel_, *badgeNode_);
    // The countdown keeps its 25-unit gap: 30 + 160 + 25 = 215 for a test ad and 30 + 70 + 25 =
    // 125 otherwise.
    countdown_->node().get<RectTransform>()->position.x = s.test ? 215.0f : 125.0f;
    footer_->text = s.format == AdFormat::AppOpen ? "Continue to Ridgeback after the ad" : "";
    // Videos show how far they have played; display ads do not.
    const bool video = s.network == AdsSystem::Network::Video || s.format == AdFormat::Rewarded ||
                       s.format == AdFormat::RewardedInterstitial;
    // The node's active flag also tells syncFullScreen() whether to update the bar, so no separate
    // flag is kept.
    progress_->setActive(video);
    fill_->fillAmount = 0;
}

void AdsOverlay::buildInspector(Node& parent) {
    inspector_ = make(parent, "Inspector", false);
    place(rt(*inspector_), {0, 0}, {1, 1}, kCentre, {0, 0}, {0, 0});
    image(*inspector_, {0, 0, 0, 0.6f}, true);
    Node* panel = make(*inspector_, "Panel");
    pin(rt(*panel), kCentre, {0, 0}, {1200, 900});
    image(*panel, {0.09f, 0.10f, 0.13f, 0.97f});
    Node* head = make(*panel, "Title");
    place(rt(*head), {0, 1}, {1, 1}, {0.5f, 1}, {0, -24}, {-80, 64});
    text(*head, "Ad inspector", 46, kWhite, "middleLeft", true);
    Node* list = make(*panel, "List");
    place(rt(*list), {0, 0}, {1, 1}, kCentre, {0, -30}, {-80, -200});
    inspectorList_ = &text(*list, "", 28, {0.86f, 0.88f, 0.92f, 1}, "upperLeft", false);
    // Room for the whole list buffer is reserved now, so the periodic rewrites do not allocate.
    inspectorList_->text.reserve(sizeof listBuf_);
    inspectorClose_ = make(*panel, "Close");
    pin(rt(*inspectorClose_), {1, 1}, {-24, -24}, {180, 70});
    image(*inspectorClose_, {0.25f, 0.27f, 0.33f, 1}, true);
    label(*inspectorClose_, "Label", "Close", 32, kWhite);
}

// Requests every glyph the creatives use, at the pixel sizes they will be drawn in, so that they
// are prepared before an ad appears. The sizes below repeat those in the build and dress functions
// and must change with them.
void AdsOverlay::warmGlyphs(float scale) {
    FontCache& fonts = FontCache::get();
    // Returning without recording scale or generation leaves the check in sync() unsatisfied, so
    // warming is tried again next frame.
    if (!fonts.ready()) return;
    std::vector<RichChar> chars;
    auto warm = [&](const char* s, float size, bool bold) {
        // Glyphs are cached per whole pixel size: a 30-unit font at scale 0.5 is asked for at 15.
        // The floor of 1 covers very small windows.
        const int px = std::max(1, static_cast<int>(std::lround(size * scale)));
        fonts.metrics(bold, px);
        chars.clear();
        parseRichText(s, kWhite, false, chars);
        for (const RichChar& c : chars) fonts.glyph(bold, px, c.cp);
    };
    // The sizes dressBanner and buildFullScreen give each label: strip, card, full screen.
    for (const Creative& c : kCreatives) {
        for (float size : {30.0f, 72.0f, 110.0f}) warm(c.initials, size, true);
        for (float size : {30.0f, 48.0f, 86.0f}) warm(c.name, size, true);
        for (float size : {18.0f, 28.0f, 40.0f}) warm(c.tagline, size, false);
        for (float size : {24.0f, 34.0f, 46.0f}) warm(c.cta, size, true);
        warm(c.rating, 32, false);
    }
    // The plain "Ad" badge needs no call of its own, as its letters are in "Test Ad".
    for (float size : {16.0f, 28.0f}) warm("Test Ad", size, true);
    warm("Continue to Ridgeback after the ad", 30, false);
    warm("\u00d7", 84, true);
    warm("Skip \u203a", 40, true);
    // One string with the letters and digits of all countdown messages. A new message in
    // syncFullScreen() needs any new characters added here.
    warm("Reward earned Thanks for watching Reward in 0123456789 s Video ends Close Ad", 34, true);
    warmScale_ = scale;
    // Read after the glyphs are requested. If warming itself changed the generation, an earlier
    // reading would be stale and sync() would warm again every frame.
    warmGeneration_ = fonts.generation();
}

// ---- every frame ----

void AdsOverlay::sync() {
    if (!root_) return;
    // Only when the window's size or the glyph atlas changed.
    if (const Canvas* c = root_->get<Canvas>();
        c && (c->scaleFactor() != warmScale_ || FontCache::get().generation() != warmGeneration_))
        warmGlyphs(c->scaleFactor());
    syncBanners();
    syncFullScreen();
    syncInspector();
}

void AdsOverlay::syncBanners() {
    Engine* e = Engine::current();
    // The controller is looked up again each frame instead of being stored, so when it no longer
    // resolves, bc is null and all the banners are hidden.
    auto* bc = dynamic_cast<BannerController*>(e ? e->resolve(ads_.owner(AdFormat::Banner)) : nullptr);
    for (int i = 0; i < kBannerSlotCount; ++i) {
        BannerNodes& b = banners_[i];
        const BannerController::View* v = bc ? &bc->view(static_cast<BannerSlot>(i)) : nullptr;
        if (!v || !v->exists || !v->loaded) {
            b.node->setActive(false);
            // Ticket 0 differs from any other ticket in the comparison below, so a banner that
            // comes back is dressed afresh.
            b.ticket = 0;
            continue;
        }
        const bool test = ads_.isTestDevice();
        // Rectangles and texts are rewritten only when something they depend on changes. The test
        // state is included because it alters the badge.
        if (b.ticket != v->ticket || b.position != v->position || !(b.size == v->size) || b.test != test) {
            b.ticket = v->ticket;
            b.position = v->position;
            b.size = v->size;
            b.test = test;
            // Sizes arrive in dp and are scaled to canvas units. A banner is a card when its
            // height is more than half its width: 320x50 gives 100 against 320, a strip, while
            // 300x250 gives 500 against 300, a card.
            Vec2 at = anchorOf(v->position);
            pin(*b.rt, at, {0, 0}, {float(v->size.width) * kAdUnitsPerDp, float(v->size.height) * kAdUnitsPerDp});
            // Each new load draws the next house ad.
            dressBanner(b, kCreatives[v->ticket % kCreativeCount], v->size.height * 2 > v->size.width, test);
        }
        // Switched on only after dressing, so the previous creative is not seen for a frame.
        b.node->setActive(true);
    }
}

void AdsOverlay::syncFullScreen() {
    const AdsSystem::Showing& s = ads_.showing();
    if (!s.active) {
        full_->setActive(false);
        fullShow_ = 0;
        // Real keys are zero or more, so -1 matches none and forces the next countdown text to be
        // written.
        countdownKey_ = -1;
        return;
    }
    // Comparing show counts, not just the active flag, catches a new show that follows another
    // with no idle frame between them.
    if (fullShow_ != ads_.showCount()) {
        fullShow_ = ads_.showCount();
        // The count walks through the table in turn: show 1 takes index 2, show 2 index 3, show 3
        // index 0.
        dressFullScreen(kCreatives[(fullShow_ + 1) % kCreativeCount]);
        countdownKey_ = -1;
    }
    full_->setActive(true);
    const bool canClose = s.canClose(), canSkip = s.canSkip();
    close_->setActive(canClose);
    // Close wins once it is allowed, since both buttons share one corner.
    skip_->setActive(canSkip && !canClose);
    const float elapsed = s.elapsed();
    // A zero duration draws a full bar and avoids the division.
    if (progress_->activeSelf()) fill_->fillAmount = s.duration > 0 ? clamp01(elapsed / s.duration) : 1;

    // The countdown says what the player waits for, in whole seconds.
    const bool video = s.network == AdsSystem::Network::Video;
    const bool rewarded = s.format == AdFormat::Rewarded || s.format == AdFormat::RewardedInterstitial;
    // Phases 1 and 2 are closing messages and 3 to 6 count down to target. Phase 0 shows nothing:
    // a display ad that has finished or can already be closed. A negative closeAfter means no
    // early close button, so phase 6 counts to the end of the ad instead.
    int phase = 0;
    float target = 0;
    if (s.finished) phase = video || rewarded ? (rewarded ? 1 : 2) : 0;
    else if (rewarded) { phase = 3; target = s.duration; }
    else if (video) { phase = 4; target = s.duration; }
    else if (!canClose) { phase = s.closeAfter >= 0 ? 5 : 6; target = s.closeAfter >= 0 ? s.closeAfter : s.duration; }
    // Rounding up keeps the number from reaching 0 early: with a target of 5 and 3.2 elapsed, 1.8
    // remain and 2 is shown. The max holds it at 0 if the ad runs over.
    const int secs = target > 0 ? static_cast<int>(std::ceil(std::max(0.0f, target - elapsed))) : 0;
    // Phase and seconds share one number: phase 3 with 12 seconds left is 30012. The cap of 9999
    // stops long waits from spilling into the next phase's range.
    const int key = phase * 10000 + std::min(secs, 9999);
    // The text changes about once a second, so most frames end here without formatting anything.
    if (key == countdownKey_) return;
    countdownKey_ = key;
    char buf[64];
    switch (phase) {
        case 1: std::snprintf(buf, sizeof buf, "Reward earned"); break;
        case 2: std::snprintf(buf, sizeof buf, "Thanks for watching"); break;
        case 3: std::snprintf(buf, sizeof buf, "Reward in %d s", secs); break;
        case 4: std::snprintf(buf, sizeof buf, "Video ends in %d s", secs); break;
        case 5: std::snprintf(buf, sizeof buf, "Close in %d", secs); break;
        case 6: std::snprintf(buf, sizeof buf, "Ad ends in %d s", secs); break;
        default: buf[0] = 0; break;
    }
    countdown_->text = buf;
}

void AdsOverlay::syncInspector() {
    if (!ads_.inspectorOpen()) {
        inspector_->setActive(false);
        // Clearing the time makes the list refresh at once when the inspector is next opened.
        inspectorNext_ = 0;
        return;
    }
    inspector_->setActive(true);
    Engine* e = Engine::current();
    // Unscaled time lets the list keep refreshing while the game's own clock is slowed or stopped.
    const double now = e ? e->timeState().unscaledTime() : 0;
    if (now < inspectorNext_) return;
    inspectorNext_ = now + 0.25;  // a debug list: four refreshes a second are plenty

    auto netState = [](AdsSystem::NetState n) {
        switch (n) {
            case AdsSystem::NetState::Ready: return "ready";
            case AdsSystem::NetState::Starting: return "starting";
            case AdsSystem::NetState::Failed: return "failed";
            case AdsSystem::NetState::NotStarted: break;
        }
        return "none";
    };
    // Starts at length zero each time, so the new list overwrites the old one in the same buffer.
    Lines out{listBuf_, sizeof listBuf_};
    out.add("Device: %s%s\n", ads_.cfg_.primary.deviceId.c_str(), ads_.isTestDevice() ? " (test device)" : "");
    out.state("Primary network", netState(ads_.primaryState_));
    for (const auto& [name, st] : ads_.status_.adapters)
        out.add("    %s: <color=%s>%s</color>\n", name.c_str(), stateColour(st.state == AdapterStatus::State::Ready ? "ready" : "failed"),
                adapterStateName(st.state));
    auto* bc = dynamic_cast<BannerController*>(e ? e->resolve(ads_.owner(AdFormat::Banner)) : nullptr);
    for (int i = 0; i < kBannerSlotCount; ++i) {
        const BannerController::View* v = bc ? &bc->view(static_cast<BannerSlot>(i)) : nullptr;
        char what[40];
        std::snprintf(what, sizeof what, "Banner (%s)", bannerSlotName(static_cast<BannerSlot>(i)));
        if (!v || !v->exists) {
            out.state(what, "none");
            continue;
        }
        // Loaded is tested before failed, so a view with both flags set reads as loaded; one with
        // neither is still loading.
        const char* st = v->loaded ? "loaded" : v->failed ? "failed" : "loading";
        out.add("%s: <color=%s>%s</color>  %s %dx%d\n", what, stateColour(st), st, adPositionName(v->position),
                v->size.width, v->size.height);
    }
    // This array and the names below are read with the same index and must stay in step.
    static constexpr AdFormat kFull[] = {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial,
                                         AdFormat::AppOpen};
    static constexpr const char* kFullNames[] = {"Interstitial", "Rewarded", "Rewarded interstitial", "App open"};
    for (int i = 0; i < 4; ++i) out.state(kFullNames[i], controllerState(e ? e->resolve(ads_.owner(kFull[i])) : nullptr));
    out.state("Video network", netState(ads_.videoState_));
    for (const auto& p : ads_.cfg_.video.placements) {
        char what[40];
        // The buffer leaves 35 characters for the name after the four spaces; a longer one is cut
        // in the list, while the state lookup below still uses the full name.
        std::snprintf(what, sizeof what, "    %s", p.name.c_str());
        out.state(what, ads_.placementState(p.name));
    }
    // Assigning only when the content differs leaves the label untouched while nothing changes.
    if (inspectorList_->text != listBuf_) inspectorList_->text = listBuf_;
}

// ---- the player's touches ----

AdsOverlay::Press AdsOverlay::pressAt(Vec2 pixel) const {
    // Walks up from the topmost node hit, so a touch on something inside a button counts as that
    // button. Anything else, such as the backdrop or a banner, gives None.
    for (Node* n = ui().hitTest(pixel); n; n = n->parent()) {
        if (n == close_) return Press::Close;
        if (n == skip_) return Press::Skip;
        if (n == installNode_) return Press::Install;
        if (n == inspectorClose_) return Press::InspectorClose;
    }
    return Press::None;
}

void AdsOverlay::touch(const Touch& t) {
    if (!root_) return;
    switch (t.phase) {
        case TouchPhase::Began:
            // Pressing only arms a button; the action waits for the release. A second finger going
            // down replaces the armed button and its id, so lifting the first finger no longer
            // triggers anything.
            armed_ = pressAt(t.position);
            armedTouch_ = t.id;
            break;
        case TouchPhase::Ended:
            // The position is tested again on release, so sliding off the button, or the button
            // being hidden meanwhile, drops the press.
            if (t.id == armedTouch_ && armed_ != Press::None && pressAt(t.position) == armed_) act(armed_);
            armed_ = Press::None;
            armedTouch_ = -1;
            break;
        case TouchPhase::Canceled:
            if (t.id == armedTouch_) {
                armed_ = Press::None;
                armedTouch_ = -1;
            }
            break;
        // Movement is not followed: a finger may leave the button and return, and the press still
        // counts if it ends there.
        case TouchPhase::Moved:
        case TouchPhase::Stationary: break;
    }
}

void AdsOverlay::act(Press p) {
    // Exactly what the script's "ad close|skip|click" do.
    std::string why;
    bool ok = true;
    switch (p) {
        case Press::Close: ok = ads_.act(AdsSystem::Action::Close, why); break;
        case Press::Skip: ok = ads_.act(AdsSystem::Action::Skip, why); break;
        case Press::Install: ok = ads_.act(AdsSystem::Action::Click, why); break;
        case Press::InspectorClose:
            // The inspector closes through the same Close action as an ad, so its button does
            // nothing while an ad is showing.
            if (!ads_.showing().active) ok = ads_.act(AdsSystem::Action::Close, why);
            break;
        case Press::None: break;
    }
    // A refused action is only logged at debug level, with the reason the ads system gave in why;
    // the screen is left as it was.
    if (!ok) logDebug("ads", "on-screen button: " + why);
}

}  // namespace rb
