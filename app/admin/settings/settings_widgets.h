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
// A centred card with an icon over a line of text: what a page shows instead of its editor.
QWidget* settingsNoticeCard(const QString& icon, const QString& text, const QString& cardName, const QString& textName);

} // namespace pelvora
