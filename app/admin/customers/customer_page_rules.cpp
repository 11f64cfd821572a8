#include "app/admin/customers/customer_page_rules.h"

#include "app/api/csv_export.h"
#include "app/base/number_text.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace pelvora::customer_page {

bool isTrue(const Json& map, std::string_view name)
{
    const Json* value = json::find(map, name);
    return value && value->is_boolean() && value->get<bool>();
}

QString textOf(const Json& map, std::string_view name) { return json::qtext(json::find(map, name)).value_or(QString()); }

namespace {

// A typed whole number, surrounding blanks ignored.
std::optional<int> wholeNumber(const QString& text)
{
    const std::optional<std::int64_t> value = json::parseInt(text.trimmed().toStdString());
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

} // namespace

std::optional<PrepaidCardEntry> readPrepaidCard(const QString& name, const QString& amount, const QString& pin,
                                                int validityYears)
{
    PrepaidCardEntry entry;
    entry.label = name.trimmed();
    entry.amount = json::parseDouble(amount).value_or(0);
    entry.pin = pin.trimmed();
    entry.validityYears = validityYears;
    static const QRegularExpression threeDigits(QStringLiteral("^[0-9]{3}$"));
    if (entry.label.isEmpty() || !(entry.amount > 0) || !threeDigits.match(entry.pin).hasMatch())
        return std::nullopt;
    return entry;
}

QString formatPct(const Json* value)
{
    const std::optional<double> number = json::hasValue(value) ? json::toDouble(value) : std::nullopt;
    if (!number)
        return QString();
    if (*number == std::trunc(*number))
        return QString::fromStdString(fixedDecimals(*number, 0));
    return QString::fromStdString(fixedDecimals(*number, 2));
}

const std::vector<const char*>& profileKeys()
{
    static const std::vector<const char*> keys{"businessName", "fullName", "username",  "whatsapp",     "email",
                                               "address",      "nationalId", "birthDate", "referralPhone"};
    return keys;
}

const std::vector<const char*>& feeKeys()
{
    static const std::vector<const char*> keys{"customTopupFeePercent",      "customWithdrawFeePercent",
                                               "customTransferFeePercent",   "customCardRedeemFeePercent",
                                               "customCardResellFeePercent", "customCardPrintRequestFeePercent"};
    return keys;
}

Editors syncFields(const Json& customer)
{
    Editors editors;
    for (const char* key : profileKeys())
        editors.profile.append(textOf(customer, key));
    editors.role = json::qtext(json::find(customer, "role")).value_or(QStringLiteral("restricted"));
    editors.verificationStatus =
        json::qtext(json::find(customer, "transferVerificationStatus")).value_or(QStringLiteral("unverified"));
    const std::optional<std::int64_t> devices = json::toInt(json::find(customer, "maxDevices"));
    editors.maxDevices = QString::number(devices.value_or(1));
    const std::optional<double> limit = json::toDouble(json::find(customer, "printingDebtLimit"));
    editors.printingDebtLimit = QString::fromStdString(fixedDecimals(limit.value_or(5), 2));
    for (const char* key : feeKeys())
        editors.fees.append(formatPct(json::find(customer, key)));
    editors.scanLimit = textOf(customer, "customCardScanLimit");
    editors.scanLimitExempt = isTrue(customer, "cardScanLimitExempt");
    editors.autoRedeemForced = isTrue(customer, "cardAutoRedeemOnScanUserForced");
    return editors;
}

bool isStaffAccount(const Json& customer)
{
    const QString role = textOf(customer, "role").trimmed().toLower();
    return role == QLatin1String("admin") || role == QLatin1String("support") || role == QLatin1String("marketer");
}

QStringList offeredRoles(bool canManageUsers)
{
    QStringList roles{QStringLiteral("restricted"), QStringLiteral("basic"), QStringLiteral("driver"),
                      QStringLiteral("verified_member")};
    if (canManageUsers)
        roles << QStringLiteral("marketer") << QStringLiteral("support") << QStringLiteral("admin");
    return roles;
}

AccountControls accountControls(const Editors& editors, const Json& customer, bool canManageUsers)
{
    const auto percent = [](const QString& text) { return json::parseDouble(text); };
    AccountControls controls;
    controls.removePrintLogo = canManageUsers && editors.removeLogo;
    controls.isDisabled = isTrue(customer, "isDisabled");
    controls.transferVerificationStatus = editors.verificationStatus;
    controls.role = editors.role;
    controls.printingDebtLimit = json::parseDouble(editors.printingDebtLimit).value_or(0);
    std::optional<double>* fees[] = {&controls.customTopupFeePercent,      &controls.customWithdrawFeePercent,
                                     &controls.customTransferFeePercent,   &controls.customCardRedeemFeePercent,
                                     &controls.customCardResellFeePercent, &controls.customCardPrintRequestFeePercent};
    for (int i = 0; i < 6; ++i)
        *fees[i] = percent(editors.fees.value(i));
    controls.customCardScanLimit = wholeNumber(editors.scanLimit);
    controls.cardScanLimitExempt = editors.scanLimitExempt;
    controls.resetCardScanCounter = editors.resetScanCounter;
    controls.cardAutoRedeemOnScanForced = editors.autoRedeemForced;
    if (canManageUsers) {
        std::optional<QString>* profile[] = {&controls.businessName, &controls.fullName,   &controls.username,
                                             &controls.whatsapp,     &controls.email,      &controls.address,
                                             &controls.nationalId,   &controls.birthDate,  &controls.referralPhone};
        for (int i = 0; i < 9; ++i)
            *profile[i] = editors.profile.value(i);
        if (!editors.logoDataUri.isEmpty())
            controls.printLogoBase64 = editors.logoDataUri;
    }
    return controls;
}

QString dataUri(const QString& fileName, const QByteArray& bytes)
{
    const QString name = fileName.toLower();
    QString type = QStringLiteral("image/png");
    if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg")))
        type = QStringLiteral("image/jpeg");
    else if (name.endsWith(QLatin1String(".webp")))
        type = QStringLiteral("image/webp");
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

QDate birthDatePickerStart(const QString& text)
{
    const QString trimmed = text.trimmed();
    QDate day = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (trimmed.size() > 10 && !QDateTime::fromString(trimmed, Qt::ISODateWithMs).isValid())
        day = QDate();
    return day.isValid() ? day : QDate(2000, 1, 1);
}

CardPermissionFlags cardFlags(const Json& permissions)
{
    const auto on = [&permissions](std::string_view key) { return isTrue(permissions, key); };
    CardPermissionFlags flags;
    flags.canIssueCards = on("canIssueCards");
    flags.canIssueSubShekelCards = on("canIssueSubShekelCards");
    flags.canIssueHighValueCards = on("canIssueHighValueCards");
    flags.canIssuePrivateCards = on("canIssuePrivateCards");
    flags.canIssueSingleUseTickets = on("canIssueSingleUseTickets");
    flags.canIssueAppointmentTickets = on("canIssueAppointmentTickets");
    flags.canIssueQueueTickets = on("canIssueQueueTickets");
    flags.canReadOwnPrivateCardsOnly = on("canReadOwnPrivateCardsOnly");
    flags.canResellCards = on("canResellCards");
    flags.canRequestCardPrinting = on("canRequestCardPrinting");
    flags.canManageCardPrintRequests = on("canManageCardPrintRequests");
    flags.canOfflineCardScan = on("canOfflineCardScan");
    flags.canManageDebtBook = on("canManageDebtBook");
    flags.canManageUsers = on("canManageUsers");
    flags.canFinanceTopup = on("canFinanceTopup");
    flags.canUsePrepaidMultipayCards = on("canUsePrepaidMultipayCards");
    flags.canAcceptPrepaidMultipayPayments = on("canAcceptPrepaidMultipayPayments");
    flags.canUsePrepaidMultipayNfc = on("canUsePrepaidMultipayNfc");
    return flags;
}

Json permissionOverrides(const Json& working)
{
    Json overrides = Json::object();
    if (working.is_object())
        for (const auto& [key, value] : working.items())
            if (value.is_boolean())
                overrides[key] = value;
    return overrides;
}

DevicePolicy devicePolicy(const QString& maxDevicesText)
{
    DevicePolicy policy;
    policy.maxDevices = wholeNumber(maxDevicesText).value_or(1);
    policy.allowMultiDevice = policy.maxDevices > 1;
    return policy;
}

QString verificationStatusLabel(const QString& status)
{
    if (status == QLatin1String("pending"))
        return QStringLiteral("قيد المراجعة");
    if (status == QLatin1String("approved"))
        return QStringLiteral("معتمد");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("مرفوض");
    if (status == QLatin1String("replaced"))
        return QStringLiteral("مستبدل");
    return QStringLiteral("غير موثق");
}

QString verificationFileName(const QString& kind, const QString& requestId)
{
    const QString prefix = kind == QLatin1String("selfie") ? QStringLiteral("verification_selfie_")
                                                           : QStringLiteral("verification_identity_");
    return prefix + csv::safeFileBaseName(requestId);
}

} // namespace pelvora::customer_page
