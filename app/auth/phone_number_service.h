#pragma once

#include <QString>

#include <optional>

namespace pelvora {

// Phone numbers travel and are stored as international digit strings without "+" or "00":
// the dial code followed by the national number without its trunk "0".
class PhoneNumberService {
public:
    static inline const QString defaultDialCode = QStringLiteral("970");

    // The international digit form of a number typed next to a chosen dial code; empty when the
    // typed text holds no digit.
    static QString normalize(const QString& dialCode, const QString& phone);

    // 6 to 15 digits once normalised, the first not 0.
    static bool isSupportedMobile(const QString& phone, const QString& dialCode);

    // Whether a sign-in identifier is a phone number rather than a user name.
    static bool looksLikePhoneInput(const QString& value);

    // "+970 599123456": the first table row whose dial code prefixes the number splits it.
    static QString localDisplay(const std::optional<QString>& phone);
};

} // namespace pelvora
