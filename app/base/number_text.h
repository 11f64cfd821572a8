#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace pelvora {

// The one text form of a number used everywhere the service or a stored text sees one.
//
// A real is written in its shortest form that reads back as the same double, with ".0" on whole
// values (25.0 -> "25.0", 0.1 -> "0.1"), in exponent form from 1e21 up and below 1e-6
// ("1e+21", "1e-7", "1.5e-7"). NaN and the infinities are "NaN", "Infinity", "-Infinity";
// negative zero is "-0.0". An integer has no ".0".
std::string numberText(double value);
void appendNumberText(std::string& out, double value);

template <std::integral T>
    requires(!std::same_as<T, bool>)
std::string numberText(T value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

template <std::integral T>
    requires(!std::same_as<T, bool>)
void appendNumberText(std::string& out, T value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// `value` with exactly `places` decimals (0 to 100; 0 writes no point): the exact binary value
// rounded to the nearest, an exact tie going away from zero. 0.125 -> "0.13", but 1.005 -> "1.00"
// because the double nearest 1.005 lies below the tie. Negative values mirror positive ones
// ("-0.13"; the sign stays on a value that rounds to zero). From 1e21 up the result is
// numberText(value), as are NaN and the infinities. Throws std::out_of_range for other places.
std::string fixedDecimals(double value, int places);

// fixedDecimals(value, places) read back as a number: "the nearest hundredth as stored" rounding.
double roundToDecimals(double value, int places);

} // namespace pelvora
