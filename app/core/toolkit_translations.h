#pragma once

#include <QLocale>

namespace pelvora {

// Qt's own texts (the file and print dialogs, the context menus of text fields, the standard
// buttons) in the interface's language: Qt's Arabic translations (qtbase) are installed while the
// interface is Arabic and taken away for English. False when they cannot be found; Qt's own texts
// then stay in English.
bool useToolkitTranslations(const QLocale& locale);

} // namespace pelvora
