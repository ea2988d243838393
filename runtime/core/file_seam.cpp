/*
 * Reads content through SDL's RWops, as a whole file in a string or in pieces from a stream kept
 * open. Both ways share one opening helper that refuses folders and gives a reason on failure; the
 * readability test gives none. Whole reads and tests close their handle before returning, while a
 * FileStream holds its own until it is reopened or destroyed.
 */
#include "runtime/core/file_seam.h"

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace rb {

namespace {

SDL_RWops* openForReading(const std::string& path, std::string& error) {
    // With an error_code a missing path gives false instead of an exception, so the open below can
    // give the reason.
    std::error_code ec;
    // Reading a folder "succeeds" as an empty file on some systems: refuse it by name.
    if (std::filesystem::is_directory(path, ec)) {
        error = "is a folder, not a file";
        return nullptr;
    }
    SDL_RWops* f = SDL_RWFromFile(path.c_str(), "rb");
    if (!f) error = errno == ENOENT ? "no such file" : std::string("cannot open: ") + SDL_GetError();
    return f;
}

}  // namespace

bool readFileBytes(const std::string& path, std::string& out, std::string& error) {
    out.clear();
    SDL_RWops* f = openForReading(path, error);
    if (!f) return false;
    const Sint64 size = SDL_RWsize(f);
    if (size > 0) out.reserve(static_cast<std::size_t>(size));
    char buf[64 * 1024];
    while (true) {
        const size_t n = SDL_RWread(f, buf, 1, sizeof buf);
        if (n == 0) break;
        out.append(buf, n);
    }
    SDL_RWclose(f);
    // An unknown (negative) size skips this check. On a short read out keeps the part that was
    // read.
    if (size > 0 && out.size() != static_cast<std::size_t>(size)) {
        error = "read " + std::to_string(out.size()) + " of " + std::to_string(size) + " bytes";
        return false;
    }
    return true;
}

FileStream::~FileStream() {
    if (rw_) SDL_RWclose(static_cast<SDL_RWops*>(rw_));
}

bool FileStream::open(const std::string& path, std::string& error) {
    SDL_RWops* f = openForReading(path, error);
    if (!f) return false;
    const Sint64 size = SDL_RWsize(f);
    if (size < 0) {
        error = std::string("cannot tell its size: ") + SDL_GetError();
        SDL_RWclose(f);
        return false;
    }
    // The old handle goes only once the new file is open and measured, so a failed open leaves the
    // earlier file usable.
    if (rw_) SDL_RWclose(static_cast<SDL_RWops*>(rw_));
    rw_ = f;
    size_ = static_cast<std::size_t>(size);
    return true;
}

// Seeks on each call, so reads need no order. With size 10, offset 8 and n 4 it returns 2.
std::size_t FileStream::readAt(std::size_t offset, void* out, std::size_t n) {
    if (!rw_ || offset >= size_ || n == 0) return 0;
    auto* f = static_cast<SDL_RWops*>(rw_);
    if (SDL_RWseek(f, static_cast<Sint64>(offset), RW_SEEK_SET) < 0) return 0;
    std::size_t got = 0;
    while (got < n) {
        const size_t r = SDL_RWread(f, static_cast<char*>(out) + got, 1, n - got);
        if (r == 0) break;
        got += r;
    }
    return got;
}

bool fileReadable(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    SDL_RWops* f = SDL_RWFromFile(path.c_str(), "rb");
    if (!f) return false;
    SDL_RWclose(f);
    return true;
}

}  // namespace rb
