// The daily reward on a small screen of its own, with the wall clock in the test's hand:
// it runs with the game's frames from a set moment, and can jump like a device clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/flow/SaveData.h"
#include "game/menu/MainMenu.h"
#include "game/rewards/DateTimeExtension.h"
#include "game/rewards/oneDayReward.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"
#include "tests/support/harness.h"

namespace {

// 10:00:00.4 on 24 Dec 2026, plus the run's unscaled time, plus any jump.
LocalDateTime g_base = 0;
LocalDateTime g_jump = 0;
// Unscaled seconds of the current engine times 1000, cut to whole milliseconds, on top of base and
// jump. With no engine it is base plus jump alone, so it also works outside a run.
LocalDateTime testClock() {
    rb::Engine* e = rb::Engine::current();
    return g_base + g_jump + (e ? static_cast<LocalDateTime>(e->timeState().unscaledTime() * 1000.0) : 0);
}

constexpr LocalDateTime kSecond = 1000;
constexpr LocalDateTime kHour = 3600 * kSecond;

// The build list holds one scene, so starting at position 0 loads it. Label, button and onClick
// target are found by path; a renamed node needs its path changed here and in the tests.
void writeScene(const std::string& dir) {
    std::filesystem::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes/build.json") << R"({"scenes": ["scenes/daily.json"]})";
    std::ofstream(dir + "/scenes/daily.json") << R"({"name": "Daily", "nodes": [
  {"name": "Panel", "components": [{"type": "oneDayReward", "txt_timer": "/Panel/Timer:Text", "RewardButton": "/Panel/Collect"}],
   "children": [
     {"name": "Timer", "components": [{"type": "Text"}]},
     {"name": "Collect", "components": [{"type": "Button", "onClick": [{"node": "/Panel", "op": "GetReward"}]}]}]}]})";
}

class DailyReward : public ::testing::Test {
protected:
    void SetUp() override {
        writeScene(content_.path());
        // The extra 400 ms keep the clock off a whole second. Stored moments have whole seconds,
        // so the time left carries a fraction and a frame of delay does not change the second on
        // show.
        g_base = DateTimeExtension::fromCivil(2026, 12, 24, 10, 0, 0) + 400;
        g_jump = 0;
        DateTimeExtension::setClock(testClock);
    }
    // The clock is shared by the whole process, so testClock is taken out before other tests run.
    void TearDown() override { DateTimeExtension::setClock(nullptr); }

    // A run on the fixture; what the store holds may be set before the scene starts.
    std::unique_ptr<rbtest::Harness> run(const std::function<void(rb::Store&)>& before = {}) {
        rbtest::HarnessOptions o;
        o.contentDir = content_.path();
        o.dataDir = data_.path();
        auto h = std::make_unique<rbtest::Harness>(o);
        if (before) {
            // The store belongs to the runtime, so the harness has to exist before it can be
            // filled; start(0) comes after, so the scene loads with these values in place.
            before(rb::store());
            rb::store().flush();
        }
        // Not ASSERT_TRUE, which needs a function returning void. The frame after it gives the
        // panel a pass before the test looks.
        EXPECT_TRUE(h->start(0));
        h->frame();
        return h;
    }
    static bool collectable() { return rb::findNode("/Panel/Collect")->get<rb::Button>()->interactable; }
    static std::string timer(rbtest::Harness& h) { return h.text("/Panel/Timer"); }

    rbtest::TempDir content_, data_;
};

TEST_F(DailyReward, FreshInstallIsDue) {
    auto h = run();
    EXPECT_EQ(timer(*h), "Collect Reward!!");
    EXPECT_TRUE(collectable());
    EXPECT_TRUE(h->active("/Panel/Collect"));
}

TEST_F(DailyReward, CollectingPaysOnceAndCountsDownADay) {
    auto h = run([](rb::Store& s) { s.setInt("cash", 40); });
    const LocalDateTime pressedAt = testClock();
    ASSERT_TRUE(h->press("/Panel/Collect"));
    EXPECT_EQ(SaveData::CASH(), 540);
    // 1440 minutes are one day, and format drops the fraction: pressed at 10:00:00.4 or a little
    // later, the moment stored is 10:00:00 the next day. That leaves 23:59:59 and a fraction,
    // shown as 23:59:59.
    EXPECT_EQ(rb::store().getString("SavedDate", ""), "2026-12-25T10:00:00");
    EXPECT_EQ(DateTimeExtension::format(pressedAt + 1440 * 60 * kSecond), "2026-12-25T10:00:00");
    EXPECT_FALSE(collectable());
    EXPECT_EQ(timer(*h), "23:59:59");
    // Clicked directly, because Harness::press would itself report a refused click as a failure.
    EXPECT_FALSE(rb::ui().click(*h->node("/Panel/Collect"))) << "a waiting reward's button must not work";
    const char* next[] = {"23:59:58", "23:59:57", "23:59:56"};
    for (const char* want : next) {
        h->seconds(1.0);
        EXPECT_EQ(timer(*h), want);
    }
    EXPECT_EQ(SaveData::CASH(), 540);
}

TEST_F(DailyReward, StoredMomentDecidesWhatTheScreenShows) {
    const LocalDateTime base = DateTimeExtension::fromCivil(2026, 12, 24, 10, 0, 0) + 400;
    struct Case {
        const char* name;
        std::string stored;
        const char* text;
        bool collectable;
    };
    // Computed entries add 600 ms to bring base to a full second before format cuts the fraction.
    // 10:00:00.4 plus 1:02:03.6 is stored as 11:02:04, and a frame later 1:02:03 and a fraction
    // remain, shown unpadded as 1:2:3. Entries written out get no such lift: 11:02:03 leaves
    // 1:02:02 and a fraction, hence 1:2:2.
    const Case cases[] = {
        {"1 h 2 min 3 s ahead", DateTimeExtension::format(base + kHour + 2 * 60 * kSecond + 3 * kSecond + 600), "1:2:3", false},
        {"30 h ahead (clock set back) shows every hour", DateTimeExtension::format(base + 30 * kHour + 600), "30:0:0", false},
        {"month-first culture form with AM/PM", "12/24/2026 11:02:03 AM", "1:2:2", false},
        {"afternoon in the month-first form", "12/24/2026 1:00:01 PM", "3:0:0", false},
        {"day-first culture form", "24.12.2026 12:00:01", "2:0:0", false},
        {"day-first with slashes", "24/12/2026 10:30:01", "0:30:0", false},
        {"in the past", "2026-12-23T10:00:00", "Collect Reward!!", true},
        {"not a date", "tomorrow-ish", "Collect Reward!!", true},
        {"a day that does not exist", "2026-02-30T10:00:00", "Collect Reward!!", true},
        {"empty", "", "Collect Reward!!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share data_, so it is emptied each time; the last run's store would otherwise
        // carry over. The previous harness is already gone, as it ends with the loop body.
        std::filesystem::remove_all(data_.path() + "/");
        std::filesystem::create_directories(data_.path());
        auto h = run([&](rb::Store& s) { s.setString("SavedDate", c.stored); });
        EXPECT_EQ(timer(*h), c.text);
        EXPECT_EQ(collectable(), c.collectable);
    }
}

TEST_F(DailyReward, CountdownReachingZeroOnScreenMakesTheRewardDue) {
    // Seen from just after 10:00:00.4 this leaves a little under 1.6 s, so the first text is
    // 0:0:1.
    auto h = run([](rb::Store& s) { s.setString("SavedDate", "2026-12-24T10:00:02"); });
    EXPECT_EQ(timer(*h), "0:0:1");
    EXPECT_FALSE(collectable());
    // The pass that first finds the wait over still shows it, one second before the prompt.
    ASSERT_TRUE(h->until([&] { return timer(*h) == "Collect Reward!!"; }, 4.0));
    EXPECT_TRUE(collectable());
    ASSERT_TRUE(h->press("/Panel/Collect"));
    EXPECT_EQ(SaveData::CASH(), 500);
}

TEST_F(DailyReward, RestartDuringTheWaitResumesFromTheStoredMoment) {
    {
        auto h = run();
        ASSERT_TRUE(h->press("/Panel/Collect"));
    }
    g_jump = 2 * kHour;  // the app comes back two hours later
    auto h = run();
    EXPECT_FALSE(collectable());
    EXPECT_EQ(timer(*h), "21:59:59");
    EXPECT_EQ(SaveData::CASH(), 500);
    g_jump = 25 * kHour;  // the clock moved on past the moment while away
    // The comma operator finishes h.reset() before run() starts, so the old runtime is gone before
    // the new one opens the same folder.
    auto later = (h.reset(), run());
    EXPECT_EQ(timer(*later), "Collect Reward!!");
}

TEST(DateTimeText, WrittenFormReadsBackInEveryForm) {
    // 29 February of a leap year checks the calendar as well as the format.
    const LocalDateTime t = DateTimeExtension::fromCivil(2024, 2, 29, 23, 5, 7);
    // The fraction is cut, not rounded: 7.999 s is written as 07.
    EXPECT_EQ(DateTimeExtension::format(t + 999), "2024-02-29T23:05:07");
    const char* forms[] = {"2024-02-29T23:05:07", "2024-02-29 23:05:07", "2/29/2024 11:05:07 PM",
                           "29.02.2024 23:05:07", "29/02/2024 23:05:07", " 29.02.2024. 23:05:07 "};
    for (const char* f : forms) {
        SCOPED_TRACE(f);
        LocalDateTime got = 0;
        ASSERT_TRUE(DateTimeExtension::parse(f, got));
        EXPECT_EQ(got, t);
    }
    // Near misses: 29 February in a common year, month 13, hour 13 beside PM, hour 24, a one-digit
    // month in the year-first form, no seconds, a trailing zone letter, and hour 0 beside AM.
    const char* bad[] = {"2023-02-29T10:00:00", "13/29/2024 1:00:00 PM", "29/02/2024 13:00:00 PM", "2024-02-29T24:00:00",
                         "2024-2-29T10:00:00", "29.02.2024 23:05", "2024-02-29T23:05:07Z", "12/24/2026 0:30:00 AM"};
    for (const char* f : bad) {
        LocalDateTime got = 0;
        EXPECT_FALSE(DateTimeExtension::parse(f, got)) << f;
    }
}

}  // namespace

namespace {

// The daily panel of the real menu, with the test's clock.
class DailyMenu : public ::testing::Test {
protected:
    void SetUp() override {
        g_base = DateTimeExtension::fromCivil(2026, 12, 24, 10, 0, 0) + 400;
        g_jump = 0;
        // Set before the menu boots, so the scene starts on test time. The seconds spent booting
        // count too, through the engine's unscaled time.
        DateTimeExtension::setClock(testClock);
        ASSERT_TRUE(h.startAtMenu());
        ASSERT_TRUE(h.press("/Canvas/menu_panel/MoreCoinsButton"));
        h.frame();
    }
    void TearDown() override { DateTimeExtension::setClock(nullptr); }
    rbtest::Harness h;
};

constexpr const char* kBadge = "/Canvas/moreCoins/DailyRewardButton/DayCoin";
constexpr const char* kTimer = "/Canvas/dailyReward_panel/Timer";

TEST_F(DailyMenu, BadgeShowsWhileTheRewardIsDueAndThePanelCollects) {
    EXPECT_TRUE(h.active(kBadge));
    ASSERT_TRUE(h.press("/Canvas/moreCoins/DailyRewardButton"));
    h.frame();
    EXPECT_EQ(h.text(kTimer), "Collect Reward!!");
    ASSERT_TRUE(h.press("/Canvas/dailyReward_panel/CollectButton"));
    h.frame();
    EXPECT_TRUE(h.active("/Canvas/dailyRewardReward_panel")) << "the claim popup";
    EXPECT_EQ(h.text("/Canvas/CoinBar/coinText"), "500");
    EXPECT_EQ(h.text(kTimer), "23:59:59");
    EXPECT_FALSE(h.active(kBadge));
    // Back: the popup, then the daily panel back to the free coins panel beneath it.
    MainMenu::_instance->Back();
    MainMenu::_instance->Back();
    h.frame();
    EXPECT_FALSE(h.active("/Canvas/dailyReward_panel"));
    EXPECT_TRUE(h.active("/Canvas/moreCoins"));

    // The wait runs out with the panel closed: the badge is back, and the panel, opened
    // again, offers the reward.
    g_jump = 24 * kHour;
    // The stored moment is 24 h after the press less its fraction, so the jump alone is past it.
    // The 2.1 s give the menu time to notice.
    h.seconds(2.1);
    EXPECT_TRUE(h.active(kBadge));
    ASSERT_TRUE(h.press("/Canvas/moreCoins/DailyRewardButton"));
    h.frame();
    EXPECT_EQ(h.text(kTimer), "Collect Reward!!");
    ASSERT_TRUE(h.press("/Canvas/dailyReward_panel/CollectButton"));
    EXPECT_EQ(SaveData::CASH(), 1000);
}

}  // namespace
