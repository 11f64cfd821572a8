/*
 * Gives a card value its colour: the value is rounded to whole hundredths, looked up in a fixed
 * table and, when not found there, turned into a hue. The result depends on the value alone.
 */
#include "app/cards/issue/card_denomination_color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace pelvora {

namespace {

// Keys are hundredths of the card's value: 25 is 0.25 and 50000 is 500.00.
constexpr std::pair<std::int64_t, QRgb> kFixed[] = {
    {25, 0x4D7C0F},    {50, 0x166534},    {100, 0x087F6D},   {200, 0x1D4ED8},  {300, 0xB45309},
    {400, 0xBE123C},   {500, 0x7E22CE},   {1000, 0xC2410C},  {2000, 0x0E7490}, {2500, 0x4338CA},
    {5000, 0x3F6212},  {10000, 0xA21CAF}, {20000, 0x854D0E}, {50000, 0x334155},
};

int channel(double c) { return int(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)); }

QColor fromHsl(double hue, double saturation, double lightness)
{
    const double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
    const double sector = hue / 60.0;
    const double x = chroma * (1 - std::fabs(std::fmod(sector, 2.0) - 1));
    const double m = lightness - chroma / 2;
    double r = 0, g = 0, b = 0;
    if (sector < 1) { r = chroma; g = x; }
    else if (sector < 2) { r = x; g = chroma; }
    else if (sector < 3) { g = chroma; b = x; }
    else if (sector < 4) { g = x; b = chroma; }
    else if (sector < 5) { r = x; b = chroma; }
    else { r = chroma; b = x; }
    return QColor(channel(r + m), channel(g + m), channel(b + m));
}

} // namespace

QColor CardDenominationColor::forValue(double value)
{
    const auto cents = std::int64_t(std::round(value * 100));
    for (const auto& [key, rgb] : kFixed) {
        if (key == cents)
            return QColor::fromRgb(rgb);
    }
    // 7.00 is 700 hundredths: 700 * 137.50776405 is about 96255.4, which leaves a hue of 135.4, a
    // green. fmod keeps the sign of its first argument, so a negative value needs the extra turn
    // below.
    double hue = std::fmod(double(cents) * 137.50776405, 360.0);
    if (hue < 0)
        hue += 360.0;
    return fromHsl(hue, 0.62, 0.36);
}

} // namespace pelvora
