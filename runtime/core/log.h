#pragma once
#include <functional>
#include <string_view>

#include "platform/engine/app.h"

namespace rb {

using LogSink = std::function<void(LogLevel, std::string_view area, std::string_view text)>;
void setLogLevel(LogLevel l);
LogLevel logLevel();
bool parseLogLevel(std::string_view s, LogLevel& out);
// Receives every line (tests capture debug lines through it).
void setLogSink(LogSink s);

}  // namespace rb
