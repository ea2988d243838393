#include "runtime/store/store_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <system_error>

namespace rb::store_file {
namespace {

constexpr int kLayoutVersion = 1;
// Long enough to ride out another process's commit, short enough not to stall start-up.
constexpr int kBusyTimeoutMs = 2000;
constexpr std::initializer_list<const char*> kCompanions = {"-wal", "-shm", "-journal"};

// WITHOUT ROWID: the key is the only index a key-value table needs. The value column has
// no declared type, so each value keeps the storage class it was written with. No CHECK
// on type: SQLite built a temporary b-tree for its IN list on every write (40 us instead
// of 1 us here), and a read of an unknown type already falls back to the default.
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS entries("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type TEXT NOT NULL,"
    "  value"
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1380533319;"  // "RIDG", so file(1) and inspectors can tell
    "PRAGMA user_version = 1;"
    "COMMIT;";

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Runs a one-row query; the first column goes to *text (may be null). Returns the
// SQLite result of the step (SQLITE_ROW, SQLITE_DONE or an error).
int queryFirst(sqlite3* db, const char* sql, std::string* text) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW && text) {
        const auto* p = sqlite3_column_text(s, 0);
        text->assign(p ? reinterpret_cast<const char*>(p) : "");
    }
    sqlite3_finalize(s);
    return rc;
}

// Empty when the entries table has our columns, else what is wrong with it.
std::string checkEntriesTable(sqlite3* db, int* rc) {
    sqlite3_stmt* s = nullptr;
    *rc = sqlite3_prepare_v2(db, "PRAGMA table_info(entries)", -1, &s, nullptr);
    if (*rc != SQLITE_OK) return sqlite3_errmsg(db);
    std::string found;
    bool keyIsPrimary = false;
    while ((*rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        if (!found.empty()) found += ", ";
        found += name ? name : "?";
        if (name && std::strcmp(name, "key") == 0) keyIsPrimary = sqlite3_column_int(s, 5) == 1;
    }
    sqlite3_finalize(s);
    if (*rc != SQLITE_DONE) return sqlite3_errmsg(db);
    *rc = SQLITE_OK;
    if (found.empty()) return "no entries table";
    if (found != "key, type, value" || !keyIsPrimary)
        return "entries table has columns (" + found + "), expected (key primary, type, value)";
    return {};
}

Opened judge(sqlite3* db) {
    Opened out;
    auto fail = [&](int rc, std::string why) {
        out.verdict = isDamage(rc) ? Verdict::NotAStore : Verdict::Unopenable;
        out.why = std::move(why);
        return out;
    };
    auto notAStore = [&](std::string why) {
        out.verdict = Verdict::NotAStore;
        out.why = std::move(why);
        return out;
    };

    // The first read of the schema is where garbage and truncation show up.
    std::string text;
    int rc = queryFirst(db, "SELECT count(*) FROM sqlite_master", &text);
    if (rc != SQLITE_ROW) return fail(rc, sqlite3_errmsg(db));
    if (text == "0") {
        out.verdict = Verdict::Blank;
        return out;
    }
    rc = queryFirst(db, "PRAGMA quick_check(1)", &text);
    if (rc != SQLITE_ROW) return fail(rc, sqlite3_errmsg(db));
    if (text != "ok") return notAStore("damaged: " + text);

    rc = queryFirst(db, "PRAGMA user_version", &text);
    if (rc != SQLITE_ROW) return fail(rc, sqlite3_errmsg(db));
    if (text != std::to_string(kLayoutVersion))
        return notAStore("layout version " + text + ", expected " + std::to_string(kLayoutVersion));

    std::string wrong = checkEntriesTable(db, &rc);
    if (rc != SQLITE_OK) return fail(rc, wrong);
    if (!wrong.empty()) return notAStore(wrong);

    out.verdict = Verdict::Store;
    return out;
}

bool exists(const std::string& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

std::string localStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

Opened openAndJudge(const std::string& path, int mode) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, mode | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        Opened out;
        out.why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return out;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    Opened out;
    if ((mode & SQLITE_OPEN_READWRITE) && sqlite3_db_readonly(db, "main") == 1) {
        out.why = "the file is read-only";  // SQLite falls back to read-only silently
    } else {
        out = judge(db);
    }
    if (out.verdict == Verdict::Store || out.verdict == Verdict::Blank) {
        out.db = db;
    } else {
        sqlite3_close_v2(db);
    }
    return out;
}

}  // namespace

Opened open(const std::string& path) {
    if (exists(path)) {
        // Judge it read-only first: a writing connection would replay, checkpoint or
        // delete the companions of a bad file before we could set them aside with it.
        Opened first = openAndJudge(path, SQLITE_OPEN_READONLY);
        sqlite3_close_v2(first.db);
        if (first.verdict == Verdict::NotAStore) return first;
        // Anything else is judged again by the writer, which may also have to recover a
        // journal that a reader cannot.
    }
    return openAndJudge(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool prepare(sqlite3* db, bool blank, std::string* why) {
    std::string mode;
    int rc = queryFirst(db, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_ROW) {
        *why = sqlite3_errmsg(db);
        return false;
    }
    // Some file systems cannot hold the WAL index; the rollback journal is just as durable.
    if (mode != "wal")
        std::fprintf(stderr, "store: WAL unavailable here, journal mode is %s\n", mode.c_str());
    if (sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        (blank && sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr) != SQLITE_OK)) {
        *why = sqlite3_errmsg(db);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

std::string setAside(const std::string& path, std::string* why) {
    const std::string stamp = localStamp();
    for (int n = 0; n < 1000; ++n) {
        std::string aside = path + ".corrupt-" + stamp;
        if (n > 0) aside += "-" + std::to_string(n);
        bool taken = exists(aside);
        for (const char* c : kCompanions) taken = taken || exists(aside + c);
        if (taken) continue;

        // rename() would replace an existing target; the checks above keep it from doing so.
        if (std::rename(path.c_str(), aside.c_str()) != 0) {
            *why = std::strerror(errno);
            return {};
        }
        for (const char* c : kCompanions) {
            const std::string from = path + c;
            if (!exists(from) || std::rename(from.c_str(), (aside + c).c_str()) == 0) continue;
            // A companion left behind would be replayed into, or deleted by, the fresh
            // store: put everything back as it was.
            *why = "cannot move " + from + ": " + std::strerror(errno);
            for (const char* back : kCompanions) {
                if (back == c) break;
                std::rename((aside + back).c_str(), (path + back).c_str());
            }
            std::rename(aside.c_str(), path.c_str());
            return {};
        }
        return aside;
    }
    *why = "no free name for the set-aside copy";
    return {};
}

}  // namespace rb::store_file
