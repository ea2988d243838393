/*
 * Exercises an SQLite-backed key-value store against real files, checking what survives a flush, a
 * normal close, a thrown exception and a SIGKILL. The recurring path is to write through one
 * store, end it in the way under test, then reopen the same path and compare the typed getters
 * with the expected values. A second, read-only connection shows what has been committed, as
 * opposed to what the writing store sees. Kill tests open the store inside a forked child, and the
 * parent holds none open across the fork. The remaining tests cover damaged or foreign files,
 * paths that cannot be opened, and the choice of data folder.
 */
#include "runtime/store/sqlite_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <variant>
#include <vector>

#include "runtime/store/store_service.h"
#include "tests/unit/store/store_test_support.h"

namespace rb {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and no store file in it.
class StoreTest : public ::testing::Test {
protected:
    // A failed open is recorded with EXPECT because ASSERT cannot be used in a function that
    // returns a value. Callers therefore follow with ASSERT_TRUE(s) before they dereference the
    // result.
    std::unique_ptr<SqliteStore> openStore(std::string* report = nullptr) {
        auto s = SqliteStore::open(path_, report);
        EXPECT_NE(s, nullptr) << "could not open " << path_;
        return s;
    }

    // Dropping the whole folder also removes the -wal and -shm companions and any set-aside
    // copies, so one table case cannot influence the next. Call it while no store is open on
    // path_.
    void emptyDir() const {
        fs::remove_all(dir_.path());
        fs::create_directory(dir_.path());
    }

    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename());
        // Directory iteration has no defined order. Sorting lets callers compare whole lists and
        // rely on front().
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay declared before path_, whose initialiser calls dir_.file(); members are
    // initialised in declaration order.
    test::TempDir dir_;
    std::string path_ = dir_.file("store.db");
};

// Rows of the entries table as another SQLite connection sees them: "key|type".
std::set<std::string> rawRows(const std::string& path) {
    std::set<std::string> rows;
    sqlite3* db = nullptr;
    // A read-only open does not create a missing file. If the open or the prepare fails, the
    // result is an empty set.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, type FROM entries", -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            // Takes the key by pointer and byte count, so a key with an inner NUL comes back
            // whole: "nul\0in" stays 6 bytes instead of ending after 3.
            std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(s, 0)),
                            sqlite3_column_bytes(s, 0));
            rows.insert(key + "|" + reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        }
        sqlite3_finalize(s);
    }
    // Also runs after a failed open, since SQLite usually hands back a handle even then and it has
    // to be released.
    sqlite3_close_v2(db);
    return rows;
}

using Value = std::variant<int, float, std::string>;

// A variant holds one alternative at a time, so exactly one of the three get_if calls is non-null
// and one setter runs.
void put(Store& s, const std::string& key, const Value& v) {
    if (auto* i = std::get_if<int>(&v)) s.setInt(key, *i);
    if (auto* f = std::get_if<float>(&v)) s.setFloat(key, *f);
    if (auto* t = std::get_if<std::string>(&v)) s.setString(key, *t);
}

// Reads key as the type of want, with a default that no row below uses.
void expectStored(Store& s, const std::string& key, const Value& want) {
    if (auto* i = std::get_if<int>(&want)) {
        EXPECT_EQ(s.getInt(key, 12345), *i) << key;
    } else if (auto* f = std::get_if<float>(&want)) {
        const float got = s.getFloat(key, 12345.f);
        // NaN is unequal even to itself, so neither == nor a fixed bit pattern is a usable test
        // here; being some NaN is enough.
        if (std::isnan(*f)) {
            EXPECT_TRUE(std::isnan(got)) << key;
        } else {
            // Comparing bits is stricter than ==, which would accept 0.0f for -0.0f. It also
            // demands that 0.1f return as the identical float, not a near neighbour.
            EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(*f)) << key << " " << got;
        }
    } else {
        EXPECT_EQ(s.getString(key, "#default"), std::get<std::string>(want)) << key;
    }
}

TEST_F(StoreTest, TypedValuesRoundTripExactly) {
    using namespace std::string_literals;
    // The s suffix matters for "a\0b"s: it builds a 3-byte string, whereas a plain literal would
    // be cut at the NUL and become "a".
    const std::vector<std::pair<std::string, Value>> rows = {
        {"int zero", 0},
        {"int negative", -250},
        {"int max", INT_MAX},
        {"int min", INT_MIN},
        {"float fraction", 0.1f},                    // not exact in decimal
        {"float negative zero", -0.0f},
        {"float volume muted", -80.0f},
        {"float smallest", std::numeric_limits<float>::denorm_min()},
        {"float largest", std::numeric_limits<float>::max()},
        {"float inf", std::numeric_limits<float>::infinity()},
        {"float -inf", -std::numeric_limits<float>::infinity()},
        {"float nan", std::numeric_limits<float>::quiet_NaN()},  // SQLite stores NaN as NULL
        {"text empty", ""s},
        {"text date", "2026-12-23T14:25:00"s},
        {"text unicode", "Ünïcødé ✓ 車"s},
        {"text inner NUL", "a\0b"s},
        {"text long", std::string(100000, 'x')},
    };
    {
        // The inner scope destroys this store before the second open, so the later reads come from
        // the file and not from this object's state.
        auto s = openStore();
        ASSERT_TRUE(s);
        for (const auto& [key, v] : rows) put(*s, key, v);
        for (const auto& [key, v] : rows) expectStored(*s, key, v);  // before any commit
        s->flush();
    }
    auto s = openStore();
    ASSERT_TRUE(s);
    for (const auto& [key, v] : rows) expectStored(*s, key, v);
}

// Asking for "cash" with 0 and then with -7 shows that the default belongs to each call: the first
// read neither stores its default nor remembers it.
TEST_F(StoreTest, AbsentKeyReadsTheCallersDefault) {
    auto s = openStore();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->hasKey("cash"));
    EXPECT_EQ(s->getInt("cash", 0), 0);
    EXPECT_EQ(s->getInt("cash", -7), -7);
    EXPECT_EQ(s->getFloat("sounds", -80.f), -80.f);
    EXPECT_EQ(s->getString("SavedDate", "now"), "now");
    EXPECT_EQ(s->getString("SavedDate", ""), "");
}

TEST_F(StoreTest, KeyStoredWithAnotherTypeReadsTheDefault) {
    auto s = openStore();
    ASSERT_TRUE(s);
    // Each stored kind, read as each kind: only the matching read sees the value.
    const std::vector<Value> stored = {7, 2.5f, std::string("7")};
    // The same key is overwritten with an int, then a float, then a string, so each pass also
    // checks that a write replaces the old type along with the value.
    for (const Value& v : stored) {
        SCOPED_TRACE(v.index());
        put(*s, "k", v);
        EXPECT_TRUE(s->hasKey("k"));
        // There is no conversion between kinds. With the string "7" stored, getInt gives -1 and
        // getFloat gives -1, while getString gives "7".
        EXPECT_EQ(s->getInt("k", -1), std::holds_alternative<int>(v) ? 7 : -1);
        EXPECT_EQ(s->getFloat("k", -1.f), std::holds_alternative<float>(v) ? 2.5f : -1.f);
        EXPECT_EQ(s->getString("k", "def"), std::holds_alternative<std::string>(v) ? "7" : "def");
    }
}

TEST_F(StoreTest, WritesAreVisibleBeforeFlush) {
    auto s = openStore();
    ASSERT_TRUE(s);
    // Opening a new file must not itself leave a write pending, or this flag could not tell
    // callers whether they have something to commit.
    EXPECT_FALSE(s->hasPendingWrites());
    s->setInt("cash", 100);
    EXPECT_TRUE(s->hasPendingWrites());
    EXPECT_EQ(s->getInt("cash", 0), 100);
    s->setInt("cash", 150);
    EXPECT_EQ(s->getInt("cash", 0), 150);
    // Deletes a key that was never committed; the delete has to hide the pending value 150 from
    // reads straight away.
    s->deleteKey("cash");
    EXPECT_FALSE(s->hasKey("cash"));
    EXPECT_EQ(s->getInt("cash", 0), 0);
    // Other processes see nothing until the commit.
    s->setInt("cash", 200);
    // The separate connection sees committed rows only, so an empty set here proves that neither
    // the earlier writes nor the 200 has been committed.
    EXPECT_TRUE(rawRows(path_).empty());
    s->flush();
    EXPECT_FALSE(s->hasPendingWrites());
    EXPECT_EQ(rawRows(path_), std::set<std::string>{"cash|int"});
}

// What makes a flush survive a kill is the live connection's setting, not the code that
// asked for it: WAL and synchronous=FULL on the store as opened, a fresh file and a reopened one.
TEST_F(StoreTest, TheOpenConnectionIsDurable) {
    // Pass 0 creates the file and pass 1 reopens it. SQLite records WAL mode in the database file,
    // but synchronous belongs to the connection and has to be set on each open.
    for (int open = 0; open < 2; ++open) {
        auto s = SqliteStore::open(path_, nullptr);
        ASSERT_NE(s, nullptr);
        // SQLite reports the level as a number, and 2 is FULL.
        EXPECT_EQ(s->synchronousLevel(), 2) << "synchronous=FULL, open " << open;
        EXPECT_EQ(s->journalMode(), "wal") << "open " << open;
        s->setInt("cash", open);
        s->flush();
    }
}

TEST_F(StoreTest, KilledProcessKeepsExactlyWhatWasFlushed) {
    struct Case {
        const char* name;
        std::function<void(SqliteStore&)> work;
        // nullopt means the key must be absent. The checks below read with default -1, so
        // value_or(-1) covers both outcomes.
        std::optional<int> after;  // "cash" on the next start
    };
    const Case cases[] = {
        {"flushed write survives", [](SqliteStore& s) { s.setInt("cash", 1); s.flush(); }, 1},
        {"unflushed write is lost", [](SqliteStore& s) { s.setInt("cash", 1); }, std::nullopt},
        {"unflushed overwrite falls back to the flushed value",
         [](SqliteStore& s) { s.setInt("cash", 1); s.flush(); s.setInt("cash", 2); }, 1},
        {"unflushed delete is lost",
         [](SqliteStore& s) { s.setInt("cash", 1); s.flush(); s.deleteKey("cash"); }, 1},
        {"focus-loss commit survives", [](SqliteStore& s) { s.setInt("cash", 3); s.commitPending(); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyDir();
        // The store is opened inside the child, as an SQLite connection must not be carried across
        // a fork. If the open fails, _exit(1) ends the child before it reports completion, so
        // runThenKill returns false and the assertion stops the test.
        ASSERT_TRUE(test::runThenKill([&] {
            auto s = SqliteStore::open(path_, nullptr);
            if (!s) _exit(1);
            c.work(*s);
            (void)s.release();  // the kill, not a destructor, ends this store
        }));
        auto s = openStore();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->hasKey("cash"), c.after.has_value());
        EXPECT_EQ(s->getInt("cash", -1), c.after.value_or(-1));
    }
}

// A child that runs work on a fresh store and then SIGKILLs itself wherever work says
// (die() may be called inside a transaction). True if it died by that kill.
bool runUntilKilled(const std::string& path, const std::function<void(SqliteStore&, void (*die)())>& work) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // Stops a child that hangs in work. It would then die of SIGALRM rather than SIGKILL, so
        // the function returns false instead of blocking in waitpid for good.
        alarm(30);
        auto s = SqliteStore::open(path, nullptr);
        if (!s) _exit(1);
        // The lambda captures nothing, which is what lets it convert to the plain function pointer
        // that work expects.
        work(*s, [] { raise(SIGKILL); });
        raise(SIGKILL);  // the kill, not a destructor, ends this store
        _exit(2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Tells the intended kill from other endings: a failed open exits with status 1 and a crash
    // ends with another signal, and both give false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST_F(StoreTest, KilledProcessKeepsATransactionWholeOrNotAtAll) {
    // A reward's two keys: the coins and the flag that pays them once. Every write below
    // is followed by a flush, as the progress store's properties do.
    struct Case {
        const char* name;
        std::function<void(SqliteStore&, void (*)())> work;
        int cash, paid;  // on the next start; -1 absent
    };
    // Sets the flag before the coins and flushes after each. Outside a transaction, a kill between
    // the two flushes would leave paid=1 with cash still 100, a reward marked as paid but never
    // received.
    auto pay = [](SqliteStore& s) {
        s.setInt("paid", 1);
        s.flush();
        s.setInt("cash", 600);
        s.flush();
    };
    // Each case starts from a committed cash=100 with paid absent. A kill before the outermost
    // transaction ends must leave 100 and -1, even if an inner one has already returned; a kill
    // after it must leave both new values. In the last case the cash=300 written beforehand is
    // committed together with the flag.
    const Case cases[] = {
        {"killed between the two writes",
         [&](SqliteStore& s, void (*die)()) { s.transaction([&] { s.setInt("paid", 1); s.flush(); die(); }); }, 100, -1},
        {"killed after both writes, before the end",
         [&](SqliteStore& s, void (*die)()) { s.transaction([&] { pay(s); die(); }); }, 100, -1},
        {"killed inside a nested transaction",
         [&](SqliteStore& s, void (*die)()) { s.transaction([&] { s.transaction([&] { pay(s); }); die(); }); }, 100, -1},
        {"killed right after the end",
         [&](SqliteStore& s, void (*)()) { EXPECT_TRUE(s.transaction([&] { pay(s); })); }, 600, 1},
        {"a write pending from before goes with it",
         [&](SqliteStore& s, void (*)()) { s.setInt("cash", 300); s.transaction([&] { s.setInt("paid", 1); }); }, 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyDir();
        {
            // This scope commits the starting balance and closes the store before runUntilKilled
            // forks, so the child inherits no open connection.
            auto s = openStore();
            ASSERT_TRUE(s);
            s->setInt("cash", 100);
            s->flush();
        }
        ASSERT_TRUE(runUntilKilled(path_, c.work));
        auto s = openStore();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->getInt("cash", -1), c.cash);
        EXPECT_EQ(s->getInt("paid", -1), c.paid);
    }
}

TEST_F(StoreTest, TransactionThatThrowsUndoesOnlyItsOwnWrites) {
    auto s = openStore();
    ASSERT_TRUE(s);
    s->setInt("before", 1);  // pending, not flushed
    // The exception must undo the batch and still reach the caller. The flush inside must not
    // commit, or "inside" could no longer be rolled back.
    EXPECT_THROW(s->transaction([&] {
        s->setInt("inside", 2);
        EXPECT_EQ(s->getInt("inside", 0), 2);  // reads see the batch's writes
        s->flush();
        EXPECT_TRUE(s->hasPendingWrites()) << "a flush inside a transaction must not commit";
        throw std::runtime_error("no");
    }), std::runtime_error);
    EXPECT_FALSE(s->hasKey("inside"));
    // The earlier write survives the rollback although it was never flushed, so undoing a batch
    // must not discard what was pending before it began.
    EXPECT_EQ(s->getInt("before", 0), 1);
    // The store is usable afterwards and a later transaction commits.
    EXPECT_TRUE(s->transaction([&] { s->setInt("after", 3); }));
    EXPECT_FALSE(s->hasPendingWrites());
    // The successful transaction commits "before" along with "after", with no separate flush.
    EXPECT_EQ(rawRows(path_), (std::set<std::string>{"before|int", "after|int"}));
}

// The inner scope ends without a flush, so the store's destructor has to do the commit.
TEST_F(StoreTest, NormalCloseCommitsPendingWrites) {
    {
        auto s = openStore();
        ASSERT_TRUE(s);
        s->setInt("control", 2);
        s->setString("SavedDate", "2026-12-24");
    }
    auto s = openStore();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getInt("control", 0), 2);
    EXPECT_EQ(s->getString("SavedDate", ""), "2026-12-24");
}

TEST_F(StoreTest, KeysAreStoredLiterally) {
    // Covers text that would be altered or misread if keys were pasted into SQL or matched by
    // pattern: quotes, comment marks, LIKE wildcards, parameter names, the empty key and an inner
    // NUL. The NUL key passes its length, 6, because a bare literal would stop at "nul".
    const std::vector<std::string> keys = {
        "it's",  "\"quoted\"", "'); DROP TABLE entries; --", "x' OR '1'='1",
        "%",     "a_c",        "back\\slash",                "",
        "?1",    ":name",      "@p",                         "$x",
        "semi;", "two words",  "ünï",                        std::string("nul\0in", 6),
    };
    {
        auto s = openStore();
        ASSERT_TRUE(s);
        // Each key's value is its own index, so two keys that collapsed into one row would show up
        // as a wrong number for the earlier one.
        for (size_t i = 0; i < keys.size(); ++i) s->setInt(keys[i], static_cast<int>(i));
        // Matching is by equality, never by pattern.
        EXPECT_FALSE(s->hasKey("abc"));
        // Would be true if "nul\0in" had been cut at its NUL; in the same way "abc" would match
        // "a_c" if the underscore acted as a wildcard.
        EXPECT_FALSE(s->hasKey("nul"));
        for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(s->getInt(keys[i], -1), static_cast<int>(i)) << keys[i];
    }
    std::set<std::string> want;
    for (const auto& k : keys) want.insert(k + "|int");
    EXPECT_EQ(rawRows(path_), want);
}

// Bytes of a real store holding n entries of about 200 bytes each.
std::string storeBytes(const std::string& path, int n) {
    {
        // The scope closes the store before the file is read. Closing commits the entries, and
        // when SQLite closes the last connection it moves the write-ahead log into the main file,
        // so that one file holds everything.
        auto s = SqliteStore::open(path, nullptr);
        for (int i = 0; i < n; ++i) s->setString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
    }
    std::string bytes = readBytes(path);
    // Frees the path, so the next helper call can build a different database under the same
    // scratch name.
    fs::remove(path);
    return bytes;
}

// Builds the file with SQLite alone, bypassing the store, to get valid databases that the store
// did not lay out.
std::string databaseBytes(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::string bytes = readBytes(path);
    fs::remove(path);
    return bytes;
}

TEST_F(StoreTest, FileThatIsNotAStoreIsSetAsideAndReplaced) {
    const std::string scratch = dir_.file("scratch.db");
    // The fixed seed gives the same garbage on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string garbage(4096, '\0');
    for (char& c : garbage) c = static_cast<char>(rng());
    const std::string full = storeBytes(scratch, 400);
    std::string damagedPage = full;
    // Overwrites bytes 8192 to 12287 and leaves the file's header intact, so this damage cannot be
    // found by looking at the start of the file alone.
    std::fill(damagedPage.begin() + 2 * 4096, damagedPage.begin() + 3 * 4096, '\xAB');

    struct Case {
        const char* name;
        std::string bytes;
        std::string wal;  // a -wal companion, if any
    };
    const std::vector<Case> cases = {
        {"garbage bytes", garbage, ""},
        {"a text file", "cash=250\n", ""},
        {"truncated store", full.substr(0, full.size() / 2), ""},
        {"store with a damaged page", damagedPage, ""},
        {"another program's database", databaseBytes(scratch, "CREATE TABLE scores(name, points);"), ""},
        {"entries table of another shape", databaseBytes(scratch, "CREATE TABLE entries(k, v);"), ""},
        {"store of a newer layout",
         databaseBytes(scratch, "CREATE TABLE entries(key TEXT PRIMARY KEY, type, value);"
                                "PRAGMA user_version = 2;"),
         ""},
        {"garbage with a write-ahead log", garbage, "wal bytes that belong to the bad file"},
    };
    // regex_match needs the whole name to fit, so a set-aside "-wal" companion is not counted as a
    // second copy.
    const std::regex asideName(R"(store\.db\.corrupt-\d{8}-\d{6})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyDir();
        writeBytes(path_, c.bytes);
        if (!c.wal.empty()) writeBytes(path_ + "-wal", c.wal);

        std::string report;
        ::testing::internal::CaptureStderr();
        // Opens directly rather than through openStore() so that stderr capture wraps just this
        // call; the message is expected both in report and on stderr.
        auto s = SqliteStore::open(path_, &report);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(s);

        std::vector<std::string> asides;
        for (const auto& name : filesInDir())
            if (std::regex_match(name, asideName)) asides.push_back(name);
        ASSERT_EQ(asides.size(), 1u) << ::testing::PrintToString(filesInDir());
        const std::string aside = asides[0];
        EXPECT_EQ(readBytes(dir_.file(aside)), c.bytes);
        if (!c.wal.empty()) {
            // The log has to move with its database: it belongs to the old file, and left in place
            // it would sit beside the fresh store under the name SQLite looks for.
            EXPECT_EQ(readBytes(dir_.file(aside + "-wal")), c.wal);
            EXPECT_NE(readBytes(path_ + "-wal"), c.wal);  // the fresh store has its own
        }
        EXPECT_NE(report.find("not a readable store"), std::string::npos) << report;
        EXPECT_NE(report.find(aside), std::string::npos) << report;
        EXPECT_NE(err.find(report), std::string::npos) << err;

        // The fresh store starts empty, works, and is accepted as-is next time.
        EXPECT_FALSE(s->hasKey("key0"));
        s->setInt("cash", 5);
        s->flush();
        // Closes the store before reopening. The assignment below would otherwise open the second
        // one while the first was still alive.
        s.reset();
        s = openStore(&report);
        ASSERT_TRUE(s);
        EXPECT_EQ(report, "");
        EXPECT_EQ(s->getInt("cash", 0), 5);
    }
}

TEST_F(StoreTest, RepeatedSetAsideNeverReplacesAnEarlierCopy) {
    // The three passes can fall within the same second, where a name made from the time alone
    // would repeat. The looser name pattern below leaves room for extra digits, and the contents
    // are compared as a multiset, so a lost or overwritten copy fails the test.
    const std::vector<std::string> bad = {"first bad file", "second bad file", "third bad file"};
    for (const std::string& bytes : bad) {
        writeBytes(path_, bytes);
        ::testing::internal::CaptureStderr();
        auto s = SqliteStore::open(path_, nullptr);
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(s);
    }
    const std::regex asideName(R"(store\.db\.corrupt-[0-9-]+)");
    std::multiset<std::string> kept;
    for (const auto& name : filesInDir())
        if (std::regex_match(name, asideName)) kept.insert(readBytes(dir_.file(name)));
    EXPECT_EQ(kept, std::multiset<std::string>(bad.begin(), bad.end()));
}

TEST_F(StoreTest, NewOrEmptyFileOpensQuietly) {
    for (bool emptyFile : {false, true}) {
        SCOPED_TRACE(emptyFile ? "empty file" : "no file");
        emptyDir();
        if (emptyFile) writeBytes(path_, "");  // created, then killed before the first write
        // Filled in advance to show that a quiet open clears the caller's string rather than
        // leaving it untouched.
        std::string report = "stale";
        auto s = openStore(&report);
        ASSERT_TRUE(s);
        EXPECT_EQ(report, "");
        // "store.db" is a prefix of its companions' names, so it sorts ahead of "store.db-shm" and
        // "store.db-wal" if they exist.
        EXPECT_EQ(filesInDir().front(), "store.db");
        for (const auto& name : filesInDir()) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
    }
}

TEST_F(StoreTest, UnopenablePathIsReportedAndNothingMoves) {
    fs::create_directory(path_);  // a folder where the file should be
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"folder in the way", path_},
        {"missing folder", dir_.file("missing/store.db")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string report;
        ::testing::internal::CaptureStderr();
        auto s = SqliteStore::open(c.path, &report);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(s, nullptr);
        EXPECT_NE(report.find(c.path), std::string::npos) << report;
        EXPECT_NE(err.find(report), std::string::npos) << err;
        // A single entry means that the folder in the way was not renamed and that "missing" was
        // not created to make the second path work.
        EXPECT_EQ(filesInDir(), std::vector<std::string>{"store.db"});
        EXPECT_TRUE(fs::is_directory(path_));
    }
}

// Lines longer than the buffer arrive in pieces and are joined again. If the command cannot be
// started, the result is an empty string.
std::string runCommand(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

TEST_F(StoreTest, CommandLineClientReadsTheOpenStore) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 client";
    auto s = openStore();
    ASSERT_TRUE(s);
    s->setInt("cash", 250);
    s->setFloat("sounds", -80.f);
    s->setString("SavedDate", "2026-12-24");
    s->flush();
    s->setInt("control", 1);  // not flushed: invisible to another process

    const std::string client = "sqlite3 -batch '" + path_ + "' ";
    // Rows follow byte order, which puts the capital S before the lower-case keys. The -80.0 shows
    // the float is held as a number, and "control" is missing because it is still uncommitted.
    EXPECT_EQ(runCommand(client + "'SELECT key, type, value FROM entries ORDER BY key'"),
              "SavedDate|text|2026-12-24\ncash|int|250\nsounds|float|-80.0\n");
    EXPECT_EQ(runCommand(client + "'PRAGMA journal_mode; PRAGMA integrity_check'"), "wal\nok\n");
}

TEST(StoreServiceDeathTest, StoreBeforeSetupAbortsWithAHint) {
    // Clears a store that an earlier test may have left active. EXPECT_DEATH then runs store() in
    // a child process and looks for the setter's name in its stderr.
    setActiveStore(nullptr);
    EXPECT_DEATH(store(), "setActiveStore");
}

TEST(DataDirTest, ResolvesOverrideThenXdgThenHome) {
    test::TempDir root;
    // Copies the value at once, because the pointer from getenv may stop being valid when setenv
    // changes the variable.
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // Keeps unset and empty apart: nullopt removes the variable, while "" sets it to an empty
    // string. The table relies on this for its two separate home cases.
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    };
    const auto oldHome = saved("HOME");
    const auto oldXdg = saved("XDG_DATA_HOME");
    setenv("HOME", root.file("home").c_str(), 1);

    const struct {
        const char* name;
        std::string overrideDir;
        std::optional<std::string> xdg;
        std::string want;
    } cases[] = {
        {"override wins", root.file("mine"), root.file("xdg"), root.file("mine")},
        {"XDG_DATA_HOME", "", root.file("xdg"), root.file("xdg/ridgeback")},
        {"home when XDG unset", "", std::nullopt, root.file("home/.local/share/ridgeback")},
        {"home when XDG empty", "", "", root.file("home/.local/share/ridgeback")},
        {"home when XDG relative", "", "relative/dir", root.file("home/.local/share/ridgeback")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restore("XDG_DATA_HOME", c.xdg);
        const std::string got = resolveDataDir(c.overrideDir);
        EXPECT_EQ(fs::path(got), fs::path(c.want));
        // The test creates none of these folders itself, so their existence shows that
        // resolveDataDir makes the folder, including parents such as .local/share.
        EXPECT_TRUE(fs::is_directory(got));
    }

    // The loop uses EXPECT rather than ASSERT, so a failed case still reaches these lines and
    // later tests see the original environment.
    restore("HOME", oldHome);
    restore("XDG_DATA_HOME", oldXdg);
}

}  // namespace
}  // namespace rb
