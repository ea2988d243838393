#pragma once
// Local date-times stored as text under a store key, and the wall clock behind them.
//
// A local date-time is the civil time on the device's clock, as milliseconds from
// 1970-01-01 00:00 of that same civil time (no zone): the difference of two of them is
// the wall-clock wait between them, the way the player reads it.
//
// The stored text is one form on every device, "2026-12-24T09:05:07". Values written
// by earlier versions in a device culture's form are read too: "12/24/2026 9:05:07 AM"
// (month first, with AM/PM), "24/12/2026 09:05:07", "24.12.2026 09:05:07" (day first,
// 24 hours) and "2026-12-24 09:05:07". Text in none of these forms, or naming a day that
// does not exist, reads as now: the reward is due rather than locked away.
#include <cstdint>
#include <string>
#include <string_view>

using LocalDateTime = std::int64_t;  ///< ms of local civil time since 1970-01-01 00:00

class DateTimeExtension {
public:
    DateTimeExtension() = delete;

    static constexpr LocalDateTime kMinute = 60'000;

    // The local wall clock; tests replace it through setClock.
    static LocalDateTime now();
    using Clock = LocalDateTime (*)();
    static void setClock(Clock c) { clock_ = c; }  ///< null: the system clock

    static void SaveDate(LocalDateTime value, std::string_view key);
    // The date under "SavedDate" (the only key any caller passes), or now when absent or
    // unreadable.
    static LocalDateTime GetSavedDate(std::string_view key);

    // Whole seconds written as "yyyy-MM-ddTHH:mm:ss".
    static std::string format(LocalDateTime t);
    // Any of the forms above; false when the text is none of them.
    static bool parse(std::string_view text, LocalDateTime& out);
    static LocalDateTime fromCivil(int year, int month, int day, int hour, int minute, int second);

private:
    static inline Clock clock_ = nullptr;
};
