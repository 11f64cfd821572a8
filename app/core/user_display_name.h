#pragma once

#include "app/base/json.h"

#include <QString>

namespace pelvora {

// The one way a user or customer record becomes a name on screen.
class UserDisplayName {
public:
    // The first non-blank of "displayName", "businessName", "fullName" and "username" (each in its
    // text form, trimmed); `fallback` when there is none or the record is not a map.
    static QString fromMap(const Json& record, const QString& fallback = QString());
    static QString fromMap(const Json* record, const QString& fallback = QString());

    // The first character of that name (a whole code point), upper-cased; `fallback` when the
    // record has no name.
    static QString initialFromMap(const Json& record, const QString& fallback);
    static QString initialFromMap(const Json* record, const QString& fallback);
};

} // namespace pelvora
