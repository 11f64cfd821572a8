#pragma once

#include "app/api/virtual_card.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QBoxLayout;

namespace pelvora {

class AppLocalizer;

// A small pill with an icon and one line of text (the tile's footer and the follow-up panel).
QWidget* inventoryInfoChip(const QString& icon, const QString& text, QWidget* parent = nullptr);

// One issued card of the inventory list: value or ticket kind, number, kind, badges, people and
// dates, and the menu of what the user may do with it. Only an unused card answers a tap.
class InventoryCardTile : public QWidget {
    Q_OBJECT

public:
    // `menu`: the entries offered (inventory_rules::menuEntries); none hides the menu button.
    InventoryCardTile(VirtualCard card, bool revealed, QStringList menu, const AppLocalizer& texts, QWidget* parent = nullptr);

    const VirtualCard& card() const { return shown; }
    const QStringList& menuEntries() const { return entries; }
    bool isStacked() const { return stacked; }

    static constexpr int stackBelow = 560;

signals:
    void tapped();
    void actionChosen(const QString& entry);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildBody(const AppLocalizer& texts, bool revealed);

    VirtualCard shown;
    QStringList entries;
    QBoxLayout* head = nullptr;
    QWidget* menuButton = nullptr;
    bool stacked = false;
};

// The revealed card as its paper ticket, with a close button; closing changes nothing.
QCoro::Task<void> showInventoryCardPreview(QPointer<QWidget> context, VirtualCard card, QString displayName);

} // namespace pelvora
