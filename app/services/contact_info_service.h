#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <chrono>

namespace pelvora {

// The operator's support contact, configured on the service: "title", "supportWhatsapp",
// "supportEmail" and "address". Fetched once, kept 5 minutes, one request shared by concurrent
// callers, and the built-in contact when the service cannot be reached, so there always is one.
class ContactInfoService {
public:
    using Contact = QMap<QString, QString>;

    static constexpr std::chrono::minutes cacheLifetime{5};

    // A fresh copy every time. `refresh` always asks the service (and becomes the request in
    // flight). Never fails in practice.
    static QCoro::Task<Contact> getContactInfo(bool refresh = false);
    static Contact fallbackContact();

    // The map's value trimmed when it is not blank; otherwise the built-in title, e-mail address
    // and address, and for the WhatsApp number the empty text.
    static QString title(const Contact& contact);
    static QString supportWhatsapp(const Contact& contact);
    static QString supportEmail(const Contact& contact);
    static QString address(const Contact& contact);

    // The operator's support number and address compiled into the build.
    static QString builtInSupportWhatsapp();
    static QString builtInSupportEmail();

    static void resetForTesting();

private:
    // Always leaves a contact in the cache.
    static QCoro::Task<void> fetchContactInfo();
};

} // namespace pelvora
