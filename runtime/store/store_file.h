#pragma once
// The store file as a file: opening and judging it, laying out a fresh one, moving a bad
// one aside. Internal to runtime/store.
#include <sqlite3.h>

#include <string>

namespace rb::store_file {

enum class Verdict {
    Store,       // our layout, intact
    Blank,       // a database with nothing in it (new file, or created but never written)
    NotAStore,   // garbage, damaged or another layout: to be set aside
    Unopenable,  // cannot be opened or read now (permissions, lock, I/O): leave it alone
};

struct Opened {
    sqlite3* db = nullptr;  // open when verdict is Store or Blank, else null
    Verdict verdict = Verdict::Unopenable;
    std::string why;        // for NotAStore and Unopenable
};

// Opens path (creating it if absent) and judges what it holds.
Opened open(const std::string& path);

// WAL and synchronous=FULL, then the table if the file is blank.
bool prepare(sqlite3* db, bool blank, std::string* why);

// Renames path and any -wal/-shm/-journal companions to "<path>.corrupt-<local time>"
// (with "-N" added if taken), companions keeping their suffix so the set-aside copy still
// opens whole. Returns the new name, or empty with *why if the main file could not be
// moved.
std::string setAside(const std::string& path, std::string* why);

}  // namespace rb::store_file
