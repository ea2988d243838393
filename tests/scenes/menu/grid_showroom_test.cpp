// Level grid and showroom rules on the small fixture menu (any grid size, bare vehicles).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "game/flow/SaveData.h"
#include "game/menu/MainMenu.h"
#include "runtime/store/sqlite_store.h"
#include "runtime/store/store_service.h"
#include "tests/scenes/menu/menu_fixture.h"

namespace {

using menutest::FixtureOptions;
using menutest::FixtureRun;

rb::Node* grid() { return rb::findNode("/UI/Scroll/Grid"); }
// An open button takes presses and shows its first child alone; the second and third, which a
// locked button shows, are hidden.
bool unlocked(int i) {
    rb::Node* b = grid()->child(static_cast<std::size_t>(i));
    return b->get<rb::Button>()->interactable && b->child(0)->activeSelf() && !b->child(1)->activeSelf() &&
           !b->child(2)->activeSelf();
}
// Not the plain opposite of unlocked(): a button switched halfway satisfies neither, so the grid
// test fails on it whichever state it expects.
bool locked(int i) {
    rb::Node* b = grid()->child(static_cast<std::size_t>(i));
    return !b->get<rb::Button>()->interactable && b->child(1)->activeSelf() && b->child(2)->activeSelf();
}

struct GridCase {
    const char* what;
    // lastUnlocked is a zero-based button index, not a level number: a stored 37 opens buttons 0
    // to 37, labelled 1 to 38. It stops at 99 and at the last button, so 37 on ten buttons gives
    // 9.
    int buttons, storedLevel, lastUnlocked;  // lastUnlocked -1: none
    // The expected positions follow 1 - storedLevel / 100 whatever the number of buttons: 37 gives
    // 0.63, 110 gives -0.1 and -5 gives 1.05, with no clamping to 0..1.
    float scroll;
};

TEST(MenuLevelGrid, UnlocksUpToTheProgressAndScrollsToIt) {
    const GridCase cases[] = {
        {"fresh install: level 1 only, top of the list", 120, 0, 0, 1.0f},
        {"level 37: levels 1 to 38", 120, 37, 37, 0.63f},
        {"level 110 on 120 buttons: 100 at most, position passed as computed", 120, 110, 99, -0.1f},
        {"progress beyond a short grid: every button, no crash", 10, 37, 9, 0.63f},
        {"damaged negative progress: nothing opens, no crash", 10, -5, -1, 1.05f},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureOptions o;
        o.levels = c.buttons;
        FixtureRun run(o);
        rb::store().setInt("LevelsUnlocked", c.storedLevel);
        ASSERT_TRUE(run.h.start(0));
        run.h.frame();
        // Fatal on a mismatch, because the loop below indexes this many children.
        ASSERT_EQ(grid()->childCount(), static_cast<std::size_t>(c.buttons));
        for (int i = 0; i < c.buttons; ++i) {
            rb::Node* b = grid()->child(static_cast<std::size_t>(i));
            ASSERT_EQ(b->name(), std::to_string(i));
            // The third child repeats the button's zero-based name, so a press on it identifies
            // the level just as the button does; the visible label is one higher.
            ASSERT_EQ(b->child(2)->name(), std::to_string(i));
            ASSERT_EQ(b->child(0)->get<rb::Text>()->text, std::to_string(i + 1));
            // locked() does not look at the number, so this covers it for closed levels too.
            ASSERT_TRUE(b->child(0)->activeSelf());
            if (i <= c.lastUnlocked) ASSERT_TRUE(unlocked(i)) << "button " << i;
            else ASSERT_TRUE(locked(i)) << "button " << i;
        }
        EXPECT_NEAR(rb::findNode("/UI/Scroll")->get<rb::ScrollView>()->verticalNormalizedPosition, c.scroll, 1e-5);
    }
}

TEST(MenuLevelGrid, PressedButtonNameCarriesTheLevel) {
    {
        // The inner block destroys this run before the second one is constructed.
        FixtureRun run;
        // Stored 5 opens buttons 0 to 5, so button 4 can be pressed; its name plus one gives level
        // 5.
        rb::store().setInt("LevelsUnlocked", 5);
        ASSERT_TRUE(run.h.start(0));
        run.h.frame();
        ASSERT_TRUE(run.h.press("/UI/Scroll/Grid/4"));
        EXPECT_EQ(SaveData::Level_Selected, 5);
        EXPECT_TRUE(run.h.active("/UI/Loading"));
        EXPECT_TRUE(run.h.active("/UI/Scroll"));  // stays beneath the loading screen
        // Together with the next wait this brackets the scene change: still the menu after 0.9 s,
        // the next scene by 1.1 s.
        run.h.seconds(0.9);
        EXPECT_EQ(rb::scenes().activeName(), "MainMenu");
        run.h.seconds(0.2);
        EXPECT_EQ(rb::scenes().activeName(), "Next");
    }

    // The video button of locked level 12 records 12 and nothing else (one run at a time).
    FixtureRun again;
    ASSERT_TRUE(again.h.start(0));
    again.h.frame();
    ASSERT_TRUE(again.h.press("/UI/Scroll/Grid/11/11"));
    EXPECT_EQ(SaveData::Level_Selected, 12);
    EXPECT_FALSE(again.h.active("/UI/Loading"));
}

TEST(MenuLevelGrid, ControlWithoutALevelNameLoadsNothing) {
    FixtureRun run;
    ASSERT_TRUE(run.h.start(0));
    run.h.frame();
    // A marker value: if one of the calls below took a level from the selection, it would no
    // longer be 3.
    SaveData::Level_Selected = 3;
    rb::ui().setSelected(rb::findNode("/UI/Lock/Buy"));  // not a level button
    MainMenu::_instance->_load_level();
    MainMenu::_instance->LevelRewardPlay();
    rb::ui().setSelected(nullptr);
    MainMenu::_instance->_load_level();
    EXPECT_EQ(SaveData::Level_Selected, 3);
    EXPECT_FALSE(run.h.active("/UI/Loading"));
    // Longer than the roughly one second a real load takes, so a delayed scene change would show
    // here.
    run.h.seconds(1.5);
    EXPECT_EQ(rb::scenes().activeName(), "MainMenu");
}

// ---- showroom ----

std::string shownVehicle() {
    rb::Node* v = MainMenu::_instance->_current_vehicle_gameObject;
    return v ? v->name() : "";
}
// Counts exhibits among the root nodes by name prefix. Nodes already being destroyed are skipped,
// so a replaced vehicle is not counted beside its successor.
int vehicleCount() {
    int n = 0;
    std::vector<rb::Node*> roots;
    rb::rootNodes(roots);
    for (rb::Node* r : roots)
        if (r->name().starts_with("Car") && !r->destroying()) ++n;
    return n;
}

TEST(MenuShowroom, StepsThroughVehiclesAndStopsAtTheEnds) {
    FixtureRun run;
    ASSERT_TRUE(run.h.start(0));
    run.h.frame();
    EXPECT_EQ(shownVehicle(), "Car0");
    EXPECT_EQ(MainMenu::_instance->_current_vehicle_gameObject->position(), (rb::Vec3{1, 0, 2}));
    EXPECT_FALSE(run.h.active("/UI/Prev"));
    EXPECT_TRUE(run.h.active("/UI/Next"));

    MainMenu& m = *MainMenu::_instance;
    m._load_vehicle("prev");  // on vehicle 0: vehicle 0 again
    run.h.frame();
    EXPECT_EQ(SaveData::Vehicle_index, 0);
    EXPECT_EQ(shownVehicle(), "Car0");
    EXPECT_EQ(vehicleCount(), 1);
    EXPECT_FALSE(run.h.active("/UI/Prev"));

    // From 0 the four calls give 1, 2, 3 and 3 again: the index stops at the last vehicle.
    for (int i = 0; i < 4; ++i) m._load_vehicle("next");  // one past the last
    run.h.frame();
    EXPECT_EQ(SaveData::Vehicle_index, 3);
    EXPECT_EQ(shownVehicle(), "Car3");
    EXPECT_EQ(vehicleCount(), 1);  // each step destroyed the one before
    EXPECT_FALSE(run.h.active("/UI/Next"));
    EXPECT_TRUE(run.h.active("/UI/Prev"));
}

TEST(MenuShowroom, NotOwnedShowsThePriceAndKeepsTheSelection) {
    FixtureRun run;
    // Vehicle 2 is owned and selected, so the menu opens on it; vehicle 3 has no key and counts as
    // not owned.
    rb::store().setInt("vehicle2", 1);
    rb::store().setInt("default_vehicle", 2);
    ASSERT_TRUE(run.h.start(0));
    run.h.frame();
    EXPECT_EQ(shownVehicle(), "Car2");
    MainMenu::_instance->_load_vehicle("next");
    // No frame runs after the call, so the price and both panels must be updated within
    // _load_vehicle itself.
    EXPECT_EQ(run.h.text("/UI/Lock/Tag/Price"), "5000");
    EXPECT_TRUE(run.h.active("/UI/Lock"));
    EXPECT_FALSE(run.h.active("/UI/Unlock"));
    EXPECT_EQ(SaveData::Vehicle_Selected(), 2);
    MainMenu::_instance->_load_vehicle("prev");  // owned again: selected on sight
    EXPECT_TRUE(run.h.active("/UI/Unlock"));
    EXPECT_FALSE(run.h.active("/UI/Lock"));
    EXPECT_EQ(SaveData::Vehicle_Selected(), 2);
}

TEST(MenuShowroom, BuyingNeedsThePriceExactly) {
    struct Case { const char* what; int cash; bool bought; };
    // The two sides of the boundary: 5000 leaves 5000 - 5000 = 0 coins, while 4999 is refused and
    // stays 4999.
    for (Case c : {Case{"exactly the price", 5000, true}, Case{"one coin short", 4999, false}}) {
        SCOPED_TRACE(c.what);
        FixtureRun run;
        rb::store().setInt("cash", c.cash);
        ASSERT_TRUE(run.h.start(0));
        run.h.frame();
        for (int i = 0; i < 3; ++i) MainMenu::_instance->_load_vehicle("next");
        ASSERT_TRUE(run.h.press("/UI/Lock/Buy"));
        if (c.bought) {
            EXPECT_EQ(SaveData::CASH(), 0);
            EXPECT_EQ(rb::store().getInt("vehicle3", 0), 1);
            EXPECT_EQ(SaveData::Vehicle_Selected(), 3);
            EXPECT_FALSE(run.h.active("/UI/Lock"));
            EXPECT_TRUE(run.h.active("/UI/Unlock"));
            EXPECT_FALSE(run.h.active("/UI/NoCoins"));
        } else {
            EXPECT_EQ(SaveData::CASH(), 4999);
            // The key must be absent, not merely 0: a refused purchase writes nothing for the
            // vehicle.
            EXPECT_FALSE(rb::store().hasKey("vehicle3"));
            EXPECT_EQ(SaveData::Vehicle_Selected(), 0);
            EXPECT_TRUE(run.h.active("/UI/Lock"));
            EXPECT_TRUE(run.h.active("/UI/NoCoins"));
        }
        EXPECT_EQ(shownVehicle(), "Car3");  // the exhibit stays in place either way
    }
}

// Forwards to the running game's store and SIGKILLs the process right after its n-th
// durable commit (a flush or the end of an outermost transaction).
class KillAfterCommit final : public rb::Store {
public:
    // real is borrowed and must outlive this object. n counts from 1: with 1 the first commit
    // kills the process.
    KillAfterCommit(rb::Store& real, int n) : real_(real), left_(n) {}
    int getInt(std::string_view k, int d) override { return real_.getInt(k, d); }
    float getFloat(std::string_view k, float d) override { return real_.getFloat(k, d); }
    std::string getString(std::string_view k, std::string_view d) override { return real_.getString(k, d); }
    void setInt(std::string_view k, int v) override { real_.setInt(k, v); }
    void setFloat(std::string_view k, float v) override { real_.setFloat(k, v); }
    void setString(std::string_view k, std::string_view v) override { real_.setString(k, v); }
    bool hasKey(std::string_view k) override { return real_.hasKey(k); }
    void deleteKey(std::string_view k) override { real_.deleteKey(k); }
    // The real flush comes first, so the kill falls after it. A flush inside a transaction is not
    // counted, since the outer transaction has yet to commit.
    void flush() override {
        real_.flush();
        if (depth_ == 0) committed();
    }
    bool transaction(const std::function<void()>& body) override {
        // Raised before the body runs, so flushes and nested transactions made through this store
        // see a depth above 0. One transaction inside another goes 1, 2, 1, 0 and counts as one
        // commit.
        ++depth_;
        bool ok = real_.transaction(body);
        if (--depth_ == 0) committed();
        return ok;
    }

private:
    void committed() {
        // SIGKILL cannot be caught, so no destructor or exit handler gets to finish the write.
        if (--left_ == 0) raise(SIGKILL);
    }
    rb::Store& real_;
    int left_, depth_ = 0;
};

// Each round repeats the purchase in a forked child and lets it live one commit longer, until it
// ends before the kill. If it took two commits, rounds 1 and 2 would be killed and round 3 would
// exit by itself. The parent then reads the file to see whether it holds the whole purchase or
// none of it.
TEST(MenuShowroom, APurchaseKilledAtAnyCommitIsWholeOrUndone) {
    rbtest::TempDir data;
    bool finished = false;
    for (int n = 1; n <= 8 && !finished; ++n) {
        SCOPED_TRACE("killed after commit " + std::to_string(n));
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A child that hangs is ended by SIGALRM after 30 seconds, so waitpid below returns.
            alarm(30);
            {
                FixtureRun run({}, data.path());
                rb::store().setInt("cash", 5000);
                // Makes the 5000 coins durable before the killer is installed: this is the state
                // an undone purchase must show, and this commit does not count towards n.
                rb::store().flush();
                // The child has to leave through _exit; a fatal gtest assertion would return into
                // its copy of the test runner.
                if (!run.h.start(0)) _exit(1);
                run.h.frame();
                for (int i = 0; i < 3; ++i) MainMenu::_instance->_load_vehicle("next");
                KillAfterCommit killer(rb::store(), n);
                // Installed after the stepping, so the commits counted start with the buy press.
                rb::setActiveStore(&killer);
                run.h.press("/UI/Lock/Buy");
                _exit(SaveData::CASH() == 0 ? 0 : 1);  // the purchase ended before the n-th commit
            }
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        finished = WIFEXITED(status);
        auto s = rb::SqliteStore::open(data.path() + "/store.db", nullptr);
        ASSERT_TRUE(s);
        const bool bought = s->getInt("vehicle3", 0) == 1;
        // The three keys must agree: owned goes with 0 coins and selection 3, not owned with 5000
        // and 0. The default of -1 makes a missing cash key fail.
        EXPECT_EQ(s->getInt("cash", -1), bought ? 0 : 5000);
        EXPECT_EQ(s->getInt("default_vehicle", 0), bought ? 3 : 0);
    }
    EXPECT_TRUE(finished) << "the purchase never ran to its end";
}

TEST(MenuShowroom, StoredSelectionOutsideTheListShowsTheNearestEnd) {
    // With vehicles 0 to 3, 99 ends at 3 and -4 at 0.
    for (int stored : {99, -4}) {
        SCOPED_TRACE(stored);
        FixtureRun run;
        rb::store().setInt("default_vehicle", stored);
        ASSERT_TRUE(run.h.start(0));
        run.h.frame();
        EXPECT_EQ(shownVehicle(), stored > 0 ? "Car3" : "Car0");
    }
}

}  // namespace
