#pragma once

#include <QLocale>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace pelvora::test {

// Shows `widget` as a window of `size` (when given), lets it lay out and paint, waits until nothing
// in it moves on its own (no navigator inside it between two pages, no animation of its widgets
// running; a test failure and no picture when that never comes), and saves its picture
// as "<name>.png" in the folder named by PELVORA_SCREENSHOT_DIR (ctest sets it to the build folder's
// screenshots/). Returns the file's path, or an empty text when the variable is unset or saving
// failed.
QString saveScreenshot(QWidget* widget, const QString& name, std::optional<QSize> size = std::nullopt);

// The column headings under `root` shown narrower than their text: the heading labels of the design
// system's tables (named "...Head") and the sections of item-view headers. Empty when none is cut.
QStringList cutTableHeadings(QWidget* root);

// Gives `widget` the interface language of a screen: its locale (which the text lookup of its
// children follows) and the matching layout direction. "ar" or "en".
void setInterfaceLanguage(QWidget* widget, const QString& languageCode);

} // namespace pelvora::test
