/*
 * Swaps the single translator kept here between calls: the previous one goes first, then the new
 * language decides whether another is loaded.
 */
#include "app/core/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pelvora {

bool useToolkitTranslations(const QLocale& locale)
{
    static QTranslator* installed = nullptr;
    if (installed) {
        // Taken out before it is deleted, so the application holds no pointer to freed memory;
        // this happens for English too.
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (locale.language() == QLocale::English || !QCoreApplication::instance())
        return true;
    auto* translator = new QTranslator;
    // Qt's own folder, or the one shipped beside the program where Qt is not installed.
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (translator->load(QStringLiteral("qtbase_ar"), folder)) {
            QCoreApplication::installTranslator(translator);
            installed = translator;
            return true;
        }
    }
    // Reached when neither folder had the file; nothing is installed by then.
    delete translator;
    return false;
}

} // namespace pelvora
