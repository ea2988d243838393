/*
 * Stores typed key-value entries in a SQLite database, using a fixed set of statements prepared
 * once when the store opens. Reads look up a row and hand back the caller's default unless the
 * stored type name matches. Writes and deletes open a transaction if none is running and leave it
 * open, so changes gather until commitPending() succeeds. SQLite's own autocommit state tells
 * whether such a transaction exists, while batchDepth_ holds commits back as long as a
 * transaction() body runs.
 */
#include "runtime/store/sqlite_store.h"

#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "runtime/store/store_file.h"

namespace rb {
namespace {

// These names are saved in the type column, so changing one makes entries already on disk read as
// their defaults.
constexpr std::string_view kInt = "int";
constexpr std::string_view kFloat = "float";
constexpr std::string_view kText = "text";

// Indexed by SqliteStore::Statement. Keys and values only ever travel as parameters.
constexpr const char* kSql[] = {
    "SELECT type, value FROM entries WHERE key = ?1",
    "INSERT INTO entries(key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
    "SELECT 1 FROM entries WHERE key = ?1",
    "DELETE FROM entries WHERE key = ?1",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "SAVEPOINT rb_batch",
    "RELEASE rb_batch",
    "ROLLBACK TO rb_batch",
};

// Resets a statement when the call that used it returns, so no bound view outlives the
// call and no read keeps a snapshot open.
struct InUse {
    sqlite3_stmt* s;
    ~InUse() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

// SQLITE_STATIC means SQLite does not copy the text: v must stay alive until the statement is
// reset.
int bindText(sqlite3_stmt* s, int index, std::string_view v) {
    // An empty view may have no data pointer, which SQLite would bind as NULL.
    return sqlite3_bind_text64(s, index, v.empty() ? "" : v.data(), v.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

// Each line goes to stderr and to the caller's report.
struct Report {
    std::string* out;
    void line(const std::string& text) const {
        std::fprintf(stderr, "store: %s\n", text.c_str());
        if (!out) return;
        if (!out->empty()) *out += '\n';
        *out += text;
    }
};

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, std::string* report) {
    using store_file::Verdict;
    if (report) report->clear();
    const Report rep{report};

    store_file::Opened file = store_file::open(path);
    if (file.verdict == Verdict::NotAStore) {
        std::string why;
        const std::string aside = store_file::setAside(path, &why);
        if (aside.empty()) {
            rep.line(path + " is not a readable store (" + file.why +
                     ") and could not be moved aside (" + why + "); left it untouched");
            return nullptr;
        }
        rep.line(path + " is not a readable store (" + file.why + "); moved it to " + aside +
                 " and started a fresh store");
        // Tried once more only: a second NotAStore fails the check below and returns null.
        file = store_file::open(path);
    }
    if (file.verdict != Verdict::Store && file.verdict != Verdict::Blank) {
        rep.line("cannot open " + path + ": " + file.why);
        return nullptr;
    }

    // The constructor is private, so make_unique cannot reach it. From here the store owns the
    // connection, and the early return below closes it through the destructor.
    std::unique_ptr<SqliteStore> store(new SqliteStore(file.db, path));
    std::string why;
    // prepare() has to come first: SQLite refuses to compile statements that name the entries
    // table while that table does not exist.
    if (!store_file::prepare(file.db, file.verdict == Verdict::Blank, &why) ||
        !store->prepareAll(&why)) {
        rep.line("cannot set up " + path + ": " + why);
        return nullptr;
    }
    return store;
}

SqliteStore::SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

SqliteStore::~SqliteStore() {
    // Committing needs its prepared statement, so it comes before the finalizing; closing with the
    // transaction still open would roll the writes back.
    commitPending();
    for (sqlite3_stmt* s : stmt_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

bool SqliteStore::prepareAll(std::string* error) {
    for (int i = 0; i < kStatementCount; ++i) {
        // A failure leaves this and the later slots null, which the destructor copes with:
        // finalizing null does nothing.
        if (sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmt_[i], nullptr) !=
            SQLITE_OK) {
            *error = sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

// Call it right after the failing step, since SQLite's message describes the latest failed call on
// the connection. The key is printed by length because a view need not end in a zero byte.
void SqliteStore::warn(const char* what, std::string_view key) const {
    std::fprintf(stderr, "store: %s of \"%.*s\" in %s failed: %s\n", what,
                 static_cast<int>(key.size()), key.data(), path_.c_str(), sqlite3_errmsg(db_));
}

// A missing key, another type or a failed read leaves onRow uncalled, so the getters keep the
// default they start from. For example, getInt() on an entry saved by setFloat() returns def.
template <class OnRow>
void SqliteStore::readTyped(std::string_view key, std::string_view type, OnRow&& onRow) {
    sqlite3_stmt* s = stmt_[kSelect];
    const InUse use{s};
    bindText(s, 1, key);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (stored && type == stored) onRow(s);
    } else if (rc != SQLITE_DONE) {
        warn("read", key);
    }
}

bool SqliteStore::beginIfNeeded() {
    // Non-zero autocommit means no transaction is open. Asking SQLite instead of keeping a flag
    // stays right even after SQLite has rolled back by itself. BEGIN IMMEDIATE takes the write
    // lock here, so a busy file shows up before the write.
    if (!sqlite3_get_autocommit(db_)) return true;
    const InUse use{stmt_[kBegin]};
    return sqlite3_step(stmt_[kBegin]) == SQLITE_DONE;
}

// The upsert replaces the type along with the value, so setInt() followed by setString() on one
// key leaves a single text entry.
template <class BindValue>
void SqliteStore::write(std::string_view key, std::string_view type, BindValue&& bindValue) {
    // Should the transaction not open, the write still goes through, committing itself.
    if (!beginIfNeeded()) warn("begin before write", key);
    sqlite3_stmt* s = stmt_[kUpsert];
    const InUse use{s};
    bindText(s, 1, key);
    bindText(s, 2, type);
    bindValue(s);
    if (sqlite3_step(s) != SQLITE_DONE) warn("write", key);
}

int SqliteStore::getInt(std::string_view key, int def) {
    int v = def;
    readTyped(key, kInt, [&](sqlite3_stmt* s) {
        const sqlite3_int64 x = sqlite3_column_int64(s, 1);
        // A stored 3000000000 does not fit a 32-bit int and yields def, not a truncated number.
        if (x >= INT_MIN && x <= INT_MAX) v = static_cast<int>(x);
    });
    return v;
}

float SqliteStore::getFloat(std::string_view key, float def) {
    float v = def;
    readTyped(key, kFloat, [&](sqlite3_stmt* s) {
        // SQLite keeps NaN as NULL; give back what was written.
        v = sqlite3_column_type(s, 1) == SQLITE_NULL
                ? std::numeric_limits<float>::quiet_NaN()
                : static_cast<float>(sqlite3_column_double(s, 1));
    });
    return v;
}

std::string SqliteStore::getString(std::string_view key, std::string_view def) {
    std::string v(def);
    readTyped(key, kText, [&](sqlite3_stmt* s) {
        // Fetch the text before its byte count, as the text call may convert the value and change
        // its length. Using the count keeps strings with zero bytes inside whole.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        v.assign(p ? p : "", p ? static_cast<size_t>(sqlite3_column_bytes(s, 1)) : 0);
    });
    return v;
}

void SqliteStore::setInt(std::string_view key, int value) {
    write(key, kInt, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, value); });
}

void SqliteStore::setFloat(std::string_view key, float value) {
    write(key, kFloat, [&](sqlite3_stmt* s) {
        if (std::isnan(value)) sqlite3_bind_null(s, 3);
        else sqlite3_bind_double(s, 3, value);
    });
}

void SqliteStore::setString(std::string_view key, std::string_view value) {
    write(key, kText, [&](sqlite3_stmt* s) { bindText(s, 3, value); });
}

// Ignores the type, so it can be true for a key whose getInt() still returns the default. A failed
// lookup is reported and counts as absent.
bool SqliteStore::hasKey(std::string_view key) {
    sqlite3_stmt* s = stmt_[kHas];
    const InUse use{s};
    bindText(s, 1, key);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) warn("lookup", key);
    return rc == SQLITE_ROW;
}

// Deleting a missing key is no error, but it still leaves a transaction open, so
// hasPendingWrites() turns true.
void SqliteStore::deleteKey(std::string_view key) {
    if (!beginIfNeeded()) warn("begin before delete", key);
    sqlite3_stmt* s = stmt_[kDelete];
    const InUse use{s};
    bindText(s, 1, key);
    if (sqlite3_step(s) != SQLITE_DONE) warn("delete", key);
}

// Inside a transaction() body this commits nothing.
void SqliteStore::flush() { commitPending(); }

// If the transaction cannot start, body is not run and the result is false. A nested call sets no
// savepoint: its true does not mean committed, and if the outer body catches its exception, the
// nested writes stay.
bool SqliteStore::transaction(const std::function<void()>& body) {
    if (batchDepth_ > 0) {  // joins the outer one, which commits
        ++batchDepth_;
        // Lowers the depth on a throw too, for example from 2 back to 1.
        struct Leave { int& d; ~Leave() { --d; } } leave{batchDepth_};
        body();
        return true;
    }
    auto step = [this](Statement st) {
        const InUse use{stmt_[st]};
        return sqlite3_step(stmt_[st]) == SQLITE_DONE;
    };
    // The savepoint sits inside the write transaction, so undoing the body never undoes
    // writes made before it.
    if (!beginIfNeeded() || !step(kSavepoint)) {
        std::fprintf(stderr, "store: cannot start a transaction in %s: %s\n", path_.c_str(), sqlite3_errmsg(db_));
        return false;
    }
    batchDepth_ = 1;
    try {
        body();
    } catch (...) {
        // Must be cleared before rethrowing, or later commitPending() calls would keep putting the
        // commit off.
        batchDepth_ = 0;
        // ROLLBACK TO undoes the body's writes but keeps the savepoint, which RELEASE then
        // removes. Writes made before the body remain pending, uncommitted.
        if (!step(kRollbackTo) || !step(kRelease))
            std::fprintf(stderr, "store: undoing a failed transaction in %s failed: %s\n", path_.c_str(),
                         sqlite3_errmsg(db_));
        throw;
    }
    batchDepth_ = 0;
    // Releasing only merges the savepoint into the open transaction; the commit that follows makes
    // it durable, and it needs batchDepth_ at 0 to act.
    if (!step(kRelease)) {
        std::fprintf(stderr, "store: closing a transaction in %s failed: %s\n", path_.c_str(), sqlite3_errmsg(db_));
        return false;
    }
    return commitPending();
}

bool SqliteStore::hasPendingWrites() const { return !sqlite3_get_autocommit(db_); }

bool SqliteStore::commitPending() {
    // The commit statement is null when setup failed early and the destructor calls this.
    if (!stmt_[kCommit] || !hasPendingWrites()) return true;
    if (batchDepth_ > 0) return true;  // the running transaction commits at its end
    const InUse use{stmt_[kCommit]};
    if (sqlite3_step(stmt_[kCommit]) == SQLITE_DONE) return true;
    // A busy commit leaves the transaction open for the next try; any other failure has
    // rolled it back.
    std::fprintf(stderr, "store: commit to %s failed: %s (%s)\n", path_.c_str(),
                 sqlite3_errmsg(db_),
                 hasPendingWrites() ? "writes kept for the next flush"
                                    : "writes since the last flush are lost");
    return false;
}

// The level belongs to the connection, not the file, so it is read through db_. Gives -1 if it
// cannot be read.
int SqliteStore::synchronousLevel() const {
    sqlite3_stmt* st = nullptr;
    int level = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA synchronous", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        level = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return level;
}

std::string SqliteStore::journalMode() const {
    sqlite3_stmt* st = nullptr;
    std::string mode;
    // Copied out before finalizing, which frees SQLite's text; the result is empty on failure.
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char* t = sqlite3_column_text(st, 0)) mode = reinterpret_cast<const char*>(t);
    sqlite3_finalize(st);
    return mode;
}

}  // namespace rb
