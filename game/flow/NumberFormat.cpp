/*
 * Turns whole numbers into text in a caller's buffer, cutting what does not fit but still
 * terminating it. The grouping rule is read from the environment on first use and kept in one
 * static that every grouped call shares, until resetNumberLocale replaces it.
 */
#include "game/flow/NumberFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {
struct Grouping {
    std::string sep;
    int size = 3;
};

Grouping readLocale() {
    Grouping g{",", 3};
    // A private locale object: the process-wide C locale (and with it every number
    // parser) is left alone.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (!loc) return g;
    const char* sep = nl_langinfo_l(THOUSANDS_SEP, loc);
    const char* grp = nl_langinfo_l(GROUPING, loc);
    // Both a separator and a usable first group size are needed, else English grouping stays;
    // CHAR_MAX means no grouping. Later group sizes are ignored.
    if (sep && *sep && grp && *grp > 0 && *grp != CHAR_MAX) {
        g.sep = sep;
        g.size = *grp;
    }
    freelocale(loc);
    return g;
}

Grouping& current() {
    static Grouping g = readLocale();
    return g;
}
}  // namespace

void resetNumberLocale() { current() = readLocale(); }
const std::string& thousandsSeparator() { return current().sep; }

std::size_t formatPlain(long long v, char* buf, std::size_t size) {
    if (size == 0) return 0;
    int n = std::snprintf(buf, size, "%lld", v);
    return n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), size - 1);
}

std::size_t formatGrouped(long long v, char* buf, std::size_t size) {
    if (size == 0) return 0;
    char digits[24];
    // Negated as unsigned, because the lowest long long has no positive counterpart.
    unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    int nd = std::snprintf(digits, sizeof digits, "%llu", u);
    const Grouping& g = current();
    std::size_t out = 0;
    auto put = [&](const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n && out + 1 < size; ++i) buf[out++] = s[i];
    };
    if (v < 0) put("-", 1);
    for (int i = 0; i < nd; ++i) {
        put(&digits[i], 1);
        int left = nd - 1 - i;
        // left counts the digits still to come: 1234567 gets separators at left 6 and 3, giving
        // 1,234,567.
        if (left > 0 && left % g.size == 0) put(g.sep.data(), g.sep.size());
    }
    buf[out] = '\0';
    return out;
}

std::string grouped(long long v) {
    char b[64];
    std::size_t n = formatGrouped(v, b, sizeof b);
    return std::string(b, n);
}
