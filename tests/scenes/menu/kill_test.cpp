// The real game killed at random moments while it credits coins and buys vehicles: the
// store must reopen clean every time, with nothing set aside, no durable value going
// backwards and never half a purchase.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "runtime/store/sqlite_store.h"
#include "tests/support/temp_dir.h"

namespace {

// The shipped prices, by vehicle number.
const int kPrices[] = {0, 2500, 3500, 5000, 7500, 10000, 11500, 15000, 20000, 22500, 25000, 30000, 32000, 45000, 50000};
constexpr int kVehicles = sizeof kPrices / sizeof kPrices[0];

// The one-off rate reward, a free-coins video (paid at its end), then to the garage to
// buy the vehicle after the selected one: about a tenth of a second of wall time.
const char* kScript =
    "at 16.1 press /Canvas/menu_panel/RateButton\n"
    "at 16.5 press /Canvas/menu_panel/MoreCoinsButton\n"
    "at 16.6 press /Canvas/moreCoins/VideoButton\n"
    "at 33.5 press /Canvas/moreCoins/BackButton\n"
    "at 33.6 press /Canvas/menu_panel/PlayButton\n"
    "at 33.7 press /Canvas/garage_panel/BaseView/NextButton\n"
    "at 33.8 press /Canvas/garage_panel/BaseView/vehicle_lock_Panel/BuyButton\n"
    "at 33.9 press /Canvas/garage_panel/BaseView/BackButton\n"
    "at 34 quit\n";

pid_t start(const std::string& data, const std::string& scriptFile) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(RB_BINARY, RB_BINARY, "--headless", "--frame-dt", "0.1", "--data-dir", data.c_str(), "--script",
              scriptFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

struct Progress {
    long long wealth = 0;  // coins plus what the owned vehicles cost: only credits change it
    std::vector<int> owned = std::vector<int>(kVehicles, 0);
    int ratePaid = 0;
};

TEST(StoreUnderKills, AHundredKillsNeverLoseOrHalveAPurchase) {
    rbtest::TempDir dir;
    const std::string data = dir.path() + "/data", file = data + "/store.db", scriptFile = dir.path() + "/s.txt";
    std::ofstream(scriptFile) << kScript;
    std::mt19937 rng(20);
    // Spread over the whole run, start-up (the store opening) included.
    std::uniform_int_distribution<int> killAfterUs(0, 130000);
    Progress before;
    int kills = 0, purchases = 0, completed = 0;
    const auto begin = std::chrono::steady_clock::now(), deadline = begin + std::chrono::seconds(50);
    while (kills < 100) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "only " << kills << " kills in time";
        const pid_t pid = start(data, scriptFile);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) ++kills;
        else ++completed;
        SCOPED_TRACE("after kill " + std::to_string(kills));

        for (const auto& e : std::filesystem::directory_iterator(data))
            ASSERT_EQ(e.path().filename().string().find("store.db.corrupt"), std::string::npos) << e.path();
        if (!std::filesystem::exists(file)) continue;  // killed before the store was made
        ASSERT_EQ(integrity(file), "ok");
        Progress now;
        {
            std::string report;
            auto s = rb::SqliteStore::open(file, &report);
            ASSERT_TRUE(s);
            ASSERT_EQ(report, "");
            now.wealth = s->getInt("cash", 0);
            now.ratePaid = s->getInt("rewardRate", 0);
            for (int v = 1; v < kVehicles; ++v) {
                now.owned[v] = s->getInt("vehicle" + std::to_string(v), 0);
                if (now.owned[v] == 1) now.wealth += kPrices[v];
            }
            const int selected = s->getInt("default_vehicle", 0);
            EXPECT_TRUE(selected == 0 || (selected > 0 && selected < kVehicles && now.owned[selected] == 1))
                << "vehicle " << selected << " selected but not owned";
        }
        EXPECT_GE(now.wealth, before.wealth) << "coins went missing: a purchase was half done or a credit undone";
        EXPECT_GE(now.ratePaid, before.ratePaid) << "the paid-once mark of the rate reward was undone";
        for (int v = 1; v < kVehicles; ++v) {
            EXPECT_GE(now.owned[v], before.owned[v]) << "vehicle " << v << " no longer owned";
            purchases += now.owned[v] > before.owned[v];
        }
        before = now;
        if (HasFailure()) break;
    }
    EXPECT_GE(kills, 100);
    std::printf("%d kills, %d runs ended by themselves, %d purchases, %.1f s\n", kills, completed, purchases,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    EXPECT_GT(purchases, 0) << "no purchase happened between the kills (" << completed << " runs ended by themselves)";
}

}  // namespace
