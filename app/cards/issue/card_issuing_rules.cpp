/*
 * Turns the signed-in account, the route's arguments and the stored print texts into the wizard's
 * starting state, and tops up offline transfer slots. The order of calls counts: the route's type
 * and the stored texts must be in place before the load is applied, because the load consumes that
 * type and fills the print title only where it is blank or the default. The load stores the user
 * first, since the type list, the permissions and the privacy rule all read it. Choosing a type
 * then resets the fields that other types use. The slot top-up shares none of this state and works
 * only from the user passed in.
 */
#include "app/cards/issue/card_issuing_rules.h"

#include "app/cards/issue/print_request_rules.h"

#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/auth/device_id.h"
#include "app/cards/scan/temporary_transfer.h"
#include "app/services/connectivity_service.h"
#include "app/core/user_display_name.h"
#include "app/platform/platform.h"
#include "app/platform/preferences.h"

namespace pelvora {

namespace {

const QString kStandard = QStringLiteral("standard");
const QString kDelivery = QStringLiteral("delivery");

// An empty result covers no user, no id and a blank id alike, so callers need a single check.
QString userId(const std::optional<Json>& user)
{
    return user ? json::qtext(json::find(*user, "id")).value_or(QString()).trimmed() : QString();
}

bool wholeAboveZero(const QString& text)
{
    const std::optional<std::int64_t> value = json::parseInt(text.trimmed().toStdString());
    return value && *value > 0;
}

} // namespace

bool CardIssuingState::isBalanceCard(const QString& type) { return type == kStandard || type == kDelivery; }

bool CardIssuingState::needsTypeDetails(const QString& type)
{
    return type == QLatin1String("appointment") || type == QLatin1String("queue")
           || type == QLatin1String("subscription") || type == QLatin1String("attendance");
}

// A non-empty list from the account's own data wins outright; permissions are consulted only
// without one. A user who may not issue still gets the standard type while unverified, and the
// privacy rule then forces that card to be restricted. A verified user without the permission gets
// an empty list.
QStringList CardIssuingState::issuableCardTypesFromUser(const std::optional<Json>& user)
{
    const Json map = user.value_or(Json::object());
    if (const QStringList listed = PrintRequestRules::listedIssuanceOptions(map); !listed.isEmpty())
        return listed;
    const AppPermissions permissions = AppPermissions::fromUser(map);
    if (!permissions.canIssueCards()) {
        const bool verified = json::qtext(json::find(map, "transferVerificationStatus")).value_or(QString())
                              == QLatin1String("approved");
        return verified ? QStringList{} : QStringList{kStandard};
    }
    if (json::qtext(json::find(map, "role")).value_or(QString()) == QLatin1String("driver"))
        return {kStandard};
    QStringList types{kStandard};
    if (permissions.canIssueSingleUseTickets())
        types.append(QStringLiteral("single_use"));
    if (permissions.canIssueAppointmentTickets())
        types << QStringLiteral("appointment") << QStringLiteral("subscription") << QStringLiteral("attendance");
    if (permissions.canIssueQueueTickets())
        types.append(QStringLiteral("queue"));
    return types;
}

bool CardIssuingState::isVerifiedAccount() const
{
    return user && json::qtext(json::find(*user, "transferVerificationStatus")).value_or(QString()) == QLatin1String("approved");
}

bool CardIssuingState::canIssueGeneralBalanceCards() const
{
    return PrintRequestRules::canIssueGeneralBalanceCards(user.value_or(Json::object()));
}

bool CardIssuingState::mustCreatePrivateBalanceCard(const QString& type) const
{
    if (!isBalanceCard(type))
        return false;
    const QString role = user ? json::qtext(json::find(*user, "role")).value_or(QString()).trimmed().toLower() : QString();
    // All three conditions must hold before the user has a choice. With no user loaded the account
    // counts as unverified, so balance cards are private.
    return !(canIssueGeneralBalanceCards() && role != QLatin1String("driver") && isVerifiedAccount());
}

QString CardIssuingState::effectiveVisibilityScope() const
{
    // Computed on every read, so the stored scope may differ. For an unverified account, choosing
    // delivery stores "general" but this still returns "restricted".
    return mustCreatePrivateBalanceCard(selectedType) || requiresTargetedPrivateCard() ? QStringLiteral("restricted")
                                                                                        : visibilityScope;
}

void CardIssuingState::open(const QString& screenCardType, const Json& arguments, bool quickRoute)
{
    const QString own = screenCardType.trimmed();
    if (!own.isEmpty())
        initialCardType = own;
    else if (arguments.is_object() && json::find(arguments, "cardType"))
        initialCardType = json::qtext(*json::find(arguments, "cardType")).trimmed();
    const Json* quick = arguments.is_object() ? json::find(arguments, "quick") : nullptr;
    // Assigned on every call, so opening again without the flag turns quick mode off. A text
    // "true" or a number 1 does not count.
    quickMode = quickRoute || (quick && quick->is_boolean() && quick->get<bool>());
    if (quickMode)
        quantityText = QStringLiteral("1");
}

void CardIssuingState::applyCardTypeDefaults(const QString& type)
{
    selectedType = type;
    if (!isBalanceCard(type)) {
        visibilityScope = QStringLiteral("restricted");
    } else if (type == kStandard) {
        visibilityScope = mustCreatePrivateBalanceCard(type) ? QStringLiteral("restricted") : QStringLiteral("general");
    } else {
        // Delivery cards start with no recipients, so those picked for an earlier type must not
        // carry over.
        visibilityScope = QStringLiteral("general");
        recipients.clear();
        recipientPhones.clear();
    }
    if (type != QLatin1String("appointment")) {
        appointmentStart.reset();
        appointmentEnd.reset();
    }
    if (!needsTypeDetails(type)) {
        location.clear();
        detailsTitle.clear();
        detailsDescription.clear();
    }
    // This type is not one of the detail types, so its title was just emptied above and gets this
    // text, even over a remembered one.
    if (type == QLatin1String("single_use") && detailsTitle.trimmed().isEmpty())
        detailsTitle = QStringLiteral("بطاقة استخدام خاص");
    // Attendance forces one card. Other types keep a valid quantity: "12" stays, while "0", "abc"
    // or an empty text becomes "35". Going from attendance to standard therefore leaves 1.
    if (type == QLatin1String("attendance"))
        quantityText = QStringLiteral("1");
    else if (!wholeAboveZero(quantityText))
        quantityText = QStringLiteral("35");
}

void CardIssuingState::loadSavedPrintPreferences()
{
    platform::Preferences& preferences = platform::Platform::preferences();
    const std::pair<const QString&, QString*> fields[] = {{lastPrintTitleKey, &printTitle},
                                                          {lastPrintStampKey, &stampText},
                                                          {lastDetailsTitleKey, &detailsTitle},
                                                          {lastDetailsDescriptionKey, &detailsDescription},
                                                          {lastLocationKey, &location}};
    // A key with no stored value leaves its field as it was.
    for (const auto& [key, field] : fields)
        if (const std::optional<QString> stored = preferences.getString(key))
            *field = *stored;
}

void CardIssuingState::applyLoaded(std::optional<Json> loadedUser, Json fees, const QString& defaultTitle)
{
    user = std::move(loadedUser);
    feeSettings = fees.is_object() ? std::move(fees) : Json::object();
    canIssue = AppPermissions::fromUser(user).canIssueCards();
    if (printTitle.trimmed().isEmpty() || printTitle == defaultTitle)
        printTitle = UserDisplayName::fromMap(user.value_or(Json::object()), defaultTitle);
    useAccountLogo = user && !json::qtext(json::find(*user, "printLogoUrl")).value_or(QString()).trimmed().isEmpty();
    const QStringList types = issuableCardTypesFromUser(user);
    if (initialCardType && types.contains(*initialCardType)) {
        applyCardTypeDefaults(*initialCardType);
        step = 1;
        // Used up once applied, so a later load does not override the type chosen since. A type
        // the user may not issue stays pending for the next load.
        initialCardType.reset();
    }
    // The new user data may no longer allow the earlier choice. Clearing it first lets the
    // single-type case below pick the one that remains.
    if (!types.contains(selectedType))
        selectedType.clear();
    if (selectedType.isEmpty() && types.size() == 1) {
        applyCardTypeDefaults(types.first());
        step = 1;
    }
    // Runs last so that it overrides a type taken from the route: standard if allowed, else the
    // first one listed.
    if (quickMode) {
        const QString quick = types.contains(kStandard) ? kStandard : types.value(0);
        if (!quick.isEmpty())
            applyCardTypeDefaults(quick);
        quantityText = QStringLiteral("1");
        step = 1;
    }
    if (!isBalanceCard(selectedType))
        visibilityScope = QStringLiteral("restricted");
    loading = false;
}

QCoro::Task<int> CardIssuingState::ensureOfflineTemporaryTransferSlots(std::optional<Json> user)
{
    const QString id = userId(user);
    if (id.isEmpty())
        co_return 0;
    const int count = co_await OfflineTransferCodeService::countAvailableSlots(id);
    // Past this check the number requested is always positive. With a target of 5 and 3 slots on
    // hand, 2 are fetched.
    if (!ConnectivityService::instance().isOnline() || !AppPermissions::fromUser(user).canTransfer()
        || count >= OfflineTransferCodeService::targetSize)
        co_return count;
    // C++ does not allow co_await inside a catch handler, so the failure is only noted there and
    // the recount happens after it.
    bool failed = false;
    int merged = count;
    try {
        const QString deviceId = co_await DeviceIdentity::getOrCreateDeviceId();
        ApiService client;
        const Json answer = co_await client.prefetchTemporaryTransferCodes(OfflineTransferCodeService::targetSize - count, deviceId);
        QList<Json> fetched;
        // A missing or non-array list leaves nothing to merge, and entries that are not objects
        // are skipped.
        if (const Json* list = json::find(answer, "slots"); list && list->is_array())
            for (const Json& slot : *list)
                if (slot.is_object())
                    fetched.append(slot);
        merged = int((co_await OfflineTransferCodeService::mergeSlots(id, fetched)).size());
    } catch (...) {
        failed = true;
    }
    if (failed)
        co_return co_await OfflineTransferCodeService::countAvailableSlots(id);
    co_return merged;
}

} // namespace pelvora
