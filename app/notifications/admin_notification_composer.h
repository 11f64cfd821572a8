#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"
#include "app/core/app_localizer.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelvora {

// One choice of a drop-down: the value sent to the service and the label shown.
struct AdminNotificationOption {
    QString value;
    QString label;
    bool operator==(const AdminNotificationOption&) const = default;
};

// What the administrators' notification composer holds and the rules of its form: the target,
// the kind of notification, the texts, the audiences the service offers, and what is sent.
class AdminNotificationComposer {
public:
    static QList<AdminNotificationOption> targetTypes(const AppLocalizer& texts);
    static QList<AdminNotificationOption> categories(const AppLocalizer& texts);
    static QList<AdminNotificationOption> types(const AppLocalizer& texts);
    static QList<AdminNotificationOption> priorities(const AppLocalizer& texts);
    // An audience list of the service as options; elements without a value or a label left out.
    static QList<AdminNotificationOption> audienceOptions(const QList<Json>& audience);
    // The name, "@" and the username, whichever the account has; its id, else "-".
    static QString userDisplayName(const Json& account);

    // A new target type clears the value, the chosen account and the search results.
    void selectTargetType(const QString& type);
    void chooseAccount(const Json& account);
    // None gives back the start value.
    void selectCategory(const std::optional<QString>& value);
    void selectType(const std::optional<QString>& value);
    void selectPriority(const std::optional<QString>& value);
    // Sets the kind of a usage guide and fills the blank texts in the language given.
    void applyUsageInstructionTemplate(const AppLocalizer& texts);
    // The audience that the target value is chosen from for the current target type.
    const QList<Json>& audienceForTarget() const;
    bool targetNeedsChoice() const;

    // The form checks, each with its message; all empty when the form may be sent.
    struct FormErrors {
        std::optional<QString> title;
        std::optional<QString> body;
        std::optional<QString> target;
        bool any() const { return title || body || target; }
    };
    FormErrors check(const AppLocalizer& texts) const;
    // After the form checks: every target but "all" needs a value.
    bool targetComplete() const;
    AdminNotification request() const;

    QString targetType = QStringLiteral("all");
    QString targetValue;
    std::optional<Json> chosenAccount;
    QString category = QStringLiteral("general");
    QString notificationType = QStringLiteral("admin_custom_notification");
    QString priority = QStringLiteral("normal");
    QList<Json> roles;
    QList<Json> verificationStatuses;
    QList<Json> permissions;
    QList<Json> recentBatches;
    QList<Json> searchResults;
    QString title;
    QString body;
    QString details;
    QString actionRoute;
    QString actionLabel;
    QString searchText;
};

} // namespace pelvora
