#pragma once

#include "app/api/virtual_card.h"
#include "app/core/widgets/record_list.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace pelvora {

class AppLocalizer;

// A small pill with an icon and one line of text (the follow-up panel).
QWidget* inventoryInfoChip(const QString& icon, const QString& text, QWidget* parent = nullptr);

// The issued cards as the rows of the design system's list: each card's texts are worked out once
// here, and the list draws only the cards in view.
namespace inventory_rows {

QList<ListColumn> columns(const AppLocalizer& texts);

// Makes the rows of a list of cards: the words they all share are looked up once, and a date
// already written (cards are issued in runs at the same moment) is not written again.
class CardRows {
public:
    explicit CardRows(const AppLocalizer& texts);
    // The row of one card: value or ticket kind, number, kind and badges, people and dates, and
    // whether it was revealed on this device.
    ListRow row(const VirtualCard& card, bool revealed);

private:
    struct Written {
        QString full;
        QString day;
    };
    const Written& written(const DateTime& time);

    const AppLocalizer& texts;
    const QString trial, revealedBadge, tapToReveal, cardRevealed, expires, appointment, deliveryNote;
    QHash<qint64, Written> dates;
};

// The row of one card alone.
ListRow cardRow(const VirtualCard& card, bool revealed, const AppLocalizer& texts);
// The text of a menu entry (inventory_rules::menuEntries).
QString entryLabel(const QString& entry, const AppLocalizer& texts);

} // namespace inventory_rows

// The revealed card as its paper ticket, with a close button; closing changes nothing.
QCoro::Task<void> showInventoryCardPreview(QPointer<QWidget> context, VirtualCard card, QString displayName);

} // namespace pelvora
