/*
 * Converts between civil dates, millisecond counts and text, and stores dates as text. The day
 * arithmetic works on years that begin in March, which puts the leap day last, and needs no time
 * zone; only now asks the system for local time. Saving goes through format. Loading goes through
 * parse, which splits the text, checks the fields and passes them to fromCivil, and falls back to
 * now when that fails.
 */
#include "game/rewards/DateTimeExtension.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/engine/app.h"
#include "platform/engine/store.h"

namespace {

constexpr std::string_view kSavedDate = "SavedDate";

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t daysFromCivil(int y, int m, int d) {
    // January and February count as the last months of the year before. For 1970-01-01 this gives
    // y 1969, era 4, yoe 369 and doy 306; the days add up to 719468, which the final subtraction
    // brings to 0.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted by 399 first; that keeps yoe
    // within 0..399. An era is 400 years, or 146097 days.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365. On the last day of an era,
    // 146096, plain division would give year 400; with them it is 145999 / 365 = 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month 0 is March: day 306 gives mp 10, which becomes January, day 1.
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the following civil year, undoing the shift in
    // daysFromCivil.
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// A small reader over the text: digits, single characters, spaces.
struct Reader {
    std::string_view s;
    std::size_t i = 0;
    // Reads at most maxDigits and leaves further digits in place, so "123:" read with a maximum of
    // 2 fails at the colon check. The position is not restored on failure; callers give up on the
    // text instead.
    bool number(int& out, int minDigits, int maxDigits) {
        int n = 0, v = 0;
        while (i < s.size() && n < maxDigits && s[i] >= '0' && s[i] <= '9') {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        out = v;
        return n >= minDigits;
    }
    bool lit(char c) {
        if (i < s.size() && s[i] == c) { ++i; return true; }
        return false;
    }
    void spaces() { while (i < s.size() && s[i] == ' ') ++i; }
    bool end() const { return i == s.size(); }
    std::string_view rest() const { return s.substr(i); }
};

bool validCivil(int y, int mo, int d, int h, int mi, int sec) {
    // The month test must come before daysInMonth, which uses the month as a table index; && stops
    // at the first failure.
    return y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= daysInMonth(y, mo) && h >= 0 && h <= 23 &&
           mi >= 0 && mi <= 59 && sec >= 0 && sec <= 59;
}

// "H:mm:ss" with an optional " AM"/" PM"; ampm is 0 none, 1 AM, 2 PM.
bool readTime(Reader& r, int& h, int& mi, int& sec, int& ampm) {
    if (!r.number(h, 1, 2) || !r.lit(':') || !r.number(mi, 2, 2) || !r.lit(':') || !r.number(sec, 2, 2)) return false;
    r.spaces();
    ampm = 0;
    const std::string_view rest = r.rest();
    if (rest == "AM" || rest == "am") ampm = 1;
    else if (rest == "PM" || rest == "pm") ampm = 2;
    else return r.end();
    if (h < 1 || h > 12) return false;
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
    h = h % 12 + (ampm == 2 ? 12 : 0);
    return true;
}

}  // namespace

LocalDateTime DateTimeExtension::fromCivil(int year, int month, int day, int hour, int minute, int second) {
    // The fields are not checked here; parse validates them first. 1970-01-02 00:00:01 gives 86401
    // seconds, so 86401000.
    const std::int64_t secs = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return secs * 1000;
}

LocalDateTime DateTimeExtension::now() {
    if (clock_) return clock_();
    using namespace std::chrono;
    const auto t = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    // Built from the local calendar fields, the value jumps with daylight saving or a zone change.
    // Before 1970 the millisecond remainder can be negative, and adding 1000 brings it back into
    // range.
    return fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec) +
           (ms < 0 ? ms + 1000 : ms);
}

std::string DateTimeExtension::format(LocalDateTime t) {
    // Truncation would round negative times up. For -1 ms this gives second -1, day -1 and 86399
    // seconds into it: 1969-12-31T23:59:59.
    std::int64_t secs = t >= 0 ? t / 1000 : -((-t + 999) / 1000);  // whole seconds, rounded down
    std::int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const std::int64_t inDay = secs - days * 86400;
    int y = 0, m = 0, d = 0;
    civilFromDays(days, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, static_cast<int>(inDay / 3600),
                  static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    return buf;
}

bool DateTimeExtension::parse(std::string_view text, LocalDateTime& out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    Reader r{text};
    int a = 0, b = 0, c = 0, h = 0, mi = 0, sec = 0, ampm = 0;
    int y = 0, mo = 0, d = 0;
    if (!r.number(a, 1, 4)) return false;
    if (r.lit('-')) {  // year first: ISO, with 'T' or a space
        // Four year digits and the dash leave the position at 5, so a shorter year is refused.
        if (r.i != 5 || !r.number(b, 2, 2) || !r.lit('-') || !r.number(c, 2, 2)) return false;
        if (!r.lit('T') && !r.lit(' ')) return false;
        if (!readTime(r, h, mi, sec, ampm) || ampm != 0) return false;
        y = a, mo = b, d = c;
    } else {
        const char sep = r.lit('/') ? '/' : r.lit('.') ? '.' : 0;
        if (!sep || !r.number(b, 1, 2) || !r.lit(sep) || !r.number(c, 4, 4)) return false;
        if (sep == '.') r.lit('.');  // some cultures close the year with a dot too
        if (!r.lit(' ')) return false;
        r.spaces();
        // The marker decides the order: 3/4/2026 9:05:07 AM is 4 March, 3/4/2026 09:05:07 is 3
        // April. A marker after a dotted date is refused.
        if (!readTime(r, h, mi, sec, ampm)) return false;
        // A 12-hour clock comes with month-first dates; the others put the day first.
        if (ampm != 0 && sep == '/') mo = a, d = b;
        else if (ampm == 0) d = a, mo = b;
        else return false;
        y = c;
    }
    if (!validCivil(y, mo, d, h, mi, sec)) return false;
    // out is written only once everything has passed, so a failed parse leaves the caller's value
    // alone.
    out = fromCivil(y, mo, d, h, mi, sec);
    return true;
}

void DateTimeExtension::SaveDate(LocalDateTime value, std::string_view key) {
    rb::Store& st = rb::store();
    // The text holds whole seconds, so a date read back can be up to 999 ms earlier than the one
    // saved.
    st.setString(key, format(value));
    st.flush();
}

LocalDateTime DateTimeExtension::GetSavedDate(std::string_view) {
    rb::Store& st = rb::store();
    // An absent key returns now without a warning; only text that cannot be read is logged.
    if (!st.hasKey(kSavedDate)) return now();
    const std::string text = st.getString(kSavedDate, "");
    LocalDateTime t = 0;
    if (parse(text, t)) return t;
    rb::logWarn("rewards", "\"SavedDate\" holds \"" + text + "\", not a date; the daily reward is due now");
    return now();
}
