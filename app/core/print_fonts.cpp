/*
 * Registers the two faces with Qt on first use and builds fonts from their family. Each font()
 * call goes through family(), so the first one triggers the registration.
 */
#include "app/core/print_fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <mutex>
#include <optional>
#include <stdexcept>

namespace pelvora::PrintFonts {

namespace {

QString registered(const QString& asset)
{
    const int id = QFontDatabase::addApplicationFont(asset);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw std::runtime_error(("font asset unreadable: " + asset).toStdString());
    return families.first();
}

} // namespace

QString family()
{
    // PDFs are drawn on worker threads too: the first caller registers, the others wait for it.
    static std::mutex guard;
    static std::optional<QString> name;
    const std::lock_guard lock(guard);
    if (!name) {
        const QString regular = registered(regularAsset);
        // The returned name is dropped: font() selects this face by weight within the regular
        // face's family.
        registered(boldAsset);
        // Set only after both registrations succeed, so a throw leaves `name` empty for the next
        // call.
        name = regular;
    }
    return *name;
}

QFont font(double points, bool bold)
{
    QFont chosen;
    chosen.setFamilies({family()});
    chosen.setPointSizeF(points);
    chosen.setWeight(bold ? QFont::Bold : QFont::Normal);
    chosen.setHintingPreference(QFont::PreferNoHinting);
    return chosen;
}

} // namespace pelvora::PrintFonts
