#pragma once

#include "app/api/virtual_card.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

namespace pelvora {

// The print design of card sheets.
struct CardDesignSettings {
    bool showLogo = true;
    bool showStamp = true;
    // The brand printed in the issuer line when the sheet has no issuer name.
    QString logoText = QStringLiteral("بيلفورا");
    std::optional<QString> printLogoUrl;
    std::optional<QString> stampText = QStringLiteral("صالح للتداول");
    // Kept for the callers that set it; the sheet does not print it.
    std::optional<QString> valueUnitText;
};

// The face the card face is drawn with: one family with a regular and a bold face that covers
// every letter, digit and mark a card prints, so no other font is ever used.
struct CardFaceFonts {
    QString family;
};

// One card face: what it says (pure functions of the card and the design) and how it is painted.
// The sheet and the issuing wizard's one-card preview both draw with it.
class CardFace {
public:
    CardFace(const CardDesignSettings& design, CardFaceFonts fonts, QImage logo, QString issuerName);

    // Paints the face into `face` (points): fill, border, colour strip and body, top to bottom.
    void paint(QPainter& painter, const QRectF& face, const VirtualCard& card) const;

    static bool isTicket(const VirtualCard& card);
    static bool isLocationSpecific(const VirtualCard& card);
    static bool isVisuallyPrivate(const VirtualCard& card);
    static QString kindLabel(const QString& cardType);
    static QString badgeText(const VirtualCard& card);
    static QString titleText(const VirtualCard& card);
    // The line under the title of cards without a validity end.
    static QString internalUseText(const VirtualCard& card);
    QString stampText(const VirtualCard& card) const;
    QString issuerText() const;
    // The code printed and encoded: the trimmed barcode, or "NO-BARCODE".
    static QString barcodeText(const VirtualCard& card);
    // Day/month/year of the value's own fields, "05/03/2026".
    static QString dateLabel(const DateTime& value);
    // Trims, makes each white-space run one blank, keeps at most `length` characters, trims again.
    static QString limitText(const QString& text, int length);
    static Qt::LayoutDirection directionFor(const QString& text);
    // The host name printed at the foot of every card.
    static QString webAddress();
    // Black Code128 bars of `code` over the height of the white `box`, without text, centred with a
    // quiet zone of at least `quietModules` on each side so that any reader finds the symbol;
    // on a screen or image, modules are whole pixels where they can be. False (nothing drawn)
    // when Code128 cannot encode it.
    static constexpr int quietModules = 10;
    static bool drawCode128(QPainter& painter, const QRectF& box, const QString& code);

    struct Palette {
        QColor accent;
        QColor valueText;
        QColor soft;
        QColor border;
    };
    static Palette paletteFor(double value);

private:
    CardDesignSettings design;
    CardFaceFonts fonts;
    QImage logo;
    QString issuer;
};

} // namespace pelvora
