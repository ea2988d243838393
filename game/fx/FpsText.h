#pragma once
// "{0:N1} fps": one decimal place with the user's locale's digit grouping and decimal
// separator (English when the locale names none), written into a caller's buffer so
// the readout allocates nothing.
#include <cstddef>
#include <string>

// Writes v into buf (always terminated); returns the length. Non-finite values read 0.
std::size_t formatFps(float v, char* buf, std::size_t size);
// The decimal separator in use, decided once from the environment.
const std::string& decimalSeparator();
// Re-reads the environment (tests pin a locale).
void resetFpsLocale();
