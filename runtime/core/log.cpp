#include "runtime/core/log.h"

#include <cstdio>
#include <mutex>

namespace rb {

namespace {
LogLevel g_level = LogLevel::Info;
LogSink g_sink;
std::mutex g_mutex;  // system timer threads may log too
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
    std::lock_guard<std::mutex> lk(g_mutex);
    if (g_sink) g_sink(level, area, text);  // tests see every line, whatever the level
    if (level < g_level) return;
    std::fprintf(stderr, "[%s] %.*s: %.*s\n", levelName(level), static_cast<int>(area.size()), area.data(),
                 static_cast<int>(text.size()), text.data());
}

}  // namespace rb
