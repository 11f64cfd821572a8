#include "app/core/print_fonts.h"

#include <QFontDatabase>
#include <QStringList>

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
    static std::optional<QString> name;
    if (!name) {
        const QString regular = registered(regularAsset);
        registered(boldAsset);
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
