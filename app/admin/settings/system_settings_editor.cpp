/*
 * Holds the system settings form as two maps, flags and texts, keyed by section and field, and
 * moves it between the server and the page. readSections starts the section reads together and
 * notes which failed, apply checks the replies and fills the maps, and save turns the texts back
 * into numbers and starts the writes together. The field tables drive both directions, giving each
 * number its kind and its fallback. A section whose read failed shows fallback values and is left
 * out of the save, so those values do not replace what the server holds.
 */
#include "app/admin/settings/system_settings_editor.h"

#include "app/api/api_service.h"
#include "app/base/number_text.h"

#include <limits>
#include <stdexcept>
#include <vector>

namespace pelvora {

namespace {

using Kind = SystemSettingsEditor::Kind;

// For replies of the wrong shape. The message names the place, as in "type error:
// transfer.unverifiedTransferLimit is not a number".
[[noreturn]] void wrongType(const char* section, const char* key, const char* expected)
{
    throw std::runtime_error(std::string("type error: ") + section + "." + key + " is not " + expected);
}

// Gives a missing member as a shared null, so callers test is_null once for both missing and null.
// The result may point into the object passed in, which must outlive it.
const Json& member(const Json& object, const char* key)
{
    static const Json none;
    const Json* value = json::find(object, key);
    return value ? *value : none;
}

// A text value as it came; missing or null is empty; any other kind is a wrong type.
QString strictText(const Json& object, const char* key, const char* section)
{
    const Json& value = member(object, key);
    if (value.is_null())
        return {};
    if (!value.is_string())
        wrongType(section, key, "text");
    return QString::fromStdString(value.get<std::string>());
}

// The lenient partner of strictText: what json::qtext cannot read as text becomes empty instead of
// a type error.
QString looseText(const Json& object, const char* key)
{
    return json::qtext(json::find(object, key)).value_or(QString());
}

// Anything but the boolean false is on.
bool onUnlessFalse(const Json& object, const char* key)
{
    // A missing member arrives as null and so counts as on; the text "false" is on too, as it is
    // not a boolean.
    const Json& value = member(object, key);
    return !(value.is_boolean() && !value.get<bool>());
}

// The opposite default to onUnlessFalse: missing, null or any other kind is off.
bool onlyTrue(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    return value.is_boolean() && value.get<bool>();
}

// A member that must be an object when present; missing or null is empty.
Json objectMember(const Json& object, const char* key, const char* section)
{
    const Json& value = member(object, key);
    if (value.is_null())
        return Json::object();
    if (!value.is_object())
        wrongType(section, key, "an object");
    return value;
}

// Null or missing gives an empty list. One item that is not an object throws, so the caller gets a
// full list or none.
QList<Json> objectList(const Json& object, const char* key, const char* section)
{
    const Json& value = member(object, key);
    QList<Json> items;
    if (value.is_null())
        return items;
    if (!value.is_array())
        wrongType(section, key, "a list");
    for (const Json& item : value) {
        if (!item.is_object())
            wrongType(section, key, "a list of objects");
        items.append(item);
    }
    return items;
}

// Compares the characters, not the pointers, since equal literals may sit at different addresses.
// A key absent from the table is a mistake in the code rather than in a reply, hence logic_error.
// The reference points into a static table and stays valid.
const SystemSettingsEditor::Field& fieldOf(const SystemSettingsEditor::FieldSection& section, const char* key)
{
    for (const SystemSettingsEditor::Field& field : section.fields)
        if (qstrcmp(field.key, key) == 0)
            return field;
    throw std::logic_error(std::string("no field ") + key);
}

// ---- Reads and writes in flight together ----

QCoro::Task<std::optional<Json>> attempt(QCoro::Task<Json> read)
{
    // Failure becomes an empty optional, so one failed read cannot end the loop that collects the
    // others. The reason is dropped here; readSections keeps the section's name. A reply of JSON
    // null is still a success.
    try {
        Json value = co_await std::move(read);
        co_return std::optional<Json>(std::move(value));
    } catch (...) {
        co_return std::nullopt;
    }
}

// Packs the records into one JSON array, so list reads fit the same Pending slot as the object
// reads.
QCoro::Task<std::optional<Json>> attemptList(QCoro::Task<JsonRecords> read)
{
    try {
        const JsonRecords records = co_await std::move(read);
        Json list = Json::array();
        for (const Json& record : records)
            list.push_back(record);
        co_return std::optional<Json>(std::move(list));
    } catch (...) {
        co_return std::nullopt;
    }
}

// One slot shared by the writes of a single save. Each settleWrite holds it by shared_ptr, so it
// lives as long as the last write that may fill it.
struct FirstError {
    std::exception_ptr error;
};

// Ends normally even when the write fails, which lets save await every write in turn without
// stopping at the first failure.
QCoro::Task<void> settleWrite(std::shared_ptr<FirstError> first, QCoro::Task<Json> write)
{
    try {
        co_await std::move(write);
    } catch (...) {
        // Writes end in their own order; the first to fail is the one the alert names.
        if (!first->error)
            first->error = std::current_exception();
    }
}

} // namespace

// What the form holds before a reply is applied. The numbers of the field tables are not set here,
// apart from their switches; they arrive with apply. The defaults are not those of an empty reply:
// loginOtpRequired starts off here, but apply reads a missing one as on.
SystemSettingsEditor::SystemSettingsEditor()
{
    for (const char* key : {"registrationEnabled", "registrationWhatsappVerificationRequired",
                            "adminAlertsWhatsappEnabled", "adminAlertsSmsEnabled"})
        flags.insert(fieldId("auth", key), true);
    flags.insert(fieldId("auth", "loginOtpRequired"), false);
    flags.insert(fieldId("topup_requests", "enabled"), true);
    flags.insert(fieldId("withdrawal_requests", "enabled"), true);
    flags.insert(fieldId("affiliate", "enabled"), true);
    flags.insert(fieldId("card_scan_limits", "autoRedeemGlobalForced"), false);
    flags.insert(fieldId("external_card_store", "enabled"), false);
    texts.insert(fieldId("auth", "whatsappUsageMode"), QStringLiteral("all"));
    texts.insert(fieldId("auth", "messageDeliveryPriority"), QStringLiteral("whatsapp"));
    texts.insert(fieldId("transfer", "unverifiedTransferLimit"), QStringLiteral("200"));
    // The same seven defaults stand in applyExternalCardStore for members missing from the reply,
    // and the three numbers again in externalCardStoreBody for text that is no number. Change them
    // together.
    const std::pair<const char*, const char*> store[] = {
        {"platform", "android"}, {"appVersion", "99.0.0"},   {"appBuildNumber", "999"}, {"language", "ar"},
        {"discountPercent", "0"}, {"usdToIlsRate", "3.05"}, {"profitPercent", "3"}};
    for (const auto& [key, value] : store)
        texts.insert(fieldId("external_card_store", key), QLatin1String(value));
}

// ---- Tables ----

const SystemSettingsEditor::FieldSection& SystemSettingsEditor::fees()
{
    // A row is key, kind and fallback. The fallback serves twice: applyFields shows it when the
    // reply lacks the number, and save sends it when the typed text cannot be read. The null after
    // the name means the section has no on/off switch. The kind must match the reader that save
    // uses, because sectionDecimal and sectionInteger do not check it: a fallback such as "0.25"
    // has no whole number to give.
    static const FieldSection section{"fees", nullptr, {
        {"walletTopupPercent", Kind::Decimal, "1"},
        {"walletTransferPercent", Kind::Decimal, "1"},
        {"cardRedeemPercent", Kind::Decimal, "1"},
        {"cardResellPercent", Kind::Decimal, "1"},
        {"cardPrintRequestPercent", Kind::Decimal, "1"},
        {"cardPrintCardsPerA4Page", Kind::Integer, "35"},
        {"cardPrintPageGroupSize", Kind::Integer, "3"},
        {"cardPrintPageGroupFee", Kind::Decimal, "1"},
        {"withdrawPercent", Kind::Decimal, "1"},
        {"standardCardIssueCost", Kind::Decimal, "0"},
        {"deliveryCardIssueCost", Kind::Decimal, "0"},
        {"privateCardIssueCost", Kind::Decimal, "0.01"},
        {"singleUseTicketIssueCost", Kind::Decimal, "0.02"},
        {"appointmentTicketIssueCost", Kind::Decimal, "0.25"},
        {"queueTicketIssueCost", Kind::Decimal, "0.10"},
        {"subscriptionCardIssueCost", Kind::Decimal, "0.25"},
        {"attendanceCardIssueCost", Kind::Decimal, "0.10"},
    }};
    return section;
}

const SystemSettingsEditor::FieldSection& SystemSettingsEditor::cardScanLimits()
{
    // The second entry names the section's switch, which need not be called "enabled". The nine
    // keys ending in Limit are looked up by name in save, which reads this table and
    // cardQuantityLimits with the same code; renaming one in a single place makes fieldOf throw.
    static const FieldSection section{"card_scan_limits", "autoRedeemGlobalForced", {
        {"defaultLimit", Kind::Integer, "30"},
        {"restrictedLimit", Kind::Integer, "10"},
        {"basicLimit", Kind::Integer, "30"},
        {"verifiedLimit", Kind::Integer, "60"},
        {"driverLimit", Kind::Integer, "200"},
        {"marketerLimit", Kind::Integer, "40"},
        {"supportLimit", Kind::Integer, "0"},
        {"financeLimit", Kind::Integer, "0"},
        {"adminLimit", Kind::Integer, "0"},
        {"withoutRedeemChargeEvery", Kind::Integer, "0"},
        {"withoutRedeemChargeAmount", Kind::Decimal, "0"},
    }};
    return section;
}

const SystemSettingsEditor::FieldSection& SystemSettingsEditor::offlineCards()
{
    // The section name is the link between the steps: the same text must be used in readSections,
    // in apply and in the start call of save. A name that differs in one of them would miss the
    // reply or the record of a failed read.
    static const FieldSection section{"offline", nullptr, {
        {"maxPendingAmount", Kind::Decimal, "500"},
        {"maxPendingCount", Kind::Integer, "50"},
        {"maxCachedCards", Kind::Integer, "1000"},
        {"syncIntervalMinutes", Kind::Integer, "60"},
    }};
    return section;
}

const SystemSettingsEditor::FieldSection& SystemSettingsEditor::prepaid()
{
    static const FieldSection section{"prepaid_multipay", nullptr, {
        {"maxCardAmount", Kind::Decimal, "500"},
        {"maxPaymentAmount", Kind::Decimal, "250"},
        {"maxActiveCards", Kind::Integer, "5"},
        {"maxExpiryDays", Kind::Integer, "365"},
        {"dailyPaymentAmountLimit", Kind::Decimal, "500"},
        {"dailyPaymentCountLimit", Kind::Integer, "20"},
    }};
    return section;
}

const SystemSettingsEditor::FieldSection& SystemSettingsEditor::topupRequests()
{
    // The instructions row is of kind Text, so applyFields reads it leniently and its fallback
    // takes no part. save takes it straight from the texts, while the two amounts go through the
    // number rules.
    static const FieldSection section{"topup_requests", "enabled", {
        {"instructions", Kind::Text, ""},
        {"minAmount", Kind::Decimal, "10"},
        {"maxAmount", Kind::Decimal, "10000"},
    }};
    return section;
}

const SystemSettingsEditor::FieldSection& SystemSettingsEditor::withdrawalRequests()
{
    static const FieldSection section{"withdrawal_requests", "enabled", {
        {"instructions", Kind::Text, ""},
        {"minAmount", Kind::Decimal, "100"},
        {"maxAmount", Kind::Decimal, "10000"},
    }};
    return section;
}

const SystemSettingsEditor::FieldSection& SystemSettingsEditor::cardQuantityLimits()
{
    // Holds the same nine keys as the role limits of cardScanLimits, with other fallbacks: an
    // unreadable driverLimit is sent as 30 here and as 200 there.
    static const FieldSection section{"card_quantity_limits", nullptr, {
        {"defaultLimit", Kind::Integer, "1"},
        {"restrictedLimit", Kind::Integer, "1"},
        {"basicLimit", Kind::Integer, "30"},
        {"verifiedLimit", Kind::Integer, "30"},
        {"driverLimit", Kind::Integer, "30"},
        {"marketerLimit", Kind::Integer, "10"},
        {"supportLimit", Kind::Integer, "1"},
        {"financeLimit", Kind::Integer, "1"},
        {"adminLimit", Kind::Integer, "1"},
    }};
    return section;
}

const SystemSettingsEditor::FieldSection& SystemSettingsEditor::affiliate()
{
    // These three amounts are repeated in the fallback object that readSections uses when this
    // read fails; keep the two alike.
    static const FieldSection section{"affiliate", "enabled", {
        {"rewardAmount", Kind::Decimal, "5"},
        {"firstTopupMinAmount", Kind::Decimal, "100"},
        {"marketerDebtLimit", Kind::Decimal, "50"},
    }};
    return section;
}

// Lists the sections in the order save starts them. save does not read this list, so a new section
// must be added in both places. The two payment method lists are loaded but are not among the
// sections saved.
const QStringList& SystemSettingsEditor::saveSections()
{
    static const QStringList names{
        QStringLiteral("contact"),         QStringLiteral("auth"),
        QStringLiteral("transfer"),        QStringLiteral("fees"),
        QStringLiteral("card_scan_limits"), QStringLiteral("offline"),
        QStringLiteral("prepaid_multipay"), QStringLiteral("topup_requests"),
        QStringLiteral("withdrawal_requests"), QStringLiteral("card_quantity_limits"),
        QStringLiteral("affiliate"),       QStringLiteral("usage_policy"),
        QStringLiteral("external_card_store")};
    return names;
}

QString SystemSettingsEditor::defaultExternalCardStoreBaseUrl()
{
    // The address is a macro set at build time and must expand to a string literal, as
    // QStringLiteral accepts nothing else.
    return QStringLiteral(PELVORA_EXTERNAL_CARD_STORE_API_URL);
}

// ---- Rules ----

QString SystemSettingsEditor::normalizeWhatsappUsageMode(const Json* value)
{
    // Spaces and case are ignored, so " Financial " becomes "financial"; a missing or unknown mode
    // becomes "all".
    const QString mode = json::qtext(value).value_or(QString()).trimmed().toLower();
    if (mode == u"registration" || mode == u"financial" || mode == u"all")
        return mode;
    return QStringLiteral("all");
}

QString SystemSettingsEditor::normalizeMessageDeliveryPriority(const Json* value)
{
    // "SMS" becomes "sms", while a missing value or a word such as "email" becomes "whatsapp".
    const QString priority = json::qtext(value).value_or(QString()).trimmed().toLower();
    if (priority == u"whatsapp" || priority == u"sms")
        return priority;
    return QStringLiteral("whatsapp");
}

// The fallback replaces unreadable text, not zero: "0" with a fallback of 3 stays 0, so a fee can
// be set to nothing.
double SystemSettingsEditor::decimalOr(const QString& text, double fallback)
{
    return json::parseDouble(text).value_or(fallback);
}

int SystemSettingsEditor::integerOr(const QString& text, int fallback)
{
    const std::string utf8 = text.trimmed().toStdString();
    const std::optional<std::int64_t> value = json::parseInt(utf8);
    // Parsed as 64 bits first so that the range can be tested before narrowing: 3000000000 gives
    // the fallback instead of a wrapped negative number.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return fallback;
    return int(*value);
}

// Has three outcomes: no value for missing or null, so the caller picks its own fallback; an
// exception for any other kind, including a number sent as text; otherwise the number as text for
// the form.
std::optional<QString> SystemSettingsEditor::numberText(const Json& section, const char* key, const char* sectionName)
{
    const Json& value = member(section, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_number())
        wrongType(sectionName, key, "a number");
    return json::qtext(value);
}

// ---- Load ----

QCoro::Task<SystemSettingsEditor::Loaded> SystemSettingsEditor::readSections(std::shared_ptr<ApiService> api,
                                                                             QString appVersion)
{
    // A section's name, its read already under way, and the value to use if that read fails.
    struct Pending {
        const char* name;
        QCoro::Task<std::optional<Json>> read;
        Json fallback;
    };
    // Started in this order, none waiting for another.
    std::vector<Pending> pending;
    pending.push_back({"contact", attempt(api->getContactInfo()), Json::object()});
    pending.push_back({"auth", attempt(api->getAuthSettings()), Json::object()});
    pending.push_back({"transfer", attempt(api->getTransferSettings()), Json::object()});
    pending.push_back({"offline", attempt(api->getOfflineCardSettings()), Json::object()});
    pending.push_back({"fees", attempt(api->getFeeSettings()), Json::object()});
    pending.push_back({"card_scan_limits", attempt(api->getCardScanLimitSettings()), Json::object()});
    pending.push_back({"topup_requests", attempt(api->getAdminTopupRequestSettings()), Json::object()});
    pending.push_back({"withdrawal_requests", attempt(api->getAdminWithdrawalRequestSettings()), Json::object()});
    // The one fallback object with content. From an empty object applyFields would read the switch
    // as off; this one shows the section on, with its usual amounts.
    pending.push_back({"affiliate", attempt(api->getAdminAffiliateSettings()),
                       Json{{"enabled", true}, {"rewardAmount", 5}, {"firstTopupMinAmount", 100}, {"marketerDebtLimit", 50}}});
    // The method lists fall back to an empty array, the kind that attemptList gives on success.
    pending.push_back({"topup_methods", attemptList(api->getAdminTopupPaymentMethods()), Json::array()});
    pending.push_back({"withdrawal_methods", attemptList(api->getAdminWithdrawalMethods()), Json::array()});
    pending.push_back({"usage_policy", attempt(api->getUsagePolicy()), Json::object()});
    pending.push_back({"prepaid_multipay", attempt(api->getAdminPrepaidMultipaySettings()), Json::object()});
    pending.push_back({"card_quantity_limits", attempt(api->getCardQuantityLimitSettings()), Json::object()});
    pending.push_back({"external_card_store", attempt(api->getAdminExternalCardStoreSettings()), Json::object()});

    Loaded loaded;
    loaded.appVersion = std::move(appVersion);
    // A QCoro task runs from the moment it is created, so the reads are already in flight and this
    // loop collects them in list order. The wait is about that of the slowest read, not the sum.
    // The failed names come out in list order too.
    for (Pending& section : pending) {
        std::optional<Json> value = co_await std::move(section.read);
        const QString name = QLatin1String(section.name);
        if (!value) {
            // This record is what keeps the fallback from being saved: apply copies it into the
            // editor, and save skips the sections named in it.
            loaded.failed.append(name);
            value = section.fallback;
        }
        loaded.sections.insert(name, std::move(*value));
    }
    co_return loaded;
}

// Fills one section from its table. Numbers are checked strictly and throw on a wrong kind. If the
// offline reply holds just maxPendingCount 20, the form shows 20 for it and the fallbacks 500,
// 1000 and 60 for the rest.
void SystemSettingsEditor::applyFields(const FieldSection& section, const Json& values)
{
    if (section.enabledKey)
        flags.insert(fieldId(section.name, section.enabledKey), onlyTrue(values, section.enabledKey));
    for (const Field& field : section.fields) {
        const QString id = fieldId(section.name, field.key);
        if (field.kind == Kind::Text)
            texts.insert(id, looseText(values, field.key));
        else
            texts.insert(id, numberText(values, field.key, section.name).value_or(QLatin1String(field.fallback)));
    }
}

void SystemSettingsEditor::applyCatalogControls(const Json* controls)
{
    // A null pointer or a value that is not an object counts as empty controls, which clears both
    // lists.
    const Json value = controls && controls->is_object() ? *controls : Json::object();
    QList<Json> newCategories = objectList(value, "categories", "catalogControls");
    QList<Json> newCards = objectList(value, "cards", "catalogControls");
    // Both lists are read before either is replaced, so a wrong type in the cards leaves the old
    // categories and cards in place together.
    categories = std::move(newCategories);
    cards = std::move(newCards);
}

// The settings sit one level down, under "externalCardStore". The provider balance and the
// catalogue controls are beside that object, not in it, and apply reads them itself.
void SystemSettingsEditor::applyExternalCardStore(const Json& reply)
{
    const char* section = "external_card_store";
    const Json settings = objectMember(reply, "externalCardStore", section);
    flags.insert(fieldId(section, "enabled"), onlyTrue(settings, "enabled"));
    const std::pair<const char*, QString> shown[] = {
        {"baseUrl", defaultExternalCardStoreBaseUrl()},
        {"apiToken", QString()},
        {"bearerToken", QString()},
        {"username", QString()},
        {"password", QString()},
        {"platform", QStringLiteral("android")},
        {"appVersion", QStringLiteral("99.0.0")},
        {"appBuildNumber", QStringLiteral("999")},
        {"language", QStringLiteral("ar")},
    };
    for (const auto& [key, fallback] : shown)
        texts.insert(fieldId(section, key), json::qtext(json::find(settings, key)).value_or(fallback));
    // Unlike the texts above, these go through numberText, so a value of another kind throws
    // instead of taking the fallback.
    const std::pair<const char*, const char*> numbers[] = {
        {"discountPercent", "0"}, {"usdToIlsRate", "3.05"}, {"profitPercent", "3"}};
    for (const auto& [key, fallback] : numbers)
        texts.insert(fieldId(section, key), numberText(settings, key, section).value_or(QLatin1String(fallback)));

    const Json byRole = objectMember(settings, "profitPercentsByRole", section);
    QList<Json> items;
    // Iterating a JSON object gives its values, so the map's own keys are not looked at; the role
    // comes from each item's "role". The items are checked in full before a role's percentage is
    // touched.
    for (const Json& item : byRole) {
        if (!item.is_object())
            wrongType(section, "profitPercentsByRole", "a map of objects");
        items.append(item);
    }
    // Reads back the text stored a few lines above, so it must stay after the numbers loop.
    const QString general = text(fieldId(section, "profitPercent"));
    for (const Json& item : items) {
        const QString role = looseText(item, "role");
        if (role.isEmpty())
            continue;
        roleProfitText(role);
        // A role without a percentage of its own takes the general one: with profitPercent 4.5, an
        // item holding just a role shows 4.5.
        roleProfits.insert(role, json::qtext(json::find(item, "profitPercent")).value_or(general));
    }
    // roleItems decides which roles externalCardStoreBody sends; roleProfits holds just their
    // texts.
    roleItems = std::move(items);
}

// Brings the replies into the form. A value of the wrong kind throws out of here, and what was set
// before that point stays set. The loaded sections must come from readSections, or use its names.
void SystemSettingsEditor::apply(const Loaded& loaded)
{
    failed = loaded.failed;
    // A section that is not in the map reads as an empty object, so the code below needs no
    // special case. The references point into loaded or to a static, and stay good for the whole
    // call.
    const auto section = [&](const char* name) -> const Json& {
        static const Json empty = Json::object();
        const auto it = loaded.sections.constFind(QLatin1String(name));
        return it == loaded.sections.constEnd() ? empty : *it;
    };

    const Json& store = section("external_card_store");
    balance = objectMember(store, "providerBalance", "external_card_store");
    const Json controls = objectMember(store, "catalogControls", "external_card_store");
    applyCatalogControls(&controls);

    const Json& contact = section("contact");
    for (const char* key : {"title", "supportWhatsapp", "supportEmail", "address"})
        texts.insert(fieldId("contact", key), strictText(contact, key, "contact"));

    const Json& auth = section("auth");
    // Open registration needs an explicit true, while the four switches after it stay on unless
    // the reply says false. With an empty reply, registration is off and the login code is
    // required.
    flags.insert(fieldId("auth", "registrationEnabled"), onlyTrue(auth, "registrationEnabled"));
    for (const char* key : {"loginOtpRequired", "registrationWhatsappVerificationRequired",
                            "adminAlertsWhatsappEnabled", "adminAlertsSmsEnabled"})
        flags.insert(fieldId("auth", key), onUnlessFalse(auth, key));
    texts.insert(fieldId("auth", "whatsappUsageMode"), normalizeWhatsappUsageMode(json::find(auth, "whatsappUsageMode")));
    texts.insert(fieldId("auth", "messageDeliveryPriority"),
                 normalizeMessageDeliveryPriority(json::find(auth, "messageDeliveryPriority")));
    // A blank version is shown as the running app's own version, and save then sends that text
    // unless it is edited.
    for (const char* key : {"minSupportedVersion", "latestVersion"}) {
        const QString version = looseText(auth, key).trimmed();
        texts.insert(fieldId("auth", key), version.isEmpty() ? loaded.appVersion : version);
    }
    for (const char* key : {"androidStoreUrl", "iosStoreUrl", "webStoreUrl"})
        texts.insert(fieldId("auth", key), looseText(auth, key));

    const Json& transfer = section("transfer");
    const Json& limit = member(transfer, "unverifiedTransferLimit");
    if (!limit.is_null() && !limit.is_number())
        wrongType("transfer", "unverifiedTransferLimit", "a number");
    // Kept out of the tables because it is shown with two decimals: 200 from the server becomes
    // "200.00", while a missing limit shows the plain "200".
    texts.insert(fieldId("transfer", "unverifiedTransferLimit"),
                 limit.is_null() ? QStringLiteral("200")
                                 : QString::fromStdString(fixedDecimals(limit.get<double>(), 2)));

    applyFields(fees(), section("fees"));
    applyFields(cardScanLimits(), section("card_scan_limits"));
    applyFields(offlineCards(), section("offline"));
    applyFields(prepaid(), section("prepaid_multipay"));
    applyFields(topupRequests(), section("topup_requests"));
    applyFields(withdrawalRequests(), section("withdrawal_requests"));
    applyFields(cardQuantityLimits(), section("card_quantity_limits"));
    applyFields(affiliate(), section("affiliate"));

    const Json& policy = section("usage_policy");
    // Read strictly, like the contact texts: a title that is not text is an error, not an empty
    // field.
    for (const char* key : {"title", "content"})
        texts.insert(fieldId("usage_policy", key), strictText(policy, key, "usage_policy"));

    applyExternalCardStore(store);

    // Copies the entries without checking their kind. For a section that is missing, the loop runs
    // over an empty object and gives an empty list.
    const auto list = [&](const char* name) {
        QList<Json> items;
        for (const Json& item : section(name))
            items.append(item);
        return items;
    };
    topupMethodList = list("topup_methods");
    withdrawalMethodList = list("withdrawal_methods");
}

// Not a plain getter: the first call for an unknown role stores the general percentage as that
// role's own text. If the general text is "3" at that call and is later changed to "4", the role
// still gives "3".
QString SystemSettingsEditor::roleProfitText(const QString& role)
{
    auto it = roleProfits.find(role);
    if (it == roleProfits.end())
        it = roleProfits.insert(role, text(fieldId("external_card_store", "profitPercent")));
    return *it;
}

// ---- Save ----

double SystemSettingsEditor::decimalField(const char* section, const Field& field) const
{
    // Tries the typed text, then the table's fallback, then 0. If maxCardAmount in the prepaid
    // section holds "abc", 500 is sent.
    return decimalOr(text(fieldId(section, field.key)), json::parseDouble(std::string_view(field.fallback)).value_or(0));
}

int SystemSettingsEditor::integerField(const char* section, const Field& field) const
{
    // The same chain for whole numbers, with the int range kept by integerOr: 3000000000 typed for
    // syncIntervalMinutes is sent as 60.
    return integerOr(text(fieldId(section, field.key)), integerOr(QLatin1String(field.fallback), 0));
}

// The key must be a row of the section given; otherwise fieldOf throws.
double SystemSettingsEditor::sectionDecimal(const FieldSection& section, const char* key) const
{
    return decimalField(section.name, fieldOf(section, key));
}

int SystemSettingsEditor::sectionInteger(const FieldSection& section, const char* key) const
{
    return integerField(section.name, fieldOf(section, key));
}

Json SystemSettingsEditor::externalCardStoreBody() const
{
    const char* section = "external_card_store";
    Json body = Json::object();
    body["enabled"] = flag(fieldId(section, "enabled"));
    // These go out as typed, build number included: they are texts in the body, not numbers.
    for (const char* key : {"baseUrl", "apiToken", "bearerToken", "username", "password", "platform", "appVersion",
                            "appBuildNumber", "language"})
        body[key] = text(fieldId(section, key)).toStdString();
    body["discountPercent"] = decimalOr(text(fieldId(section, "discountPercent")), 0);
    body["usdToIlsRate"] = decimalOr(text(fieldId(section, "usdToIlsRate")), 3.05);
    // Worked out before the roles because it is their fallback: with a general "4" and a role text
    // of "abc", that role is sent as 4. If the general text cannot be read either, both are sent
    // as 3.
    const double general = decimalOr(text(fieldId(section, "profitPercent")), 3);
    body["profitPercent"] = general;
    Json byRole = Json::object();
    for (const Json& item : roleItems) {
        const QString role = looseText(item, "role");
        if (role.isEmpty())
            continue;
        byRole[role.toStdString()] = decimalOr(roleProfits.value(role), general);
    }
    body["profitPercentsByRole"] = std::move(byRole);
    return body;
}

// Takes the editor by value, so edits made in the form while the writes run do not change what is
// sent. Call it after apply, since the failed list set there is what holds a section back. Errors
// of the writes come back in the outcome instead of being thrown.
QCoro::Task<SystemSettingsEditor::SaveOutcome> SystemSettingsEditor::save(std::shared_ptr<ApiService> api,
                                                                          SystemSettingsEditor values)
{
    // These lambdas refer to the values parameter, which lives in the coroutine frame and so stays
    // valid across the awaits below.
    const auto t = [&](const char* section, const char* key) { return values.text(fieldId(section, key)); };
    const auto f = [&](const char* section, const char* key) { return values.flag(fieldId(section, key)); };
    // Works for either table of role limits, as both hold these nine keys.
    const auto limitsOf = [&](const FieldSection& section) {
        RoleLimits limits;
        limits.defaultLimit = values.sectionInteger(section, "defaultLimit");
        limits.restrictedLimit = values.sectionInteger(section, "restrictedLimit");
        limits.basicLimit = values.sectionInteger(section, "basicLimit");
        limits.verifiedLimit = values.sectionInteger(section, "verifiedLimit");
        limits.driverLimit = values.sectionInteger(section, "driverLimit");
        limits.marketerLimit = values.sectionInteger(section, "marketerLimit");
        limits.supportLimit = values.sectionInteger(section, "supportLimit");
        limits.financeLimit = values.sectionInteger(section, "financeLimit");
        limits.adminLimit = values.sectionInteger(section, "adminLimit");
        return limits;
    };

    auto first = std::make_shared<FirstError>();
    SaveOutcome outcome;
    std::vector<QCoro::Task<void>> running;
    // Decides on a section and records the decision, so call it once for each section, right
    // before its write. A name in sent means that the write was started, not that it succeeded.
    const auto start = [&](const char* name) {
        const QString section = QLatin1String(name);
        if (values.failed.contains(section)) {
            outcome.leftOut.append(section);
            return false;
        }
        outcome.sent.append(section);
        return true;
    };

    if (start("contact"))
        running.push_back(settleWrite(first, api->updateAdminContactSettings(
            t("contact", "title"), t("contact", "supportWhatsapp"), t("contact", "supportEmail"), t("contact", "address"))));
    if (start("auth")) {
        AuthSettingsUpdate auth;
        auth.registrationEnabled = f("auth", "registrationEnabled");
        auth.loginOtpRequired = f("auth", "loginOtpRequired");
        auth.registrationWhatsappVerificationRequired = f("auth", "registrationWhatsappVerificationRequired");
        // Goes out as the form holds it; the normalizing was done in apply, not here.
        auth.whatsappUsageMode = t("auth", "whatsappUsageMode");
        auth.messageDeliveryPriority = t("auth", "messageDeliveryPriority");
        auth.adminAlertsWhatsappEnabled = f("auth", "adminAlertsWhatsappEnabled");
        auth.adminAlertsSmsEnabled = f("auth", "adminAlertsSmsEnabled");
        auth.minSupportedVersion = t("auth", "minSupportedVersion");
        auth.latestVersion = t("auth", "latestVersion");
        auth.androidStoreUrl = t("auth", "androidStoreUrl");
        auth.iosStoreUrl = t("auth", "iosStoreUrl");
        auth.webStoreUrl = t("auth", "webStoreUrl");
        running.push_back(settleWrite(first, api->updateAdminAuthSettings(std::move(auth))));
    }
    if (start("transfer"))
        running.push_back(settleWrite(first, api->updateAdminTransferSettings(
            decimalOr(t("transfer", "unverifiedTransferLimit"), 200))));
    if (start("fees")) {
        const FieldSection& s = fees();
        FeeSettings fee;
        fee.walletTopupPercent = values.sectionDecimal(s, "walletTopupPercent");
        fee.walletTransferPercent = values.sectionDecimal(s, "walletTransferPercent");
        fee.cardRedeemPercent = values.sectionDecimal(s, "cardRedeemPercent");
        fee.cardResellPercent = values.sectionDecimal(s, "cardResellPercent");
        fee.cardPrintRequestPercent = values.sectionDecimal(s, "cardPrintRequestPercent");
        fee.cardPrintCardsPerA4Page = values.sectionInteger(s, "cardPrintCardsPerA4Page");
        fee.cardPrintPageGroupSize = values.sectionInteger(s, "cardPrintPageGroupSize");
        fee.cardPrintPageGroupFee = values.sectionDecimal(s, "cardPrintPageGroupFee");
        fee.withdrawPercent = values.sectionDecimal(s, "withdrawPercent");
        fee.standardCardIssueCost = values.sectionDecimal(s, "standardCardIssueCost");
        fee.deliveryCardIssueCost = values.sectionDecimal(s, "deliveryCardIssueCost");
        fee.privateCardIssueCost = values.sectionDecimal(s, "privateCardIssueCost");
        fee.singleUseTicketIssueCost = values.sectionDecimal(s, "singleUseTicketIssueCost");
        fee.appointmentTicketIssueCost = values.sectionDecimal(s, "appointmentTicketIssueCost");
        fee.queueTicketIssueCost = values.sectionDecimal(s, "queueTicketIssueCost");
        fee.subscriptionCardIssueCost = values.sectionDecimal(s, "subscriptionCardIssueCost");
        fee.attendanceCardIssueCost = values.sectionDecimal(s, "attendanceCardIssueCost");
        running.push_back(settleWrite(first, api->updateFeeSettings(fee)));
    }
    if (start("card_scan_limits")) {
        const FieldSection& s = cardScanLimits();
        // Joins three sources into one request: the nine role limits, the section's switch and the
        // two charge fields. They travel together, so a failed read holds back all of them.
        CardScanLimitSettings scan;
        scan.limits = limitsOf(s);
        scan.autoRedeemGlobalForced = f(s.name, "autoRedeemGlobalForced");
        scan.withoutRedeemChargeEvery = values.sectionInteger(s, "withoutRedeemChargeEvery");
        scan.withoutRedeemChargeAmount = values.sectionDecimal(s, "withoutRedeemChargeAmount");
        running.push_back(settleWrite(first, api->updateCardScanLimitSettings(scan)));
    }
    if (start("offline")) {
        const FieldSection& s = offlineCards();
        running.push_back(settleWrite(first, api->updateAdminOfflineCardSettings(
            values.sectionDecimal(s, "maxPendingAmount"), values.sectionInteger(s, "maxPendingCount"),
            values.sectionInteger(s, "maxCachedCards"), values.sectionInteger(s, "syncIntervalMinutes"))));
    }
    if (start("prepaid_multipay")) {
        const FieldSection& s = prepaid();
        running.push_back(settleWrite(first, api->updateAdminPrepaidMultipaySettings(
            values.sectionDecimal(s, "maxCardAmount"), values.sectionDecimal(s, "maxPaymentAmount"),
            values.sectionInteger(s, "maxActiveCards"), values.sectionInteger(s, "maxExpiryDays"),
            values.sectionDecimal(s, "dailyPaymentAmountLimit"), values.sectionInteger(s, "dailyPaymentCountLimit"))));
    }
    if (start("topup_requests")) {
        const FieldSection& s = topupRequests();
        // The switch and the instructions come straight from the maps; the two amounts go through
        // the table, so unreadable text is sent as 10 and 10000.
        running.push_back(settleWrite(first, api->updateAdminTopupRequestSettings(
            f(s.name, "enabled"), t(s.name, "instructions"), values.sectionDecimal(s, "minAmount"),
            values.sectionDecimal(s, "maxAmount"))));
    }
    if (start("withdrawal_requests")) {
        const FieldSection& s = withdrawalRequests();
        running.push_back(settleWrite(first, api->updateAdminWithdrawalRequestSettings(
            f(s.name, "enabled"), t(s.name, "instructions"), values.sectionDecimal(s, "minAmount"),
            values.sectionDecimal(s, "maxAmount"))));
    }
    // Uses the same reader as the scan limits but the other table, so texts and fallbacks come
    // from card_quantity_limits.
    if (start("card_quantity_limits"))
        running.push_back(settleWrite(first, api->updateCardQuantityLimitSettings(limitsOf(cardQuantityLimits()))));
    if (start("affiliate")) {
        const FieldSection& s = affiliate();
        running.push_back(settleWrite(first, api->updateAdminAffiliateSettings(
            f(s.name, "enabled"), values.sectionDecimal(s, "rewardAmount"),
            values.sectionDecimal(s, "firstTopupMinAmount"), values.sectionDecimal(s, "marketerDebtLimit"))));
    }
    if (start("usage_policy"))
        running.push_back(settleWrite(first, api->updateAdminUsagePolicy(t("usage_policy", "title"),
                                                                          t("usage_policy", "content"))));
    if (start("external_card_store"))
        running.push_back(settleWrite(first, api->updateAdminExternalCardStoreSettings(values.externalCardStoreBody())));

    // Every write is already running by now. Each one is awaited even if an earlier one failed, so
    // no write is still open when the outcome is returned.
    for (QCoro::Task<void>& write : running)
        co_await std::move(write);
    // Must be read after the loop, since a write can fail until it is awaited. Null means that
    // none failed. If fees fails first and auth later, this holds the fees error, though auth was
    // started before it.
    outcome.firstError = first->error;
    co_return outcome;
}

} // namespace pelvora
