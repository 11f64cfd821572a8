#pragma once

#include "app/api/virtual_card.h"
#include "app/base/iso_time.h"

#include <QWidget>

class QBoxLayout;

namespace pelvora {

class PageScaffold;

// The full details of a looked-up card, opened over the scan screen: a summary of its value and
// state, then one tile per fact. Only for users who may see a card's sensitive data.
class CardDetailsPage : public QWidget {
    Q_OBJECT

public:
    CardDetailsPage(const VirtualCard& card, bool revealIdentity, QWidget* parent = nullptr);

    // Below this width the two halves of the summary stack; from the other the tiles flow.
    static constexpr int summaryStackWidth = 560;
    static constexpr int tileFlowWidth = 620;

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();

    QWidget* summary = nullptr;
    QBoxLayout* summaryLayout = nullptr;
    QWidget* tiles = nullptr;
    QList<QWidget*> tileWidgets;
    QList<bool> wideTiles;
    bool flowing = true;
};

} // namespace pelvora
