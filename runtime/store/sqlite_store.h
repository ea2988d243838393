#pragma once
// rb::Store on one SQLite file: table entries(key TEXT PRIMARY KEY, type, value).
//
// Durability: the first write after a commit opens a transaction; flush() commits it
// (WAL, synchronous=FULL), so a killed process keeps everything up to the last flush and
// nothing after it. The runtime calls commitPending() on focus loss; the destructor calls
// it at a normal exit. All calls come from the main thread.
//
// transaction() marks its writes with a savepoint inside that same open transaction and
// commits at its end, so the writes before it are never rolled back with its own.
//
// A file that is not a readable store is moved aside, never overwritten: see open().
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/store.h"
#include "runtime/store/data_dir.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rb {

class SqliteStore final : public Store {
public:
    // Opens or creates the store at path. If the file exists but is not a readable store
    // (not a database, damaged, or another layout), it and its -wal/-shm companions are
    // renamed to "<path>.corrupt-YYYYMMDD-HHMMSS" (plus "-N" if taken) and a fresh store is
    // created. What happened goes to stderr and, if report is given, to *report (empty
    // when the file opened cleanly). Returns null only when no store can be opened at
    // path at all (folder missing or not writable, file locked or unreadable); nothing is
    // moved in that case.
    static std::unique_ptr<SqliteStore> open(const std::string& path, std::string* report);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int getInt(std::string_view key, int def) override;
    float getFloat(std::string_view key, float def) override;
    std::string getString(std::string_view key, std::string_view def) override;

    void setInt(std::string_view key, int value) override;
    void setFloat(std::string_view key, float value) override;
    void setString(std::string_view key, std::string_view value) override;

    bool hasKey(std::string_view key) override;
    void deleteKey(std::string_view key) override;

    void flush() override;
    bool transaction(const std::function<void()>& body) override;

    // Commits writes made since the last commit; the runtime calls it on focus loss.
    // False if the commit failed (reported on stderr; a busy file keeps the writes
    // pending for the next attempt).
    bool commitPending();
    bool hasPendingWrites() const;
    // The live connection's durability: PRAGMA synchronous (2 = FULL) and journal_mode.
    int synchronousLevel() const;
    std::string journalMode() const;

    const std::string& path() const { return path_; }

private:
    enum Statement {
        kSelect, kUpsert, kHas, kDelete, kBegin, kCommit, kSavepoint, kRelease, kRollbackTo,
        kStatementCount
    };

    SqliteStore(sqlite3* db, std::string path);
    bool prepareAll(std::string* error);
    // Runs a read of key; calls onRow(stmt) when the entry exists with the given type.
    template <class OnRow>
    void readTyped(std::string_view key, std::string_view type, OnRow&& onRow);
    // Binds key and type, lets bindValue bind ?3, and stores the entry.
    template <class BindValue>
    void write(std::string_view key, std::string_view type, BindValue&& bindValue);
    bool beginIfNeeded();
    void warn(const char* what, std::string_view key) const;

    sqlite3* db_;
    std::string path_;
    sqlite3_stmt* stmt_[kStatementCount] = {};
    int batchDepth_ = 0;  // transactions running; commits wait until it is 0
};

}  // namespace rb
