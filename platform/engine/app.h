#pragma once
// The application around the game: quitting, links, the data folder, the log.
#include <functional>
#include <string>
#include <string_view>

namespace rb {

enum class LogLevel { Debug, Info, Warn, Error };

// The one rule for links handed to the system: a web page, "http://" or "https://" (the
// scheme in any case) followed by an address, with no space or control character in it.
// Anything else (javascript:, file:, intent:, a bare path) is refused by App::openUrl.
inline bool isWebLink(std::string_view url) {
    auto schemeIs = [&](std::string_view s) {
        if (url.size() <= s.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != s[i]) return false;
        }
        return true;
    };
    if (!schemeIs("http://") && !schemeIs("https://")) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

// One logger for the whole program. Debug lines are off unless enabled (--log-level).
void logLine(LogLevel level, std::string_view area, std::string_view text);
inline void logDebug(std::string_view area, std::string_view t) { logLine(LogLevel::Debug, area, t); }
inline void logInfo(std::string_view area, std::string_view t) { logLine(LogLevel::Info, area, t); }
inline void logWarn(std::string_view area, std::string_view t) { logLine(LogLevel::Warn, area, t); }
inline void logError(std::string_view area, std::string_view t) { logLine(LogLevel::Error, area, t); }

class App {
public:
    virtual ~App() = default;
    // Ends the program after the current frame.
    virtual void quit() = 0;
    virtual bool quitting() const = 0;
    // Opens a web link (isWebLink) in the system's browser; headless runs only record
    // it. Any other link is logged and dropped.
    virtual void openUrl(std::string_view url) = 0;
    virtual const std::string& dataDir() const = 0;
    virtual const std::string& contentDir() const = 0;
    // True while the program is headless (no window, no sound device).
    virtual bool headless() const = 0;
    // Whether the app has the input focus (a full-screen ad or share sheet takes it).
    virtual bool focused() const = 0;
};
App& app();

// The game's reset of what it keeps in memory across scene loads (its statics): every
// Runtime::create runs it first, so each runtime starts as a fresh process does.
void setGameStateReset(void (*reset)());

// Game state that scripted runs print with `print NAME` when no node shows it: fields
// returns the probe's JSON fields, e.g. "\"vehicle\":3".
void registerGameProbe(const std::string& name, std::function<std::string()> fields);

}  // namespace rb
