#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/app.h"

namespace rb {

using LogSink = std::function<void(LogLevel, std::string_view area, std::string_view text)>;
void setLogLevel(LogLevel l);
LogLevel logLevel();
bool parseLogLevel(std::string_view s, LogLevel& out);
// Receives every line (tests capture debug lines through it).
void setLogSink(LogSink s);
// Also writes every line at or above the level, with its UTC time, to dir/ridgeback.log,
// after moving the previous runs' files along (ridgeback.1.log ... ridgeback.<keep>.log).
// False with the reason when the file cannot be opened; logging to stderr goes on.
bool openLogFile(const std::string& dir, int keep, std::string& error);
void closeLogFile();

}  // namespace rb
