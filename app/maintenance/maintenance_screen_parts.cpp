#include "app/maintenance/maintenance_screen_parts.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"

#include <QLabel>

namespace pelvora::maintenance_screen {

const QColor kProfitGreen(0x15, 0x80, 0x3D);

QString textOf(const Json& record, const char* key) { return json::qtext(json::find(record, key)).value_or(QString()); }

LanguageTexts::Text both(const char* arabic, const char* english)
{
    return [arabic, english](const AppLocalizer& words) { return words.text(QString::fromUtf8(arabic), QString::fromUtf8(english)); };
}

const Json& mapOf(const Json* value)
{
    static const Json empty = Json::object();
    return value && value->is_object() ? *value : empty;
}

bool grants(const Json& snapshot, const char* right)
{
    const Json* value = json::find(mapOf(json::find(snapshot, "permissions")), right);
    return value && value->is_boolean() && value->get<bool>();
}

QLabel* label(const QString& text, const TextStyle& style, QWidget* parent)
{
    QLabel* made = AppTheme::label(text, style, parent);
    made->setWordWrap(true);
    return made;
}

} // namespace pelvora::maintenance_screen
