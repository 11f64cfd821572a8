/*
 * Looks up interface texts by key in an English and an Arabic table and fills in placeholders. A
 * localizer pairs a locale with the tables; of() takes the locale from the widget tree and
 * current() from AppLocaleService. tr() gets its text from resolveValue, which repairs wrongly
 * decoded Arabic and falls back to English if the result is still unusable, and then substitutes
 * the parameters. serviceText() is a shorter path without repair or parameters.
 */
#include "app/core/app_localizer.h"

#include "app/core/app_locale_service.h"

#include <QFile>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace pelvora {

namespace {

// Expects an object whose values are all strings; malformed JSON or a value of another type
// throws, as a missing file does.
TextTable loadTable(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("text table missing: " + resource.toStdString());
    const QByteArray bytes = file.readAll();
    const nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end());
    TextTable table;
    table.reserve(static_cast<qsizetype>(document.size()));
    for (const auto& [key, value] : document.items())
        table.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
    return table;
}

// The characters that UTF-8 Arabic (and the punctuation around it) turns into when read as Latin-1.
bool isMojibakeMarker(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x00C3 || u == 0x00C2 || u == 0x00D8 || u == 0x00D9 || u == 0x00E2;
}

bool hasMojibakeMarker(const QString& text)
{
    for (QChar c : text) {
        if (isMojibakeMarker(c))
            return true;
    }
    return false;
}

} // namespace

const TextTables& TextTables::builtIn()
{
    // Loaded on first use and kept for the life of the process. If loading throws, the static
    // stays uninitialised and the next call tries again.
    static const TextTables tables{loadTable(QStringLiteral(":/i18n/en.json")),
                                   loadTable(QStringLiteral(":/i18n/ar.json"))};
    return tables;
}

// Only the address of `tables` is kept, so they must outlive the localizer.
AppLocalizer::AppLocalizer(QLocale locale, const TextTables& tables) : localeValue(std::move(locale)), tables(&tables)
{
}

AppLocalizer AppLocalizer::current()
{
    return AppLocalizer(AppLocaleService::instance().effectiveLocale());
}

AppLocalizer AppLocalizer::of(const QWidget* context)
{
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        // The nearest widget whose locale was set explicitly wins; without one the application's
        // language applies.
        if (widget->testAttribute(Qt::WA_SetLocale))
            return AppLocalizer(widget->locale());
    }
    return current();
}

QString AppLocalizer::tr(const QString& key, const std::optional<QString>& fallback, const TextParams& params) const
{
    QString value = resolveValue(key, fallback);
    if (params.isEmpty() || !value.contains(QLatin1Char('{')))
        return value;
    // Screens look texts up on every paint: the placeholder is built on the stack, and a text
    // without it is left shared with the table.
    QVarLengthArray<QChar, 64> placeholder;
    // Parameters are applied one after another to the same text, each replacing every occurrence
    // of its "{name}".
    for (const auto& [name, replacement] : params) {
        placeholder.clear();
        placeholder.append(QLatin1Char('{'));
        placeholder.append(name.constData(), name.size());
        placeholder.append(QLatin1Char('}'));
        const QStringView needle(placeholder.constData(), placeholder.size());
        if (value.indexOf(needle) < 0)
            continue;
        value.replace(needle.data(), needle.size(), replacement.constData(), replacement.size());
    }
    return value;
}

QString AppLocalizer::resolveValue(const QString& key, const std::optional<QString>& fallback) const
{
    const auto englishText = tables->english.constFind(key);
    // The text of last resort: English, else the caller's fallback, else the key itself, so a
    // missing entry shows up as its key.
    const QString base = englishText != tables->english.constEnd() ? *englishText : fallback.value_or(key);
    const TextTable& table = strings();
    const auto value = table.constFind(key);
    if (!isArabic())
        return value != table.constEnd() ? *value : base;
    // A key missing from the Arabic table yields the English text here.
    const QString candidate = repairMojibake(value != table.constEnd() ? *value : base);
    return looksBrokenArabic(candidate) ? base : candidate;
}

// Undoes UTF-8 read as Latin-1 by turning each character back into a byte and decoding again:
// U+00D8 U+00A7 gives the bytes D8 A7, which decode to the Arabic letter U+0627.
QString AppLocalizer::repairMojibake(const QString& text)
{
    if (!hasMojibakeMarker(text))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        // A character above 0xFF cannot come from a Latin-1 reading, so the text is not of this
        // kind and stays as it is.
        if (c.unicode() > 0xFF)
            return text;
        bytes.append(static_cast<char>(c.unicode()));
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString repaired = decoder.decode(bytes);
    // A marker can also be a genuine letter; bytes that are not valid UTF-8 show that, and the
    // text is returned unchanged.
    return decoder.hasError() ? text : repaired;
}

// Broken means a marker that survived repair, two question marks in a row, or nothing but spaces.
// A single "?" passes; an empty text counts as broken because `blank` starts true.
bool AppLocalizer::looksBrokenArabic(const QString& text)
{
    bool blank = true;
    QChar previous;
    for (QChar c : text) {
        if (isMojibakeMarker(c) || (c == QLatin1Char('?') && previous == QLatin1Char('?')))
            return true;
        blank = blank && c.isSpace();
        previous = c;
    }
    return blank;
}

QString AppLocalizer::serviceText(const QString& key, const TextTables& tables)
{
    // A language not yet set counts as Arabic. A key missing there falls to English, then to the
    // key itself.
    const bool english = AppLocaleService::instance().languageCode() == QLatin1String("en");
    if (!english) {
        const auto arabic = tables.arabic.constFind(key);
        if (arabic != tables.arabic.constEnd())
            return *arabic;
    }
    return tables.english.value(key, key);
}

} // namespace pelvora
