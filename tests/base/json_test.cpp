/*
 * Checks how JSON is looked up, converted, read and written, largely with tables that pair an
 * input with its expected result. Lookups give a pointer to a member, null when it is absent, and
 * several conversions accept that pointer directly, so a missing member ends as an empty optional.
 * For long texts, escaped texts and repeated lookups the expected answer comes from a second
 * source instead: nlohmann's own reader or writer, or the single lookup. Random inputs use fixed
 * seeds, so a failure can be repeated.
 */
#include "app/base/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using pelvora::Json;
namespace json = pelvora::json;
using json::Commas;
using json::Kind;

namespace {

// A text that does not parse is recorded as a failure of the calling test, which then goes on with
// a null value.
Json parsed(std::string_view text)
{
    auto value = json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Json());
}

} // namespace

TEST(JsonMembers, TellAbsentFromNullAndIntegerFromRealAcrossBothSpellings)
{
    const Json card = parsed(R"({"id": 7, "value": 10.0, "cardType": null, "card_type": "delivery",
        "owner_id": null, "issueCost": "", "allowed_user_ids": [1], "details": {}, "isTrial": true})");

    // kind takes the pointer find returns, so a null pointer (Absent) stays apart from a pointer
    // to a JSON null (Null).
    EXPECT_EQ(json::kind(json::find(card, "id")), Kind::Integer);
    EXPECT_EQ(json::kind(json::find(card, "value")), Kind::Real);
    EXPECT_EQ(json::kind(json::find(card, "cardType")), Kind::Null);
    EXPECT_EQ(json::kind(json::find(card, "missing")), Kind::Absent);
    EXPECT_EQ(json::kind(json::find(card, "details")), Kind::Object);
    EXPECT_EQ(json::kind(json::find(Json::array({1}), "id")), Kind::Absent); // not an object

    // A null camelCase member gives way to the snake_case one.
    EXPECT_EQ(*json::findCamelOrSnake(card, "cardType"), "delivery");
    // Only null members: present but null, not absent.
    EXPECT_EQ(json::kind(json::findCamelOrSnake(card, "ownerId")), Kind::Null);
    EXPECT_EQ(json::kind(json::findCamelOrSnake(card, "redeemedById")), Kind::Absent);
    // An empty text is a value: the first spelling wins.
    EXPECT_EQ(json::kind(json::findCamelOrSnake(card, "issueCost")), Kind::Text);
    EXPECT_EQ(json::kind(json::findCamelOrSnake(card, "allowedUserIds")), Kind::Array);
    EXPECT_EQ(json::kind(json::findCamelOrSnake(card, "isTrial")), Kind::Boolean);
    // Names are tried in the order given: the first two are absent, so id answers with 7 before
    // value is reached.
    EXPECT_EQ(*json::findFirst(card, {"usedBy", "missing", "id", "value"}), 7);

    // A capital becomes an underscore and its small letter, the second spelling under which
    // allowedUserIds was found above.
    EXPECT_EQ(json::snakeCase("allowedUserIds"), "allowed_user_ids");
    EXPECT_EQ(json::snakeCase("issuedById"), "issued_by_id");
    EXPECT_EQ(json::snakeCase("id"), "id");
}

TEST(JsonConversions, TextFormOfEveryKind)
{
    // Strings pass through unquoted and untrimmed, containers become compact JSON. A real keeps
    // its point (42.0) and an exponent takes no leading zero (1e-7). 18446744073709551615, the
    // largest unsigned 64-bit number, comes out whole, which a double with its 53 bits of
    // precision could not hold.
    const struct {
        const char* json;
        const char* text;
    } cases[] = {
        {R"("  as is ")", "  as is "},
        {"42", "42"},
        {"42.0", "42.0"},
        {"-0.5", "-0.5"},
        {"1e21", "1e+21"},
        {"0.0000001", "1e-7"},
        {"18446744073709551615", "18446744073709551615"},
        {"true", "true"},
        {"false", "false"},
        {"null", ""},
        {R"([1, 2.50, "x"])", R"([1,2.5,"x"])"},
        {R"({"a": {"b": null}})", R"({"a":{"b":null}})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::text(parsed(c.json)), c.text) << c.json;

    // Through the pointer forms a null or absent member gives no text at all, while the null value
    // in the table above gave an empty one.
    const Json map = parsed(R"({"name": "أحمد", "none": null, "n": 5})");
    EXPECT_EQ(json::qtext(json::find(map, "name")), QStringLiteral("أحمد"));
    EXPECT_EQ(json::qtext(json::find(map, "n")), QStringLiteral("5"));
    EXPECT_FALSE(json::text(json::find(map, "none")).has_value());
    EXPECT_FALSE(json::qtext(json::find(map, "missing")).has_value());
}

TEST(JsonConversions, IntegersFromNumbersAndTexts)
{
    // Numbers are cut toward zero, so -42.9 gives -42, but a text with a point is refused, even
    // 12.0. Commas::Drop takes commas out first: 1,250 becomes 1250, and a lone comma leaves
    // nothing to read. The bounds are those of int64: its minimum reads, while
    // 9223372036854775808, one past the maximum, does not.
    const struct {
        Json value;
        Commas commas;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {42, Commas::Keep, 42},
        {42.9, Commas::Keep, 42},
        {-42.9, Commas::Keep, -42},
        {"  17 ", Commas::Keep, 17},
        {"\xc2\xa0" "5\xe2\x80\x89", Commas::Keep, 5}, // no-break and thin spaces trimmed
        {"+7", Commas::Keep, 7},
        {"-12", Commas::Keep, -12},
        {"-9223372036854775808", Commas::Keep, std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", Commas::Keep, std::nullopt},
        {"1,250", Commas::Keep, std::nullopt},
        {"1,250", Commas::Drop, 1250},
        {"12.5", Commas::Keep, std::nullopt},
        {"12.0", Commas::Keep, std::nullopt},
        {"+-5", Commas::Keep, std::nullopt},
        {"- 5", Commas::Keep, std::nullopt},
        {"0x10", Commas::Keep, std::nullopt},
        {"", Commas::Keep, std::nullopt},
        {",", Commas::Drop, std::nullopt},
        {true, Commas::Keep, std::nullopt},
        {nullptr, Commas::Keep, std::nullopt},
        {Json::array({1}), Commas::Keep, std::nullopt},
        {1e30, Commas::Keep, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), Commas::Keep, std::nullopt},
        {std::numeric_limits<std::uint64_t>::max(), Commas::Keep, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::toInt(c.value, c.commas), c.expected) << c.value.dump();
    EXPECT_EQ(json::toInt(static_cast<const Json*>(nullptr)), std::nullopt);
}

TEST(JsonConversions, RealsFromNumbersAndDecimalTextsOnly)
{
    // Commas::AsPoint turns 12,5 into 12.5, but 1,2,5 would have two points and is refused. One
    // digit on either side of the point is enough, and an exponent needs a digit of its own. 1e999
    // is beyond a double and gives no value rather than infinity.
    const struct {
        Json value;
        Commas commas;
        std::optional<double> expected;
    } cases[] = {
        {12.5, Commas::Keep, 12.5},
        {7, Commas::Keep, 7.0},
        {" 12.5 ", Commas::Keep, 12.5},
        {".5", Commas::Keep, 0.5},
        {"5.", Commas::Keep, 5.0},
        {"+2", Commas::Keep, 2.0},
        {"-1e3", Commas::Keep, -1000.0},
        {"2.5E-1", Commas::Keep, 0.25},
        {"1,234.5", Commas::Keep, std::nullopt},
        {"1,234.5", Commas::Drop, 1234.5},
        {" 12,5 ", Commas::AsPoint, 12.5},
        {"1,2,5", Commas::AsPoint, std::nullopt},
        {"1e", Commas::Keep, std::nullopt},
        {".", Commas::Keep, std::nullopt},
        {"inf", Commas::Keep, std::nullopt},
        {"nan", Commas::Keep, std::nullopt},
        {"Infinity", Commas::Keep, std::nullopt},
        {"0x10", Commas::Keep, std::nullopt},
        {"1e999", Commas::Keep, std::nullopt},
        {"12abc", Commas::Keep, std::nullopt},
        {"", Commas::Keep, std::nullopt},
        {"   ", Commas::Keep, std::nullopt},
        {false, Commas::Keep, std::nullopt},
        {nullptr, Commas::Keep, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::toDouble(c.value, c.commas), c.expected) << c.value.dump();
}

TEST(JsonConversions, TypedAmountsReadOnlyAsFiniteDecimals)
{
    // Arabic-Indic digits count here, so ١٢ is 12. No-break spaces are trimmed like plain ones,
    // while words and the hexadecimal form are refused.
    const struct {
        QString text;
        std::optional<double> expected;
    } cases[] = {
        {QStringLiteral(" 12.5 "), 12.5}, {QStringLiteral("0"), 0.0},         {QStringLiteral("-3"), -3.0},
        {QStringLiteral("abc"), std::nullopt}, {QStringLiteral("Infinity"), std::nullopt},
        {QStringLiteral("nan"), std::nullopt}, {QStringLiteral("0x1A"), std::nullopt},
        {QStringLiteral("\u00a07\u00a0"), 7.0}, {QStringLiteral("١٢"), 12.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::parseDouble(c.text), c.expected) << c.text.toStdString();
}

TEST(JsonConversions, FlagsFromFlagsNumbersAndTexts)
{
    // A number is true unless it is zero, negatives and fractions included. Texts are trimmed and
    // compared without regard to case; 01 is not taken for 1. A blank text means false, while
    // null, an object or a word such as yes gives no answer, which leaves the default to the
    // caller.
    const struct {
        Json value;
        std::optional<bool> expected;
    } cases[] = {
        {true, true},   {false, false},  {1, true},       {0, false},      {0.0, false},
        {2.5, true},    {-1, true},      {"true", true},  {" TRUE ", true}, {"1", true},
        {"false", false}, {"False", false}, {"0", false}, {"", false},      {"  ", false},
        {"yes", std::nullopt}, {"01", std::nullopt}, {nullptr, std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::toBool(c.value), c.expected) << c.value.dump();
    EXPECT_EQ(json::toBool(static_cast<const Json*>(nullptr)), std::nullopt);
}

TEST(JsonText, ParseNeverThrowsAndKeepsIntegersApartFromReals)
{
    // Nothing at all, no end, a trailing comma, text after the value, a cut word, a byte that is
    // not UTF-8, single quotes: each must come back as an empty optional, since an exception would
    // fail the test.
    for (const char* bad : {"", "{", "[1,]", "{\"a\":1} x", "nul", "\"\xff\"", "{'a':1}"})
        EXPECT_FALSE(json::parse(std::string_view(bad)).has_value()) << bad;

    const Json value = parsed(R"({"b": 2, "a": 10.0, "c": [10, 1.5e300]})");
    EXPECT_TRUE(value["b"].is_number_integer());
    EXPECT_TRUE(value["a"].is_number_float());
    // nlohmann's default object type sorts its names and would put "a" first.
    EXPECT_EQ(value.begin().key(), "b"); // order kept
    EXPECT_TRUE(json::parse(QByteArray(R"([1, "x"])")).has_value());
}

// A long answer is read in pieces at once; it must read exactly as the library reads it whole,
// whatever its strings hold and wherever it is broken.
TEST(JsonText, LongTextsReadAsTheLibraryReadsThemWhole)
{
    // About 400 KB of rows, with `odd` among them.
    const auto rows = [](const std::string& odd) {
        // Each row ends in a comma, and odd goes in between rows 199 and 200 with a comma of its
        // own, far from both ends of the text.
        std::string text = "[";
        for (int n = 0; n < 400; ++n) {
            if (n == 200)
                text += odd + ",";
            text += R"( {"id": )" + std::to_string(n) + R"(, "name": ")" + std::string(1000, 'x') + R"(", "n": [1, 2.5]} ,)";
        }
        // Overwrites the comma after the last row, which closes the array without an empty
        // element.
        text.back() = ']';
        return text;
    };
    const std::string plain = rows(R"({"k": "v"})");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a whole array", plain},
        {"brackets and commas in strings", rows(R"({"s": "],[{\"},\\", "t": "\\\\", "u": "\u005d"})")},
        {"nested arrays", rows(R"([[1, [2, {"a": [3]}]], []])")},
        {"members around it", "\xEF\xBB\xBF { \"a\" : 1, \"rows\" : " + plain + " , \"more\": " + plain + ", \"z\": {\"y\": [1]} } \n"},
        {"a name given twice", R"({"rows": )" + plain + R"(, "rows": [1]})"},
        {"a name with an escape", R"({"r\u006fws": )" + plain + R"(, "rows": [2]})"},
        {"an empty element", rows(R"(1, )")},
        {"a comma at its end", plain.substr(0, plain.size() - 1) + ",]"},
        {"an open string", rows(R"({"s": "open})")},
        {"a bad letter", rows("\"\xff\"")},
        {"a bad value after it", R"({"rows": )" + plain + R"(, "b": tru})"},
        {"text after it", R"({"rows": )" + plain + "} x"},
        {"no end", R"({"rows": )" + plain.substr(0, plain.size() - 1)},
    };
    for (const auto& c : cases) {
        // No callback and no exceptions: a bad text gives a discarded value, the counterpart of
        // the empty optional.
        const Json whole = Json::parse(c.text, nullptr, false);
        const std::optional<Json> read = json::parse(c.text);
        ASSERT_EQ(read.has_value(), !whole.is_discarded()) << c.what;
        if (read) {
            // EXPECT_EQ would print both values on a mismatch, some 400 KB or more each.
            EXPECT_TRUE(*read == whole) << c.what;
        }
    }
}

TEST(JsonText, CompactTextWritesRealsInNumberTextForm)
{
    Json value = Json::object();
    value["z"] = 25.0;
    value["big"] = 1e21;
    value["small"] = 1e-7;
    value["wide"] = 1e20;
    value["int"] = 10;
    value["neg"] = -0.0;
    value["nan"] = std::numeric_limits<double>::quiet_NaN();
    value["text"] = "q\"\\/\n\t\x01\x1f\x7f é";
    value["list"] = Json::array({true, nullptr, Json::object(), Json::array()});
    EXPECT_EQ(json::compact(value),
              R"({"z":25.0,"big":1e+21,"small":1e-7,"wide":100000000000000000000.0,"int":10,)"
              R"("neg":-0.0,"nan":null,"text":"q\"\\/\n\t\u0001\u001f)" "\x7f"
              R"( é","list":[true,null,{},[]]})");
    EXPECT_EQ(json::compactBytes(Json::array({0.1})), QByteArray("[0.1]"));

    // An invalid UTF-8 byte is replaced, the valid text around it is kept.
    EXPECT_EQ(json::compact(Json("a\xff" "b\xe2\x82" "c\xf0\x9f\x98\x80")), "\"a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd" "c\xf0\x9f\x98\x80\"");
}

TEST(JsonText, CompactTextEscapesTextsAsTheLibraryDoes)
{
    // Without reals, nlohmann's own dump is a second writer to compare with.
    std::mt19937 random(11);
    // Every entry is a whole character, so any mix of them is valid UTF-8. dump throws on a broken
    // sequence and could not serve as the reference.
    const std::string alphabet[] = {"a", "\"", "\\", "\n", "\x01", "\x1f", " ", "\xc3\xa9", "\xd8\xb9", "\xf0\x9f\x98\x80", "/", "\x7f"};
    for (int i = 0; i < 2000; ++i) {
        std::string key, text;
        for (int n = 0; n < 12; ++n) {
            key += alphabet[random() % std::size(alphabet)];
            text += alphabet[random() % std::size(alphabet)];
        }
        Json value = Json::object();
        // The cast makes the subtraction signed: a draw runs from 0 to 2^32 - 1, so taking off
        // 2^30 leaves about a quarter of the numbers negative.
        value[key] = Json::array({text, static_cast<std::int64_t>(random()) - (1 << 30), nullptr, false});
        ASSERT_EQ(json::compact(value), value.dump());
        ASSERT_EQ(*json::parse(json::compact(value)), value);
    }
    // Long plain runs with the other bytes at every offset within eight.
    const std::string runs[] = {"abcdefgh", "0123456789ABCDEFGHIJ", "x", "~ !#", "\"", "\\", "\x1f", "\x7f", "\xd8\xb9"};
    // The entries are 1, 2, 4, 8 or 20 bytes long, so ten in a row move the quotes, backslashes
    // and control bytes over many positions.
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (int n = 0; n < 10; ++n)
            text += runs[random() % std::size(runs)];
        const Json value = Json::array({text});
        ASSERT_EQ(json::compact(value), value.dump()) << text;
    }
    // Short texts and the last bytes of longer ones: one other byte at every place of a plain text.
    for (const std::string other : {"\"", "\\", "\n", "\x1f", "\x7f", "\xd8\xb9"}) {
        // Takes in texts shorter than eight bytes, of exactly eight and sixteen, and one longer
        // than each.
        for (std::size_t length = 0; length <= 17; ++length) {
            // at may equal length, which puts the other byte after the last k.
            for (std::size_t at = 0; at <= length; ++at) {
                std::string text(length, 'k');
                text.insert(at, other);
                const Json value = Json::array({text, std::string(length, 'k')});
                ASSERT_EQ(json::compact(value), value.dump()) << text;
            }
        }
    }
    // dump would throw on these bytes, so the expected text is written out. \xff gives one U+FFFD
    // (ef bf bd), the cut-off e2 82 gives two, one for each byte. The literals are split because a
    // hex escape would take the following a as another digit.
    EXPECT_EQ(json::compact(Json("abcdefgh\xff" "abcdefghijklmnop\xe2\x82")),
              "\"abcdefgh\xef\xbf\xbd" "abcdefghijklmnop\xef\xbf\xbd\xef\xbf\xbd\"");
}

TEST(JsonVariant, RoundTripThroughQtValues)
{
    const Json value = parsed(R"({"a": 1, "b": 2.5, "c": "نص", "d": [true, null], "e": {"f": -3}})");
    const QVariant variant = json::toVariant(value);
    const QVariantMap map = variant.toMap();
    // A JSON integer becomes a 64-bit Qt integer, not a double, so large values keep all their
    // digits.
    EXPECT_EQ(map.value("a").typeId(), QMetaType::LongLong);
    EXPECT_EQ(map.value("b").toDouble(), 2.5);
    EXPECT_EQ(map.value("c").toString(), QStringLiteral("نص"));
    EXPECT_EQ(map.value("d").toList().at(1).typeId(), QMetaType::Nullptr);
    // The names are already in alphabetical order, the order in which a QVariantMap keeps its
    // keys, so passing through one leaves the object unchanged.
    EXPECT_EQ(json::fromVariant(variant), value);

    EXPECT_TRUE(json::fromVariant(QVariant()).is_null());
    EXPECT_EQ(json::fromVariant(QVariant(QStringList{"x", "y"})), Json::array({"x", "y"}));
    EXPECT_TRUE(json::fromVariant(QVariant(7u)).is_number_integer());
    EXPECT_EQ(json::fromVariant(QVariant(QByteArray("raw"))), "raw");
}

// Many lookups in one object answer as single lookups do, in any order, for keys it holds, keys it
// lacks (of every length, their marks shared with held keys or not), null members and non-objects.
TEST(JsonMembers, ManyLookupsInOneObjectAnswerAsSingleLookups)
{
    // i_d and idd lie close to id, sharing its letters or its beginning, so a lookup that compared
    // less than the full name would give a wrong member.
    const Json card = parsed(R"({"id": 7, "value": 10.0, "cardType": null, "card_type": "delivery",
        "owner_id": null, "issueCost": "", "allowed_user_ids": [1], "details": {}, "isTrial": true,
        "": 0, "i_d": 1, "idd": 2})");
    std::vector<std::string> keys;
    for (const auto& member : card.items())
        keys.push_back(member.key());
    for (const char* absent : {"ID", "ownerId", "card_typ", "usedBy", "x", "dI", "allowed_user_idz", "issuecost"})
        keys.emplace_back(absent);
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        std::shuffle(keys.begin(), keys.end(), random);
        // One Members serves a full round, so later lookups follow a mix of hits and misses, in an
        // order the shuffle changes.
        const json::Members members(card);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Pointers are compared: both ways must lead to the same member of card, not just to
            // an equal value, and to null for an absent name.
            ASSERT_EQ(members.find(keys[i]), json::find(card, keys[i])) << keys[i];
            // The next key in the shuffled list, or the first one after the last, puts held and
            // absent names in either place of the pair.
            const std::string_view other = keys[(i + 1) % keys.size()];
            ASSERT_EQ(members.findFirst({keys[i], other}), json::findFirst(card, {keys[i], other})) << keys[i];
        }
    }
    // Without members a lookup gives null, even in a string that equals the name looked for.
    for (const Json& notObject : {Json::array({1}), Json(nullptr), Json("id")}) {
        const json::Members members(notObject);
        EXPECT_EQ(members.find("id"), nullptr);
        EXPECT_EQ(members.findFirst({"id", "value"}), nullptr);
    }
}
