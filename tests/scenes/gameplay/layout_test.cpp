// Every panel laid out at three window shapes with the banners its screen requests: every
// control lies inside the window, none sits under a banner, no two controls (other than
// one inside the other) overlap, no two banners overlap, and the coin balance reads clear
// of every banner and control. Amounts (the balance, a price, the win panel's rows) fit
// their backdrops at the largest balance the store holds.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "game/flow/DriveHud.h"
#include "gameplay_fixture.h"
#include "runtime/render/registry.h"
#include "runtime/services/ads/ads_overlay.h"
#include "runtime/ui/ui_system.h"

namespace gameplaytest {
namespace {

struct Size { int w, h; };
const Size kSizes[] = {{1280, 720}, {1024, 768}, {720, 1280}};

rb::Vec2 anchorFor(rb::AdPosition p) {
    switch (p) {
        case rb::AdPosition::Top: return {0.5f, 1};
        case rb::AdPosition::Bottom: return {0.5f, 0};
        case rb::AdPosition::TopLeft: return {0, 1};
        case rb::AdPosition::BottomLeft: return {0, 0};
        case rb::AdPosition::BottomRight: return {1, 0};
    }
    return {0.5f, 0.5f};
}

// The banners the game has asked for, in window pixels, placed as the overlay places them
// on its canvas, which has the default reference and match like the game's /Canvas.
std::vector<rb::Rect> requestedBanners() {
    std::vector<rb::Rect> out;
    rb::BannerController* bc = AdsManager::Instance ? AdsManager::Instance->bannerViewController : nullptr;
    rb::Node* game = rb::findNode("/Canvas");
    const rb::Canvas* canvas = game ? game->get<rb::Canvas>() : nullptr;
    EXPECT_NE(canvas, nullptr) << "no /Canvas";
    if (!bc || !canvas) return out;
    EXPECT_EQ(canvas->referenceResolution.x, 1920);
    EXPECT_EQ(canvas->referenceResolution.y, 1080);
    EXPECT_EQ(canvas->matchWidthOrHeight, 0.5f);
    const float k = canvas->scaleFactor();
    const rb::Vec2 screen = rb::screenSize();
    for (int i = 0; i < rb::kBannerSlotCount; ++i) {
        const auto& v = bc->view(static_cast<rb::BannerSlot>(i));
        if (!v.exists) continue;
        const float w = float(v.size.width) * rb::kAdUnitsPerDp * k, h = float(v.size.height) * rb::kAdUnitsPerDp * k;
        const rb::Vec2 a = anchorFor(v.position);
        out.push_back({a.x * (screen.x - w), a.y * (screen.y - h), w, h});
    }
    return out;
}

bool isControl(const rb::Node& n) {
    return n.get<rb::Button>() || n.get<rb::Toggle>() || n.get<rb::Slider>();
}

bool overlap(const rb::Rect& a, const rb::Rect& b) {
    const float e = 0.5f;  // touching edges are not an overlap
    return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

bool inside(const rb::Node* child, const rb::Node* parent) {
    for (const rb::Node* n = child->parent(); n; n = n->parent())
        if (n == parent) return true;
    return false;
}

struct Placed { std::string path; rb::Rect px; const rb::Node* node; };

// The shown controls of the game's canvases, in window pixels (scrolled-out ones left out).
std::vector<Placed> shownControls(rbtest::Harness& h) {
    std::vector<Placed> out;
    rb::UiSystem& ui = h.runtime().uiSystem();
    ui.layoutNow();
    for (const auto& e : ui.elements()) {
        if (!e.node || !e.canvas || !isControl(*e.node) || !e.node->activeInHierarchy()) continue;
        if (e.canvas->node().path().rfind("/AdsOverlay", 0) == 0) continue;
        rb::Rect r = e.rect;
        if (e.clipped) {
            const float x0 = std::max(r.x, e.clip.x), y0 = std::max(r.y, e.clip.y);
            const float x1 = std::min(r.x + r.w, e.clip.x + e.clip.w), y1 = std::min(r.y + r.h, e.clip.y + e.clip.h);
            if (x1 <= x0 || y1 <= y0) continue;
            r = {x0, y0, x1 - x0, y1 - y0};
        }
        const float k = e.canvas->scaleFactor();
        // A drag surface behind a whole screen (the garage's orbit) is a background, not a
        // control a player aims at.
        const rb::Vec2 screen = rb::screenSize();
        if (r.w * k >= screen.x - 1 && r.h * k >= screen.y - 1) continue;
        out.push_back({e.node->path(), {r.x * k, r.y * k, r.w * k, r.h * k}, e.node});
    }
    return out;
}

bool labelsAControl(const rb::Node& n) {
    return isControl(n) || (n.parent() && isControl(*n.parent()));
}

// Every shown label reads whole: a control's label on one line, and any label that wraps
// with room in its rectangle for all its lines (a wrap in a short rectangle spills over
// its neighbours or breaks a word in two).
void expectLabelsFit(rbtest::Harness& h, const std::string& screen) {
    rb::UiSystem& ui = h.runtime().uiSystem();
    ui.layoutNow();
    int measured = 0;
    for (const auto& e : ui.elements()) {
        if (!e.node || !e.canvas || !e.node->get<rb::Text>() || !e.node->activeInHierarchy()) continue;
        if (e.canvas->node().path().rfind("/AdsOverlay", 0) == 0) continue;
        const rb::UiSystem::TextFit f = ui.measureText(*e.node);
        if (f.lines == 0) continue;
        ++measured;
        const std::string what = screen + ": " + e.node->path() + " '" + e.node->get<rb::Text>()->text + "'";
        if (labelsAControl(*e.node)) {
            EXPECT_EQ(f.lines, 1) << what << " wraps on its control";
        }
        if (f.lines > 1) {
            EXPECT_LE(f.height, e.laid.h + 0.5f) << what << ": " << f.lines << " lines in " << e.laid.h;
        }
    }
    EXPECT_GT(measured, 0) << screen << ": no label measured (no font?)";
}

void expectClearLayout(rbtest::Harness& h, const std::string& screen, std::size_t minControls) {
    expectLabelsFit(h, screen);
    const std::vector<rb::Rect> banners = requestedBanners();
    const std::vector<Placed> controls = shownControls(h);
    EXPECT_GE(controls.size(), minControls) << screen << ": the panel's controls are not shown";
    EXPECT_FALSE(banners.empty()) << screen << ": no banner requested";
    // Banners shown together each show whole: one drawn over another hides it.
    for (std::size_t i = 0; i < banners.size(); ++i)
        for (std::size_t j = i + 1; j < banners.size(); ++j)
            EXPECT_FALSE(overlap(banners[i], banners[j]))
                << screen << ": banners overlap at " << banners[i].x << "," << banners[i].y << " " << banners[i].w << "x"
                << banners[i].h << " and " << banners[j].x << "," << banners[j].y << " " << banners[j].w << "x" << banners[j].h;
    const rb::Vec2 window = rb::screenSize();
    for (const Placed& c : controls) {
        // On the screen whole: a control cut by the window's edge is half a control.
        EXPECT_TRUE(c.px.x >= -0.5f && c.px.y >= -0.5f && c.px.x + c.px.w <= window.x + 0.5f &&
                    c.px.y + c.px.h <= window.y + 0.5f)
            << screen << ": " << c.path << " beyond the window at " << c.px.x << "," << c.px.y << " " << c.px.w << "x" << c.px.h;
        for (const rb::Rect& b : banners)
            EXPECT_FALSE(overlap(c.px, b)) << screen << ": " << c.path << " under the banner at " << b.x << "," << b.y << " "
                                           << b.w << "x" << b.h;
        for (const Placed& o : controls) {
            if (&o < &c && !inside(c.node, o.node) && !inside(o.node, c.node)) {
                EXPECT_FALSE(overlap(c.px, o.px)) << screen << ": " << c.path << " overlaps " << o.path;
            }
        }
    }
}

// Information a player reads (the coin balance) is no control, but no banner or control
// may cover it, and it lies inside the window.
void expectReadableClear(rbtest::Harness& h, const std::string& screen, const std::string& path) {
    rb::Node* n = h.node(path);
    ASSERT_NE(n, nullptr) << path;
    ASSERT_TRUE(n->activeInHierarchy()) << screen << ": " << path << " not shown";
    const rb::Rect r = h.runtime().uiSystem().screenRect(*n);
    const rb::Vec2 window = rb::screenSize();
    EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= window.x + 0.5f && r.y + r.h <= window.y + 0.5f)
        << screen << ": " << path << " beyond the window";
    for (const rb::Rect& b : requestedBanners())
        EXPECT_FALSE(overlap(r, b)) << screen << ": " << path << " under the banner at " << b.x << "," << b.y << " " << b.w
                                    << "x" << b.h;
    for (const Placed& c : shownControls(h)) {
        if (!inside(n, c.node)) {
            EXPECT_FALSE(overlap(r, c.px)) << screen << ": " << path << " under " << c.path;
        }
    }
}

// Where the node is drawn, in canvas units.
rb::Rect drawnRect(rbtest::Harness& h, const rb::Node& n) {
    for (const auto& e : h.runtime().uiSystem().elements())
        if (e.node == &n) return e.rect;
    ADD_FAILURE() << n.path() << " is not laid out";
    return {};
}

bool within(const rb::Rect& in, const rb::Rect& out) {
    const float e = 0.5f;
    return in.x >= out.x - e && in.y >= out.y - e && in.x + in.w <= out.x + out.w + e && in.y + in.h <= out.y + out.h + e;
}

std::string str(const rb::Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

// An amount reads whole: its glyphs on one line inside its backdrop, clear of the coin and
// of any label beside it (its parent's other children).
void expectAmountFits(rbtest::Harness& h, const std::string& screen, const std::string& amountPath,
                      const std::string& backdropPath) {
    rb::UiSystem& ui = h.runtime().uiSystem();
    ui.layoutNow();
    rb::Node* amount = h.node(amountPath);
    rb::Node* backdrop = h.node(backdropPath);
    ASSERT_NE(amount, nullptr) << amountPath;
    ASSERT_NE(backdrop, nullptr) << backdropPath;
    ASSERT_TRUE(amount->activeInHierarchy()) << screen << ": " << amountPath << " not shown";
    const rb::UiSystem::TextFit f = ui.measureText(*amount);
    const std::string what = screen + ": " + amountPath + " '" + amount->get<rb::Text>()->text + "'";
    ASSERT_EQ(f.lines, 1) << what << " (no font, or it wraps)";
    const rb::Rect back = drawnRect(h, *backdrop);
    EXPECT_TRUE(within(f.ink, back)) << what << " drawn at " << str(f.ink) << " runs past its backdrop " << backdropPath
                                     << " at " << str(back);
    for (std::size_t i = 0; i < amount->parent()->childCount(); ++i) {
        const rb::Node* o = amount->parent()->child(i);
        if (o == amount || !o->activeInHierarchy()) continue;
        // A label's glyphs, or an image's whole rectangle (the coin).
        rb::Rect r{};
        if (o->get<rb::Text>()) r = ui.measureText(*o).ink;
        else if (o->get<rb::Image>()) r = drawnRect(h, *o);
        if (r.w <= 0) continue;
        EXPECT_FALSE(overlap(f.ink, r)) << what << " drawn at " << str(f.ink) << " runs into " << o->path() << " at " << str(r);
    }
}

// A heading stays readable: no banner over it.
void expectTitleClear(rbtest::Harness& h, const std::string& path) {
    rb::Node* t = h.node(path);
    ASSERT_NE(t, nullptr) << path;
    const rb::Rect r = h.runtime().uiSystem().screenRect(*t);
    for (const rb::Rect& b : requestedBanners()) EXPECT_FALSE(overlap(r, b)) << path << " under a banner";
}

// The HUD's readouts are no controls, but a player reads them while driving: the
// speedometer, the level captions and each shown key plate keep clear of every banner and
// of every control but the button a plate labels.
void expectReadoutsClear(rbtest::Harness& h, bool platesShown, bool levelMode = true) {
    const std::vector<rb::Rect> banners = requestedBanners();
    std::vector<Placed> controls = shownControls(h);
    // The on-screen wheel is dragged, not pressed: a control all the same.
    if (rb::Node* wheel = h.node("/Canvas/HUD/steeringWheelContol/Wheel"); wheel && wheel->activeInHierarchy())
        controls.push_back({wheel->path(), h.runtime().uiSystem().screenRect(*wheel), wheel});
    // So is the checkpoint minimap: the map draws over whatever lies under it.
    if (rb::Node* map = h.node("/Canvas/MiniMapFrame"); map && map->activeInHierarchy())
        controls.push_back({map->path(), h.runtime().uiSystem().screenRect(*map), map});
    std::vector<const rb::Node*> readouts{h.node("/Canvas/HUD/Speedometer")};
    if (levelMode) {
        readouts.push_back(h.node("/Canvas/HUD/levelNO"));
        readouts.push_back(h.node("/Canvas/HUD/levelTitle"));
    }
    for (const rb::Node* r : readouts) {
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->activeInHierarchy()) << r->path() << " not shown";
    }
    auto* hud = h.node("/Canvas/HUD")->get<DriveHud>();
    ASSERT_NE(hud, nullptr);
    for (rb::Node* k : hud->keyHints) {
        ASSERT_NE(k, nullptr);
        // A plate on a button of another steering scheme hides with its button.
        if (!k->parent()->activeInHierarchy()) continue;
        EXPECT_EQ(k->activeInHierarchy(), platesShown) << k->path();
        if (k->activeInHierarchy()) readouts.push_back(k);
    }
    for (const rb::Node* r : readouts) {
        const rb::Rect px = h.runtime().uiSystem().screenRect(*r);
        for (const rb::Rect& b : banners) EXPECT_FALSE(overlap(px, b)) << r->path() << " under a banner";
        for (const Placed& c : controls) {
            if (!inside(r, c.node)) {
                EXPECT_FALSE(overlap(px, c.px)) << r->path() << " on " << c.path;
            }
        }
    }
}

std::string sizeName(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

struct Layout : Gameplay {
    void TearDown() override { rb::setScreenSize(1280, 720); }
};

TEST_F(Layout, PauseWinAndFailPanelsKeepTheirControlsClearOfTheResultBanners) {
    for (Size s : kSizes) {
        SCOPED_TRACE(sizeName(s));
        h.reset();  // one runtime at a time
        rb::setScreenSize(s.w, s.h);
        start(1);
        h->frame();
        // Driving: the HUD under the gameplay banner at the top.
        expectClearLayout(*h, "hud", 6);
        // The key plates are a desktop's: none in the portrait window. The readouts keep
        // clear of each steering scheme's controls (buttons, wheel, tilt).
        for (int scheme : {1, 2, 0}) {
            SCOPED_TRACE("scheme " + std::to_string(scheme));
            gm()->Controls(scheme);
            h->frame();
            expectReadoutsClear(*h, s.w > s.h);
        }
        // Pause requests the banners the win and fail panels request too: top-left,
        // bottom-left and the large one at the bottom-right.
        ASSERT_TRUE(h->press("/Canvas/HUD/PauseButton"));
        h->seconds(0.5);
        ASSERT_TRUE(h->active("/Canvas/level_pause"));
        expectClearLayout(*h, "pause", 9);
        expectTitleClear(*h, "/Canvas/level_pause/Title");
        h->node("/Canvas/level_pause")->setActive(false);
        for (const char* panel : {"/Canvas/level_complete", "/Canvas/level_fail"}) {
            h->node(panel)->setActive(true);
            h->frame();
            expectClearLayout(*h, panel, 3);
            if (std::string(panel) == "/Canvas/level_complete") expectReadableClear(*h, panel, "/Canvas/level_complete/BalanceRow");
            expectTitleClear(*h, std::string(panel) + (std::string(panel) == "/Canvas/level_fail" ? "/Title" : "/OnCompleteModeText"));
            h->node(panel)->setActive(false);
        }
    }
}

// Pause asks for the medium rectangle and a banner at the bottom-left: a portrait window
// has no room for both side by side, so the bottom-left one waits until there is.
TEST_F(Layout, ABannerLeftOutForWantOfRoomShowsOnceThereIsRoom) {
    rb::setScreenSize(720, 1280);
    start(1);
    h->frame();
    ASSERT_TRUE(h->press("/Canvas/HUD/PauseButton"));
    h->seconds(0.5);
    ASSERT_TRUE(h->active("/Canvas/level_pause"));
    rb::BannerController& bc = *AdsManager::Instance->bannerViewController;
    const auto& small2 = bc.view(rb::BannerSlot::Small2);
    EXPECT_TRUE(bc.view(rb::BannerSlot::Large).exists);
    EXPECT_TRUE(bc.view(rb::BannerSlot::Small).exists);
    EXPECT_FALSE(small2.exists) << "no room beside the medium rectangle";

    rb::setScreenSize(1280, 720);  // the window turned to landscape
    h->frame();
    ASSERT_TRUE(small2.exists) << "room now";
    EXPECT_EQ(small2.position, rb::AdPosition::BottomLeft);
    EXPECT_TRUE(bc.view(rb::BannerSlot::Large).exists);
    expectClearLayout(*h, "pause in landscape", 9);

    rb::setScreenSize(720, 1280);  // and back
    h->frame();
    EXPECT_FALSE(small2.exists);
    EXPECT_TRUE(bc.view(rb::BannerSlot::Large).exists) << "the medium rectangle keeps its place";

    AdsManager::Instance->HideLargeBanner();
    EXPECT_TRUE(small2.exists) << "shown as soon as the banner in its way goes";
    EXPECT_EQ(small2.position, rb::AdPosition::BottomLeft);
}

TEST_F(Layout, TheCheckpointHudKeepsItsReadoutsClearOfTheMinimap) {
    for (Size s : kSizes) {
        SCOPED_TRACE(sizeName(s));
        h.reset();
        rb::setScreenSize(s.w, s.h);
        start(1, {}, 1);
        h->frame();
        ASSERT_TRUE(h->active("/Canvas/MiniMapFrame"));
        expectReadoutsClear(*h, s.w > s.h, false);
    }
}

// A real win with the balance at the top of the store's range, and then the double reward,
// which doubles the run total and saturates the balance: every row's amount stays on it.
TEST_F(Layout, TheWinPanelsAmountsFitTheirRowsAtTheLargestBalance) {
    const char* rows[][2] = {{"LevelRow", "LevelCompleteCoinText"}, {"DamageRow", "DamageCoinText"},
                             {"TotalRow", "TotalCurrentCoins"}, {"BalanceRow", "TotalMainCoinText"}};
    auto expectRowsFit = [&](const std::string& screen) {
        for (const auto& r : rows) {
            const std::string row = std::string("/Canvas/level_complete/") + r[0];
            expectAmountFits(*h, screen, row + "/" + r[1], row);
        }
        expectReadableClear(*h, screen, "/Canvas/level_complete/BalanceRow");
    };
    for (Size s : kSizes) {
        SCOPED_TRACE(sizeName(s));
        h.reset();
        rb::setScreenSize(s.w, s.h);
        start(1, [] { rb::store().setInt("cash", INT_MAX - 100); });
        parkInBay();
        ASSERT_TRUE(waitCounted());
        h->seconds(1);  // the panel's pop comes to rest
        ASSERT_EQ(SaveData::CASH(), INT_MAX) << "the credit saturates";
        expectRowsFit("win");
        const long long total = std::stoll(text(gm()->TotalCurrentCoins));
        gm()->Reward2();
        h->frame();
        ASSERT_EQ(text(gm()->TotalCurrentCoins), std::to_string(2 * total)) << "doubled";
        expectRowsFit("win, doubled");
    }
}

TEST_F(Layout, MenuTitlesAndPanelsKeepClearOfTheirBanners) {
    struct Screen { const char* panel; const char* opener; std::size_t minControls; };  // opener: the main panel's button to it
    const Screen screens[] = {
        {"/Canvas/menu_panel", nullptr, 6},
        {"/Canvas/mode_panel", nullptr, 3},
        {"/Canvas/levelSelection_panel", nullptr, 2},
        {"/Canvas/quit_panel", "/Canvas/menu_panel/QuitButton", 2},
        {"/Canvas/setting_panel", "/Canvas/menu_panel/SettingsButton", 3},
        {"/Canvas/garage_panel", "/Canvas/menu_panel/PlayButton", 3},
        {"/Canvas/moreCoins", "/Canvas/menu_panel/MoreCoinsButton", 2},
    };
    for (Size s : kSizes) {
        SCOPED_TRACE(sizeName(s));
        rb::setScreenSize(s.w, s.h);
        // A fresh menu for each screen, so only the banners its own way in requests show.
        for (const Screen& sc : screens) {
            MainMenu::isLevelReward = false;
            h.reset();
            h = std::make_unique<rbtest::Harness>();
            ASSERT_TRUE(h->startAtMenu());
            SaveData::CASH(INT_MAX);  // the largest balance the store holds
            h->seconds(6);  // the top banner comes after its delay
            if (sc.opener) {
                ASSERT_TRUE(h->press(sc.opener));
                h->frame(2);
            } else {
                h->node("/Canvas/menu_panel")->setActive(false);
                h->node(sc.panel)->setActive(true);
                h->frame();
            }
            ASSERT_TRUE(h->active(sc.panel)) << sc.panel;
            expectClearLayout(*h, sc.panel, sc.minControls);
            // The balance shows over every menu screen.
            expectReadableClear(*h, sc.panel, "/Canvas/CoinBar");
            expectAmountFits(*h, sc.panel, "/Canvas/CoinBar/coinText", "/Canvas/CoinBar");
            if (std::string(sc.panel) == "/Canvas/garage_panel") {
                // The next vehicle is for sale, at the highest price a price list may hold.
                const std::string base = "/Canvas/garage_panel/BaseView/";
                MainMenu::_instance->VehiclePrices.at(1) = INT_MAX;
                ASSERT_TRUE(h->press(base + "NextButton"));
                h->frame(2);
                expectAmountFits(*h, sc.panel, base + "vehicle_lock_Panel/PriceTag/Price", base + "vehicle_lock_Panel");
            }
            if (h->node(std::string(sc.panel) + "/Title")) expectTitleClear(*h, std::string(sc.panel) + "/Title");
        }
    }
}

}  // namespace
}  // namespace gameplaytest
