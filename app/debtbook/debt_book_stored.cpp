// The stored form of the debt book, apart from the service's requests, so that what reads the
// stored bytes can be built without the network client.
#include "app/debtbook/debt_book_service.h"

#include "app/auth/encrypted_value_envelope.h"

namespace pelvora {

const EncryptedValueCodec& DebtBookService::storedCodec()
{
    static const EncryptedValueCodec shared(kKeyEntry, true, EncryptedValueCodec::KeyUse::ReadEachTime);
    return shared;
}

double DebtBookService::remainingAmount(const Json& customer)
{
    if (const std::optional<double> remaining = json::toDouble(json::find(customer, "remainingAmount")))
        return *remaining;
    return json::toDouble(json::find(customer, "balance")).value_or(0.0);
}

std::size_t DebtBookService::recordsOf(const Json& book)
{
    std::size_t count = 0;
    for (const char* key : {"customers", "entries"})
        if (const Json* list = json::find(book, key); list && list->is_array())
            count += list->size();
    return count;
}

Json DebtBookService::takeObjects(Json& map, const char* key)
{
    // The map is the caller's own: its list is moved out rather than copied record by record.
    const Json* list = json::find(map, key);
    return list ? EncryptedValueCodec::coerceList(std::move(const_cast<Json&>(*list))) : Json::array();
}

DebtBookSnapshot DebtBookService::bookFromStored(Json stored)
{
    Json book = Json::object();
    Json customers = takeObjects(stored, "customers");
    for (Json& customer : customers)
        customer["remainingAmount"] = remainingAmount(customer);
    book["customers"] = std::move(customers);
    book["entries"] = takeObjects(stored, "entries");
    const Json* storedSummary = json::find(stored, "summary");
    Json summary = storedSummary && storedSummary->is_object() ? *storedSummary : Json::object();
    const std::optional<double> remaining = json::toDouble(json::find(summary, "totalRemainingAmount"));
    summary["totalRemainingAmount"] =
        remaining ? *remaining : json::toDouble(json::find(summary, "totalBalance")).value_or(0.0);
    book["summary"] = std::move(summary);
    if (const Json* syncedAt = json::find(stored, "syncedAt"))
        book["syncedAt"] = *syncedAt;
    return book;
}

} // namespace pelvora
