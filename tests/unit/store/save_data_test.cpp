#include "game/flow/SaveData.h"

#include <gtest/gtest.h>

#include <functional>

#include "runtime/store/sqlite_store.h"
#include "runtime/store/store_service.h"
#include "tests/unit/store/store_test_support.h"

namespace {

struct InMemory {
    int level, mode, vehicle;
    bool completed, failed;
};
// Taken while the test binary loads, before any test can touch the fields.
const InMemory atStart = {SaveData::Level_Selected, SaveData::Mode_Selected,
                          SaveData::Vehicle_index, SaveData::IsGameCompleted,
                          SaveData::IsGameFailed};

// What a fresh process starts from is checked by its outcome (GameStatics: a fresh
// runtime plays level 1 in level mode); here, that the reset brings those values back.
TEST(SaveDataFields, ResetValueClearsOnlyTheRunFlags) {
    SaveData::IsGameCompleted = true;
    SaveData::IsGameFailed = true;
    SaveData::Level_Selected = 4;
    SaveData::resetValue();
    EXPECT_FALSE(SaveData::IsGameCompleted);
    EXPECT_FALSE(SaveData::IsGameFailed);
    EXPECT_EQ(SaveData::Level_Selected, 4);
    SaveData::Mode_Selected = 1;
    SaveData::Vehicle_index = 3;
    SaveData::resetMemory();
    EXPECT_EQ(SaveData::Level_Selected, atStart.level);
    EXPECT_EQ(SaveData::Mode_Selected, atStart.mode);
    EXPECT_EQ(SaveData::Vehicle_index, atStart.vehicle);
    EXPECT_EQ(SaveData::IsGameCompleted, atStart.completed);
    EXPECT_EQ(SaveData::IsGameFailed, atStart.failed);
}

class SaveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = rb::SqliteStore::open(path_, nullptr);
        ASSERT_TRUE(store_);
        rb::setActiveStore(store_.get());
    }
    void TearDown() override {
        rb::setActiveStore(nullptr);
        SaveData::resetMemory();
    }

    rb::test::TempDir dir_;
    std::string path_ = dir_.file("store.db");
    std::unique_ptr<rb::SqliteStore> store_;
};

TEST_F(SaveDataTest, FreshInstallHasOnlyTheFirstVehicleAndLevel) {
    EXPECT_EQ(SaveData::level(), 0);
    EXPECT_EQ(SaveData::CASH(), 0);
    EXPECT_EQ(SaveData::Vehicle_Selected(), 0);
    for (int index : {0, 1, 2, 3, 10}) {
        SaveData::Vehicle_index = index;
        EXPECT_EQ(SaveData::VEHICLE(), index == 0 ? 1 : 0) << "vehicle " << index;
    }
}

struct Property {
    const char* key;
    int vehicleIndex;
    std::function<int()> get;
    std::function<void(int)> set;
};

const Property kProperties[] = {
    {"LevelsUnlocked", 0, [] { return SaveData::level(); }, [](int v) { SaveData::level(v); }},
    {"cash", 0, [] { return SaveData::CASH(); }, [](int v) { SaveData::CASH(v); }},
    {"default_vehicle", 0, [] { return SaveData::Vehicle_Selected(); },
     [](int v) { SaveData::Vehicle_Selected(v); }},
    {"vehicle3", 3, [] { return SaveData::VEHICLE(); }, [](int v) { SaveData::VEHICLE(v); }},
    {"vehicle12", 12, [] { return SaveData::VEHICLE(); }, [](int v) { SaveData::VEHICLE(v); }},
};

TEST_F(SaveDataTest, PropertiesLiveUnderTheirKeysAndAreNeverCached) {
    for (const Property& p : kProperties) {
        SCOPED_TRACE(p.key);
        SaveData::Vehicle_index = p.vehicleIndex;
        p.set(1);
        EXPECT_EQ(store_->getInt(p.key, -1), 1);
        EXPECT_FALSE(store_->hasPendingWrites());  // the write flushed
        store_->setInt(p.key, 2);                   // someone else changes the entry
        EXPECT_EQ(p.get(), 2);
    }
}

TEST_F(SaveDataTest, FirstVehicleReadsOwnedWhateverItsEntrySays) {
    SaveData::Vehicle_index = 0;
    store_->setInt("vehicle0", 0);
    EXPECT_EQ(SaveData::VEHICLE(), 1);
    SaveData::VEHICLE(5);  // a write still goes to the store for index 0
    EXPECT_EQ(store_->getInt("vehicle0", -1), 5);
    EXPECT_EQ(SaveData::VEHICLE(), 1);
}

TEST_F(SaveDataTest, EachWriteSurvivesAKillRightAfterIt) {
    store_.reset();  // the child opens its own; no connection may cross the fork
    rb::setActiveStore(nullptr);
    for (const Property& p : kProperties) {
        SCOPED_TRACE(p.key);
        ASSERT_TRUE(rb::test::runThenKill([&] {
            auto s = rb::SqliteStore::open(path_, nullptr);
            if (!s) _exit(1);
            rb::setActiveStore(s.get());
            SaveData::Vehicle_index = p.vehicleIndex;
            p.set(750);
            (void)s.release();  // no destructor commit: only the write's own flush counts
        }));
        auto s = rb::SqliteStore::open(path_, nullptr);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->getInt(p.key, 0), 750);
    }
}

}  // namespace
