/*
 * Replaces the layout of a box while reusing its tile widgets, so the same tiles can switch
 * between wrapping lines and a single column.
 */
#include "app/cards/issue/print_request_tiles.h"

#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/pelvera_card.h"

#include <QBoxLayout>

namespace pelvora {

void placeTiles(QWidget* box, const QList<PelveraCard*>& tiles, std::optional<int> wrapWidth, int stackSpacing)
{
    // The tiles stay children of the box; only their layout goes.
    delete box->layout();
    QLayout* layout = nullptr;
    if (wrapWidth) {
        layout = new FlowLayout(box, 10, 10);
    } else {
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(stackSpacing);
        layout = column;
    }
    for (PelveraCard* tile : tiles) {
        // The width is cleared as well as set; otherwise a tile once wrapped would keep its fixed
        // width in the column.
        tile->setCardWidth(wrapWidth ? std::optional<qreal>(*wrapWidth) : std::nullopt);
        layout->addWidget(tile);
    }
    box->updateGeometry();
}

} // namespace pelvora
