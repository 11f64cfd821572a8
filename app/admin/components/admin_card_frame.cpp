/*
 * Lays one card over the whole of a given widget and hands it back for the caller to fill.
 */
#include "app/admin/components/admin_card_frame.h"

#include "app/core/widgets/pelvera_card.h"

#include <QVBoxLayout>

namespace pelvora {

PelveraCard* fillWithCard(QWidget* owner, int spacing)
{
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new PelveraCard(owner);
    outer->addWidget(card);
    card->contentLayout()->setSpacing(spacing);
    return card;
}

} // namespace pelvora
