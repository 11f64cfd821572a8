#include "app/base/iso_time.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

namespace pelvora {

namespace {

using namespace std::chrono;

struct Fields {
    int year;
    unsigned month, day, hour, minute, second;
    long micro;
};

Fields utcFields(TimePoint time)
{
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const auto sinceMidnight = (time - day).count(); // microseconds, 0 .. 86399999999
    const long long secondsOfDay = sinceMidnight / 1'000'000;
    return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
            static_cast<unsigned>(secondsOfDay / 3600), static_cast<unsigned>(secondsOfDay / 60 % 60),
            static_cast<unsigned>(secondsOfDay % 60), static_cast<long>(sinceMidnight % 1'000'000)};
}

Fields localFields(TimePoint time)
{
    const auto whole = floor<seconds>(time);
    const std::time_t t = static_cast<std::time_t>(whole.time_since_epoch().count());
    std::tm parts{};
    if (!localtime_r(&t, &parts))
        return utcFields(time); // beyond what the C library can convert
    return {parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1), static_cast<unsigned>(parts.tm_mday),
            static_cast<unsigned>(parts.tm_hour), static_cast<unsigned>(parts.tm_min),
            static_cast<unsigned>(parts.tm_sec), static_cast<long>((time - whole).count())};
}

char* put(char* out, unsigned long value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

std::string format(const Fields& f, bool utc)
{
    char buffer[40];
    char* p = buffer;
    const unsigned long year = static_cast<unsigned long>(f.year < 0 ? -static_cast<long>(f.year) : f.year);
    if (f.year >= -9999 && f.year <= 9999) {
        if (f.year < 0)
            *p++ = '-';
        p = put(p, year, 4);
    } else {
        *p++ = f.year < 0 ? '-' : '+';
        p = put(p, year, 6);
    }
    *p++ = '-';
    p = put(p, f.month, 2);
    *p++ = '-';
    p = put(p, f.day, 2);
    *p++ = 'T';
    p = put(p, f.hour, 2);
    *p++ = ':';
    p = put(p, f.minute, 2);
    *p++ = ':';
    p = put(p, f.second, 2);
    *p++ = '.';
    p = put(p, static_cast<unsigned long>(f.micro / 1000), 3);
    if (f.micro % 1000 != 0)
        p = put(p, static_cast<unsigned long>(f.micro % 1000), 3);
    if (utc)
        *p++ = 'Z';
    return std::string(buffer, p);
}

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    bool atEnd() const { return i_ == s_.size(); }
    char peek(std::size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }
    bool accept(char c)
    {
        if (peek() != c)
            return false;
        ++i_;
        return true;
    }
    bool isDigitAt(std::size_t ahead) const { return peek(ahead) >= '0' && peek(ahead) <= '9'; }
    std::size_t digitRun() const
    {
        std::size_t n = 0;
        while (isDigitAt(n))
            ++n;
        return n;
    }
    // Exactly `count` digits.
    bool number(std::size_t count, long& out)
    {
        out = 0;
        for (std::size_t k = 0; k < count; ++k) {
            if (!isDigitAt(0))
                return false;
            out = out * 10 + (s_[i_++] - '0');
        }
        return true;
    }
    // An optional colon before two digits, as in "03:04" and "0304".
    bool optionalColonPair(long& out, bool& present)
    {
        const std::size_t start = i_;
        const bool colon = accept(':');
        if (isDigitAt(0) && isDigitAt(1)) {
            present = true;
            return number(2, out);
        }
        i_ = start;
        present = false;
        return !colon; // a colon must be followed by two digits
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

// The seconds since the epoch of a wall time read as UTC.
long long wallSeconds(const year_month_day& date, long hour, long minute, long second)
{
    return sys_days(date).time_since_epoch().count() * 86400LL + hour * 3600LL + minute * 60LL + second;
}

// How far the local wall time is ahead of UTC at `t`.
std::optional<long long> localOffset(long long t)
{
    const std::time_t at = static_cast<std::time_t>(t);
    std::tm parts{};
    if (!localtime_r(&at, &parts))
        return std::nullopt;
    const year_month_day date{std::chrono::year(parts.tm_year + 1900), std::chrono::month(unsigned(parts.tm_mon + 1)),
                              std::chrono::day(unsigned(parts.tm_mday))};
    return wallSeconds(date, parts.tm_hour, parts.tm_min, parts.tm_sec) - t;
}

// localtime_r keeps the zone it read first, where mktime reads the zone again on every call (on
// Linux a look at the zone's file, most of what parsing a stored local date cost). A zone that the
// environment changed since is read again here before it is used.
void followZone()
{
    static std::mutex guard;
    static bool looked = false;
    static std::optional<std::string> followed;
    const std::lock_guard lock(guard);
    const char* now = std::getenv("TZ");
    if (looked && followed.has_value() == (now != nullptr) && (!now || *followed == now))
        return;
    tzset();
    looked = true;
    followed = now ? std::optional<std::string>(now) : std::nullopt;
}

// The moment a local wall time names. Where the zone keeps one offset from a day before to a day
// after, it is the wall time less that offset; near a change of offset (the hour skipped or
// repeated) mktime decides, as it did for every time before.
std::optional<std::time_t> localMoment(const year_month_day& date, long hour, long minute, long second)
{
    followZone();
    const long long wall = wallSeconds(date, hour, minute, second);
    const std::optional<long long> before = localOffset(wall - 86400);
    if (before && before == localOffset(wall + 86400) && before == localOffset(wall - *before))
        return static_cast<std::time_t>(wall - *before);
    std::tm parts{};
    parts.tm_year = static_cast<int>(int(date.year()) - 1900);
    parts.tm_mon = static_cast<int>(unsigned(date.month()) - 1);
    parts.tm_mday = static_cast<int>(unsigned(date.day()));
    parts.tm_hour = static_cast<int>(hour);
    parts.tm_min = static_cast<int>(minute);
    parts.tm_sec = static_cast<int>(second);
    parts.tm_isdst = -1; // the zone's rule for that date decides
    errno = 0;
    const std::time_t local = std::mktime(&parts);
    if (local == static_cast<std::time_t>(-1) && errno != 0)
        return std::nullopt;
    return local;
}

} // namespace

std::string isoLocal(TimePoint time) { return format(localFields(time), false); }

std::string isoUtc(TimePoint time) { return format(utcFields(time), true); }

std::string isoText(const DateTime& value) { return value.utc ? isoUtc(value.time) : isoLocal(value.time); }

std::optional<DateTime> parseIso(std::string_view text)
{
    Reader in(text);

    // Date: [+-]YYYY..YYYYYY, "-"? MM, "-"? DD.
    const bool negativeYear = in.accept('-');
    if (!negativeYear)
        in.accept('+');
    const std::size_t run = in.digitRun();
    std::size_t yearDigits;
    if (in.peek(run) == '-' && run >= 4 && run <= 6)
        yearDigits = run;
    else if (run >= 8 && run <= 10)
        yearDigits = run - 4; // basic form: the last four digits are month and day
    else
        return std::nullopt;
    long year = 0, month = 0, day = 0;
    in.number(yearDigits, year);
    if (negativeYear)
        year = -year;
    in.accept('-');
    if (!in.number(2, month))
        return std::nullopt;
    in.accept('-');
    if (!in.number(2, day))
        return std::nullopt;

    // Time: HH [":"? MM [":"? SS [("." | ",") digits]]], then " "? ("Z" | offset).
    long hour = 0, minute = 0, second = 0, micro = 0, offsetMinutes = 0;
    bool utc = false;
    if (!in.atEnd()) {
        if (!in.accept('T') && !in.accept('t') && !in.accept(' '))
            return std::nullopt;
        if (!in.number(2, hour))
            return std::nullopt;
        bool present = false;
        if (!in.optionalColonPair(minute, present))
            return std::nullopt;
        if (present) {
            if (!in.optionalColonPair(second, present))
                return std::nullopt;
            if (present && (in.peek() == '.' || in.peek() == ',') && in.isDigitAt(1)) {
                in.accept(in.peek());
                // Any number of digits: the first six are the microseconds, the rest cut off.
                int kept = 0;
                while (in.isDigitAt(0)) {
                    long digit = 0;
                    in.number(1, digit);
                    if (kept < 6) {
                        micro = micro * 10 + digit;
                        ++kept;
                    }
                }
                for (; kept < 6; ++kept)
                    micro *= 10;
            }
        }
        const bool blank = in.accept(' ');
        if (in.accept('Z') || in.accept('z')) {
            utc = true;
        } else if (in.peek() == '+' || in.peek() == '-') {
            const bool negative = in.peek() == '-';
            in.accept(in.peek());
            long offsetHour = 0, offsetMinute = 0;
            bool withMinutes = false;
            if (!in.number(2, offsetHour) || !in.optionalColonPair(offsetMinute, withMinutes))
                return std::nullopt;
            if (offsetHour > 23 || offsetMinute > 59)
                return std::nullopt;
            offsetMinutes = (offsetHour * 60 + offsetMinute) * (negative ? -1 : 1);
            utc = true;
        } else if (blank) {
            return std::nullopt;
        }
        if (!in.atEnd())
            return std::nullopt;
    }

    // std::chrono::year holds -32767..32767; a larger year would wrap into a wrong date.
    if (year < int(std::chrono::year::min()) || year > int(std::chrono::year::max()))
        return std::nullopt;
    const year_month_day date{std::chrono::year(static_cast<int>(year)), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    if (utc) {
        const TimePoint time = sys_days(date) + hours(hour) + minutes(minute - offsetMinutes) + seconds(second)
                               + Microseconds(micro);
        return DateTime{time, true};
    }
    const std::optional<std::time_t> local = localMoment(date, hour, minute, second);
    if (!local)
        return std::nullopt;
    return DateTime{TimePoint(seconds(*local)) + Microseconds(micro), false};
}

std::optional<DateTime> parseIso(const QString& text)
{
    // ISO texts are ASCII; anything else cannot parse.
    char buffer[64];
    if (text.size() > qsizetype(sizeof buffer))
        return std::nullopt;
    std::size_t length = 0;
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        buffer[length++] = static_cast<char>(c.unicode());
    }
    return parseIso(std::string_view(buffer, length));
}

QDateTime toQDateTime(const DateTime& value)
{
    const auto ms = floor<milliseconds>(value.time).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms, value.utc ? Qt::UTC : Qt::LocalTime);
}

std::optional<DateTime> fromQDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return std::nullopt;
    return DateTime{TimePoint(milliseconds(value.toMSecsSinceEpoch())), value.timeSpec() != Qt::LocalTime};
}

} // namespace pelvora
