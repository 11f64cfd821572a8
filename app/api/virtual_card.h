#pragma once

#include "app/base/iso_time.h"
#include "app/base/json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pelvora {

enum class CardStatus { unused, used, archived };

// "unused", "used", "archived".
QString cardStatusName(CardStatus status);
// "CardStatus.unused" and so on.
QString cardStatusText(CardStatus status);
// The status whose name equals the text exactly.
std::optional<CardStatus> cardStatusFromName(const QString& name);

struct VirtualCardChanges;

// One issued card. The service sends cards with camelCase or snake_case keys; the offline card
// cache keeps them as the snake_case map of toMap(), which reads back to an equal record.
struct VirtualCard {
    QString id;
    QString barcode;
    double value = 0;
    QString cardType = QStringLiteral("standard");
    std::optional<QString> originalCardType;
    QString visibilityScope = QStringLiteral("general");
    double issueCost = 0;
    DateTime createdAt;
    std::optional<QString> ownerId;
    std::optional<QString> ownerUsername;
    std::optional<QString> issuedById;
    std::optional<QString> issuedByUsername;
    std::optional<QString> redeemedById;
    QStringList allowedUserIds;
    QStringList allowedUsernames;
    QStringList allowedPhoneNumbers;
    std::optional<QString> customerName;
    std::optional<DateTime> validFrom;
    std::optional<DateTime> validUntil;
    Json details = Json::object();
    std::optional<DateTime> lastResoldAt;
    std::int64_t useCount = 0;
    std::int64_t resaleCount = 0;
    double totalRedeemedValue = 0;
    CardStatus status = CardStatus::unused;
    std::optional<DateTime> usedAt;
    std::optional<QString> usedBy;
    std::optional<double> soldPrice;

    // Never fails on missing or malformed members.
    static VirtualCard fromMap(const Json& map);
    // All 28 snake_case keys in order; absent values as null, dates as ISO-8601 text.
    Json toMap() const;
    // Fields given in `changes` replace the current ones; none keeps them (nothing can be cleared).
    VirtualCard copyWith(const VirtualCardChanges& changes) const;
    // For diagnostics only.
    QString toString() const;

    // Kept inside `details`.
    std::optional<QString> title() const;
    std::optional<QString> description() const;
    std::optional<QString> location() const;
    std::optional<DateTime> appointmentStartsAt() const;
    std::optional<DateTime> appointmentEndsAt() const;
    std::optional<QString> subscriptionName() const;
    std::optional<QString> subscriptionDetails() const;
    std::optional<QString> employeeName() const;
    std::optional<QString> employeeCode() const;
    std::optional<QString> department() const;
    std::optional<QString> attendanceSystem() const;
    bool isTrial() const;
    std::optional<QString> trialLabel() const;

    bool isDelivery() const { return cardType == QLatin1String("delivery"); }
    bool isPrivate() const { return visibilityScope == QLatin1String("restricted"); }
    bool isSingleUse() const { return cardType == QLatin1String("single_use"); }
    bool isAppointment() const { return cardType == QLatin1String("appointment"); }
    bool isQueueTicket() const { return cardType == QLatin1String("queue"); }
    bool isSubscription() const { return cardType == QLatin1String("subscription"); }
    bool isAttendance() const { return cardType == QLatin1String("attendance"); }
    QString resolvedOriginalCardType() const;
    // A card of another type loaded onto a driver as a delivery card.
    bool isLoadedAsDeliveryForDriver() const;

    friend bool operator==(const VirtualCard&, const VirtualCard&) = default;
};

struct VirtualCardChanges {
    std::optional<QStringList> allowedUserIds;
    std::optional<QStringList> allowedUsernames;
    std::optional<QString> cardType;
    std::optional<QString> customerName;
    std::optional<Json> details;
    std::optional<double> issueCost;
    std::optional<QString> issuedById;
    std::optional<QString> issuedByUsername;
    std::optional<QString> ownerId;
    std::optional<QString> ownerUsername;
    std::optional<double> soldPrice;
    std::optional<CardStatus> status;
    std::optional<DateTime> usedAt;
    std::optional<QString> usedBy;
    std::optional<double> value;
    std::optional<QString> visibilityScope;
};

} // namespace pelvora
