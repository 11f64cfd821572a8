/*
 * Finds card numbers in two passes: the text is first brought to ASCII digits, then walked once
 * while digits gather in a run that is judged when it ends. Both passes step by code point, with
 * codePointAt() telling how many UTF-16 units to move on.
 */
#include "app/cards/scan/card_number_extractor.h"

namespace pelvora {

namespace {

constexpr int kCardNumberLength = 16;

// The code point at `index` and how many UTF-16 units it takes: a surrogate pair counts as one
// code point, a lone surrogate as itself.
char32_t codePointAt(const QString& text, qsizetype index, int* units)
{
    const QChar first = text.at(index);
    if (first.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(first, text.at(index + 1));
    }
    *units = 1;
    return first.unicode();
}

bool isSeparator(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'-' || c == U'\u2013' || c == U'\u2014';
}

} // namespace

QString CardNumberExtractor::normalizeDigits(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        int units = 1;
        const char32_t c = codePointAt(text, i, &units);
        if (c >= U'\u0660' && c <= U'\u0669')
            out.append(QChar(u'0' + char16_t(c - U'\u0660')));
        else if (c >= U'\u06F0' && c <= U'\u06F9')
            out.append(QChar(u'0' + char16_t(c - U'\u06F0')));
        else
            out.append(QStringView(text).mid(i, units));
        i += units;
    }
    return out;
}

QStringList CardNumberExtractor::extractCandidates(const QString& text)
{
    const QString normalized = normalizeDigits(text);
    QStringList found;
    QString run;
    // The length is tested only at the end of a run, so 17 digits give nothing rather than their
    // first 16. Clearing is unconditional, or a short run would leak into the next.
    const auto endRun = [&found, &run] {
        if (run.size() == kCardNumberLength && !found.contains(run))
            found.append(run);
        run.clear();
    };
    for (qsizetype i = 0; i < normalized.size();) {
        int units = 1;
        const char32_t c = codePointAt(normalized, i, &units);
        // Advances before the branches, because the separator case leaves through continue and
        // would otherwise loop forever.
        i += units;
        if (c >= U'0' && c <= U'9')
            run.append(QChar(char16_t(c)));
        else if (!run.isEmpty() && isSeparator(c))
            continue;
        else
            endRun();
    }
    // Text ending in a digit or separator never reaches the else branch, so its last run is closed
    // here.
    endRun();
    return found;
}

std::optional<QString> CardNumberExtractor::extractFirst(const QString& text)
{
    const QStringList candidates = extractCandidates(text);
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.first();
}

} // namespace pelvora
