#pragma once

class QWidget;

namespace pelvora {

class PelveraCard;

// The card an administration item is drawn on: it fills `owner` edge to edge, and the item's parts
// go in its content column, `spacing` apart.
PelveraCard* fillWithCard(QWidget* owner, int spacing);

} // namespace pelvora
