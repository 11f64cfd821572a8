#pragma once

// Inputs and results of the endpoint methods of ApiService that are more than one JSON object.

#include "app/api/virtual_card.h"
#include "app/base/json.h"
#include "app/platform/file_saver.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora {

// The answer of every OTP request. A field is none when its key is absent; debugOtpCode is kept
// exactly as the service sent it.
struct OtpRequestResult {
    std::optional<QString> message;
    std::optional<QString> whatsapp;
    std::optional<QString> debugOtpCode;
    std::optional<bool> otpRequired;
    std::optional<QString> pendingRegistrationId;
    std::optional<bool> loginRequired;
    std::optional<QString> loginIdentifier;

    static OtpRequestResult fromJson(const Json& body);
};

// What the user confirmed a money or card action with. A request carries at most one of them:
// the OTP code, else the security PIN, else the local method, each trimmed and only when not blank.
struct MoneyRequestConfirmation {
    std::optional<QString> otpCode;
    std::optional<QString> securityPin;
    std::optional<QString> localAuthMethod;
};

// A list answer: every element a JSON object of its own.
using JsonRecords = QList<Json>;

// ---- Cards ----------------------------------------------------------------------------------

struct CardListPage {
    QList<VirtualCard> cards;
    Json pagination = Json::object();
    Json summary = Json::object();
};

// The answer of "cards/offline-cache" as it came, with its cards read as records.
struct OfflineCardCache {
    Json object = Json::object();
    QList<VirtualCard> cards;
    Json settings = Json::object();
};

// An answer that may carry one card ("card"): the answer as it came, and the card read as a record
// when the member is an object.
struct CardAnswer {
    Json object = Json::object();
    std::optional<VirtualCard> card;
};

// An answer carrying a batch of new cards ("cards").
struct CardBatchAnswer {
    Json object = Json::object();
    QList<VirtualCard> cards;
};

struct AdminCardPage {
    QList<VirtualCard> cards;
    Json pagination = Json::object();
    Json summary = Json::object();
    Json filters = Json::object();
};

struct CardIssueRequest {
    double value = 0;
    int quantity = 0;
    QString cardType;
    QStringList allowedUserIds;
    QStringList allowedUserPhones;
    QString visibilityScope;
    Json printDesign = Json::object();
    std::optional<QString> validFrom;
    std::optional<QString> validUntil;
    std::optional<Json> cardDetails;
    std::optional<QString> customBarcode;
    MoneyRequestConfirmation confirmation;
};

struct CardPrintRequest {
    // Made by the caller and kept while the request's content is unchanged.
    QString idempotencyKey;
    double value = 0;
    int quantity = 0;
    QString cardType;
    QString notes;
    QStringList allowedUserIds;
    QStringList allowedUserPhones;
    QString validFrom;
    QString validUntil;
    Json cardDetails = Json::object();
    MoneyRequestConfirmation confirmation;
};

// ---- Account and notifications --------------------------------------------------------------

struct AdminNotification {
    QString targetType;
    QString targetValue;
    QString category;
    QString notificationType;
    QString priority;
    QString title;
    QString body;
    QString details;
    QString actionRoute;
    QString actionLabel;
};

// ---- Wallet ---------------------------------------------------------------------------------

struct BalancePage {
    // The answer's user, else the cached user, else an empty map.
    Json user = Json::object();
    // The answer's "statement" as it came.
    Json transactions = Json::array();
    // The answer's "balance" as it came; none when absent.
    std::optional<Json> balance;
    Json pagination = Json::object();
    Json summary = Json::object();
};

// ---- Administration: users ------------------------------------------------------------------

struct CardPermissionFlags {
    bool canIssueCards = false;
    bool canIssueSubShekelCards = false;
    bool canIssueHighValueCards = false;
    bool canIssuePrivateCards = false;
    bool canIssueSingleUseTickets = false;
    bool canIssueAppointmentTickets = false;
    bool canIssueQueueTickets = false;
    bool canReadOwnPrivateCardsOnly = false;
    bool canResellCards = false;
    bool canRequestCardPrinting = false;
    bool canManageCardPrintRequests = false;
    bool canOfflineCardScan = false;
    bool canManageDebtBook = false;
    bool canManageUsers = false;
    bool canFinanceTopup = false;
    bool canUsePrepaidMultipayCards = false;
    bool canAcceptPrepaidMultipayPayments = false;
    bool canUsePrepaidMultipayNfc = false;
};

// The controls are always sent, an absent one as null; the profile fields only when given.
struct AccountControls {
    std::optional<bool> removePrintLogo;
    std::optional<bool> isDisabled;
    std::optional<QString> transferVerificationStatus;
    std::optional<QString> role;
    std::optional<double> printingDebtLimit;
    std::optional<double> customTopupFeePercent;
    std::optional<double> customWithdrawFeePercent;
    std::optional<double> customTransferFeePercent;
    std::optional<double> customCardRedeemFeePercent;
    std::optional<double> customCardResellFeePercent;
    std::optional<double> customCardPrintRequestFeePercent;
    std::optional<int> customCardScanLimit;
    std::optional<bool> cardScanLimitExempt;
    std::optional<bool> resetCardScanCounter;
    std::optional<bool> cardAutoRedeemOnScanForced;

    std::optional<QString> businessName;
    std::optional<QString> fullName;
    std::optional<QString> username;
    std::optional<QString> whatsapp;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<QString> nationalId;
    std::optional<QString> birthDate;
    std::optional<QString> referralPhone;
    std::optional<QString> printLogoBase64;
};

// ---- Administration: settings ---------------------------------------------------------------

struct FeeSettings {
    double walletTopupPercent = 0;
    double walletTransferPercent = 0;
    double cardRedeemPercent = 0;
    double cardResellPercent = 0;
    double cardPrintRequestPercent = 0;
    int cardPrintCardsPerA4Page = 0;
    int cardPrintPageGroupSize = 0;
    double cardPrintPageGroupFee = 0;
    double withdrawPercent = 0;
    double standardCardIssueCost = 0;
    double deliveryCardIssueCost = 0;
    double privateCardIssueCost = 0;
    double singleUseTicketIssueCost = 0;
    double appointmentTicketIssueCost = 0;
    double queueTicketIssueCost = 0;
    double subscriptionCardIssueCost = 0;
    double attendanceCardIssueCost = 0;
};

// One limit per role.
struct RoleLimits {
    int defaultLimit = 0;
    int restrictedLimit = 0;
    int basicLimit = 0;
    int verifiedLimit = 0;
    int driverLimit = 0;
    int marketerLimit = 0;
    int supportLimit = 0;
    int financeLimit = 0;
    int adminLimit = 0;
};

struct CardScanLimitSettings {
    RoleLimits limits;
    bool autoRedeemGlobalForced = false;
    int withoutRedeemChargeEvery = 0;
    double withoutRedeemChargeAmount = 0;
};

struct AuthSettingsUpdate {
    bool registrationEnabled = false;
    bool loginOtpRequired = false;
    bool registrationWhatsappVerificationRequired = false;
    QString whatsappUsageMode;
    QString messageDeliveryPriority;
    bool adminAlertsWhatsappEnabled = false;
    bool adminAlertsSmsEnabled = false;
    QString minSupportedVersion;
    QString latestVersion;
    QString androidStoreUrl;
    QString iosStoreUrl;
    QString webStoreUrl;
};

// ---- Locations, stores, external card store -------------------------------------------------

struct SupportedLocationDashboard {
    JsonRecords locations;
    JsonRecords myLocations;
    bool canSubmit = false;
};

// A location a merchant proposes or edits.
struct MySupportedLocation {
    QString title;
    QString displayName;
    QString address;
    QString phone;
    QString displayPhone;
    QString displayWhatsapp;
    QString type;
    double latitude = 0;
    double longitude = 0;
    // Sent only when the location is saved, not when it is proposed.
    bool isActive = true;
};

struct AdminSupportedLocation {
    QString title;
    QString address;
    QString phone;
    QString type;
    double latitude = 0;
    double longitude = 0;
    bool isActive = true;
    int sortOrder = 0;
};

// Each field is sent only when given.
struct CatalogItemChanges {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> imageUrl;
    std::optional<bool> hidden;
    std::optional<bool> forceUnavailable;
    std::optional<int> sortOrder;
};

struct ExternalCardOrdersPage {
    Json object = Json::object();
    JsonRecords orders;
    Json pagination = Json::object();
};

} // namespace pelvora
