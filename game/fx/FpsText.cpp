/*
 * Builds the frame-rate text in the caller's buffer: formatGrouped writes the whole part, then the
 * separator, one digit and the unit are appended. The separator is read on first use and kept
 * until resetFpsLocale replaces it together with the number formatter's own locale data.
 */
#include "game/fx/FpsText.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstring>

#include "game/flow/NumberFormat.h"

namespace {
std::string readRadix() {
    std::string r = ".";
    // A separate locale object is asked, so the process-wide locale stays as it was; it must be
    // freed after the text is copied out.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (!loc) return r;
    const char* p = nl_langinfo_l(RADIXCHAR, loc);
    if (p && *p) r = p;
    freelocale(loc);
    return r;
}
std::string& radix() {
    static std::string r = readRadix();
    return r;
}
}  // namespace

const std::string& decimalSeparator() { return radix(); }

void resetFpsLocale() {
    radix() = readRadix();
    resetNumberLocale();
}

std::size_t formatFps(float v, char* buf, std::size_t size) {
    if (size == 0) return 0;
    if (!std::isfinite(v)) v = 0;
    // Rounding to tenths before splitting lets a carry reach the whole part: 59.96 becomes 600
    // tenths and prints as 60.0.
    long long tenths = std::llround(static_cast<double>(v) * 10.0);
    bool negative = tenths < 0;
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(tenths) : static_cast<unsigned long long>(tenths);
    std::size_t n = 0;
    if (negative && size > 1) buf[n++] = '-';
    n += formatGrouped(static_cast<long long>(u / 10), buf + n, size - n);
    const std::string& sep = radix();
    char tail[16];
    int t = std::snprintf(tail, sizeof tail, "%s%llu fps", sep.c_str(), u % 10);
    // Text that does not fit is cut, with one byte kept for the terminator.
    for (int i = 0; i < t && n + 1 < size; ++i) buf[n++] = tail[i];
    buf[n] = '\0';
    return n;
}
