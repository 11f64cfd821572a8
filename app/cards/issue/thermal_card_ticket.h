#pragma once

#include "app/api/virtual_card.h"

#include <QString>
#include <QWidget>

namespace pelvora {

// One issued card as a narrow paper-receipt ticket on screen: heading, kind, value, the card
// number as Code128 and in plain text, issuer and dates. Display only; its labels are Arabic in
// every language.
class ThermalCardTicket : public QWidget {
    Q_OBJECT

public:
    ThermalCardTicket(VirtualCard card, QString issuerName, QString heading, QWidget* parent = nullptr);

    static QString typeLabel(const VirtualCard& card);
    // The label of the type the card was issued as.
    static QString originalTypeLabel(const VirtualCard& card);
    static QString valueLabel(const VirtualCard& card);
    // "التاريخ: " and the creation date as the card holds it, never moved to local time.
    static QString creationDateText(const VirtualCard& card);

    static constexpr int ticketWidth = 320;
    static constexpr int barcodeHeight = 56;
};

} // namespace pelvora
