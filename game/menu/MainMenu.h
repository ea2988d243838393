#pragma once
// Controller of the menu scene "MainMenu": panel navigation, settings, the garage
// showroom, the level grid and the step into the gameplay scene.
//
// The controller never creates panels: every object is a scene reference. Which panel
// is open lives only in the panels' own active flags.
#include <string>
#include <vector>

#include "game/ads/RewardSink.h"
#include "platform/engine.h"
#include "platform/engine/audio.h"
#include "platform/engine/ui.h"

class MainMenu : public rb::Component, public MenuRewardSink {
public:
    MainMenu();

    // Showroom (vehicle on show, stepping, buying).
    rb::Node* _vehicle_position_on_start = nullptr;  ///< spot and facing of the exhibit
    rb::Node* _next_button = nullptr;
    rb::Node* _previous_button = nullptr;
    rb::Node* vehicle_lock_Panel = nullptr;    ///< price label: first child of its first child
    rb::Node* vehicle_unlock_Panel = nullptr;
    rb::Node* NotEnoughCoinsPanel = nullptr;
    rb::AudioSource* purchaseSound = nullptr;  ///< played when a purchase is committed

    // Loading screen.
    rb::Image* _loading_bar = nullptr;         ///< fill amount 0..1
    rb::Text* _loading_percentage = nullptr;

    // Panels.
    rb::Node* menu_panel = nullptr;
    rb::Node* garage_panel = nullptr;          ///< child 0 base view, child 1 customisation view
    rb::Node* mode_panel = nullptr;
    rb::Node* levelSelection_panel = nullptr;
    rb::Node* setting_panel = nullptr;
    rb::Node* quit_panel = nullptr;
    rb::Node* level_panel = nullptr;           ///< level buttons; its parent holds the scroll view
    rb::Node* moreCoins = nullptr;
    rb::Node* wheelF_panel = nullptr;          ///< held for the scene
    rb::Node* wheelR_panel = nullptr;          ///< held for the scene
    rb::Node* body_panel = nullptr;            ///< eight colour buttons; parent is the body paint view
    rb::Node* rim_panel = nullptr;             ///< eight colour buttons; parent is the rim paint view
    rb::Node* dailyReward_panel = nullptr;
    rb::Node* dailyRewardReward_panel = nullptr;
    rb::Node* loading_panel = nullptr;
    rb::Node* RewadPanel = nullptr;            ///< child 1 is the no-video notice

    std::vector<rb::Template*> _vehicles;      ///< index = vehicle number
    std::vector<int> VehiclePrices;            ///< coins, by vehicle number
    rb::Node* _current_vehicle_gameObject = nullptr;

    rb::Text* coinText = nullptr;
    rb::Node* buttonOptions = nullptr;         ///< marker of control scheme 0
    rb::Node* tiltOptions = nullptr;           ///< marker of control scheme 2
    rb::Node* steeringOptions = nullptr;       ///< marker of control scheme 1

    bool isMusic = true;
    bool isSound = true;
    rb::AudioMixer* audioMixer = nullptr;      ///< exposes "sounds" and "musics" in dB
    rb::Toggle* soundToggle = nullptr;
    rb::Toggle* musicToggle = nullptr;

    std::string _rate_us_URL;
    std::string _more_games_URL;

    rb::Node* rateRewardCoin = nullptr;
    rb::Node* shareRewardCoin = nullptr;
    rb::Node* dayRewardCoin = nullptr;         ///< shown while the daily reward is due

    // Survives scene loads: a rewarded video granted one play of the chosen level.
    static inline bool isLevelReward = false;
    static inline MainMenu* _instance = nullptr;

    // Lifecycle.
    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onDestroy() override;

    // Navigation and settings.
    void Back();
    void modeSelection(int mode);
    void Controls(int value);
    void soundsMixer();
    void musicMixer();
    void rateUs();
    void MoreGames();
    void QUIT();
    void rateReward();
    void GetrateReward();
    void RewardedAd(int value);
    void ShowBanner2(bool value);
    void ShowLargeBanner(bool value);
    void Delaybanner();
    void banner();  ///< what Delaybanner runs: the top banner again

    // Shows dayRewardCoin exactly while the daily reward is due, and looks again when a
    // running wait ends (the daily panel need not be open).
    void refreshDayRewardCoin();

    // Leaving for the gameplay scene.
    void _change_scene();
    void LoadScene();
    rb::Sequence _change_sceneAsync();
    void startChangeSceneAsync();  ///< button form of _change_sceneAsync

    // The loading bar's step and label, on their own so their rounding can be checked.
    static float loadingBarStep(float fill, float progress, float dt);
    static void loadingText(float fill, bool done, std::string& out);

    // Level selection.
    void UnlockLevels();
    float progressScroll(rb::Node* holder, int level) const;
    void _load_level();
    void LevelRewardPlay();

    // Showroom.
    void _load_vehicle(std::string name);
    void BUY();

    // What the ad manager reaches in the live menu.
    rb::Node* RewardPanel() const override { return RewadPanel; }
    rb::Node* MenuPanel() const override { return menu_panel; }
    void LevelReward() override;

    static void describe(rb::TypeBuilder<MainMenu>& t);

private:
    void markControlScheme();
    void spawnCurrentVehicle();
    // A garage view beyond base and customisation (paint, tuning) that is open, or null.
    rb::Node* openGarageSubview() const;
    // Base view on, every other garage view off.
    void showGarageBase();
    static bool open(const rb::Node* n) { return n && n->activeSelf(); }
    static void setActive(rb::Node* n, bool on) { if (n) n->setActive(on); }

    // Parses the selected control's name as a 0-based level index.
    bool selectedLevelIndex(int& index) const;
};
