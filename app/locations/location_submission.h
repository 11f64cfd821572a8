#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"
#include "app/platform/geolocation.h"

#include <QString>

#include <optional>

namespace pelvora {

// The rules of the dialogs in which a merchant proposes a location and edits one already
// submitted: what the fields start with, and what is sent.
namespace location_submission {

// A coordinate as the fields show it: exactly 7 decimals.
QString coordinateText(double degrees);
// A typed coordinate (trimmed); one that does not parse gives `fallback`.
double parsedCoordinate(const QString& text, double fallback);

struct AddForm {
    QString title, address, phone, type = QStringLiteral("shop"), latitude, longitude;

    // The signed-in user's WhatsApp number in local form, and the device position (else the
    // default point).
    static AddForm initial(const std::optional<Json>& user, const std::optional<platform::Position>& position);
    // Title and address are required (after trimming).
    bool isComplete() const;
    // The one phone goes out as the location's, the public and the WhatsApp number; the title
    // is also the display name; an empty type is a shop.
    MySupportedLocation body() const;
};

struct EditForm {
    QString id;
    QString displayName, displayPhone, displayWhatsapp, title, address, phone, type, latitude, longitude;
    bool active = false;

    static EditForm fromRecord(const Json& location);
    // Every field as typed: the service judges them; an empty type is sent empty.
    MySupportedLocation body() const;
};

// The administrators' form of a branch, for creating one (no id) or editing one.
struct AdminForm {
    std::optional<QString> id;
    QString title, address, phone, type = QStringLiteral("branch"), latitude = QStringLiteral("31.5"),
                                      longitude = QStringLiteral("34.47"), sortOrder = QStringLiteral("0");
    bool active = true;

    // Values in their textual form; active unless "isActive" is exactly false.
    static AdminForm fromRecord(const std::optional<Json>& location);
    bool isComplete() const;
    // Texts as typed; an empty type is a branch; a sort order that is not a whole number is 0.
    AdminSupportedLocation body() const;
};

// Where the picker opens for the typed fields: a field that does not parse takes the device
// coordinate when known, else the default point.
std::pair<double, double> pickerStart(const QString& latitude, const QString& longitude,
                                      const std::optional<platform::Position>& position);

} // namespace location_submission

} // namespace pelvora
