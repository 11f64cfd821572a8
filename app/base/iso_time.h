#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace pelvora {

// A moment to the microsecond (QDateTime keeps only milliseconds).
using Microseconds = std::chrono::microseconds;
using TimePoint = std::chrono::sys_time<Microseconds>;

// A moment and how it is written: in UTC with "Z", or as the device's local wall time without a
// zone. Texts with a zone or an offset read as UTC, texts without one as local time.
struct DateTime {
    TimePoint time;
    bool utc = false;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// ISO-8601 extended form with milliseconds always and microseconds when they are not zero:
// "2026-01-02T03:04:05.123" (local wall time, no zone) and "2026-01-02T03:04:05.123456Z".
// Years outside 0..9999 are written with a sign, six digits beyond -9999..9999 ("+010000").
std::string isoLocal(TimePoint time);
std::string isoUtc(TimePoint time);
std::string isoText(const DateTime& value);

// The ISO-8601 texts the service sends: a date ("2026-01-02", or "20260102"), optionally a time
// after "T" or a blank ("03", "03:04", "03:04:05", with or without colons), a fraction after "."
// or "," of any length (kept to the microsecond, the rest cut off), and after the time "Z" or an
// offset ("+03:00", "+0300", "-05"). Out-of-range fields (month 13, 30 February, hour 24) and
// any other text give none.
std::optional<DateTime> parseIso(std::string_view text);
std::optional<DateTime> parseIso(const QString& text);

// To the millisecond, in UTC or local time as the value says. The reverse keeps the
// QDateTime's moment; UTC unless it is a local time. Invalid gives none.
QDateTime toQDateTime(const DateTime& value);
std::optional<DateTime> fromQDateTime(const QDateTime& value);

} // namespace pelvora
