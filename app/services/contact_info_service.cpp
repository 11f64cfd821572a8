/*
 * Serves the support contact from a process-wide cache and refills it from the API when it is
 * missing, expired or a refresh is asked for. getContactInfo waits for a fetch that writes into
 * the cache, then copies the contact out of it. Blank or absent fields are filled from the
 * built-in contact before storing, and a failed fetch keeps what is cached or stores the built-in
 * contact. The accessors apply their own fallbacks, so they also work on a map that did not come
 * from here.
 */
#include "app/services/contact_info_service.h"

#include "app/api/api_service.h"
#include "app/core/app_localizer.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/json.h"

#include <memory>
#include <optional>

#ifndef PELVORA_SUPPORT_WHATSAPP
// A build can define its own value first. It must be a plain string literal, because
// QStringLiteral puts a prefix on it.
#define PELVORA_SUPPORT_WHATSAPP "+970 599 000 000"
#endif
#ifndef PELVORA_SUPPORT_EMAIL
#define PELVORA_SUPPORT_EMAIL "support@pelvora.com"
#endif

namespace pelvora {

namespace {

// Only these keys are taken from an answer. Each needs an entry in fallbackContact(), or a blank
// answer would leave it empty.
const QStringList contactKeys = {QStringLiteral("title"), QStringLiteral("supportWhatsapp"),
                                 QStringLiteral("supportEmail"), QStringLiteral("address")};

struct ContactCache {
    std::optional<ContactInfoService::Contact> contact;
    std::optional<MonotonicTime> storedAt;
    // The fetch leaves its result in the cache; every caller takes its own copy from there.
    SharedInFlight<void> inFlight;
    std::unique_ptr<ApiService> api;
};

ContactCache& cache()
{
    static ContactCache state;
    return state;
}

ApiService& api()
{
    if (!cache().api)
        cache().api = std::make_unique<ApiService>();
    return *cache().api;
}

// Looked up on each call, while a cached contact keeps the text it was stored with.
QString tr(const char* key) { return AppLocalizer::serviceText(QString::fromLatin1(key)); }

QString valueOr(const ContactInfoService::Contact& contact, const QString& key, const QString& fallback)
{
    const QString value = contact.value(key).trimmed();
    return value.isEmpty() ? fallback : value;
}

// An answer that is not an object yields the whole fallback and is still cached as a success. With
// an object, each field is decided alone: a "supportEmail" of two spaces takes the built-in one
// while a filled "title" stays.
ContactInfoService::Contact mergedWithFallback(const Json& answer)
{
    const ContactInfoService::Contact fallback = ContactInfoService::fallbackContact();
    ContactInfoService::Contact merged;
    for (const QString& key : contactKeys) {
        const std::optional<QString> text = answer.is_object() ? json::qtext(json::find(answer, key.toStdString()))
                                                               : std::nullopt;
        const QString trimmed = text ? text->trimmed() : QString();
        merged.insert(key, trimmed.isEmpty() ? fallback.value(key) : trimmed);
    }
    return merged;
}

} // namespace

QString ContactInfoService::builtInSupportWhatsapp() { return QStringLiteral(PELVORA_SUPPORT_WHATSAPP); }

QString ContactInfoService::builtInSupportEmail() { return QStringLiteral(PELVORA_SUPPORT_EMAIL); }

ContactInfoService::Contact ContactInfoService::fallbackContact()
{
    return {{QStringLiteral("title"), tr("services_contact_info_service.001")},
            {QStringLiteral("supportWhatsapp"), builtInSupportWhatsapp()},
            {QStringLiteral("supportEmail"), builtInSupportEmail()},
            {QStringLiteral("address"), tr("services_contact_info_service.002")}};
}

QString ContactInfoService::title(const Contact& contact)
{
    return valueOr(contact, QStringLiteral("title"), tr("services_contact_info_service.001"));
}

QString ContactInfoService::supportWhatsapp(const Contact& contact)
{
    return valueOr(contact, QStringLiteral("supportWhatsapp"), QString());
}

QString ContactInfoService::supportEmail(const Contact& contact)
{
    return valueOr(contact, QStringLiteral("supportEmail"), builtInSupportEmail());
}

QString ContactInfoService::address(const Contact& contact)
{
    return valueOr(contact, QStringLiteral("address"), tr("services_contact_info_service.002"));
}

QCoro::Task<ContactInfoService::Contact> ContactInfoService::getContactInfo(bool refresh)
{
    ContactCache& state = cache();
    // Measured on the monotonic clock, so changing the system time does not matter. At exactly 5
    // minutes the contact has expired.
    if (!refresh && state.contact && state.storedAt && Clock::monotonicNow() - *state.storedAt < cacheLifetime)
        co_return Contact(*state.contact);
    if (refresh)
        co_await state.inFlight.restart(&ContactInfoService::fetchContactInfo);
    else
        co_await state.inFlight.run(&ContactInfoService::fetchContactInfo);
    // Relies on both outcomes of fetchContactInfo leaving a contact; an empty optional here would
    // be undefined behaviour.
    co_return Contact(*state.contact);
}

QCoro::Task<void> ContactInfoService::fetchContactInfo()
{
    ContactCache& state = cache();
    try {
        // The service's "contact" map; the request gives up after 8 s.
        const Json answer = co_await api().getContactInfo();
        // The merge finishes before anything is stored, so an exception in it leaves the old
        // contact and its time untouched.
        state.contact = mergedWithFallback(answer);
        state.storedAt = Clock::monotonicNow();
    } catch (...) {
        // A first failure serves the built-in contact for the cache's lifetime; an expired cache
        // stays as it was and is tried again next time.
        if (!state.contact)
            state.contact = fallbackContact();
        // The time is set only if there was none. After a first failure at 0 the built-in contact
        // is served until 5 minutes; if the fetch then fails too, the time stays at 0 and the next
        // call asks again.
        if (!state.storedAt)
            state.storedAt = Clock::monotonicNow();
    }
}

void ContactInfoService::resetForTesting()
{
    ContactCache& state = cache();
    state.contact.reset();
    state.storedAt.reset();
    state.inFlight.forget();
    // The next fetch creates a new client through api().
    state.api.reset();
}

} // namespace pelvora
