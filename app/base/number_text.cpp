#include "app/base/number_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace pelvora {

namespace {

bool appendSpecial(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "NaN";
        return true;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return true;
    }
    return false;
}

// Number of decimal digits after the point in the exact expansion of a finite double: a value
// m * 2^-k with m odd has exactly k of them (2^-k = 5^k / 10^k, and m * 5^k ends in 5).
int exactFractionDigits(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent;
    if (biased == 0) {
        if (mantissa == 0)
            return 0;
        exponent = -1074;
    } else {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    exponent += std::countr_zero(mantissa);
    return exponent < 0 ? -exponent : 0;
}

} // namespace

void appendNumberText(std::string& out, double value)
{
    if (appendSpecial(out, value))
        return;
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e(+|-)xx.
    char sci[32];
    const char* const end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* p = sci;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[20];
    int count = 0;
    while (*p != 'e') {
        if (*p != '.')
            digits[count++] = *p;
        ++p;
    }
    ++p; // 'e'
    const bool negativeExponent = *p == '-';
    ++p;
    int exponent = 0;
    std::from_chars(p, end, exponent);
    if (negativeExponent)
        exponent = -exponent;

    // value = 0.d1d2...dk * 10^n
    const int n = exponent + 1;
    if (count <= n && n <= 21) {
        out.append(digits, count);
        out.append(static_cast<std::size_t>(n - count), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        out.append(digits, n);
        out += '.';
        out.append(digits + n, count - n);
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out.append(digits, count);
    } else {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits + 1, count - 1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        char exp[8];
        const auto expEnd = std::to_chars(exp, exp + sizeof exp, exponent < 0 ? -exponent : exponent).ptr;
        out.append(exp, expEnd);
    }
}

std::string numberText(double value)
{
    std::string out;
    appendNumberText(out, value);
    return out;
}

std::string fixedDecimals(double value, int places)
{
    if (places < 0 || places > 100)
        throw std::out_of_range("fixedDecimals: places must be 0 to 100");
    if (!std::isfinite(value) || std::fabs(value) >= 1e21)
        return numberText(value);

    const double magnitude = std::fabs(value);
    // Integer part at most 21 digits, a point, up to 101 decimals.
    char buffer[128];
    char* const first = buffer + 1; // room for a carry digit
    std::to_chars_result written;
    if (exactFractionDigits(magnitude) == places + 1) {
        // An exact tie: the expansion ends in the 5 right after the last kept place. to_chars
        // would round it to even; write it exactly and round up by hand.
        written = std::to_chars(first, buffer + sizeof buffer, magnitude, std::chars_format::fixed, places + 1);
        char* last = written.ptr - 1; // the final '5'
        if (places == 0)
            --last; // the point
        written.ptr = last;
        char* digit = last - 1;
        while (true) {
            if (*digit == '.') {
                --digit;
                continue;
            }
            if (*digit != '9') {
                ++*digit;
                break;
            }
            *digit = '0';
            if (digit == first) {
                *--digit = '1';
                break;
            }
            --digit;
        }
        const char* start = digit < first ? digit : first;
        std::string out;
        out.reserve(static_cast<std::size_t>(written.ptr - start) + 1);
        if (std::signbit(value))
            out += '-';
        out.append(start, static_cast<std::size_t>(written.ptr - start));
        return out;
    }
    // No tie: the correctly rounded nearest value is the answer whatever the tie rule.
    written = std::to_chars(first, buffer + sizeof buffer, magnitude, std::chars_format::fixed, places);
    std::string out;
    out.reserve(static_cast<std::size_t>(written.ptr - first) + 1);
    if (std::signbit(value))
        out += '-';
    out.append(first, written.ptr);
    return out;
}

double roundToDecimals(double value, int places)
{
    const std::string text = fixedDecimals(value, places);
    if (!std::isfinite(value) || std::fabs(value) >= 1e21)
        return value; // written in its own form, not rounded
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

} // namespace pelvora
