#pragma once
// The application around the game: quitting, links, the data folder, the log.
#include <functional>
#include <string>
#include <string_view>

namespace rb {

enum class LogLevel { Debug, Info, Warn, Error };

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
    // Opens a link in the system's browser; headless runs only record it.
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
