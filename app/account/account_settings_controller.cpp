/*
 * Decides, without touching a widget, which profile fields a user may change, when the whole
 * profile is locked, and whether a typed password or PIN is acceptable. applyUser() and
 * applySavedUser() copy a user and derive editableFields and profileLocked from it; canEditField()
 * and hasPendingProfileCompletion() then read that state, so they answer false until a user has
 * been applied. The static checks hold no state and need no user applied first.
 */
#include "app/account/account_settings_controller.h"

#include <QDate>
#include <QRegularExpression>

namespace pelvora {

const QStringList AccountSettingsController::profileKeys{
    QStringLiteral("businessName"), QStringLiteral("fullName"),   QStringLiteral("username"),
    QStringLiteral("whatsapp"),     QStringLiteral("email"),      QStringLiteral("address"),
    QStringLiteral("nationalId"),   QStringLiteral("birthDate"),  QStringLiteral("referralPhone"),
};

bool AccountSettingsController::isApproved(const Json& user)
{
    return json::qtext(json::find(user, "transferVerificationStatus")).value_or(QString()) == QLatin1String("approved");
}

QSet<QString> AccountSettingsController::editableFieldsOf(const Json& user)
{
    QSet<QString> fields;
    const Json* list = json::find(user, "editableProfileFields");
    // A missing or non-array list gives an empty set, which for an approved user means no editable
    // field.
    if (list && list->is_array())
        for (const Json& element : *list)
            fields.insert(json::qtext(element));
    return fields;
}

bool AccountSettingsController::lockRule(const Json& user)
{
    const Json* editable = json::find(user, "profileEditable");
    // Only an explicit false locks; a missing or non-boolean value falls through to the approval
    // rule.
    if (editable && editable->is_boolean() && !editable->get<bool>())
        return true;
    return isApproved(user) && editableFieldsOf(user).isEmpty();
}

void AccountSettingsController::applyUser(const Json& loaded)
{
    user = loaded;
    editableFields = editableFieldsOf(loaded);
    profileLocked = lockRule(loaded);
}

void AccountSettingsController::applySavedUser(const Json& saved)
{
    user = saved;
    editableFields = editableFieldsOf(saved);
    const Json* editable = json::find(saved, "profileEditable");
    // An approved user with an empty list and no "profileEditable" is locked by applyUser() but
    // not here; canEditField() still refuses each field.
    profileLocked = editable && editable->is_boolean() && !editable->get<bool>();
}

bool AccountSettingsController::canEditField(const QString& key) const
{
    if (!user || key == QLatin1String("whatsapp"))
        return false;
    // With approval and the list ["email"], "email" may change and "address" may not; without
    // approval both may.
    if (isApproved(*user))
        return editableFields.contains(key);
    return true;
}

bool AccountSettingsController::hasPendingProfileCompletion() const
{
    return user && isApproved(*user) && !editableFields.isEmpty();
}

std::optional<AccountSettingsController::Refusal>
AccountSettingsController::checkPassword(const QString& current, const QString& next, const QString& confirm)
{
    const auto key = [](const char* number) { return QStringLiteral("screens_account_settings_screen.") + QLatin1String(number); };
    if (current.trimmed().isEmpty() || next.isEmpty() || confirm.isEmpty())
        return Refusal{key("003"), key("040")};
    if (next != confirm)
        return Refusal{key("004"), key("041")};
    if (next.size() < 8)
        return Refusal{key("005"), key("042")};
    return std::nullopt;
}

std::optional<QString> AccountSettingsController::acceptPin(const QString& first, const QString& second)
{
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    const QString pin = first.trimmed();
    if (!fourDigits.match(pin).hasMatch() || pin != second.trimmed())
        return std::nullopt;
    // Kept as text so that leading zeros survive: " 0042 " gives "0042".
    return pin;
}

AccountSettingsController::PinProof AccountSettingsController::proofOf(const TransferSecurityResult& confirmation)
{
    return {confirmation.pin, confirmation.otpCode};
}

QString AccountSettingsController::dateText(const QDate& date) { return date.toString(Qt::ISODate); }

} // namespace pelvora
