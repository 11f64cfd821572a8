#pragma once

// Pieces of page shared by the settings screens.

#include <QString>

class QLayout;
class QScrollArea;
class QWidget;

namespace pelvora {


// A vertical scroll over `content`, frameless and see-through, so the page background shows.
QScrollArea* settingsScroll(QWidget* content);
// The card in the middle of a page for a user without the permission: a lock and the text.
QWidget* settingsLockCard(const QString& text);

} // namespace pelvora
