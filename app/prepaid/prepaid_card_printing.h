#pragma once

#include "app/base/json.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace pelvora {

// What one printed prepaid card shows.
struct PrepaidPrintFace {
    QString balance; // formatted, without direction marks
    QString label;
    QString expiry;
    QString holder;
    QString rawNumber;

    static PrepaidPrintFace fromCard(const Json& card, const QString& holder);
};

// The font family and logo the printed faces are drawn with.
struct PrepaidPrintFonts {
    QString family; // the carried regular and bold faces, which cover every text of a face
    QImage logo;    // none: the row shows the balance alone

    // Loads the font assets and the logo; throws std::runtime_error when one is unreadable.
    static PrepaidPrintFonts load();
};

namespace prepaid_print {

inline constexpr int cardsPerSheet = 35;
inline constexpr double oneCardMargin = 11.622047244094489;
inline constexpr double sheetMargin = 9.921259842519685;
inline constexpr double cellPadding = 1.7007874015748032;

// One A4 page with the card at the top left of the printable area. `title` names the document.
QByteArray oneCardPdf(const PrepaidPrintFace& face, const PrepaidPrintFonts& fonts, const QString& title);
// A4 sheets of 35, filled row by row from the top-left cell.
QByteArray sheetPdf(const QList<PrepaidPrintFace>& faces, const PrepaidPrintFonts& fonts, const QString& title);

} // namespace prepaid_print

} // namespace pelvora
