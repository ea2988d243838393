/*
 * Sends each log line to a sink, then, if it passes the level, to stderr and to an optional file
 * with a UTC stamp. The sink, the file handle and the output are guarded by one mutex, so lines
 * from different threads do not mix. Opening a log file first shifts the older ones along.
 */
#include "runtime/core/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace rb {

namespace {
LogLevel g_level = LogLevel::Info;
LogSink g_sink;
std::mutex g_mutex;  // system timer threads may log too
std::FILE* g_file = nullptr;
const char* levelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warn: return "warn";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

void setLogLevel(LogLevel l) { g_level = l; }
LogLevel logLevel() { return g_level; }
void setLogSink(LogSink s) {
    std::lock_guard<std::mutex> lk(g_mutex);
    g_sink = std::move(s);
}

bool parseLogLevel(std::string_view s, LogLevel& out) {
    if (s == "debug") out = LogLevel::Debug;
    else if (s == "info") out = LogLevel::Info;
    else if (s == "warn") out = LogLevel::Warn;
    else if (s == "error") out = LogLevel::Error;
    else return false;
    return true;
}

void logLine(LogLevel level, std::string_view area, std::string_view text) {
    // The sink runs with this mutex held, and std::mutex is not recursive, so a sink must not call
    // logLine or setLogSink itself.
    std::lock_guard<std::mutex> lk(g_mutex);
    if (g_sink) g_sink(level, area, text);  // tests see every line, whatever the level
    if (level < g_level) return;
    std::fprintf(stderr, "[%s] %.*s: %.*s\n", levelName(level), static_cast<int>(area.size()), area.data(),
                 static_cast<int>(text.size()), text.data());
    if (g_file) {
        using namespace std::chrono;
        const auto now = system_clock::now();
        const std::time_t secs = system_clock::to_time_t(now);
        const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
        std::tm utc{};
        gmtime_r(&secs, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
        std::fprintf(g_file, "%s.%03dZ [%s] %.*s: %.*s\n", stamp, ms, levelName(level), static_cast<int>(area.size()),
                     area.data(), static_cast<int>(text.size()), text.data());
        // Pushes the line out of the stdio buffer, so it is not lost if the process crashes.
        std::fflush(g_file);
    }
}

bool openLogFile(const std::string& dir, int keep, std::string& error) {
    namespace fs = std::filesystem;
    std::lock_guard<std::mutex> lk(g_mutex);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    auto name = [&](int i) { return fs::path(dir) / (i == 0 ? std::string("ridgeback.log") : "ridgeback." + std::to_string(i) + ".log"); };
    std::error_code ec;
    fs::remove(name(keep), ec);
    // Runs from the highest number down so that no rename lands on a file still to be moved. With
    // keep 2, file 2 is deleted, 1 becomes 2 and the unnumbered log becomes 1; with keep 0 the old
    // log is just deleted.
    for (int i = keep - 1; i >= 0; --i)
        if (fs::exists(name(i), ec)) fs::rename(name(i), name(i + 1), ec);
    const std::string path = name(0).string();
    g_file = std::fopen(path.c_str(), "w");
    if (!g_file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

void closeLogFile() {
    std::lock_guard<std::mutex> lk(g_mutex);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}

}  // namespace rb
