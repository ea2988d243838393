// Interface sounds in the shipped menu scene: clicks, popups opening and closing, the
// not-enough-coins buzz and the menu's own music, all under the settings' mixer groups;
// and the exhibit in the garage makes no sound.
#include <gtest/gtest.h>

#include "tests/unit/audio/audio_fixture.h"

namespace {

using audiotest::kRate;

class Menu {
public:
    Menu() {
        rb::AudioSystem::defaultOptions().loopbackChannels = 1;
        rb::AudioSystem::defaultOptions().loopbackRate = kRate;
        h_ = std::make_unique<rbtest::Harness>();
        sys_ = h_->engine().system<rb::AudioSystem>();
        sys_->setAutoRender(false);
    }
    ~Menu() {
        h_.reset();
        rb::AudioSystem::defaultOptions() = {};
    }
    rbtest::Harness& h() { return *h_; }
    rb::AudioMixer& mixer() {
        std::string err;
        return *dynamic_cast<rb::AudioMixer*>(h_->engine().loadAsset("AudioMixer", "audio/mixer.json", err));
    }
    // One frame, then its sound; settle drops the start, where OpenAL ramps a gain change.
    std::vector<float> listen(double seconds, double settle = 0) {
        h_->frame();
        std::vector<float> drop(static_cast<std::size_t>(settle * kRate) + 1);
        sys_->render(drop.data(), static_cast<int>(drop.size() - 1));
        std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
        sys_->render(out.data(), static_cast<int>(out.size()));
        return out;
    }
    bool playing(const std::string& path) { return h_->node(path)->get<rb::AudioSource>()->isPlaying(); }

private:
    std::unique_ptr<rbtest::Harness> h_;
    rb::AudioSystem* sys_ = nullptr;
};

}  // namespace

TEST(UiSounds, MenuClicksPopupsAndMusicFollowTheirGroups) {
    Menu m;
    ASSERT_TRUE(m.h().start(1));
    m.h().frame(5);
    auto* music = m.h().node("/Music")->get<rb::AudioSource>();
    ASSERT_NE(music->clip, nullptr);
    EXPECT_EQ(music->clip->path(), "audio/menu_music.wav");
    EXPECT_TRUE(music->isPlaying());
    EXPECT_GT(audiotest::rms(m.listen(0.5)), 0.01) << "the menu's music";
    m.mixer().setFloat("musics", rb::kSilentDb);
    EXPECT_LT(audiotest::peak(m.listen(0.3, 0.05)), 1e-6) << "music off, nothing else sounds at load";

    ASSERT_TRUE(m.h().press("/Canvas/menu_panel/SettingsButton"));
    EXPECT_TRUE(m.playing("/UISounds/Click"));
    EXPECT_TRUE(m.playing("/UISounds/PanelOpen"));
    EXPECT_GT(audiotest::rms(m.listen(0.06)), 0.01) << "click and popup";
    m.listen(0.5);
    ASSERT_TRUE(m.h().press("/Canvas/setting_panel/BackButton"));
    EXPECT_TRUE(m.playing("/UISounds/PanelClose"));
    m.listen(0.5);

    m.mixer().setFloat("sounds", rb::kSilentDb);
    ASSERT_TRUE(m.h().press("/Canvas/menu_panel/SettingsButton"));
    EXPECT_LT(audiotest::peak(m.listen(0.2, 0.05)), 1e-6) << "\"sounds\" at -80 dB";
}

TEST(UiSounds, GarageExhibitIsSilentAndTheCoinPopupBuzzes) {
    Menu m;
    ASSERT_TRUE(m.h().start(1));
    m.h().frame(5);
    m.mixer().setFloat("musics", rb::kSilentDb);
    m.listen(0.1);
    ASSERT_TRUE(m.h().press("/Canvas/menu_panel/PlayButton"));  // the garage, with its exhibit
    m.listen(0.5);
    for (int i = 0; i < 60; ++i) EXPECT_LT(audiotest::peak(m.listen(1.0 / 60)), 1e-6) << "frame " << i;
    // The next vehicle is not owned and the fresh balance does not buy it.
    ASSERT_TRUE(m.h().press("/Canvas/garage_panel/BaseView/NextButton"));
    m.listen(0.5);
    ASSERT_TRUE(m.h().press("/Canvas/garage_panel/BaseView/vehicle_lock_Panel/BuyButton"));
    ASSERT_TRUE(m.h().active("/Canvas/NotEnoughCoinsPanel"));
    EXPECT_TRUE(m.playing("/UISounds/Denied"));
    EXPECT_GT(audiotest::rms(m.listen(0.3)), 0.01);
}

// A purchase that went through rings; one the balance refuses only buzzes.
TEST(UiSounds, APurchaseRingsOnlyWhenItWentThrough) {
    Menu m;
    ASSERT_TRUE(m.h().start(1));
    m.h().frame(5);
    ASSERT_TRUE(m.h().press("/Canvas/menu_panel/PlayButton"));
    ASSERT_TRUE(m.h().press("/Canvas/garage_panel/BaseView/NextButton"));
    ASSERT_TRUE(m.h().press("/Canvas/garage_panel/BaseView/vehicle_lock_Panel/BuyButton"));
    EXPECT_FALSE(m.playing("/UISounds/Purchase")) << "too few coins";
    ASSERT_TRUE(m.h().press("/Canvas/NotEnoughCoinsPanel/Box/OkButton"));
    rb::store().setInt("cash", 100000);
    ASSERT_TRUE(m.h().press("/Canvas/garage_panel/BaseView/vehicle_lock_Panel/BuyButton"));
    EXPECT_TRUE(m.h().active("/Canvas/garage_panel/BaseView/vehicle_unlock_Panel"));
    EXPECT_TRUE(m.playing("/UISounds/Purchase"));
}
