// Result-panel numbers: grouped by the locale's separator (English when it has none),
// plain digits, and a buffer too small for the text.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/flow/NumberFormat.h"

namespace {

TEST(NumberFormat, GroupsInThreesWithACommaWhenTheLocaleHasNoGrouping) {
    setenv("LC_ALL", "C", 1);
    resetNumberLocale();
    struct Case { long long v; const char* grouped; const char* plain; };
    for (Case c : {Case{0, "0", "0"}, Case{999, "999", "999"}, Case{1000, "1,000", "1000"},
                   Case{1234567, "1,234,567", "1234567"}, Case{-45000, "-45,000", "-45000"}}) {
        EXPECT_EQ(grouped(c.v), c.grouped);
        char b[32];
        formatPlain(c.v, b, sizeof b);
        EXPECT_STREQ(b, c.plain);
    }
}

TEST(NumberFormat, ATooSmallBufferIsCutAndStaysTerminated) {
    setenv("LC_ALL", "C", 1);
    resetNumberLocale();
    char b[4];
    EXPECT_EQ(formatGrouped(1234567, b, sizeof b), 3u);
    EXPECT_STREQ(b, "1,2");
    EXPECT_EQ(formatPlain(1234567, b, sizeof b), 3u);
    EXPECT_STREQ(b, "123");
}

}  // namespace
