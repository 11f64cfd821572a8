#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace pelvora {

// Ordered: stored and signed texts are written in a fixed key order. Write the compact text
// with json::compact, not dump(): dump() writes reals in another form (1e+20, 1e-07).
using Json = nlohmann::ordered_json;

namespace json {

// ---- Members ------------------------------------------------------------------------------
// Pointers tell the three cases apart: nullptr is absent, a Json holding null is present but
// null, anything else is a value. None of these throws; a non-object holds no members.

const Json* find(const Json& object, std::string_view key) noexcept;

// The first of `keys` whose member is present and not null; failing that, a null member under
// one of them; nullptr when none is present.
const Json* findFirst(const Json& object, std::initializer_list<std::string_view> keys) noexcept;

// findFirst of the camelCase key and its snake_case spelling ("cardType", "card_type").
const Json* findCamelOrSnake(const Json& object, std::string_view camelKey) noexcept;

// The members of one object, for many lookups in it, answered as find and findFirst answer. The
// lengths and letters of its keys are noted once, so a key that the object lacks (the other
// spelling, for most members of a record) is mostly told without a walk over the members, and a
// walk starts after the member found last, as records are read in about the order they were
// written. The object must outlive it unchanged; one thread at a time.
class Members {
public:
    explicit Members(const Json& object) noexcept;
    const Json* find(std::string_view key) const noexcept;
    const Json* findFirst(std::initializer_list<std::string_view> keys) const noexcept;

private:
    const Json::object_t* members = nullptr;
    std::uint64_t noted[4] = {};
    mutable std::size_t next = 0;
};

// "allowedUserIds" -> "allowed_user_ids": a "_" and the lower-case letter for each capital.
std::string snakeCase(std::string_view camelKey);

enum class Kind { Absent, Null, Boolean, Integer, Real, Text, Array, Object };
// Integer covers signed and unsigned JSON integers; Real is a number written with a point or
// an exponent (10.0 is Real, 10 is Integer).
Kind kind(const Json* value) noexcept;

inline bool hasValue(const Json* value) noexcept { return value && !value->is_null(); }

// ---- Tolerant conversions ---------------------------------------------------------------------
// Text forms trim nothing; the readers of numbers and flags trim white space (Unicode, as
// QString::trimmed does) before reading a text.

// The text form of any value: a text itself, a number in numberText form (42 -> "42",
// 42.0 -> "42.0"), "true"/"false", null as "", a list or map as its compact JSON text.
std::string text(const Json& value);
// As text(), but absent or null give none.
std::optional<std::string> text(const Json* value);
QString qtext(const Json& value);
std::optional<QString> qtext(const Json* value);

// Commas::Drop removes every "," from a text before reading it ("1,250" reads as 1250);
// Commas::AsPoint reads every "," as the decimal point ("12,5" reads as 12.5).
enum class Commas { Keep, Drop, AsPoint };

// A number gives its integer part (truncated toward zero; none when it does not fit in 64 bits
// or is not finite); a text that reads as a whole decimal integer ("+7", "-12") gives it;
// anything else (a text with a fraction, a flag, a list) gives none.
std::optional<std::int64_t> toInt(const Json& value, Commas commas = Commas::Keep) noexcept;
std::optional<std::int64_t> toInt(const Json* value, Commas commas = Commas::Keep) noexcept;

// A number gives itself; a text that reads as a finite decimal number ("12.5", ".5", "-1e3")
// gives it; anything else gives none.
std::optional<double> toDouble(const Json& value, Commas commas = Commas::Keep) noexcept;
std::optional<double> toDouble(const Json* value, Commas commas = Commas::Keep) noexcept;

// A flag gives itself; a number is true unless it equals zero; a text, trimmed and in any
// case, is true for "true" and "1", false for "false", "0" and ""; anything else gives none.
std::optional<bool> toBool(const Json& value) noexcept;
std::optional<bool> toBool(const Json* value) noexcept;

// The same readers for a text alone.
std::optional<std::int64_t> parseInt(std::string_view text, Commas commas = Commas::Keep) noexcept;
std::optional<double> parseDouble(std::string_view text, Commas commas = Commas::Keep) noexcept;
// The one reader of a typed number, amounts above all: every screen reads what a user typed or
// pasted with it, so one text means the same everywhere. The text is trimmed of Unicode white
// space and direction marks; Arabic-Indic digits (٠–٩ and ۰–۹) count as 0–9, the Arabic decimal
// separator "٫" as "." and the Arabic thousands separator "٬" as ",". A comma is a thousands
// separator where the whole part is groups of three after it ("1,000", "12,500.5"); otherwise one
// comma without a point is the decimal comma ("12,5"), and any other comma refuses the text.
// The rest is a finite decimal number, so "Infinity", "nan", hex and empty texts give none (which
// screens count as 0) and never reach a request body.
std::optional<double> parseDouble(const QString& text);

// ---- Whole texts ------------------------------------------------------------------------------

// The JSON value of the whole text; none when it is not JSON. Never throws on bad input.
std::optional<Json> parse(std::string_view text);
std::optional<Json> parse(const QByteArray& text);

// The compact JSON text: no blanks, keys in their order, reals in numberText form (a NaN or an
// infinity is written null), text escaped as the service expects (", \, control characters;
// other characters as UTF-8; an invalid UTF-8 byte becomes U+FFFD).
std::string compact(const Json& value);
void appendCompact(std::string& out, const Json& value);
QByteArray compactBytes(const Json& value);

// ---- Qt values --------------------------------------------------------------------------------

// null -> QVariant::fromValue(nullptr), integers -> qlonglong (qulonglong above its range),
// reals -> double, texts -> QString, lists -> QVariantList, maps -> QVariantMap (sorted by key).
QVariant toVariant(const Json& value);
// The reverse; an invalid QVariant or nullptr gives null, QByteArray is taken as UTF-8 text,
// QVariantHash gives a map, other types their QString form (null when they have none).
Json fromVariant(const QVariant& value);

// ---- Building -----------------------------------------------------------------------------

// An object made member by member under keys that all differ, in the order they are added. Each
// add appends, without the look for the same key that every `object[key] = value` makes, which
// costs a record of a few dozen members more than making its values.
class ObjectBuilder {
public:
    explicit ObjectBuilder(std::size_t members) { object.reserve(members); }
    ObjectBuilder& add(std::string_view key, Json value);
    Json take() && { return Json(std::move(object)); }

private:
    Json::object_t object;
};

} // namespace json

} // namespace pelvora
