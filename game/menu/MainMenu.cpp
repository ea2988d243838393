/*
 * Runs the main menu: it shows and sells vehicles, moves between panels, keeps sound and control
 * settings, opens level buttons and starts the next scene. Choices that must outlive the menu go
 * through SaveData and the store, while the panels' active flags are themselves the navigation
 * state that Back reads. onCreate resets shared state and publishes the instance; onStart then
 * loads the settings, spawns the selected vehicle and prepares the level grid. UnlockLevels must
 * name the buttons before a level can be chosen, since the choice is read back from the selected
 * control's name. Ad calls are skipped when there is no AdsManager.
 */
#include "game/menu/MainMenu.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/ads/AdsManager.h"
#include "game/flow/SaveData.h"
#include "game/rewards/DateTimeExtension.h"
#include "game/rewards/RewardPay.h"
#include "game/vehicle/CarController.h"

namespace {

constexpr float kSilent = -80;  // dB of a muted channel
constexpr float kAudible = 0;

AdsManager* ads() { return AdsManager::Instance; }

// Accepts a name only when all of it is one decimal number that fits an int: "12" gives 12, while
// "12a" and an empty name are refused. For "12a" out has already been set to 12, so use it only
// after a true result. A minus sign is accepted here, and selectedLevelIndex rejects negative
// values itself.
bool parseIndex(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Links come from scene data; the opener takes web pages only (rb::isWebLink).
void openWebLink(std::string_view url) { rb::app().openUrl(url); }

}  // namespace

// The default prices are matched to _vehicles by position, so price i belongs to vehicle i and
// both lists must be reordered together. The first vehicle costs nothing.
MainMenu::MainMenu()
    : VehiclePrices{0, 2500, 3500, 5000, 7500, 10000, 11500, 15000,
                    20000, 22500, 25000, 30000, 32000, 45000, 50000},
      _rate_us_URL("https://apps.example.com/app/ridgeback/id0000000000") {}

void MainMenu::onCreate() {
    // The time scale is global, so a value left by a paused or slowed game would otherwise carry
    // over into the menu.
    rb::time().setTimeScale(1);
    _instance = this;
    MenuRewardSink::live(this);
    rb::time().setTargetFrameRate(60);
    SaveData::resetValue();
    // This only reports the mismatch. BUY and _load_vehicle still check the index against the
    // price list before each use.
    if (VehiclePrices.size() < _vehicles.size())
        rb::logError("menu", "VehiclePrices has fewer entries than _vehicles; the vehicles without a price cannot be bought");
}

void MainMenu::onDestroy() {
    // A newer menu may already have put itself here, and it must not be cleared by the old one
    // going away.
    if (_instance == this) _instance = nullptr;
    MenuRewardSink::drop(this);
}

void MainMenu::onStart() {
    // Vehicle_index is the vehicle on show and moves while browsing; Vehicle_Selected is the saved
    // choice. It has to be copied before spawnCurrentVehicle, which picks the vehicle by
    // Vehicle_index.
    SaveData::Vehicle_index = SaveData::Vehicle_Selected();
    rb::Store& st = rb::store();
    const float sounds = st.getFloat("sounds", kAudible);
    const float musics = st.getFloat("musics", kAudible);
    if (audioMixer) {
        audioMixer->setFloat("sounds", sounds);
        audioMixer->setFloat("musics", musics);
    }
    // The stored number is a mixer level in dB, and exactly 0 counts as on. Any other value, such
    // as the -80 written for mute, shows the toggle as off.
    isSound = sounds == 0;
    isMusic = musics == 0;
    if (soundToggle) soundToggle->setIsOn(isSound);
    if (musicToggle) musicToggle->setIsOn(isMusic);

    spawnCurrentVehicle();
    UnlockLevels();

    // A stored 1 means that this one-time reward has been taken, so its coin is hidden.
    if (st.getInt("rewardRate", 0) == 1) setActive(rateRewardCoin, false);
    if (st.getInt("share", 0) == 1) setActive(shareRewardCoin, false);
    refreshDayRewardCoin();
    markControlScheme();

    if (auto* a = ads()) {
        a->SmallBannerShow(rb::AdPosition::Top);
        a->HideLargeBanner();
    }
    // With this flag set the menu opens straight on the level grid and shows the second small
    // banner at the bottom. The flag is cleared below, so it takes effect for one start only.
    if (isLevelReward) {
        setActive(menu_panel, false);
        setActive(levelSelection_panel, true);
        if (auto* a = ads()) a->SmallBannerShow2(rb::AdPosition::Bottom);
    } else if (auto* a = ads()) {
        a->HideSmallBanner2();
    }
    isLevelReward = false;
}

void MainMenu::onFrame() {
    if (!coinText) return;
    // Sixteen characters hold any 32-bit value, as the longest, -2147483648, takes 11. The label
    // is assigned only when the digits differ, so an unchanged balance leaves the text untouched.
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, SaveData::CASH());
    std::string_view now(buf, static_cast<std::size_t>(end - buf));
    if (coinText->text != now) coinText->text.assign(now);  // short text: no heap
}

// ---- vehicle on show ----

void MainMenu::spawnCurrentVehicle() {
    const int n = static_cast<int>(_vehicles.size());
    if (n == 0) {
        rb::logError("menu", "_vehicles is empty: no vehicle to show");
        return;
    }
    // A stored selection outside the list (an old or damaged store) shows the nearest end.
    if (SaveData::Vehicle_index < 0) SaveData::Vehicle_index = 0;
    if (SaveData::Vehicle_index > n - 1) SaveData::Vehicle_index = n - 1;
    const int i = SaveData::Vehicle_index;
    // Set after the clamp, so the last vehicle has no next button and the first no previous one; a
    // single vehicle has neither.
    setActive(_next_button, i < n - 1);
    setActive(_previous_button, i > 0);
    rb::Template* t = _vehicles[static_cast<std::size_t>(i)];
    if (!t) {
        rb::logError("menu", "_vehicles[" + std::to_string(i) + "] is not set");
        _current_vehicle_gameObject = nullptr;
        return;
    }
    // Without a start marker the vehicle is spawned with a default position and rotation.
    rb::Vec3 pos = _vehicle_position_on_start ? _vehicle_position_on_start->position() : rb::Vec3{};
    rb::Quat rot = _vehicle_position_on_start ? _vehicle_position_on_start->rotation() : rb::Quat{};
    _current_vehicle_gameObject = rb::spawn(*t, pos, rot);
    if (auto* car = _current_vehicle_gameObject ? _current_vehicle_gameObject->get<CarController>() : nullptr)
        car->garageMode = true;  // an exhibit: stands still and silent
}

// Only "next" and "prev" move the index; any other name shows the same vehicle again and refreshes
// the panels, which is how Back uses the empty name. A step past either end is put right by the
// clamp in spawnCurrentVehicle: with 15 vehicles, next on index 14 gives 15 and comes back to 14.
void MainMenu::_load_vehicle(std::string name) {
    if (_current_vehicle_gameObject) rb::destroy(_current_vehicle_gameObject);
    // Cleared here because spawnCurrentVehicle returns early on an empty list without setting it,
    // which would leave a pointer to the destroyed node.
    _current_vehicle_gameObject = nullptr;
    if (name == "next") ++SaveData::Vehicle_index;
    else if (name == "prev") --SaveData::Vehicle_index;
    spawnCurrentVehicle();  // clamps, sets the buttons, spawns
    if (_vehicles.empty()) return;

    // Read after the spawn, when the index has been clamped to the list.
    const int i = SaveData::Vehicle_index;
    // Showing an owned vehicle is enough to make it the saved selection. A locked one leaves the
    // earlier selection in place, so browsing cannot select a vehicle that was not bought.
    if (SaveData::VEHICLE() == 1) {
        SaveData::Vehicle_Selected(i);
        setActive(vehicle_unlock_Panel, true);
        setActive(vehicle_lock_Panel, false);
        return;
    }
    setActive(vehicle_unlock_Panel, false);
    setActive(vehicle_lock_Panel, true);
    // The price label is found by position, so the order of the children in the lock panel must
    // not change.
    rb::Node* holder = vehicle_lock_Panel ? vehicle_lock_Panel->child(0) : nullptr;
    rb::Node* label = holder ? holder->child(0) : nullptr;
    rb::Text* text = label ? label->get<rb::Text>() : nullptr;
    if (!text) {
        rb::logError("menu", "vehicle_lock_Panel has no price label in the first child of its first child");
        return;
    }
    // A vehicle beyond the price list shows a dash, and BUY refuses to sell it.
    text->text = static_cast<std::size_t>(i) < VehiclePrices.size()
                     ? std::to_string(VehiclePrices[static_cast<std::size_t>(i)])
                     : std::string("-");
}

void MainMenu::BUY() {
    const int i = SaveData::Vehicle_index;
    // Checked before the price is read, since the vehicle list can be longer than the price list.
    if (i < 0 || static_cast<std::size_t>(i) >= VehiclePrices.size()) {
        rb::logError("menu", "vehicle " + std::to_string(i) + " has no price; not sold");
        return;
    }
    const int price = VehiclePrices[static_cast<std::size_t>(i)];
    const int cash = SaveData::CASH();
    // Exactly the price is enough: 2500 coins buy a vehicle for 2500. Being short of coins opens
    // the panel and changes nothing in the store.
    if (cash < price) {
        setActive(NotEnoughCoinsPanel, true);
        return;
    }
    // The price, the ownership and the selection in one commit: a kill between them must
    // not take the coins without the vehicle.
    const bool committed = rb::store().transaction([&] {
        SaveData::CASH(rewards::addCoins(cash, -price));
        SaveData::Vehicle_Selected(i);
        SaveData::VEHICLE(1);
    });
    if (!committed) rb::logError("menu", "the purchase of vehicle " + std::to_string(i) + " was not committed (the store said why)");
    // Ownership is read back from the store, so the panels show what it really holds after the
    // transaction. The sound needs the commit as well.
    const bool owned = SaveData::VEHICLE() == 1;
    setActive(vehicle_lock_Panel, !owned);
    setActive(vehicle_unlock_Panel, owned);
    if (committed && owned && purchaseSound) purchaseSound->Play();
}

// ---- navigation ----

void MainMenu::Back() {
    // The palettes lie inside their views, so it is the parent of each palette that is shown and
    // hidden. In the garage panel child 0 is the base view and child 1 the customisation view.
    rb::Node* bodyView = body_panel ? body_panel->parent() : nullptr;
    rb::Node* rimView = rim_panel ? rim_panel->parent() : nullptr;
    rb::Node* baseView = garage_panel ? garage_panel->child(0) : nullptr;
    rb::Node* customView = garage_panel ? garage_panel->child(1) : nullptr;
    AdsManager* a = ads();

    // One press closes one thing, the first open one in this chain. Popups are tested before the
    // panels they can cover; a new panel that opens over another must be tested before it, or the
    // lower one would close first.
    if (open(NotEnoughCoinsPanel)) {
        setActive(NotEnoughCoinsPanel, false);
    } else if (open(dailyRewardReward_panel)) {
        setActive(dailyRewardReward_panel, false);
    } else if (open(dailyReward_panel)) {
        setActive(dailyReward_panel, false);
        // The daily reward may have been opened over the coin panel. If that is still open it
        // becomes the view again, and the menu and banner are left alone.
        if (open(moreCoins)) return;
        setActive(menu_panel, true);
        if (a) a->HideSmallBanner2();
    } else if (open(menu_panel)) {
        setActive(menu_panel, false);
        setActive(quit_panel, true);
        // The quit panel comes with the large banner and a small one; leaving it below hides both
        // again.
        ShowLargeBanner(true);
    } else if (open(quit_panel)) {
        setActive(quit_panel, false);
        setActive(menu_panel, true);
        if (a) {
            a->HideSmallBanner2();
            a->HideLargeBanner();
        }
    } else if (open(garage_panel)) {
        // Inside the garage each press climbs one step: from a body, rim or other view to the
        // customisation view, from there to the base view, and from the base view to the menu.
        if (open(bodyView)) {
            setActive(bodyView, false);
            setActive(customView, true);
            ShowBanner2(true);
        } else if (open(rimView)) {
            setActive(rimView, false);
            setActive(customView, true);
            ShowBanner2(true);
        } else if (rb::Node* other = openGarageSubview()) {
            // Any further view of the customisation view (tuning) goes back to it too.
            setActive(other, false);
            setActive(customView, true);
            ShowBanner2(true);
        } else if (open(customView)) {
            setActive(customView, false);
            setActive(baseView, true);
        } else {
            setActive(garage_panel, false);
            showGarageBase();  // the garage reopens on its base view, DRIVE or BUY at hand
            setActive(menu_panel, true);
            // The empty name keeps the index, so the vehicle on show is spawned again and its lock
            // state and selection are brought up to date.
            _load_vehicle("");
            if (a) a->HideSmallBanner2();
        }
    } else if (open(mode_panel)) {
        setActive(mode_panel, false);
        // The garage is set to its base view before it is shown, so leaving mode selection does
        // not land in an old customisation view.
        showGarageBase();
        setActive(garage_panel, true);
    } else if (open(levelSelection_panel)) {
        setActive(levelSelection_panel, false);
        setActive(mode_panel, true);
    } else if (open(setting_panel)) {
        setActive(setting_panel, false);
        setActive(menu_panel, true);
        if (a) {
            a->HideSmallBanner2();
            a->HideLargeBanner();
        }
    } else if (open(moreCoins)) {
        setActive(moreCoins, false);
        setActive(menu_panel, true);
        if (a) a->HideSmallBanner2();
    }
}

rb::Node* MainMenu::openGarageSubview() const {
    if (!garage_panel) return nullptr;
    // The search starts at 2 because children 0 and 1 are the base and customisation views, which
    // Back handles by name. The first open view wins, and null means that none is open.
    for (std::size_t i = 2; i < garage_panel->childCount(); ++i)
        if (rb::Node* v = garage_panel->child(i); open(v)) return v;
    return nullptr;
}

void MainMenu::showGarageBase() {
    if (!garage_panel) return;
    // Exactly one view is left active, the first, whatever was open before.
    for (std::size_t i = 0; i < garage_panel->childCount(); ++i) garage_panel->child(i)->setActive(i == 0);
}

// Mode 1 skips the level grid and goes straight to loading: 0.25 s here and the 1 s wait in
// _change_scene make 1.25 s before the scene is loaded. Other modes go on to the grid, where
// _load_level starts the change.
void MainMenu::modeSelection(int mode) {
    SaveData::Mode_Selected = mode;
    if (mode == 1) {
        setActive(levelSelection_panel, false);
        setActive(loading_panel, true);
        invoke<&MainMenu::_change_scene>(0.25f);
        if (auto* a = ads()) a->ShowInterstitialAd();
        return;
    }
    setActive(mode_panel, false);
    setActive(levelSelection_panel, true);
}

// ---- settings ----

void MainMenu::markControlScheme() {
    // 0 marks buttons, 1 steering and 2 tilt, with 0 used when nothing is stored. Any other stored
    // number leaves all three marks off.
    const int scheme = rb::store().getInt("control", 0);
    setActive(buttonOptions, scheme == 0);
    setActive(steeringOptions, scheme == 1);
    setActive(tiltOptions, scheme == 2);
}

void MainMenu::Controls(int value) {
    rb::store().setInt("control", value);
    markControlScheme();
}

// A press on a toggle that is on stores -80 dB, and one on a toggle that is off stores 0. Without
// a toggle the channel is set audible.
void MainMenu::soundsMixer() {
    // Toggles run their press bindings before they flip, so isOn is the state before the press.
    rb::store().setFloat("sounds", soundToggle && soundToggle->isOn ? kSilent : kAudible);
    // The saved level is read back, so the mixer and the flag follow the store, as they do in
    // onStart.
    const float v = rb::store().getFloat("sounds", kAudible);
    if (audioMixer) audioMixer->setFloat("sounds", v);
    isSound = v == 0;
}

// Works as soundsMixer does for its own channel: isOn still holds the state before the press, so
// on means mute now.
void MainMenu::musicMixer() {
    rb::store().setFloat("musics", musicToggle && musicToggle->isOn ? kSilent : kAudible);
    const float v = rb::store().getFloat("musics", kAudible);
    if (audioMixer) audioMixer->setFloat("musics", v);
    isMusic = v == 0;
}

void MainMenu::rateUs() { openWebLink(_rate_us_URL); }
void MainMenu::MoreGames() { openWebLink(_more_games_URL); }
void MainMenu::QUIT() { rb::app().quit(); }

// The payment is attempted half a second after the link is handed over; no result from the page is
// waited for.
void MainMenu::rateReward() {
    rateUs();
    invoke<&MainMenu::GetrateReward>(0.5f);
}

// The key is the one onStart checks, so a coin hidden here stays hidden the next time the menu
// opens. If payOnce does not pay, the coin is left as it is.
void MainMenu::GetrateReward() {
    // The mark and the coins commit together.
    if (rewards::payOnce("rewardRate", 500)) setActive(rateRewardCoin, false);
}

void MainMenu::refreshDayRewardCoin() {
    if (!dayRewardCoin) return;
    // Milliseconds until the next daily reward. Zero or less means that it is due and its coin is
    // shown.
    const std::int64_t left = DateTimeExtension::GetSavedDate("SavedDate") - DateTimeExtension::now();
    setActive(dayRewardCoin, left <= 0);
    // A check still pending is dropped first, so repeated calls leave one at most. With 90,000,000
    // ms left, the next check comes after 86,400.05 s, finds about an hour remaining and waits
    // again. The extra 0.05 s makes the last check fall just after the due time, not just before
    // it.
    cancelInvoke("refreshDayRewardCoin");
    // A wait of the whole clock range would overflow the delay: a day at a time is plenty.
    if (left > 0) invoke<&MainMenu::refreshDayRewardCoin>(static_cast<float>(std::min<std::int64_t>(left, 86'400'000)) / 1000.0f + 0.05f);
}

// ---- ads ----

void MainMenu::RewardedAd(int value) {
    if (auto* a = ads()) a->ShowRewardedVideo(value);
}

void MainMenu::ShowBanner2(bool value) {
    AdsManager* a = ads();
    if (!a) return;
    if (value) a->SmallBannerShow2(rb::AdPosition::Bottom);
    else a->HideSmallBanner2();
}

// The second small banner is the same one ShowBanner2 controls, here at the bottom left. Passing
// false therefore also hides one that ShowBanner2 put up.
void MainMenu::ShowLargeBanner(bool value) {
    AdsManager* a = ads();
    if (!a) return;
    if (value) {
        a->LargeBannerShow();
        a->SmallBannerShow2(rb::AdPosition::BottomLeft);
    } else {
        a->HideSmallBanner2();
        a->HideLargeBanner();
    }
}

// The top banner is requested five seconds after this call.
void MainMenu::Delaybanner() { invoke<&MainMenu::banner>(5); }

void MainMenu::banner() {
    if (auto* a = ads()) a->SmallBannerShow(rb::AdPosition::Top);
}

// ---- leaving the menu ----

void MainMenu::_change_scene() { invoke<&MainMenu::LoadScene>(1); }

// The target is the scene after the current one in the scene order, not a named scene, so moving
// the menu in that order changes where it leads.
void MainMenu::LoadScene() { rb::scenes().load(rb::scenes().activePosition() + 1); }

float MainMenu::loadingBarStep(float fill, float progress, float dt) {
    if (std::fabs(progress - fill) <= dt) return progress;
    return fill + (progress > fill ? dt : -dt);
}

// Rounds to a whole percent: a fill of 0.427 reads "43 %" while loading, and the final text is
// "100%" without the space.
void MainMenu::loadingText(float fill, bool done, std::string& out) {
    out = std::to_string(static_cast<int>(std::lround(fill * 100)));
    out += done ? "%" : " %";
}

// Runs as a coroutine, one pass of the loop per frame until the load is done. The percentage is
// taken from the bar and not from the load, so the two always agree on screen; without a bar no
// percentage is written.
rb::Sequence MainMenu::_change_sceneAsync() {
    rb::AsyncLoad& load = rb::scenes().loadAsync(rb::scenes().activePosition() + 1);
    std::string label;
    while (!load.isDone()) {
        if (_loading_bar) {
            _loading_bar->fillAmount = loadingBarStep(_loading_bar->fillAmount, load.progress(), rb::time().deltaTime());
            if (_loading_percentage) loadingText(_loading_bar->fillAmount, false, _loading_percentage->text);
        }
        co_await rb::nextFrame();
    }
    // The bar moves at a limited speed and can be behind when the load ends. It is then filled at
    // once and given a frame to be drawn before the closing pause.
    if (_loading_bar && _loading_bar->fillAmount < 1) {
        _loading_bar->fillAmount = 1;
        if (_loading_percentage) loadingText(1, true, _loading_percentage->text);
        co_await rb::nextFrame();
    }
    co_await rb::seconds(0.25f);
}

void MainMenu::startChangeSceneAsync() { startSequence(_change_sceneAsync()); }

// ---- level selection ----

// A hundredth of the range per open level suits a grid of a hundred rows only. When the
// grid's buttons hang from the top of a fixed-height view, the view is scrolled to centre
// the row of the highest open level instead, so that row is always on screen.
float MainMenu::progressScroll(rb::Node* holder, int level) const {
    // Scroll position 1 is the top and 0 the bottom, so this fallback puts level 30 at 0.70.
    float share = 1.0f - static_cast<float>(level) / 100.0f;
    const std::size_t count = level_panel->childCount();
    if (count == 0) return share;
    // The level can be higher than the grid has buttons; the last button then stands for it.
    rb::Node* b = level_panel->child(static_cast<std::size_t>(std::clamp(level, 0, static_cast<int>(count) - 1)));
    auto* view = holder->get<rb::RectTransform>();
    auto* content = level_panel->get<rb::RectTransform>();
    auto* button = b->get<rb::RectTransform>();
    auto fixedTop = [](const rb::RectTransform* r) { return r && r->anchorMin.y == 1 && r->anchorMax.y == 1; };
    // The measurement below holds only if the view has a fixed height and both content and button
    // hang from the top edge, where position.y counts down from 0. Any other layout uses the plain
    // share.
    if (!view || view->anchorMin.y != view->anchorMax.y || !fixedTop(content) || !fixedTop(button)) return share;
    float overflow = content->size.y - view->size.y;
    // Content that fits in the view has nothing to scroll, and returning here also avoids a
    // division by zero.
    if (overflow <= 0) return 1;
    float top = -(button->position.y + button->size.y * (1 - button->pivot.y));  // below the content's top
    // Half the free height goes above the button. With content 2000, view 600 and a button 100
    // high whose top is at 800, the offset is 800 - 250 = 550 out of an overflow of 1400, which
    // gives about 0.61. The clamp keeps the first and last rows from scrolling past the ends.
    float offset = std::clamp(top - (view->size.y - button->size.y) / 2, 0.0f, overflow);
    return 1 - offset / overflow;
}

// Gives each button its index as a name and the index plus one as its label, then opens the
// reached levels and scrolls to the highest. The names are data: selectedLevelIndex turns them
// back into a level, so nothing else may rename these nodes.
void MainMenu::UnlockLevels() {
    if (!level_panel) {
        rb::logError("menu", "level_panel is not set");
        return;
    }
    const std::size_t count = level_panel->childCount();
    for (std::size_t i = 0; i < count; ++i) {
        rb::Node* b = level_panel->child(i);
        const std::string name = std::to_string(i);
        if (rb::Node* label = b->child(0)) {
            if (auto* t = label->get<rb::Text>()) t->text = std::to_string(i + 1);
            label->setActive(true);
        }
        b->setName(name);
        // The third child gets the same name, so selecting it instead of its button leads to the
        // same level.
        if (rb::Node* video = b->child(2)) video->setName(name);
    }
    // The level counts from 0 and is itself open: a value of 4 opens buttons 0 to 4, labelled 1 to
    // 5. Buttons beyond it keep the state the scene gave them, as nothing here closes them.
    const int level = SaveData::level();
    // At most 100 buttons open, and never one the grid does not have.
    for (int i = 0; i <= level && i < 100 && static_cast<std::size_t>(i) < count; ++i) {
        rb::Node* b = level_panel->child(static_cast<std::size_t>(i));
        if (auto* btn = b->get<rb::Button>()) btn->interactable = true;
        if (rb::Node* c = b->child(0)) c->setActive(true);
        if (rb::Node* c = b->child(1)) c->setActive(false);
        if (rb::Node* c = b->child(2)) c->setActive(false);
    }
    rb::Node* holder = level_panel->parent();
    if (auto* scroll = holder ? holder->get<rb::ScrollView>() : nullptr)
        scroll->setVerticalNormalizedPosition(progressScroll(holder, level));
}

// Takes the level from the control the UI has selected, whose name must be a whole number of 0 or
// more. On false, index may hold a rejected number and must not be used.
bool MainMenu::selectedLevelIndex(int& index) const {
    rb::Node* sel = rb::ui().selected();
    if (sel && parseIndex(sel->name(), index) && index >= 0) return true;
    rb::logError("menu", std::string("the selected control does not name a level: ") +
                             (sel ? "\"" + sel->name() + "\"" : std::string("nothing selected")));
    return false;
}

void MainMenu::_load_level() {
    // A reward run uses the Level_Selected already set, for example by LevelRewardPlay, and does
    // not read the selected control, which need not be a level button at this point. It also asks
    // for no interstitial.
    if (isLevelReward) {
        setActive(loading_panel, true);
        setActive(levelSelection_panel, false);
        _change_scene();
        return;
    }
    int index = 0;
    if (!selectedLevelIndex(index)) return;  // stay on the grid rather than load a wrong level
    setActive(loading_panel, true);
    // Button names count from 0 and levels from 1, so button "4" selects level 5.
    SaveData::Level_Selected = index + 1;
    _change_scene();
    if (auto* a = ads()) a->ShowInterstitialAd();
}

void MainMenu::LevelReward() {
    // Set before the call, because _load_level chooses its reward branch by this flag.
    isLevelReward = true;
    _load_level();
}

// Only records the level and loads nothing; LevelReward can start it later. An unusable selection
// leaves the earlier level in place.
void MainMenu::LevelRewardPlay() {
    int index = 0;
    if (selectedLevelIndex(index)) SaveData::Level_Selected = index + 1;
}

// ---- table ----

void MainMenu::describe(rb::TypeBuilder<MainMenu>& t) {
    t.field("_vehicle_position_on_start", &MainMenu::_vehicle_position_on_start);
    t.field("_next_button", &MainMenu::_next_button);
    t.field("_previous_button", &MainMenu::_previous_button);
    t.field("vehicle_lock_Panel", &MainMenu::vehicle_lock_Panel);
    t.field("vehicle_unlock_Panel", &MainMenu::vehicle_unlock_Panel);
    t.field("NotEnoughCoinsPanel", &MainMenu::NotEnoughCoinsPanel);
    t.field("purchaseSound", &MainMenu::purchaseSound);
    t.field("_loading_bar", &MainMenu::_loading_bar);
    t.field("_loading_percentage", &MainMenu::_loading_percentage);
    t.field("menu_panel", &MainMenu::menu_panel);
    t.field("garage_panel", &MainMenu::garage_panel);
    t.field("mode_panel", &MainMenu::mode_panel);
    t.field("levelSelection_panel", &MainMenu::levelSelection_panel);
    t.field("setting_panel", &MainMenu::setting_panel);
    t.field("quit_panel", &MainMenu::quit_panel);
    t.field("level_panel", &MainMenu::level_panel);
    t.field("moreCoins", &MainMenu::moreCoins);
    t.field("wheelF_panel", &MainMenu::wheelF_panel);
    t.field("wheelR_panel", &MainMenu::wheelR_panel);
    t.field("body_panel", &MainMenu::body_panel);
    t.field("rim_panel", &MainMenu::rim_panel);
    t.field("dailyReward_panel", &MainMenu::dailyReward_panel);
    t.field("dailyRewardReward_panel", &MainMenu::dailyRewardReward_panel);
    t.field("loading_panel", &MainMenu::loading_panel);
    t.field("RewadPanel", &MainMenu::RewadPanel);
    t.field("_vehicles", &MainMenu::_vehicles);
    // BUY adds the negated price to the balance, so a price below 0 would pay the player; the
    // range starts at 0.
    t.field("VehiclePrices", &MainMenu::VehiclePrices).range(0, INT_MAX);
    t.field("_current_vehicle_gameObject", &MainMenu::_current_vehicle_gameObject);
    t.field("coinText", &MainMenu::coinText);
    t.field("buttonOptions", &MainMenu::buttonOptions);
    t.field("tiltOptions", &MainMenu::tiltOptions);
    t.field("steeringOptions", &MainMenu::steeringOptions);
    t.field("isMusic", &MainMenu::isMusic);
    t.field("isSound", &MainMenu::isSound);
    t.field("audioMixer", &MainMenu::audioMixer);
    t.field("soundToggle", &MainMenu::soundToggle);
    t.field("musicToggle", &MainMenu::musicToggle);
    t.field("_rate_us_URL", &MainMenu::_rate_us_URL);
    t.field("_more_games_URL", &MainMenu::_more_games_URL);
    t.field("rateRewardCoin", &MainMenu::rateRewardCoin);
    t.field("shareRewardCoin", &MainMenu::shareRewardCoin);
    t.field("dayRewardCoin", &MainMenu::dayRewardCoin);

    t.op("Back", &MainMenu::Back);
    t.op("modeSelection", &MainMenu::modeSelection);
    t.op("Controls", &MainMenu::Controls);
    t.op("soundsMixer", &MainMenu::soundsMixer);
    t.op("musicMixer", &MainMenu::musicMixer);
    t.op("rateUs", &MainMenu::rateUs);
    t.op("MoreGames", &MainMenu::MoreGames);
    t.op("QUIT", &MainMenu::QUIT);
    t.op("rateReward", &MainMenu::rateReward);
    t.op("GetrateReward", &MainMenu::GetrateReward);
    t.op("RewardedAd", &MainMenu::RewardedAd);
    t.op("ShowBanner2", &MainMenu::ShowBanner2);
    t.op("ShowLargeBanner", &MainMenu::ShowLargeBanner);
    t.op("Delaybanner", &MainMenu::Delaybanner);
    t.op("banner", &MainMenu::banner);
    t.op("refreshDayRewardCoin", &MainMenu::refreshDayRewardCoin);
    t.op("_change_scene", &MainMenu::_change_scene);
    t.op("LoadScene", &MainMenu::LoadScene);
    // The listed name belongs to the coroutine, but the entry points to the wrapper that starts it
    // as a sequence.
    t.op("_change_sceneAsync", &MainMenu::startChangeSceneAsync);
    t.op("UnlockLevels", &MainMenu::UnlockLevels);
    t.op("_load_level", &MainMenu::_load_level);
    t.op("LevelRewardPlay", &MainMenu::LevelRewardPlay);
    t.op("_load_vehicle", &MainMenu::_load_vehicle);
    t.op("BUY", &MainMenu::BUY);
}
