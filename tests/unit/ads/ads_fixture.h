#pragma once
// A headless run of tests/fixtures/ads: the boot scene holds the ad manager and its five
// controllers, the menu and gameplay scenes hold stand-ins for the scene controllers
// (TestMenu, TestGameplay) that count payouts. Every network draw in the fixture
// configuration is certain (fill 1, no show failures) unless a test changes it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/AdsManager.h"
#include "game/ads/RewardSink.h"
#include "game/flow/SaveData.h"
#include "runtime/core/log.h"
#include "runtime/services/ads/ads_system.h"
#include "tests/support/harness.h"

namespace adstest {

class TestMenu : public rb::Component, public MenuRewardSink {
public:
    rb::Node* RewadPanel = nullptr;
    rb::Node* menu_panel = nullptr;
    int levelRewards = 0;

    void onCreate() override { MenuRewardSink::live(this); }
    void onDestroy() override { MenuRewardSink::drop(this); }
    rb::Node* RewardPanel() const override { return RewadPanel; }
    rb::Node* MenuPanel() const override { return menu_panel; }
    void LevelReward() override { ++levelRewards; }
    static void describe(rb::TypeBuilder<TestMenu>& t) {
        t.field("RewadPanel", &TestMenu::RewadPanel);
        t.field("menu_panel", &TestMenu::menu_panel);
    }
};

class TestGameplay : public rb::Component, public GameplayRewardSink {
public:
    rb::Node* RewadPanel = nullptr;
    int reward1 = 0, reward2 = 0;

    void onCreate() override { GameplayRewardSink::live(this); }
    void onDestroy() override { GameplayRewardSink::drop(this); }
    rb::Node* RewardPanel() const override { return RewadPanel; }
    void Reward1() override { ++reward1; }
    void Reward2() override { ++reward2; }
    static void describe(rb::TypeBuilder<TestGameplay>& t) { t.field("RewadPanel", &TestGameplay::RewadPanel); }
};

inline void registerTestTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    rb::registerComponent<TestMenu>("TestMenu");
    rb::registerComponent<TestGameplay>("TestGameplay");
}

inline std::string fixtureDir() { return std::string(RB_TEST_FIXTURES) + "/ads/manager"; }

// Every log line of the run, for the debug lines the manager promises.
class LogCapture {
public:
    LogCapture() {
        rb::setLogSink([this](rb::LogLevel l, std::string_view area, std::string_view text) {
            lines.push_back({l, std::string(area), std::string(text)});
        });
    }
    ~LogCapture() { rb::setLogSink(nullptr); }
    int count(std::string_view text) const {
        int n = 0;
        for (auto& l : lines) n += l.text == text;
        return n;
    }
    bool has(std::string_view text) const { return count(text) > 0; }
    struct Line {
        rb::LogLevel level;
        std::string area, text;
    };
    std::vector<Line> lines;
};

class AdsRun {
public:
    // tweak changes the fixture's configuration before anything starts.
    explicit AdsRun(const std::function<void(rb::AdsConfig&)>& tweak = {}, std::uint64_t seed = 1) {
        registerTestTypes();
        rbtest::HarnessOptions o;
        o.contentDir = fixtureDir();
        o.seed = seed;
        h = std::make_unique<rbtest::Harness>(o);
        EXPECT_TRUE(ads().configErrors().empty());
        if (tweak) {
            rb::AdsConfig c = ads().config();
            tweak(c);
            ads().configure(c, {});
        }
        SaveData::resetValue();
        started = h->start(0);
    }

    rb::AdsSystem& ads() { return *h->engine().system<rb::AdsSystem>(); }
    AdsManager& mgr() { return *AdsManager::Instance; }
    // Both networks started and every automatic load settled (fixture latencies are short).
    void settle() { h->seconds(1.6); }
    void toScene(int position) {
        h->engine().load(position);
        h->frame();
    }
    TestMenu& menu() { return *h->node("/Menu")->get<TestMenu>(); }
    TestGameplay& game() { return *h->node("/Game")->get<TestGameplay>(); }
    bool panelShown() { return h->active("/Canvas/RewardPanel"); }
    bool noticeShown() { return h->active("/Canvas/RewardPanel/NoVideo"); }
    // Steps until the screen holds no full-screen ad.
    bool untilClosed(double maxSeconds = 5) {
        return h->until([&] { return !ads().showing().active; }, maxSeconds);
    }
    std::vector<std::string> analyticsLines() {
        std::vector<std::string> out;
        std::ifstream f(h->dataDir() + "/analytics.jsonl");
        for (std::string l; std::getline(f, l);) out.push_back(l);
        return out;
    }
    int analyticsCount(const std::string& name) {
        int n = 0;
        for (auto& l : analyticsLines()) n += l.find("\"name\":\"" + name + "\"") != std::string::npos;
        return n;
    }

    LogCapture log;  // before the harness, so it sees the start-up lines
    std::unique_ptr<rbtest::Harness> h;
    bool started = false;
};

}  // namespace adstest
