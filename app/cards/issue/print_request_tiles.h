#pragma once

#include <QList>

#include <optional>

class QWidget;

namespace pelvora {

class PelveraCard;

// Lays `tiles` out in `box` anew: with a width, in lines that wrap in the reading direction, each
// tile that wide and 10 apart; without one, stacked at the full width, `stackSpacing` apart.
void placeTiles(QWidget* box, const QList<PelveraCard*>& tiles, std::optional<int> wrapWidth, int stackSpacing);

} // namespace pelvora
