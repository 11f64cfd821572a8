#pragma once

#include <QColor>

#include <chrono>
#include <functional>

class QWidget;

namespace pelvora {

// A colour `t` of the way from `from` to `to` (alpha included).
QColor mixColors(const QColor& from, const QColor& to, qreal t);

inline constexpr std::chrono::milliseconds highlightFadeLength{180};

// Takes a selectable tile from one share of its selected look to another (0 plain, 1 selected)
// over 180 ms on the Clock, so a test can step it; `apply` draws a share. The share drawn last is
// kept as the tile's "highlight" property. Equal shares are drawn at once. The fade ends with the
// tile.
void fadeHighlight(QWidget* tile, qreal from, qreal to, std::function<void(qreal)> apply);

} // namespace pelvora
