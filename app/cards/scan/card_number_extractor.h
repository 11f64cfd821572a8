#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora {

// Card numbers in free text: a typed entry, a pasted message, the text of a scanned code. A card
// number is exactly 16 ASCII digits; Arabic-Indic and Extended Arabic-Indic digits count as their
// ASCII digits, so a number typed on an Arabic or Persian keyboard is found the same way.
class CardNumberExtractor {
public:
    // Arabic-Indic (U+0660..U+0669) and Extended Arabic-Indic (U+06F0..U+06F9) digits become ASCII
    // digits; every other code point, a lone surrogate included, stays as it is.
    static QString normalizeDigits(const QString& text);
    // Every 16-digit run, once each, in the order of first appearance. A run continues across a
    // space, a tab, "-", an en dash or an em dash and ends at anything else; a run of any other
    // length yields nothing (it is never cut down to 16).
    static QStringList extractCandidates(const QString& text);
    static std::optional<QString> extractFirst(const QString& text);
};

} // namespace pelvora
