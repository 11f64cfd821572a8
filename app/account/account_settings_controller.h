#pragma once

#include "app/auth/transfer_security_rules.h"
#include "app/base/json.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora {

// The rules of the account settings screen, apart from its widgets.
class AccountSettingsController {
public:
    // The profile keys in the order of the form; the phone ("whatsapp") is shown, never sent.
    static const QStringList profileKeys;

    std::optional<Json> user;
    QSet<QString> editableFields;
    bool profileLocked = false;

    // Takes a loaded user: its editable fields and the full lock rule.
    void applyUser(const Json& loaded);
    // After a save the lock follows the returned user's "profileEditable" alone.
    void applySavedUser(const Json& saved);

    static bool isApproved(const Json& user);
    static QSet<QString> editableFieldsOf(const Json& user);
    // Locked when "profileEditable" is false, or when approved with nothing left editable.
    static bool lockRule(const Json& user);
    bool canEditField(const QString& key) const;
    bool hasPendingProfileCompletion() const;

    // The first failed check of the password form: the title and text keys; none when it may be sent.
    struct Refusal {
        QString titleKey;
        QString textKey;
        bool operator==(const Refusal&) const = default;
    };
    static std::optional<Refusal> checkPassword(const QString& current, const QString& next, const QString& confirm);

    // The new PIN of the PIN dialog: both entries trimmed, exactly four digits 0 to 9, equal.
    static std::optional<QString> acceptPin(const QString& first, const QString& second);

    // What a confirmation adds to a security-PIN request.
    struct PinProof {
        std::optional<QString> currentPin;
        std::optional<QString> otpCode;
    };
    static PinProof proofOf(const TransferSecurityResult& confirmation);

    // The birth date as the picker writes it.
    static QString dateText(const QDate& date);
};

} // namespace pelvora
