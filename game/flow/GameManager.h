#pragma once
// Controller of the gameplay scene: builds the run the menu asked for, relays the
// on-screen driving controls to the vehicle, carries pause and settings, and shows the
// result panels with their coin count-up.
//
// Every object it touches is a scene reference; it spawns the level layout and the
// vehicle from templates and never builds panels itself.
#include <string>
#include <vector>

#include "game/ads/RewardSink.h"
#include "game/vehicle/DriverInput.h"
#include "platform/engine.h"
#include "platform/engine/audio.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/minimap.h"
#include "platform/onscreen_input.h"

class GameManager : public rb::Component, public GameplayRewardSink, public DriverInput {
public:
    static inline GameManager* Instance = nullptr;
    static inline int totalCP = 0;            ///< checkpoints placed in this checkpoint run

    bool isMobile = false;                    ///< vehicle takes this controller's relay fields
    rb::Node* HUD = nullptr;
    rb::Node* level_pause = nullptr;
    rb::Node* level_complete = nullptr;       ///< carries the animation enabled after the payout
    rb::Node* level_fail = nullptr;
    rb::Node* loading_screen = nullptr;
    rb::Node* RewadPanel = nullptr;           ///< child 1: the no-video notice
    rb::Image* Damage = nullptr;              ///< health bar
    rb::Text* GameOver_Text = nullptr;        ///< centre caption
    rb::Text* OnCompleteModeText = nullptr;
    std::vector<rb::TemplateRef> Levels;      ///< layout i is level i + 1, read when played
    std::vector<rb::Template*> Vehicles;      ///< by vehicle number
    rb::Node* car = nullptr;
    rb::Template* arrow = nullptr;            ///< checkpoint pointer template
    rb::Node* spawnedArrow = nullptr;         ///< the pointer spawned on the vehicle (checkpoint mode)
    float isLR = 0;                           ///< steering target, -1..1
    bool isRace = false;
    bool isBrake = false;
    bool _gear_status = false;                ///< true: reverse
    std::vector<rb::Node*> gears;             ///< 0 shown in forward, 1 in reverse
    rb::Node* Camera = nullptr;               ///< the follow-camera rig
    std::vector<rb::Texture*> _floor_textures;
    rb::Material* _floor_material = nullptr;
    std::vector<rb::Color> dayColors;         ///< ambient sky, equator, ground; sun
    std::vector<rb::Color> nightColors;
    rb::Light* directional_light = nullptr;
    rb::Text* missionCompleteHeaderText = nullptr;
    rb::Text* LevelCompleteCoinText = nullptr;
    rb::Text* TotalMainCoinText = nullptr;
    rb::Text* TotalCurrentCoins = nullptr;
    rb::Text* DamageCoinText = nullptr;
    rb::Node* adButton = nullptr;
    rb::Node* rateUsPanel = nullptr;
    float LR = 0;                             ///< smoothed steering the vehicle reads
    bool isButton = false;
    bool isSteering = false;
    bool isTilt = false;
    rb::SteeringWheel* steeringWheel = nullptr;
    rb::Node* ButtonsControl = nullptr;
    rb::Node* steeringWheelContol = nullptr;
    rb::Node* tiltControl = nullptr;
    rb::Node* buttonOptions = nullptr;
    rb::Node* steeringOptions = nullptr;
    rb::Node* tiltOptions = nullptr;
    rb::AudioMixer* audioMixer = nullptr;
    rb::Toggle* soundToggle = nullptr;
    rb::Toggle* musicToggle = nullptr;
    rb::Material* _floor_material2 = nullptr; ///< ground of the checkpoint arena
    rb::Node* mode2Environment = nullptr;     ///< the arena, shown in checkpoint mode only
    rb::Node* mode2Checkpoint = nullptr;      ///< the checkpoint object; also the spawn point
    rb::Node* timerForMode2 = nullptr;
    rb::Text* timerForMode2Text = nullptr;
    std::vector<rb::Node*> AICars;            ///< the six traffic vehicles
    rb::Text* levelNO = nullptr;
    rb::Text* levelTitle = nullptr;  ///< optional: the layout's name under the level caption
    rb::Node* MiniMap = nullptr;              ///< minimap, shown in checkpoint mode only
    rb::MinimapView* minimapView = nullptr;
    rb::Node* level = nullptr;                ///< the spawned layout
    rb::AudioClip* cashClip = nullptr;
    std::string rateUrl;                      ///< the game's store page, for "rate"

    static constexpr float kResetRise = 2.0f;  ///< ResetCar lifts the car this far

    GameManager();
    ~GameManager() override;

    void onCreate() override;
    void onFrame() override;
    void onDestroy() override;
    // Leaving the window in play pauses the run; coming back leaves the pause panel up.
    void onFocus(bool focused) override;

    // Buttons.
    void Controls(int value);
    void soundsMixer();
    void musicMixer();
    void OnButtonPress(const std::string& command);
    void Race(bool held);
    void Brake(bool held);
    void LeftRight(float value);
    void Gear();
    void ResetCar();
    void Next();
    void _change_scene();

    // Captions and run end.
    void ShowLevelText(const std::string& text);
    void HideLevelText(const std::string& text);
    void GamePaused();
    void GamePausedScale0();
    void GameWin(float time);
    void GameFailed(float time);
    void rateUs();

    // Rewarded video payouts (GameplayRewardSink).
    rb::Node* RewardPanel() const override { return RewadPanel; }
    void Reward1() override;
    void Reward2() override;

    // What the vehicle reads each physics step (DriverInput).
    DriverRelay relay() const override { return {isMobile, LR, isRace, isBrake, _gear_status}; }

    bool music() const { return isMusic; }
    bool sound() const { return isSound; }
    bool night() const { return night_; }

    static void describe(rb::TypeBuilder<GameManager>& t);

private:
    void LoadScene();
    void release();
    void setupLevelMode();
    void setupCheckpointMode();
    int vehicleToSpawn();
    void lightScene();
    void showScheme();
    void resultBanners();
    static bool runEnded();
    void dropPause();
    rb::Sequence WinPanelDisplayWait(float time);
    rb::Sequence FailedPanelDisplayWait(float time);

    // OnButtonPress commands, one per row of its table.
    void pauseCommand();
    void resumeCommand();
    void retryCommand();
    void homeCommand();
    void nextCommand();
    void skipCommand();
    void rateCommand();

    bool isMusic = true;
    bool isSound = true;
    bool night_ = false;
    float buttonLR_ = 0;          ///< what the left/right buttons last passed
    int runTotal_ = 0;            ///< coins: the run total the win panel shows; Reward2 doubles it
    bool runCredited_ = false;    ///< the win sequence has credited the run total
    bool doublePending_ = false;  ///< Reward2 came before that; paid once it is credited
};
