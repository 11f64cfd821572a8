#pragma once

#include "app/cards/issue/inventory_rules.h"

#include <QWidget>

namespace pelvora {

class AppLocalizer;

// What the device's offline card workflow holds for the user: counts, limits, last sync, and the
// first unknown numbers and sync results, shown at the head of the inventory to those who monitor it.
QWidget* buildInventoryFollowupPanel(const inventory_rules::Followup& figures, const AppLocalizer& texts);

} // namespace pelvora
