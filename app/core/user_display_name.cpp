/*
 * Reads a name out of a JSON record by trying keys in a fixed order; the reference overloads
 * forward to the pointer ones, which also accept null.
 */
#include "app/core/user_display_name.h"

namespace pelvora {

QString UserDisplayName::fromMap(const Json& record, const QString& fallback)
{
    return fromMap(&record, fallback);
}

QString UserDisplayName::fromMap(const Json* record, const QString& fallback)
{
    if (!record || !record->is_object())
        return fallback;
    for (const char* key : {"displayName", "businessName", "fullName", "username"}) {
        const QString name = json::qtext(json::find(*record, key)).value_or(QString()).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return fallback;
}

QString UserDisplayName::initialFromMap(const Json& record, const QString& fallback)
{
    return initialFromMap(&record, fallback);
}

QString UserDisplayName::initialFromMap(const Json* record, const QString& fallback)
{
    // Asked for without a fallback, so empty means the record had no name.
    const QString name = fromMap(record);
    if (name.isEmpty())
        return fallback;
    // A surrogate pair takes two QString units; cutting after one would leave half a character.
    const qsizetype length = name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate() ? 2 : 1;
    return name.left(length).toUpper();
}

} // namespace pelvora
