#pragma once
// Whole numbers for the result panels: "grouped" uses the user's locale's thousands
// separator (English grouping when the locale has none), "plain" digits only. Both
// write into a caller's buffer so per-frame counters allocate nothing.
#include <cstddef>
#include <string>

// Writes v into buf (always terminated); returns the length.
std::size_t formatGrouped(long long v, char* buf, std::size_t size);
std::size_t formatPlain(long long v, char* buf, std::size_t size);
std::string grouped(long long v);
// The separator in use, decided once from the environment (LC_ALL, LC_NUMERIC, LANG).
const std::string& thousandsSeparator();
// Re-reads the environment (tests pin a locale).
void resetNumberLocale();
