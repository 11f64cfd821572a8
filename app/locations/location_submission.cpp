/*
 * Turns stored location records, or a user and a device position, into dialog fields held as text,
 * and turns those fields back into the values to send. A form is first filled by initial() or
 * fromRecord(), may then be changed by the user, and is read out by body(). Coordinates pass
 * through coordinateText() on the way in for the add and edit forms, and through
 * parsedCoordinate() on the way out for all three, so unreadable text still yields a number.
 */
#include "app/locations/location_submission.h"

#include "app/auth/phone_number_service.h"
#include "app/base/number_text.h"
#include "app/locations/supported_locations.h"

namespace pelvora::location_submission {

using supported_location::coordinate;
using supported_location::fallbackLatitude;
using supported_location::fallbackLongitude;
using supported_location::textOf;

QString coordinateText(double degrees) { return QString::fromStdString(fixedDecimals(degrees, 7)); }

double parsedCoordinate(const QString& text, double fallback)
{
    return json::parseDouble(text.trimmed()).value_or(fallback);
}

AddForm AddForm::initial(const std::optional<Json>& user, const std::optional<platform::Position>& position)
{
    AddForm form;
    const std::optional<QString> whatsapp = user ? json::qtext(json::find(*user, "whatsapp")) : std::nullopt;
    // Without a user, or with a missing or empty number, phone stays empty for the merchant to
    // fill in; isComplete() does not ask for it.
    if (whatsapp && !whatsapp->isEmpty())
        form.phone = PhoneNumberService::localDisplay(whatsapp);
    // Both coordinates come from the same source, the device or the default point, never one from
    // each.
    form.latitude = coordinateText(position ? position->latitude : fallbackLatitude);
    form.longitude = coordinateText(position ? position->longitude : fallbackLongitude);
    return form;
}

bool AddForm::isComplete() const { return !title.trimmed().isEmpty() && !address.trimmed().isEmpty(); }

MySupportedLocation AddForm::body() const
{
    MySupportedLocation location;
    location.title = title;
    location.displayName = title;
    location.address = address;
    location.phone = phone;
    location.displayPhone = phone;
    location.displayWhatsapp = phone;
    // Blank text, such as two spaces, also counts as no type; otherwise the trimmed text is sent.
    location.type = type.trimmed().isEmpty() ? QStringLiteral("shop") : type.trimmed();
    // The fallback is the default point even when initial() filled the field from the device
    // position, as the form does not keep that position.
    location.latitude = parsedCoordinate(latitude, fallbackLatitude);
    location.longitude = parsedCoordinate(longitude, fallbackLongitude);
    return location;
}

EditForm EditForm::fromRecord(const Json& location)
{
    // Takes the first key with a non-empty text, so the order in a list is its precedence: a
    // record with an empty "displayName" and a filled "publicDisplayName" shows the latter. When
    // none has text the field starts empty.
    const auto first = [&](std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            const QString value = textOf(location, key);
            if (!value.isEmpty())
                return value;
        }
        return QString();
    };
    EditForm form;
    form.id = textOf(location, "id");
    form.displayName = first({"displayName", "publicDisplayName"});
    form.displayPhone = first({"displayPhone"});
    form.displayWhatsapp = first({"displayWhatsapp", "linkedWhatsapp"});
    form.title = first({"title"});
    form.address = first({"address"});
    form.phone = first({"phone"});
    const QString type = first({"type"});
    form.type = type.isEmpty() ? QStringLiteral("shop") : type;
    form.latitude = coordinateText(coordinate(location, "latitude").value_or(fallbackLatitude));
    form.longitude = coordinateText(coordinate(location, "longitude").value_or(fallbackLongitude));
    const Json* active = json::find(location, "isActive");
    // A missing, null or non-boolean "isActive" leaves this form inactive, while
    // AdminForm::fromRecord() takes the same record as active.
    form.active = active && active->is_boolean() && active->get<bool>();
    return form;
}

// The id stays in the form and is not copied into the body.
MySupportedLocation EditForm::body() const
{
    MySupportedLocation location;
    location.title = title;
    location.displayName = displayName;
    location.address = address;
    location.phone = phone;
    location.displayPhone = displayPhone;
    location.displayWhatsapp = displayWhatsapp;
    location.type = type;
    location.latitude = parsedCoordinate(latitude, fallbackLatitude);
    location.longitude = parsedCoordinate(longitude, fallbackLongitude);
    location.isActive = active;
    return location;
}

AdminForm AdminForm::fromRecord(const std::optional<Json>& location)
{
    AdminForm form;
    // Creating: the defaults of the struct stand, with no id.
    if (!location)
        return form;
    // Numbers keep the record's own text rather than being padded to 7 decimals, and an empty
    // value leaves the form's default, such as "0" for the sort order.
    const auto textOr = [&](const char* key, const QString& fallback) {
        const QString value = textOf(*location, key);
        return value.isEmpty() ? fallback : value;
    };
    const QString id = textOf(*location, "id");
    form.id = id;
    form.title = textOf(*location, "title");
    form.address = textOf(*location, "address");
    form.phone = textOf(*location, "phone");
    form.type = textOr("type", form.type);
    form.latitude = textOr("latitude", form.latitude);
    form.longitude = textOr("longitude", form.longitude);
    form.sortOrder = textOr("sortOrder", form.sortOrder);
    const Json* active = json::find(*location, "isActive");
    form.active = !(active && active->is_boolean() && !active->get<bool>());
    return form;
}

bool AdminForm::isComplete() const { return !title.trimmed().isEmpty() && !address.trimmed().isEmpty(); }

AdminSupportedLocation AdminForm::body() const
{
    AdminSupportedLocation location;
    location.title = title;
    location.address = address;
    location.phone = phone;
    location.type = type.trimmed().isEmpty() ? QStringLiteral("branch") : type.trimmed();
    location.latitude = parsedCoordinate(latitude, fallbackLatitude);
    location.longitude = parsedCoordinate(longitude, fallbackLongitude);
    location.sortOrder = int(json::parseInt(sortOrder.trimmed().toStdString()).value_or(0));
    location.isActive = active;
    return location;
}

std::pair<double, double> pickerStart(const QString& latitude, const QString& longitude,
                                      const std::optional<platform::Position>& position)
{
    // The fields are judged separately: "31.4" with "x" and a device at 31.5, 34.4 starts at 31.4,
    // 34.4.
    return {parsedCoordinate(latitude, position ? position->latitude : fallbackLatitude),
            parsedCoordinate(longitude, position ? position->longitude : fallbackLongitude)};
}

} // namespace pelvora::location_submission
