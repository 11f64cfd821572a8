#pragma once

#include "app/base/json.h"

#include <QWidget>

#include <functional>

namespace pelvora {

class AppLocalizer;
class TapTarget;

// Black Code128 bars of a text on white; where Code128 cannot encode the text (Arabic in a
// payload's label) it shows the faded reader icon instead, as a masked card does.
class PrepaidBarcodeBox : public QWidget {
    Q_OBJECT

public:
    // An empty code shows the icon.
    PrepaidBarcodeBox(QString code, int iconSize, QWidget* parent = nullptr);
    const QString& code() const { return text; }
    // Whether the last paint drew bars.
    bool drewBars() const { return bars; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text;
    int iconSide;
    bool bars = false;
};

// The bank-card-like face of one prepaid card: masked until revealed, then with its number and
// a Code128 barcode. A tap, or Enter or Space on the face, runs `onTap` (the number's show/hide).
class PrepaidCardFace : public QWidget {
    Q_OBJECT

public:
    struct Content {
        Json card;
        bool revealed = false;
        bool large = false;
        QString ownerName;
        QString issuerPhone;
    };
    PrepaidCardFace(const Content& content, const AppLocalizer& texts, std::function<void()> onTap, QWidget* parent = nullptr);

    // What the barcode box encodes when revealed: the raw number, else the payment payload for
    // 0, else nothing.
    static QString barcodeText(const Json& card);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TapTarget* tap;
    bool large;
};

} // namespace pelvora
