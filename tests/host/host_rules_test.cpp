/*
 * Checks the host's rules as plain functions of their arguments, without opening a window: scaling
 * and placing it, choosing the title bar, converting and trimming the command line, and splitting
 * the version. Most tests are tables of input and expected result, where a new edge case is one
 * more row.
 */
#include "host/host_rules.h"

#include <gtest/gtest.h>

namespace pelvora::host {
namespace {

// 96 dpi is a scale of 1, so 120 dpi is 1.25 and turns 10 into 12.5, cut to 12.
TEST(HostRules, ScalesTheWindowByTheMonitorDpiAndTruncates)
{
    struct Case {
        unsigned dpi;
        WindowRect expected;
    };
    const Case cases[] = {
        {96, {10, 10, 1280, 720}},
        {144, {15, 15, 1920, 1080}},
        {120, {12, 12, 1600, 900}},
        // 10 * 1.75 = 17.5 and 1280 * 1.75 = 2240: fractions are dropped, never rounded up.
        {168, {17, 17, 2240, 1260}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scaleToDpi({10, 10, 1280, 720}, c.dpi), c.expected) << c.dpi << " dpi";
    // Negative positions occur on screens left of or above the main one. -12.5 becomes -12 and
    // -3.75 becomes -3, where rounding down would give -13 and -4.
    EXPECT_EQ(scaleToDpi({-10, -3, 1280, 720}, 120), (WindowRect{-12, -3, 1600, 900})) << "toward zero";
}

TEST(HostRules, TheWindowOpensWithinTheAvailableAreaKeepingItsSizeWhereItFits)
{
    // The rectangles are x, y, width and height of the window without its frame; the frame is what
    // it adds on the left, top, right and bottom. With the frame 8, 31, 8, 8 an area of 1920 x
    // 1040 leaves 1904 x 1001, starting at 8, 31. A window that is only out of place is moved:
    // 1920 - 1280 = 640. Where the frame alone is too large the size stops at 0 and does not go
    // negative.
    struct Case {
        const char* what;
        WindowRect wanted;
        WindowRect available;
        FrameExtents frame;
        WindowRect expected;
    };
    const FrameExtents titled{8, 31, 8, 8};
    const Case cases[] = {
        {"fits: kept as asked", {10, 10, 1280, 720}, {0, 0, 1920, 1040}, {}, {10, 10, 1280, 720}},
        {"fits with its frame: kept", {10, 40, 1280, 720}, {0, 0, 1920, 1040}, titled, {10, 40, 1280, 720}},
        // 1280 x 720 at a scale of 1.5 on a 1920 x 1080 screen whose task bar takes 40.
        {"scaled to the whole screen, outer size", {15, 15, 1920, 1080}, {0, 0, 1920, 1040}, {}, {0, 0, 1920, 1040}},
        {"scaled to the whole screen, with its frame", {15, 15, 1920, 1080}, {0, 0, 1920, 1040}, titled, {8, 31, 1904, 1001}},
        {"in Qt's units at 1.5, panel on top", {10, 10, 1280, 720}, {0, 27, 1280, 693}, titled, {8, 58, 1264, 654}},
        {"past the right edge: moved back, not shrunk", {900, 10, 1280, 720}, {0, 0, 1920, 1040}, {}, {640, 10, 1280, 720}},
        {"on a second screen to the left", {-1900, 10, 1280, 720}, {-1920, 0, 1920, 1080}, {}, {-1900, 10, 1280, 720}},
        {"a screen smaller than its frame", {10, 10, 1280, 720}, {0, 0, 10, 20}, titled, {8, 31, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitInAvailableArea(c.wanted, c.available, c.frame), c.expected) << c.what;
}

TEST(HostRules, DarkTitleBarOnlyWhenAppsUseTheDarkTheme)
{
    // Zero means dark, and other numbers mean light, not just 1.
    EXPECT_EQ(darkTitleBarFor(0u), true);
    EXPECT_EQ(darkTitleBarFor(1u), false);
    EXPECT_EQ(darkTitleBarFor(2u), false);
    EXPECT_EQ(darkTitleBarFor(std::nullopt), std::nullopt) << "no value leaves the title bar alone";
}

TEST(HostRules, Utf8FromWide)
{
    struct Case {
        const char16_t* wide;
        std::string utf8;
    };
    // These are spelled as single code units, since half a surrogate pair is no character a string
    // literal could name. The closing 0 has to be written out, because the function finds the end
    // of the text by it.
    const char16_t unpairedHigh[] = {u'a', 0xD83D, u'b', 0};
    const char16_t unpairedLow[] = {0xDE00, 0};
    const char16_t highAtEnd[] = {u'a', 0xD83D, 0};
    // One unpaired surrogate empties the whole result; the valid "a" before it is not kept. A
    // proper pair such as U+1F600 becomes one sequence of four bytes, not two of three.
    const Case cases[] = {
        {nullptr, ""},
        {u"", ""},
        {u"--flag", "--flag"},
        {u"بيلفورا", "\xd8\xa8\xd9\x8a\xd9\x84\xd9\x81\xd9\x88\xd8\xb1\xd8\xa7"},
        {u"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {unpairedHigh, ""},
        {unpairedLow, ""},
        {highAtEnd, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8FromWide(c.wide), c.utf8);
}

TEST(HostRules, ArgumentsNeverIncludeTheProgramPath)
{
    using List = std::vector<std::string>;
    // An empty list has no program path to drop and must not be read from.
    EXPECT_EQ(argumentsWithoutProgram({}), List{});
    EXPECT_EQ(argumentsWithoutProgram({"C:\\Pelvora\\pelvora.exe"}), List{});
    // An empty argument is kept, and one with a blank stays a single argument.
    EXPECT_EQ(argumentsWithoutProgram({"pelvora", "--a", "", "b c"}), (List{"--a", "", "b c"}));
    EXPECT_EQ(argumentsWithoutProgram({"pelvora", "pelvora"}), List{"pelvora"}) << "only the first goes";
}

// The one splitter of the product version, used by the Windows host and by the package information.
TEST(HostRules, SplitsTheProductVersionAtThePlusSign)
{
    // A missing part comes out empty, on either side of the sign. With a second plus sign the
    // build ends there, so "1.0+4+1" gives "4" and the rest is dropped.
    struct Case {
        const char* text;
        ProductVersion expected;
    };
    const Case cases[] = {
        {"1.0.24+41", {"1.0.24", "41"}},
        {"1.0.24", {"1.0.24", ""}},
        {"", {"", ""}},
        {"1.0+", {"1.0", ""}},
        {"1.0+4+1", {"1.0", "4"}},
        {"+7", {"", "7"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitProductVersion(c.text), c.expected) << c.text;
}

} // namespace
} // namespace pelvora::host
