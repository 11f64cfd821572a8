#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

namespace pelvora::test {

// The x of the middle of each given part of a text (its first occurrence), laid out by the text
// engine as one line in a paragraph of the given direction: for checking the reading order of
// mixed-direction texts.
QList<qreal> placesOf(const QString& text, const QStringList& parts, Qt::LayoutDirection paragraph, const QFont& font);

} // namespace pelvora::test
