#pragma once
// What the simulated networks draw in the window: house-ad creatives for a few made-up
// games, on a kept canvas of their own above the game's UI. Banners sit at their slot's
// position and size; full-screen ads cover the canvas with a countdown and the close or
// skip button once it is due; the ad inspector lists every format's state.
//
// The nodes are built from code because they are the network's chrome, not game
// content: they work with any content folder. Only the window has them; headless runs
// draw nothing. sync() runs every frame and allocates nothing: it moves, shows and
// hides nodes, and rewrites a text only when what it says changes.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/input.h"
#include "platform/engine/ui.h"
#include "platform/primary_ads.h"

namespace rb {

class AdsSystem;
class TextureImpl;

// Canvas units per density-independent pixel: the canvas's 1080 units stand for the
// 540 dp of a common landscape phone, so an ad covers what it would cover there.
inline constexpr float kAdUnitsPerDp = 2.0f;

class AdsOverlay {
public:
    static constexpr const char* kRootName = "AdsOverlay";
    static constexpr int kCanvasOrder = 30000;  // above any canvas the game makes

    explicit AdsOverlay(AdsSystem& ads);
    ~AdsOverlay();
    AdsOverlay(const AdsOverlay&) = delete;
    AdsOverlay& operator=(const AdsOverlay&) = delete;

    // Follows the networks' state: banners, the full-screen ad, the inspector.
    void sync();
    // A touch while a full-screen ad or the inspector holds the input blocker. A button
    // acts when the touch that went down on it lifts over it, like the UI's buttons.
    void touch(const Touch& t);
    // The engine is going: forget the nodes (the engine owns them).
    void release() { root_ = nullptr; }

    Node* root() const { return root_; }

    struct Creative;  // a house ad (ads_overlay.cpp)

private:
    enum class Press : std::uint8_t { None, Close, Skip, Install, InspectorClose };
    struct BannerNodes {
        Node* node = nullptr;
        RectTransform* rt = nullptr;
        Image* back = nullptr;
        // Labels are siblings laid over their images, not children: images first, then
        // texts, so a banner draws in three batches (backdrop, shapes, glyphs).
        Node *icon = nullptr, *title = nullptr, *tagline = nullptr, *cta = nullptr, *badge = nullptr;
        Node *initialsNode = nullptr, *ctaLabel = nullptr, *badgeLabel = nullptr;
        Text *initials = nullptr, *titleText = nullptr, *taglineText = nullptr, *ctaText = nullptr, *badgeText = nullptr;
        Image *iconImage = nullptr, *ctaImage = nullptr;
        std::uint32_t ticket = 0;  // the load drawn, 0 none
        AdPosition position = AdPosition::Top;
        AdSize size;
        bool test = false;
    };

    void build();
    void buildBanner(int slot);
    void buildFullScreen(Node& parent);
    void buildInspector(Node& parent);
    void syncBanners();
    void syncFullScreen();
    void syncInspector();
    void dressBanner(BannerNodes& b, const Creative& c, bool tall, bool test);
    void dressFullScreen(const Creative& c);
    // Rasterises every glyph the creatives, badges and countdowns can show at this canvas
    // scale, so an ad opening in play finds them cached.
    void warmGlyphs(float scale);
    Press pressAt(Vec2 pixel) const;
    void act(Press p);

    AdsSystem& ads_;
    Node* root_ = nullptr;
    std::unique_ptr<TextureImpl> gradients_[4];
    BannerNodes banners_[kBannerSlotCount];

    // Full screen.
    Node* full_ = nullptr;
    Image* fullBack_ = nullptr;
    Image *glow_ = nullptr, *icon_ = nullptr, *iconInner_ = nullptr, *install_ = nullptr, *fill_ = nullptr;
    Image* stripes_[3] = {};
    Text *initials_ = nullptr, *title_ = nullptr, *tagline_ = nullptr, *installText_ = nullptr, *rating_ = nullptr;
    Text *badge_ = nullptr, *countdown_ = nullptr, *footer_ = nullptr;
    Node *badgeNode_ = nullptr, *badgeLabel_ = nullptr, *close_ = nullptr, *skip_ = nullptr, *progress_ = nullptr, *installNode_ = nullptr;
    std::uint64_t fullShow_ = 0;  // the show drawn, 0 none
    int countdownKey_ = -1;       // phase * 10000 + whole seconds shown by the countdown

    // Inspector.
    Node* inspector_ = nullptr;
    Node* inspectorClose_ = nullptr;
    Text* inspectorList_ = nullptr;
    double inspectorNext_ = 0;  // unscaled time of the next refresh of its list
    char listBuf_[4096] = {};

    float warmScale_ = 0;               // the canvas scale the glyphs were warmed for
    std::uint32_t warmGeneration_ = 0;  // and the glyph atlas they went into

    Press armed_ = Press::None;
    int armedTouch_ = -1;
};

}  // namespace rb
