/*
 * Works out what the store back office shows, allows and sends, using functions that take Json
 * records or typed drafts and keep nothing between calls. Rights are read once from the
 * permissions and then gate the keys. For the forms, a draft goes first through its "submittable"
 * check and then through a request builder. That order matters because the builders replace text
 * they can't read with fallbacks instead of refusing it. The rest turns stock, public orders,
 * payment methods and queued sync operations into filters, labels, icons and request lists.
 */
#include "app/store/backoffice/store_backoffice_rules.h"

#include "app/auth/app_permissions.h"
#include "app/base/number_text.h"
#include "app/core/app_localizer.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/store/backoffice/store_accounts.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/service/store_local_rules.h"

namespace pelvora::store_screen {

// The answers are copied into plain flags, so a StoreRights keeps the state of this moment. After
// a change of permissions it has to be taken again.
StoreRights StoreRights::of(const AppPermissions& p)
{
    StoreRights rights;
    rights.sales = p.canCreateStoreSales();
    rights.purchases = p.canCreateStorePurchases();
    rights.inventory = p.canManageStoreInventory();
    rights.debts = p.canManageStoreDebts();
    rights.reports = p.canViewStoreReports();
    rights.profits = p.canViewStoreProfits();
    rights.editPrices = p.canEditStorePrices();
    rights.storefront = p.canManagePublicStorefront();
    rights.subUsers = p.canViewSubUsers();
    return rights;
}

// ---- Keys ----

QList<QKeyCombination> storeKeys()
{
    // This list and storeKeyAction have to agree: a key added only here resolves to None there,
    // and one added only there is missing from the keys the screen binds.
    QList<QKeyCombination> keys{Qt::Key_F2, Qt::Key_F3, Qt::Key_F5, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9,
                                QKeyCombination(Qt::ControlModifier, Qt::Key_F)};
    // Qt numbers its digit keys consecutively, so Key_0 + 1 is Key_1 and the loop yields Alt+1 to
    // Alt+6. A seventh tab needs a change here and in the range test of storeKeyAction.
    for (int digit = 1; digit <= 6; ++digit)
        keys.append(QKeyCombination(Qt::AltModifier, Qt::Key(Qt::Key_0 + digit)));
    return keys;
}

// Modifiers are settled before the key itself, so the function keys count only when pressed bare:
// Shift+F2 gives None. SelectTab doesn't say which tab, so the caller has to read the digit from
// the key.
StoreKeyAction storeKeyAction(QKeyCombination keys, const StoreRights& rights, int tab)
{
    const Qt::Key key = keys.key();
    // Digits from the numeric pad carry KeypadModifier. Without masking it, Alt with a pad digit
    // would equal none of the exact comparisons below and would end as None.
    const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::AltModifier)
        return key >= Qt::Key_1 && key <= Qt::Key_6 ? StoreKeyAction::SelectTab : StoreKeyAction::None;
    if (modifiers == Qt::ControlModifier)
        return key == Qt::Key_F ? StoreKeyAction::FocusSearch : StoreKeyAction::None;
    if (modifiers != Qt::NoModifier)
        return StoreKeyAction::None;
    switch (key) {
    case Qt::Key_F2:
        return rights.sales ? StoreKeyAction::QuickSale : StoreKeyAction::None;
    case Qt::Key_F3:
        // One of the two rights is enough here, since an invoice can be a sale or a purchase. F2
        // asks for the sales right alone.
        return rights.sales || rights.purchases ? StoreKeyAction::NewInvoice : StoreKeyAction::None;
    case Qt::Key_F5:
        return StoreKeyAction::Sync;
    case Qt::Key_F7:
        // The add keys work only on the tab that lists what they add: 1 for products, 2 for
        // warehouses, 4 for accounts. These are tab indexes, so reordering the tabs means changing
        // them too.
        return rights.inventory && tab == 1 ? StoreKeyAction::AddProduct : StoreKeyAction::None;
    case Qt::Key_F8:
        return rights.inventory && tab == 2 ? StoreKeyAction::AddWarehouse : StoreKeyAction::None;
    case Qt::Key_F9:
        return rights.debts && tab == 4 ? StoreKeyAction::AddParty : StoreKeyAction::None;
    default:
        return StoreKeyAction::None;
    }
}

// ---- Stock health ----

StockHealth stockHealth(const Json& product)
{
    // Out is tested first, so a product with nothing left is Out even when it has no minimum. A
    // minimum of 0 switches the Low state off. With a minimum of 5, a stock of 5 is Low and 6 is
    // InStock; with a minimum of 0, a stock of 1 is already InStock.
    const double stock = productStock(product);
    const double minimum = productMinimumStock(product);
    if (stock <= 0)
        return StockHealth::Out;
    if (stock > 0 && minimum > 0 && stock <= minimum)
        return StockHealth::Low;
    return StockHealth::InStock;
}

bool needsStockAttention(const Json& product) { return stockHealth(product) != StockHealth::InStock; }

QString stockHealthLabel(StockHealth health, const AppLocalizer& texts)
{
    switch (health) {
    case StockHealth::Out:
        return texts.text(QStringLiteral("نفد"), QStringLiteral("Out of stock"));
    case StockHealth::Low:
        return texts.text(QStringLiteral("مخزون منخفض"), QStringLiteral("Low stock"));
    default:
        return texts.text(QStringLiteral("متوفر"), QStringLiteral("In stock"));
    }
}

QColor stockHealthColor(StockHealth health)
{
    switch (health) {
    case StockHealth::Out:
        return QColor(0xDC, 0x26, 0x26);
    case StockHealth::Low:
        return QColor(0xB4, 0x53, 0x09);
    default:
        return QColor(0x16, 0xA3, 0x4A);
    }
}

namespace {

void addPart(QStringList& parts, const Json& record, const char* key)
{
    // Members without a value are left out, so they add neither text nor an extra space to the
    // joined search text.
    if (json::hasValue(json::find(record, key)))
        parts.append(textOf(record, key));
}

// Gathers the product's own names and codes and those of its units, so scanning a carton's barcode
// finds the product as well. A field left out of these two lists can't be found by the inventory
// search.
QString productSearchText(const Json& product)
{
    QStringList parts;
    for (const char* key : {"name", "sku", "barcode", "baseUnit"})
        addPart(parts, product, key);
    QStringList units;
    for (const Json& unit : listOf(product, "units")) {
        QStringList unitParts;
        for (const char* key : {"name", "code", "barcode"})
            addPart(unitParts, unit, key);
        units.append(unitParts.join(QLatin1Char(' ')));
    }
    parts.append(units.join(QLatin1Char(' ')));
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString productSearchKey(const Json& product) { return normalizeSearch(productSearchText(product)); }

bool passesStockFilter(const Json& product, const std::optional<QString>& filter)
{
    // No filter lets everything through, which differs from kFilterAll below.
    if (!filter)
        return true;
    const StockHealth health = stockHealth(product);
    if (filter == kFilterOut)
        return health == StockHealth::Out;
    if (filter == kFilterLow)
        return health == StockHealth::Low;
    // kFilterAll keeps the products that need attention, Out and Low together, and drops those
    // InStock. A filter text that is none of the three known values passes every product.
    return filter != kFilterAll || health != StockHealth::InStock;
}

Json filterProducts(const Json& products, const QString& query, const std::optional<QString>& filter)
{
    // The query goes through the same normalisation as productSearchKey; a change to only one side
    // would make matching texts miss each other. An empty key accepts every product without
    // building its search text.
    const QString key = normalizeSearch(query);
    Json kept = Json::array();
    for (const Json& product : products)
        if ((key.isEmpty() || productSearchKey(product).contains(key)) && passesStockFilter(product, filter))
            kept.push_back(product);
    return kept;
}

QString decimalText(double value) { return QString::fromStdString(numberText(value)); }

QString storedNumberText(const Json& record, const char* key)
{
    // Unlike decimalText, this gives the stored value's own text without reformatting it as a
    // decimal.
    const Json* value = json::find(record, key);
    return json::hasValue(value) ? json::qtext(*value) : QStringLiteral("0");
}

// ---- Product forms ----

QList<UnitChoice> baseUnitChoices()
{
    // The code is what gets stored and the two names are for display. "box" is offered both here
    // and among the package units, so a code alone doesn't tell a base unit from a package.
    return {{"piece", "حبة", "Piece"}, {"kg", "كيلو", "Kilogram"}, {"liter", "لتر", "Liter"}, {"box", "صندوق", "Box"}};
}

QList<UnitChoice> packageUnitChoices()
{
    return {{"carton", "كرتونة", "Carton"}, {"box", "صندوق", "Box"}, {"bag", "كيس", "Bag"}, {"pallet", "مشطاح", "Pallet"}};
}

namespace {

// A typed number, or none when the text is not one.
std::optional<double> typed(const QString& text) { return json::parseDouble(text); }

bool atLeastZero(const QString& text)
{
    const std::optional<double> value = typed(text);
    return value && *value >= 0;
}

Json unitRecord(const QString& code, double factor)
{
    // The stored name is looked up from the unit's code, not taken from the label shown in the
    // form's choices.
    return Json{{"name", StoreLocalRules::unitName(code).toStdString()}, {"code", code.toStdString()}, {"factorToBase", factor}};
}

} // namespace

bool newProductSubmittable(const NewProductDraft& draft, bool hasWarehouse)
{
    // Only the name, the threshold and the opening quantity can block the form. Prices and the
    // factor aren't checked here; buildProductUnits gives them fallbacks when they can't be read.
    if (draft.name.trimmed().isEmpty() || !atLeastZero(draft.threshold) || !atLeastZero(draft.openingQuantity))
        return false;
    // Reading the optional directly relies on atLeastZero having passed above. Opening stock needs
    // a warehouse to go into, so 0 is accepted without one, while 10 requires hasWarehouse.
    return *typed(draft.openingQuantity) == 0 || hasWarehouse;
}

Json buildProductUnits(const NewProductDraft& draft, bool purchaseShown)
{
    // A factor that can't be read becomes 1, which means no package unit; unreadable prices become
    // 0.
    const double factor = typed(draft.factor).value_or(1);
    const double purchase = purchaseShown ? typed(draft.purchasePrice).value_or(0) : 0;
    const double sale = typed(draft.salePrice).value_or(0);
    // The base unit has factor 1 and is the only one marked isBase, the mark editProductRequest
    // later searches for.
    Json base = unitRecord(draft.baseUnit, 1);
    base["isBase"] = true;
    base["purchasePrice"] = purchase;
    base["salePrice"] = sale;
    Json units = Json::array({base});
    // The typed prices are per base unit, so the package price is multiplied up: factor 24 with
    // prices 2 and 3 gives a package at 48 and 72. The barcode is stored on the package only, so
    // with a factor of 1 or less it goes nowhere.
    if (factor > 1) {
        Json package = unitRecord(draft.packageUnit, factor);
        package["barcode"] = draft.barcode.trimmed().toStdString();
        package["purchasePrice"] = purchase * factor;
        package["salePrice"] = sale * factor;
        units.push_back(std::move(package));
    }
    return units;
}

StoreProductRequest newProductRequest(const NewProductDraft& draft, const QString& clientRef, bool purchaseShown,
                                      bool storefrontShown)
{
    // The opening quantity isn't part of this request. The clientRef comes from the caller, and a
    // blank sku leaves that member unset.
    StoreProductRequest request;
    request.clientRef = clientRef;
    request.name = draft.name;
    request.baseUnit = draft.baseUnit;
    if (!draft.sku.trimmed().isEmpty())
        request.sku = draft.sku.trimmed();
    request.units = buildProductUnits(draft, purchaseShown);
    request.minimumStock = typed(draft.threshold).value_or(0);
    request.defaultSalePrice = typed(draft.salePrice).value_or(0);
    // When the storefront fields weren't offered, the request keeps its own defaults for them.
    // When they were, a maximum quantity that isn't a number is passed on as none.
    if (storefrontShown) {
        request.publicVisible = draft.publicVisible;
        request.publicAllowOnlineSale = draft.onlineSale;
        request.publicMaxQuantity = typed(draft.maxQuantity);
    }
    return request;
}

EditProductDraft editProductDraft(const Json& product)
{
    EditProductDraft draft;
    draft.name = textOf(product, "name");
    draft.sku = textOf(product, "sku");
    draft.threshold = decimalText(numberOf(product, "minimumStock"));
    draft.salePrice = decimalText(numberOf(product, "defaultSalePrice"));
    return draft;
}

bool editProductSubmittable(const EditProductDraft& draft, bool canEditPrices)
{
    // The price is checked only for users who may change it; for others editProductRequest ignores
    // the draft's price, so its text must not block saving.
    return !draft.name.trimmed().isEmpty() && atLeastZero(draft.threshold) && (!canEditPrices || atLeastZero(draft.salePrice));
}

StoreProductRequest editProductRequest(const Json& product, const Json& sourceUnits, const EditProductDraft& draft,
                                       bool canEditPrices, const QString& newClientRef)
{
    // Starts from the stored price, which stays in force when the user may not edit prices or the
    // typed text can't be read.
    double salePrice = numberOf(product, "defaultSalePrice");
    if (canEditPrices)
        salePrice = typed(draft.salePrice).value_or(salePrice);
    Json units = StoreLocalRules::list(sourceUnits);
    if (!units.empty() && canEditPrices) {
        // The first unit marked isBase is the base. If none is marked, index 0 stands in for it,
        // so the typed price still reaches one unit.
        std::size_t baseIndex = 0;
        for (std::size_t index = 0; index < units.size(); ++index)
            if (json::toBool(json::find(units[index], "isBase")).value_or(false)) {
                baseIndex = index;
                break;
            }
        const double baseFactor = json::toDouble(json::find(units[baseIndex], "factorToBase")).value_or(1);
        // The base unit takes the new price whatever it held before; the loop below only fills
        // units that have no price yet.
        units[baseIndex]["salePrice"] = salePrice;
        for (std::size_t index = 0; index < units.size(); ++index) {
            // A package with its own sale price keeps it. With the base going from 3 to 4, a
            // carton stored at 70 stays at 70, while a carton of factor 24 without a price gets 24
            // * 4 = 96.
            if (index == baseIndex || json::hasValue(json::find(units[index], "salePrice")))
                continue;
            units[index]["salePrice"] = json::toDouble(json::find(units[index], "factorToBase")).value_or(baseFactor) * salePrice;
        }
    }
    StoreProductRequest request;
    // Reusing the stored clientRef keeps the edit tied to the same product; a new one is taken
    // only when the record has none.
    request.clientRef = textOf(product, "clientRef").isEmpty() ? newClientRef : textOf(product, "clientRef");
    const QString id = textOf(product, "id");
    // Ids starting with "local:" aren't sent as server ids. Such a product goes out with serverId
    // unset and is identified by its clientRef.
    if (!id.isEmpty() && !id.startsWith(QLatin1String("local:")))
        request.serverId = id;
    request.baseUnit = textOf(product, "baseUnit").isEmpty() ? QStringLiteral("piece") : textOf(product, "baseUnit");
    request.name = draft.name.trimmed();
    if (!draft.sku.trimmed().isEmpty())
        request.sku = draft.sku.trimmed();
    request.units = units;
    request.minimumStock = typed(draft.threshold).value_or(0);
    request.defaultSalePrice = salePrice;
    // The edit form has no storefront fields, so these three are carried over from the product;
    // leaving them out would lose its public settings on each edit. Only a stored boolean true
    // counts as true, and a missing member reads as false.
    request.publicVisible = json::find(product, "publicVisible") && *json::find(product, "publicVisible") == Json(true);
    request.publicAllowOnlineSale =
        json::find(product, "publicAllowOnlineSale") && *json::find(product, "publicAllowOnlineSale") == Json(true);
    request.publicMaxQuantity = json::toDouble(json::find(product, "publicMaxQuantity"));
    return request;
}

std::optional<Json> defaultWarehouse(const Json& snapshot)
{
    const Json warehouses = listOf(snapshot, "warehouses");
    // The first warehouse marked default wins if several are. Without a marked one the first in
    // the list is used, and an empty list gives no warehouse.
    for (const Json& warehouse : warehouses)
        if (json::find(warehouse, "isDefault") && *json::find(warehouse, "isDefault") == Json(true))
            return warehouse;
    if (!warehouses.empty())
        return warehouses.front();
    return std::nullopt;
}

bool quantitySubmittable(const QString& text) { return atLeastZero(text); }

// ---- Accounts ----

Json matchingDebtBookAccounts(const Json& accounts, const QString& search)
{
    // The search is trimmed and lowercased, and an empty one matches every account. The name and
    // phone are joined by a space, so "Sami" with "0599" is searched as "sami 0599", and "mi 05"
    // finds it.
    const QString key = search.trimmed().toLower();
    Json matches = Json::array();
    for (const Json& account : StoreLocalRules::list(accounts)) {
        // Counts matches, not accounts looked at, so the scan goes on through the list until 30
        // have been found.
        if (matches.size() >= 30)
            break;
        const QString text = (textOf(account, "fullName") + QLatin1Char(' ') + textOf(account, "phone")).toLower();
        if (key.isEmpty() || text.contains(key))
            matches.push_back(account);
    }
    return matches;
}

bool partyFormSubmittable(const QString& name, const QString& creditLimit)
{
    return !name.trimmed().isEmpty() && atLeastZero(creditLimit);
}

// ---- Storefront and public orders ----

namespace {

QString orderStatus(const Json& order)
{
    // An order without a status is treated as pending, so it gets the awaiting label and the
    // confirm action.
    const Json* status = json::find(order, "status");
    return json::hasValue(status) ? json::qtext(*status) : QStringLiteral("pending");
}

} // namespace

Json workspaceOf(const Json& snapshot)
{
    const Json* found = json::find(snapshot, "workspace");
    // A member of another type is replaced by an empty object too, so callers can look up members
    // without checking the type first.
    return found && found->is_object() ? *found : Json::object();
}

QString publicOrderStatusLabel(const Json& order, const AppLocalizer& texts)
{
    const QString status = orderStatus(order);
    if (status == QLatin1String("accepted"))
        return texts.text(QStringLiteral("مؤكد"), QStringLiteral("Confirmed"));
    if (status == QLatin1String("shipped"))
        return texts.text(QStringLiteral("مرسل"), QStringLiteral("Shipped"));
    if (status == QLatin1String("received"))
        return texts.text(QStringLiteral("مستلم"), QStringLiteral("Received"));
    if (status == QLatin1String("cancelled"))
        return texts.text(QStringLiteral("ملغي"), QStringLiteral("Cancelled"));
    // Reached by pending orders and by any status not named above.
    return texts.text(QStringLiteral("بانتظار التأكيد"), QStringLiteral("Awaiting confirmation"));
}

QList<PublicOrderAction> publicOrderActions(const Json& order)
{
    const QString status = orderStatus(order);
    const PublicOrderAction cancel{QStringLiteral("cancel"), QStringLiteral("إلغاء"), QStringLiteral("Cancel")};
    // Confirming comes before shipping, and cancelling is possible until the order is shipped.
    // Shipped, received, cancelled and unknown statuses get an empty list, so no button is offered
    // for them.
    if (status == QLatin1String("pending"))
        return {{QStringLiteral("accept"), QStringLiteral("تأكيد"), QStringLiteral("Confirm")}, cancel};
    if (status == QLatin1String("accepted"))
        return {{QStringLiteral("ship"), QStringLiteral("تم الإرسال"), QStringLiteral("Shipped")}, cancel};
    return {};
}

int pendingPublicOrders(const Json& orders)
{
    int count = 0;
    for (const Json& order : StoreLocalRules::list(orders))
        if (textOf(order, "status") == QLatin1String("pending"))
            ++count;
    return count;
}

QString publicOrderItemsText(const Json& order, const AppLocalizer& texts)
{
    QStringList items;
    for (const Json& item : listOf(order, "items"))
        items.append(textOf(item, "productName") + QStringLiteral(" × ") + textOf(item, "quantity"));
    return items.join(texts.text(QStringLiteral("، "), QStringLiteral(", ")));
}

StorefrontDraft storefrontDraft(const Json& workspace)
{
    StorefrontDraft draft;
    draft.name = json::hasValue(json::find(workspace, "name")) ? textOf(workspace, "name") : QStringLiteral("المحل");
    draft.publicEnabled = json::find(workspace, "publicEnabled") && *json::find(workspace, "publicEnabled") == Json(true);
    draft.publicName = textOf(workspace, "publicName");
    draft.publicDescription = textOf(workspace, "publicDescription");
    // Anything other than "auto" becomes manual, so a missing or unknown mode never turns on
    // automatic handling.
    draft.orderMode = textOf(workspace, "publicOrderMode") == QLatin1String("auto") ? QStringLiteral("auto") : QStringLiteral("manual");
    draft.minimumOrder = QString::fromStdString(fixedDecimals(numberOf(workspace, "publicMinOrderTotal"), 2));
    return draft;
}

StoreWorkspaceRequest storefrontRequest(const Json& workspace, const StorefrontDraft& draft)
{
    StoreWorkspaceRequest request;
    request.name = draft.name;
    // Business type and currency aren't in the draft, so they are taken from the current
    // workspace, with "shop" and "ILS" when it has none. This is why the request needs the
    // workspace besides the draft.
    request.businessType = json::hasValue(json::find(workspace, "businessType")) ? textOf(workspace, "businessType") : QStringLiteral("shop");
    request.currency = json::hasValue(json::find(workspace, "currency")) ? textOf(workspace, "currency") : QStringLiteral("ILS");
    request.publicEnabled = draft.publicEnabled;
    request.publicName = draft.publicName;
    request.publicDescription = draft.publicDescription;
    request.publicOrderMode = draft.orderMode;
    // A minimum that can't be read is sent as 0 here rather than refused.
    request.publicMinOrderTotal = typed(draft.minimumOrder).value_or(0);
    return request;
}

// ---- Payment methods ----

bool paymentMethodActive(const Json& method)
{
    const Json* active = json::find(method, "isActive");
    // Only an explicit false switches a method off; one without the member counts as active.
    return !(active && *active == Json(false));
}

bool paymentMethodsSaveable(const Json& methods)
{
    // At least one active method must remain, so an empty list or one with every method switched
    // off can't be saved.
    for (const Json& method : methods)
        if (paymentMethodActive(method))
            return true;
    return false;
}

QList<PaymentMethodDeletion> paymentMethodDeletions(const Json& removed)
{
    QList<PaymentMethodDeletion> deletions;
    for (const Json& method : removed) {
        const QString id = textOf(method, "id");
        // A method with no id or a "local:" id has nothing on the service to delete, so removing
        // it queues no deletion.
        if (id.isEmpty() || id.startsWith(QLatin1String("local:")))
            continue;
        const Json* ref = json::find(method, "clientRef");
        deletions.append({id, json::hasValue(ref) ? std::optional<QString>(json::qtext(*ref)) : std::nullopt});
    }
    return deletions;
}

QList<StorePaymentMethodRequest> paymentMethodUpserts(const Json& working)
{
    QList<StorePaymentMethodRequest> upserts;
    std::int64_t position = 0;
    for (const Json& method : working) {
        StorePaymentMethodRequest request;
        const Json* ref = json::find(method, "clientRef");
        if (json::hasValue(ref))
            request.clientRef = json::qtext(*ref);
        // New and local methods go out with the id unset, and the clientRef, when present,
        // identifies them.
        const QString id = textOf(method, "id");
        if (!id.isEmpty() && !id.startsWith(QLatin1String("local:")))
            request.id = id;
        request.isActive = paymentMethodActive(method);
        request.name = textOf(method, "name");
        // The position in the list decides the order; a stored sort order isn't read. Moving the
        // third of three methods to the top gives it 10 and the other two 20 and 30.
        request.sortOrder = ++position * 10;
        upserts.append(request);
    }
    return upserts;
}

// ---- Pending operations ----

namespace {

QString joinedTitle(const QString& label, const Json& operation)
{
    // Trimming removes the space after the colon when the operation has no name.
    return (label + QStringLiteral(": ") + textOf(operation, "name")).trimmed();
}

} // namespace

QString operationTitle(const Json& operation, const AppLocalizer& texts)
{
    // The entity decides the title. The same entity names are matched in operationDescription and
    // operationIcon, so a new kind has to be added in all three or it falls to their defaults.
    const QString entity = textOf(operation, "entity");
    if (entity == QLatin1String("product"))
        return joinedTitle(texts.text(QStringLiteral("صنف"), QStringLiteral("Item")), operation);
    if (entity == QLatin1String("invoice"))
        return textOf(operation, "invoiceType") == QLatin1String("purchase")
                   ? texts.text(QStringLiteral("فاتورة شراء معلقة"), QStringLiteral("Pending purchase invoice"))
                   : texts.text(QStringLiteral("فاتورة بيع معلقة"), QStringLiteral("Pending sale invoice"));
    if (entity == QLatin1String("party"))
        return joinedTitle(texts.text(QStringLiteral("حساب"), QStringLiteral("Account")), operation);
    if (entity == QLatin1String("payment"))
        return texts.text(QStringLiteral("دفعة معلقة"), QStringLiteral("Pending payment"));
    if (entity == QLatin1String("workspace"))
        return texts.text(QStringLiteral("تحديث إعدادات المتجر"), QStringLiteral("Store settings update"));
    if (entity == QLatin1String("maintenance")) {
        static const struct {
            const char* action;
            const char* arabic;
            const char* english;
        } titles[] = {{"create", "استلام صيانة معلّق", "Pending maintenance receipt"},
                      {"add_part", "سحب قطعة للصيانة معلّق", "Pending maintenance part usage"},
                      {"remove_part", "إرجاع قطعة صيانة معلّق", "Pending maintenance part return"},
                      {"finalize", "فاتورة صيانة معلّقة", "Pending maintenance invoice"},
                      {"contact", "تواصل عميل صيانة معلّق", "Pending maintenance contact"}};
        const QString action = textOf(operation, "action");
        // The action has to match a row exactly; an unknown or missing one gets the general
        // maintenance update title.
        for (const auto& title : titles)
            if (action == QLatin1String(title.action))
                return texts.text(QString::fromUtf8(title.arabic), QString::fromUtf8(title.english));
        return texts.text(QStringLiteral("تحديث صيانة معلّق"), QStringLiteral("Pending maintenance update"));
    }
    return texts.text(QStringLiteral("عملية مزامنة معلقة"), QStringLiteral("Pending sync operation"));
}

QString operationDescription(const Json& operation, const AppLocalizer& texts)
{
    const QString entity = textOf(operation, "entity");
    if (entity == QLatin1String("invoice")) {
        // The line shows the number of item rows, not the sum of their quantities. A missing
        // payment method is shown as "cash".
        const Json* method = json::find(operation, "paymentMethod");
        return QString::number(listOf(operation, "items").size()) + QLatin1Char(' ') +
               texts.text(QStringLiteral("أصناف"), QStringLiteral("items")) + QStringLiteral(" • ") +
               texts.text(QStringLiteral("مدفوع"), QStringLiteral("paid")) + QLatin1Char(' ') +
               money(json::find(operation, "paidAmount")) + QStringLiteral(" • ") +
               (json::hasValue(method) ? json::qtext(*method) : QStringLiteral("cash"));
    }
    if (entity == QLatin1String("product")) {
        QStringList units;
        for (const Json& unit : listOf(operation, "units")) {
            // Prefers the name stored in the unit and derives one from its code otherwise. A
            // missing factor is shown as 1, so a product may read "Piece: 1, Carton: 24".
            const QString name = json::hasValue(json::find(unit, "name")) ? textOf(unit, "name")
                                                                            : StoreLocalRules::unitName(textOf(unit, "code"));
            const Json* factor = json::find(unit, "factorToBase");
            units.append(name + QStringLiteral(": ") + (json::hasValue(factor) ? json::qtext(*factor) : QStringLiteral("1")));
        }
        return units.join(texts.text(QStringLiteral("، "), QStringLiteral(", ")));
    }
    if (entity == QLatin1String("party"))
        return partyTypeLabel(textOf(operation, "partyType"), texts) + QStringLiteral(" • ") + textOf(operation, "phone");
    if (entity == QLatin1String("payment"))
        return texts.text(QStringLiteral("المبلغ"), QStringLiteral("Amount")) + QLatin1Char(' ') + money(json::find(operation, "amount"));
    if (entity == QLatin1String("workspace"))
        return textOf(operation, "name");
    if (entity == QLatin1String("maintenance")) {
        QStringList parts;
        // Empty fields are skipped, so the bullets stand only between values that are there.
        for (const char* key : {"customerName", "deviceType", "status"})
            if (!textOf(operation, key).isEmpty())
                parts.append(textOf(operation, key));
        return parts.join(QStringLiteral(" • "));
    }
    return QString();
}

QString operationMetaLine(const Json& operation)
{
    const QString entity = json::hasValue(json::find(operation, "entity")) ? textOf(operation, "entity") : QStringLiteral("operation");
    QString line = entity + QLatin1Char('/') + textOf(operation, "type");
    const QString opId = textOf(operation, "opId");
    // Only the first 8 characters of the id are shown, enough to tell entries apart by eye but not
    // to serve as a key.
    if (!opId.isEmpty())
        line += QStringLiteral(" • ") + (opId.size() > 8 ? opId.left(8) : opId);
    return line;
}

QString syncErrorMessage(const Json& operation)
{
    const QString error = textOf(operation, "lastSyncError").trimmed();
    // The stored error passes through ErrorMessageService before the user sees it. Blank text
    // returns early, so an operation without an error isn't given a message.
    return error.isEmpty() ? QString() : ErrorMessageService::sanitize(ErrorValue(error));
}

QString operationIcon(const QString& entity)
{
    if (entity == QLatin1String("product"))
        return "inventory"_icon;
    if (entity == QLatin1String("invoice"))
        return "receipt"_icon;
    if (entity == QLatin1String("party"))
        return "groups"_icon;
    if (entity == QLatin1String("payment"))
        return "payments"_icon;
    if (entity == QLatin1String("workspace"))
        return "storefront"_icon;
    if (entity == QLatin1String("maintenance"))
        return "build"_icon;
    return "sync-problem"_icon;
}

} // namespace pelvora::store_screen
