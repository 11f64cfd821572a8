/*
 * Holds the editor's permissions as one JSON map, plus the typed text of three percentage limits,
 * without touching a widget. Defaults or a record fill the map; switches, presets and limit texts
 * then change its entries in place. Each entry keeps the JSON type the defaults gave it, and
 * loading relies on that type to tell switches from limits. A limit is held both as text and as
 * number, so code that changes one has to change the other.
 */
#include "app/account/sub_user_form.h"

#include "app/base/number_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pelvora {

namespace {

std::string key(const QString& name) { return name.toStdString(); }

} // namespace

// The position is the index that setLimitText() and limitValue() take and that limitTexts shares,
// so a new order here means a new order there.
const std::array<SubUserForm::Limit, 3> SubUserForm::limits{{
    {"storeMinimumMarginPercent", 1000.0},
    {"storeMaxDiscountPercent", 100.0},
    {"storeMaxInvoiceLossPercent", 100.0},
}};

const QStringList SubUserForm::storeKeys{
    QStringLiteral("canAccessStoreManagement"), QStringLiteral("canManageStoreInventory"),
    QStringLiteral("canCreateStoreSales"),      QStringLiteral("canOverrideStoreSalePrice"),
    QStringLiteral("canApplyStoreDiscount"),    QStringLiteral("canCreateStorePurchases"),
    QStringLiteral("canManageStoreDebts"),      QStringLiteral("canViewStoreReports"),
    QStringLiteral("canManagePublicStorefront"),
};

const QStringList SubUserForm::chipKeys{
    QStringLiteral("canTransfer"),       QStringLiteral("canWithdraw"),
    QStringLiteral("canScanCards"),      QStringLiteral("canRedeemCards"),
    QStringLiteral("canOfflineCardScan"), QStringLiteral("canRequestCardPrinting"),
    QStringLiteral("canReviewCards"),    QStringLiteral("canReadOwnPrivateCardsOnly"),
};

// Six switches start on. The JSON types chosen here matter later: loadFrom() treats a boolean
// entry as a switch and a number as a limit.
Json SubUserForm::defaultPermissions()
{
    Json map = Json::object();
    map["canTransfer"] = false;
    map["canScanCards"] = true;
    map["canOfflineCardScan"] = true;
    map["canRedeemCards"] = true;
    map["canWithdraw"] = false;
    map["canReviewCards"] = false;
    map["canReadOwnPrivateCardsOnly"] = false;
    map["canRequestCardPrinting"] = true;
    map["canUseExternalCardStore"] = true;
    map["canAccessStoreManagement"] = false;
    map["canManageStoreInventory"] = false;
    map["canCreateStoreSales"] = false;
    map["canOverrideStoreSalePrice"] = false;
    map["canApplyStoreDiscount"] = false;
    map["storeMinimumMarginPercent"] = 0.0;
    map["storeMaxDiscountPercent"] = 0.0;
    map["storeMaxInvoiceLossPercent"] = 0.0;
    map["canCreateStorePurchases"] = false;
    map["canManageStoreDebts"] = false;
    map["canViewStoreReports"] = false;
    map["canManagePublicStorefront"] = false;
    map["canViewPublicStores"] = true;
    map["canBuyPublicStoreProducts"] = false;
    return map;
}

void SubUserForm::reset()
{
    permissions = defaultPermissions();
    limitTexts.fill(QStringLiteral("0"));
}

void SubUserForm::loadFrom(const Json& recordPermissions)
{
    // Walks its own keys, not the record's: unknown names in the record are ignored and missing
    // ones become false or 0.0, so the set of keys stays the same. An empty record turns every
    // switch off, unlike reset().
    for (auto& [name, value] : permissions.items()) {
        const Json* given = recordPermissions.is_object() ? json::find(recordPermissions, name) : nullptr;
        if (value.is_boolean())
            value = given && given->is_boolean() && given->get<bool>();
        else
            value = json::toDouble(given).value_or(0.0);
    }
    for (std::size_t i = 0; i < limits.size(); ++i)
        limitTexts[i] = limitText(limitValue(int(i)));
}

void SubUserForm::setSwitch(const QString& name, bool on)
{
    permissions[key(name)] = on;
    if (name == QLatin1String("canRedeemCards") && on)
        permissions["canScanCards"] = true;
}

void SubUserForm::applyStoreRole(const QString& role)
{
    const bool manager = role == QLatin1String("manager");
    const bool supervisor = role == QLatin1String("supervisor");
    // What the preset owns is cleared first, so nothing of an earlier preset remains; keys outside
    // storeKeys and limits, such as canTransfer, are left alone.
    for (const QString& name : storeKeys)
        permissions[key(name)] = false;
    for (const Limit& limit : limits)
        permissions[limit.key] = 0.0;
    // Granted whatever the role, so a name that matches none of the tests ends up with the
    // cashier's rights.
    permissions["canAccessStoreManagement"] = true;
    permissions["canCreateStoreSales"] = true;
    permissions["canOverrideStoreSalePrice"] = manager;
    permissions["canApplyStoreDiscount"] = manager || supervisor;
    permissions["storeMaxDiscountPercent"] = (manager || supervisor) ? 20.0 : 0.0;
    limitTexts = {QStringLiteral("0"), (manager || supervisor) ? QStringLiteral("20") : QStringLiteral("0"),
                  QStringLiteral("0")};
    if (role == QLatin1String("technician"))
        permissions["canManageStoreInventory"] = true;
    if (supervisor) {
        for (const char* name : {"canManageStoreInventory", "canCreateStorePurchases", "canManageStoreDebts",
                                 "canViewStoreReports"})
            permissions[name] = true;
    }
    if (manager) {
        for (const QString& name : storeKeys)
            permissions[key(name)] = true;
    }
}

void SubUserForm::setLimitText(int index, const QString& text)
{
    limitTexts[std::size_t(index)] = text;
    const double read = json::parseDouble(text.trimmed()).value_or(0.0);
    // Only the number is clamped: "150" for storeMaxDiscountPercent stays "150" as text while the
    // entry becomes 100.0. The index must be 0 to 2.
    permissions[limits[std::size_t(index)].key] = std::clamp(read, 0.0, limits[std::size_t(index)].maximum);
}

int SubUserForm::enabledCount() const
{
    return int(std::count_if(permissions.begin(), permissions.end(),
                             [](const Json& value) { return value.is_boolean() && value.get<bool>(); }));
}

bool SubUserForm::isLimit(const QString& name) const
{
    const Json* value = json::find(permissions, key(name));
    return value && value->is_number();
}

bool SubUserForm::isOn(const QString& name) const
{
    const Json* value = json::find(permissions, key(name));
    return value && value->is_boolean() && value->get<bool>();
}

double SubUserForm::limitValue(int index) const
{
    return json::toDouble(json::find(permissions, limits[std::size_t(index)].key)).value_or(0.0);
}

bool SubUserForm::acceptsLimitText(const QString& text)
{
    // "99.95", ".5" and the empty text pass, "12345" and "3.141" don't. A half-typed "12." passes
    // too, so typing can go on.
    static const QRegularExpression pattern(QStringLiteral("^\\d{0,4}(\\.\\d{0,2})?$"));
    return pattern.match(text).hasMatch();
}

QString SubUserForm::limitText(double value) { return QString::fromStdString(numberText(value)); }

QStringList SubUserForm::chipsFor(const Json& recordPermissions)
{
    QStringList chips;
    if (!recordPermissions.is_object())
        return chips;
    // Going through chipKeys rather than the record gives every card the same order of chips.
    for (const QString& name : chipKeys) {
        const Json* value = json::find(recordPermissions, key(name));
        if (value && value->is_boolean() && value->get<bool>())
            chips.append(name);
    }
    return chips;
}

double SubUserForm::transferAmount(const QString& typed)
{
    // An unreadable amount becomes 0, which transferBalance() refuses because it asks for more
    // than 0.
    return json::parseDouble(typed).value_or(0.0);
}

} // namespace pelvora
