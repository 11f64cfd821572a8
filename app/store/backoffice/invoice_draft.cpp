/*
 * Turns one snapshot of the store into an invoice the cashier can edit, judges whether that
 * invoice may be saved and builds the request that saves it. The draft is the shared state:
 * opening it fills in the defaults, product and manual lines are then put into it, and prices,
 * totals, stock, discount and credit are worked out from it afresh on demand. Building the request
 * runs none of the save checks, so those have to be asked first. Alongside stands a product search
 * that numbers every searchable unit and reuses both its texts and its last result when the
 * snapshot is renewed.
 */
#include "app/store/backoffice/invoice_draft.h"

#include "app/base/async.h"
#include "app/base/number_text.h"
#include "app/base/uuid.h"
#include "app/core/bidi_text.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/service/store_local_rules.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pelvora::store_invoice {

using store_screen::availableStockForWarehouse;
using store_screen::listOf;
using store_screen::numberOf;
using store_screen::textOf;

namespace {

// Quantities are doubles, so a plain comparison could refuse an exact fit: 3 times 0.1 comes out
// slightly above 0.3. The slack absorbs that error.
constexpr double kQuantitySlack = 0.000001;
// Just under one cent: rounding noise is ignored, while a real difference of 0.01 still counts as
// money owed or as going over a limit.
constexpr double kMoneySlack = 0.009;

const QString kSale = QStringLiteral("sale");
const QString kPurchase = QStringLiteral("purchase");

std::string utf8(const QString& text) { return text.toStdString(); }

// Strict on purpose of granting rights: a missing value, a null, a number or a text all read as
// not granted. Only a JSON true passes.
bool isTrue(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

bool flag(const Json& record, const char* key) { return json::toBool(json::find(record, key)).value_or(false); }

bool isActive(const Json& record)
{
    // Only an explicit JSON false switches a record off. A record without the field, or with null
    // in it, counts as active and stays on offer.
    const Json* value = json::find(record, "isActive");
    return !(value && value->is_boolean() && !value->get<bool>());
}

std::optional<double> presentNumber(const Json* record, const char* key)
{
    // Keeps "not given" apart from zero, so that callers can fall back to another price or factor
    // only when nothing was given. A value that is present but unreadable as a number gives 0, not
    // nullopt, and therefore suppresses the fallback.
    if (!record)
        return std::nullopt;
    const Json* value = json::find(*record, key);
    if (!json::hasValue(value))
        return std::nullopt;
    return json::toDouble(value).value_or(0);
}

// Text that does not parse counts as 0, so an amount that is not filled in adds nothing to the
// figures.
double amount(const QString& text) { return json::parseDouble(text).value_or(0); }

std::optional<QString> textOrNone(const Json& record, const char* key)
{
    // Absence and empty text stay distinct here. Together with textOrNull this lets an absent
    // reference travel into a line as JSON null instead of as an empty text.
    const Json* value = json::find(record, key);
    if (!json::hasValue(value))
        return std::nullopt;
    return json::qtext(*value);
}

Json textOrNull(const std::optional<QString>& value) { return value ? Json(utf8(*value)) : Json(); }

std::optional<QString> lineText(const Json& line, const char* key)
{
    const Json* value = json::find(line, key);
    if (!json::hasValue(value))
        return std::nullopt;
    return json::qtext(*value);
}

// The product records of the snapshot, without copying them.
template <typename Visit>
void eachProduct(const Json& snapshot, Visit visit)
{
    // The visitor returns true to go on and false to stop. A list that is absent or not an array
    // visits nothing, and entries that are not objects are skipped.
    const Json* list = json::find(snapshot, "products");
    if (!list || !list->is_array())
        return;
    for (const Json& product : *list)
        if (product.is_object())
            if (!visit(product))
                return;
}

// Requested base quantities per product, in the order of each product's first line. Lines whose
// product is gone are left out (they block saving on their own).
struct Requested {
    Json product;
    // Counted in the product's base unit, so lines in different units can be added: 2 boxes of
    // factor 12 and 3 single pieces make 27.
    double base = 0;
};

} // namespace

QString plainNumber(double value) { return QString::fromStdString(numberText(value)); }

// As the invoice record keeps it (to the cent), so what is shown is what is stored.
double lineTotal(const Json& line)
{
    return StoreLocalRules::lineTotal(numberOf(line, "quantity"), numberOf(line, "unitPrice"));
}

QString actorName(const std::optional<Json>& user)
{
    if (!user)
        return QString();
    // The first of the two names that is a text and not blank wins and is returned untrimmed.
    // Otherwise the username is used, and without a user the result is empty.
    for (const char* key : {"fullName", "name"}) {
        const Json* value = json::find(*user, key);
        if (value && value->is_string() && !json::qtext(*value).trimmed().isEmpty())
            return json::qtext(*value);
    }
    return textOf(*user, "username");
}

InvoiceRules::InvoiceRules(const Json& snapshot, AppPermissions rights, AppLocalizer localizer)
    : store(snapshot), user(std::move(rights)), texts(std::move(localizer))
{
}

// ---- Policy ----

Json InvoiceRules::storePolicy() const
{
    // Missing or malformed permissions become an empty object, which makes every flag read as not
    // granted and the discount ceiling 0.
    const Json* policy = json::find(store, "permissions");
    return policy && policy->is_object() ? *policy : Json::object();
}

double InvoiceRules::maximumDiscountPercent() const
{
    if (user.canEditStorePrices())
        return 100;
    // The policy needs a name of its own: `value` points into it and is read in later statements,
    // when a temporary would already be destroyed.
    const Json policy = storePolicy();
    const Json* value = json::find(policy, "storeMaxDiscountPercent");
    return value && value->is_number() ? value->get<double>() : 0;
}

bool InvoiceRules::canApplyInvoiceDiscount() const
{
    // Here the temporary policy lives until the end of the whole expression, so the pointer from
    // find is still valid while isTrue reads it.
    return user.canEditStorePrices() || isTrue(json::find(storePolicy(), "canApplyStoreDiscount"));
}

bool InvoiceRules::canOverrideSalePrice() const
{
    return user.canEditStorePrices() || isTrue(json::find(storePolicy(), "canOverrideStoreSalePrice"));
}

// ---- Opening ----

std::optional<Json> InvoiceRules::generalCustomer() const
{
    // Both sides of the name comparison are normalised, so spellings that normalisation levels out
    // still match. The flag and the name count equally: the first customer in list order that
    // meets either is taken, even if a flagged one follows.
    const QString general = store_screen::normalizeSearch(QStringLiteral("زبون عام"));
    for (const Json& party : listOf(store, "parties")) {
        const QString type = textOf(party, "type");
        if (type != QLatin1String("customer") && type != QLatin1String("both"))
            continue;
        if (flag(party, "isGeneralCustomer") || store_screen::normalizeSearch(textOf(party, "name")) == general)
            return party;
    }
    return std::nullopt;
}

InvoiceDraft InvoiceRules::open(bool quickSale, const QString& initialType) const
{
    InvoiceDraft draft;
    draft.quickSale = quickSale;
    // A quick sale overrides the requested type. Without a request the user's rights decide: those
    // who may create sales start with a sale, the others with a purchase.
    if (quickSale)
        draft.invoiceType = kSale;
    else if (!initialType.isEmpty())
        draft.invoiceType = initialType;
    else
        draft.invoiceType = user.canCreateStoreSales() ? kSale : kPurchase;
    // This and the preset customer depend on the type, so they must come after it has been chosen.
    // A purchase opens without a party.
    draft.requiresServerApproval = draft.isSale() && user.isSubUser();
    draft.generalCustomer = generalCustomer();
    if (draft.isSale() && draft.generalCustomer)
        draft.partyId = textOf(*draft.generalCustomer, "id");
    const Json warehouses = listOf(store, "warehouses");
    for (const Json& warehouse : warehouses)
        if (flag(warehouse, "isDefault")) {
            draft.warehouseId = textOf(warehouse, "id");
            break;
        }
    // With no default warehouse the first one is taken. An empty list leaves warehouseId unset,
    // which the later steps have to cope with.
    if (!draft.warehouseId && !warehouses.empty())
        draft.warehouseId = textOf(warehouses.front(), "id");
    const Json methods = activePaymentMethods();
    if (!methods.empty())
        draft.paymentMethodId = textOf(methods.front(), "id");
    return draft;
}

bool InvoiceRules::staffSaleQueued(const Json& pendingOperations)
{
    // One queued sale is enough for true. Queued purchases and operations on other entities do not
    // count.
    for (const Json& operation : StoreLocalRules::list(pendingOperations))
        if (textOf(operation, "entity") == QLatin1String("invoice") && textOf(operation, "invoiceType") == kSale)
            return true;
    return false;
}

Json InvoiceRules::offeredParties(const QString& invoiceType) const
{
    // Every type other than a sale asks for suppliers. A party of type "both" is offered on either
    // side.
    const QString side = invoiceType == kSale ? QStringLiteral("customer") : QStringLiteral("supplier");
    Json offered = Json::array();
    for (const Json& party : listOf(store, "parties")) {
        const QString type = textOf(party, "type");
        if (type == side || type == QLatin1String("both"))
            offered.push_back(party);
    }
    return offered;
}

std::optional<Json> InvoiceRules::partyById(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    for (const Json& party : listOf(store, "parties"))
        if (textOf(party, "id") == *id)
            return party;
    return std::nullopt;
}

Json InvoiceRules::activeWarehouses() const
{
    Json active = Json::array();
    for (const Json& warehouse : listOf(store, "warehouses"))
        if (isActive(warehouse))
            active.push_back(warehouse);
    return active;
}

Json InvoiceRules::activePaymentMethods() const
{
    Json active = Json::array();
    for (const Json& method : listOf(store, "paymentMethods"))
        if (isActive(method))
            active.push_back(method);
    return active;
}

// ---- Products and prices ----

std::optional<Json> InvoiceRules::lineProduct(const Json& line) const
{
    // A manual line describes its item itself, so it has no product even though it carries a
    // productClientRef.
    if (flag(line, "manualEntry"))
        return std::nullopt;
    const std::optional<QString> id = lineText(line, "productId");
    const std::optional<QString> clientRef = lineText(line, "productClientRef");
    std::optional<Json> found;
    if (id && !id->isEmpty())
        eachProduct(store, [&](const Json& product) {
            if (textOf(product, "id") != *id)
                return true;
            found = product;
            return false;
        });
    // The client reference is tried only after the whole list has been searched by id. An id match
    // further down therefore beats a reference match nearer the top, and a line that still holds a
    // local id finds its product through the reference.
    if (!found && clientRef && !clientRef->isEmpty())
        eachProduct(store, [&](const Json& product) {
            if (textOf(product, "clientRef") != *clientRef)
                return true;
            found = product;
            return false;
        });
    return found;
}

std::optional<Json> InvoiceRules::firstUnit(const Json& product) { return store_screen::baseUnitOf(product); }

double InvoiceRules::unitFactor(const Json* unit)
{
    // The 1 stands in only for a missing unit or an absent factor. A factor of 0 that is really
    // present is kept as 0.
    const std::optional<double> factor = presentNumber(unit, "factorToBase");
    return factor.value_or(1);
}

std::optional<Json> InvoiceRules::lineUnit(const Json& product, const Json& line)
{
    const std::optional<QString> unitId = lineText(line, "unitId");
    // A unit id that the product no longer has falls through to the base unit, the same as a line
    // without any unit id.
    if (unitId)
        for (const Json& unit : listOf(product, "units"))
            if (textOf(unit, "id") == *unitId)
                return unit;
    return firstUnit(product);
}

double InvoiceRules::defaultSalePrice(const Json& product, const Json* unit)
{
    // A price on the unit itself wins, even when it is 0. Otherwise the base price is scaled: 0.5
    // per piece and a factor of 12 give 6 for the box.
    if (const std::optional<double> price = presentNumber(unit, "salePrice"))
        return *price;
    return numberOf(product, "defaultSalePrice") * unitFactor(unit);
}

double InvoiceRules::defaultPrice(const QString& invoiceType, const Json& product, const Json* unit)
{
    if (invoiceType == kSale)
        return defaultSalePrice(product, unit);
    // A purchase follows the same two steps as a sale, with the unit's purchase price first and
    // then the average cost of one base unit times the factor.
    if (const std::optional<double> price = presentNumber(unit, "purchasePrice"))
        return *price;
    return numberOf(product, "averagePurchaseCost") * unitFactor(unit);
}

QString InvoiceRules::unitName(const QString& code) { return StoreLocalRules::unitName(code); }

void InvoiceRules::refreshPricesForType(InvoiceDraft& draft) const
{
    // For use after the invoice type has changed. Product lines get the default prices of the new
    // type, which replaces whatever unit price they held, including one entered by hand.
    for (Json& line : draft.lines) {
        if (flag(line, "manualEntry")) {
            // A manual line has no product to take a default from. For a sale its own sale price
            // becomes the unit price, or the present unit price stays when no sale price was
            // given; for a purchase the line is left as it is.
            if (draft.isSale()) {
                const Json* sale = json::find(line, "salePrice");
                const Json* unit = json::find(line, "unitPrice");
                line["unitPrice"] = json::hasValue(sale) ? json::toDouble(sale).value_or(0)
                                                         : (json::hasValue(unit) ? json::toDouble(unit).value_or(0) : 0.0);
            }
            continue;
        }
        // A line whose product is not in the snapshot keeps its prices, as there is nothing to
        // derive new ones from.
        const std::optional<Json> product = lineProduct(line);
        if (!product)
            continue;
        const std::optional<Json> unit = lineUnit(*product, line);
        const Json* unitRecord = unit ? &*unit : nullptr;
        line["unitPrice"] = defaultPrice(draft.invoiceType, *product, unitRecord);
        line["salePrice"] = defaultSalePrice(*product, unitRecord);
    }
}

bool InvoiceRules::addLine(InvoiceDraft& draft, const Json& product, const std::optional<Json>& unit) const
{
    const QString productId = textOf(product, "id");
    const QString productRef = textOf(product, "clientRef");
    const std::optional<QString> unitId = unit ? textOrNone(*unit, "id") : std::nullopt;
    const QString unitRef = unit ? textOf(*unit, "clientRef") : QString();
    // Points into draft.lines, so nothing may be inserted there until the quantity has been
    // written through it: growing the vector could move the lines.
    Json* existing = nullptr;
    for (Json& line : draft.lines) {
        if (flag(line, "manualEntry"))
            continue;
        // After a synchronisation the line may still hold the product's local id: its client
        // reference then tells that it is the same item.
        const bool sameProduct = textOf(line, "productId") == productId ||
                                 (!productRef.isEmpty() && textOf(line, "productClientRef") == productRef);
        const std::optional<QString> lineUnitId = lineText(line, "unitId");
        // A product added without a unit id joins only a line that has none either. With one, an
        // equal id or an equal client reference is enough, so a box and a piece of the same
        // product stay two lines.
        const bool sameUnit = unitId ? (lineUnitId == unitId || (!unitRef.isEmpty() && textOf(line, "unitClientRef") == unitRef))
                                     : !lineUnitId.has_value();
        if (sameProduct && sameUnit) {
            existing = &line;
            break;
        }
    }
    // The quantity the line would have after this step, not the one being added. With 2 boxes of
    // factor 12 on the line, one more asks for 36 base units; with 30 available the sale is
    // refused and the lines stay untouched, only the status changes. Other lines of the same
    // product are not counted here, stockValidationMessages adds those up.
    const double quantity = (existing ? numberOf(*existing, "quantity") : 0) + 1;
    const double factor = unitFactor(unit ? &*unit : nullptr);
    const double available = availableStockForWarehouse(product, draft.warehouseId);
    // Isolated: a Latin name keeps its order inside an Arabic sentence, and the reverse.
    const QString name = isolate(textOf(product, "name"));
    if (draft.isSale() && quantity * factor > available + kQuantitySlack) {
        draft.status = StatusLine{texts.text(QStringLiteral("الكمية المتاحة من ") + name + QStringLiteral(" غير كافية في هذا المخزن."),
                                             QStringLiteral("Not enough ") + name + QStringLiteral(" is available in this warehouse.")),
                                  true};
        return false;
    }
    if (existing) {
        (*existing)["quantity"] = quantity;
    } else {
        // References that are absent are written as null rather than left out. The price for the
        // current type and the sale price are both stored, because a later change of type and the
        // saved purchase each need the latter.
        Json line = Json::object();
        line["productId"] = utf8(productId);
        line["productClientRef"] = textOrNull(textOrNone(product, "clientRef"));
        line["unitId"] = textOrNull(unitId);
        line["unitClientRef"] = textOrNull(unit ? textOrNone(*unit, "clientRef") : std::nullopt);
        line["name"] = utf8(textOf(product, "name"));
        line["unitName"] = utf8(unit ? textOf(*unit, "name") : unitName(textOf(product, "baseUnit")));
        line["quantity"] = 1.0;
        line["unitPrice"] = defaultPrice(draft.invoiceType, product, unit ? &*unit : nullptr);
        line["salePrice"] = defaultSalePrice(product, unit ? &*unit : nullptr);
        draft.lines.push_back(std::move(line));
    }
    const double remaining = available - quantity * factor;
    // A sale that passed only thanks to the slack can leave a tiny negative rest, which is shown
    // as 0.
    const QString left = remaining < 0 ? QStringLiteral("0") : plainNumber(remaining);
    draft.status = StatusLine{texts.text(QStringLiteral("أضيف ") + name + QStringLiteral(" للفاتورة • المتبقي ") + left,
                                         QStringLiteral("Added ") + name + QStringLiteral(" • ") + left + QStringLiteral(" remaining")),
                              false};
    return true;
}

// ---- Checks ----

namespace {

std::vector<Requested> requestedBase(const InvoiceRules& rules, const InvoiceDraft& draft)
{
    std::vector<Requested> requested;
    // Maps a product id to its place in `requested`. The map alone would sort by id and lose the
    // order in which the products first appear on the invoice.
    std::map<QString, std::size_t> at;
    for (const Json& line : draft.lines) {
        // Manual lines made by manualLine carry no productId and drop out here, so they never take
        // part in the stock sums.
        if (textOf(line, "productId").isEmpty())
            continue;
        const std::optional<Json> product = rules.lineProduct(line);
        if (!product)
            continue;
        const std::optional<Json> unit = InvoiceRules::lineUnit(*product, line);
        const double base = numberOf(line, "quantity") * InvoiceRules::unitFactor(unit ? &*unit : nullptr);
        // The key is the id of the product found, not the id on the line. Two lines that reach one
        // product, one by its id and one by its client reference, are thus added together.
        const QString key = textOf(*product, "id");
        const auto found = at.find(key);
        if (found == at.end()) {
            at.emplace(key, requested.size());
            requested.push_back({*product, base});
        } else {
            requested[found->second].base += base;
        }
    }
    return requested;
}

} // namespace

QStringList InvoiceRules::stockValidationMessages(const InvoiceDraft& draft) const
{
    QStringList messages;
    // A purchase brings stock in, so it has nothing to run short of.
    if (!draft.isSale())
        return messages;
    // The check is per product, over all its lines. With 15 available, a box of 12 and 5 single
    // pieces each fit alone, but together they ask for 17 and give one message.
    for (const Requested& item : requestedBase(*this, draft)) {
        const double available = availableStockForWarehouse(item.product, draft.warehouseId);
        if (item.base > available + kQuantitySlack)
            messages.append(isolate(textOf(item.product, "name")) + QStringLiteral(": ") + texts.text(QStringLiteral("المطلوب"), QStringLiteral("requested")) +
                            QLatin1Char(' ') + plainNumber(item.base) + QStringLiteral(" • ") +
                            texts.text(QStringLiteral("المتوفر"), QStringLiteral("available")) + QLatin1Char(' ') + plainNumber(available));
    }
    return messages;
}

QStringList InvoiceRules::unknownLineNames(const InvoiceDraft& draft) const
{
    QStringList names;
    // Manual lines are exempt, as they never have a product. Any name returned here makes
    // canSaveInvoice refuse the draft.
    for (const Json& line : draft.lines)
        if (!flag(line, "manualEntry") && !lineProduct(line))
            names.append(textOf(line, "name"));
    return names;
}

StockNoticeNames InvoiceRules::stockNoticeNames(const InvoiceDraft& draft, const std::optional<QString>& warehouseId) const
{
    StockNoticeNames names;
    const auto addOnce = [](QStringList& list, const QString& name) {
        if (!name.isEmpty() && !list.contains(name))
            list.append(name);
    };
    // Lines allowed to go below zero are the manual items of a quick sale. They have no stock
    // record to compute from, so they are reported as out of stock by their flag.
    if (draft.isSale())
        for (const Json& line : draft.lines)
            if (flag(line, "allowNegativeStock"))
                addOnce(names.outOfStock, textOf(line, "productName"));
    QStringList low;
    for (const Requested& item : requestedBase(*this, draft)) {
        // Measured in the warehouse passed by the caller, which need not be the one in the draft.
        const double available = availableStockForWarehouse(item.product, warehouseId);
        // The stock as it will be after saving. Selling 5 of 5 gives 0 and reports the product as
        // out of stock; selling 2 of 5 with a minimum of 3 gives 3 and reports it as low, since
        // reaching the minimum already counts.
        const double projected = draft.isSale() ? available - item.base : available + item.base;
        const QString name = textOf(item.product, "name");
        if (draft.isSale() && projected <= 0) {
            names.outOfStock.append(name);
            continue;
        }
        const double minimum = numberOf(item.product, "minimumStock");
        // A minimum of 0 means that no low stock notice is wanted.
        if (minimum > 0 && projected <= minimum)
            low.append(name);
    }
    // A purchased manual item has no earlier stock on record, so the purchased quantity itself is
    // held against its minimum.
    if (!draft.isSale())
        for (const Json& line : draft.lines) {
            if (!flag(line, "manualEntry"))
                continue;
            const double minimum = numberOf(line, "minimumStock");
            if (minimum > 0 && numberOf(line, "quantity") <= minimum && !textOf(line, "productName").isEmpty())
                low.append(textOf(line, "productName"));
        }
    // Low names are gathered first and filtered at the end, so that a name already reported as out
    // of stock does not appear in both lists.
    for (const QString& name : low)
        if (!names.outOfStock.contains(name))
            addOnce(names.low, name);
    return names;
}

InvoiceFigures InvoiceRules::figures(const InvoiceDraft& draft)
{
    InvoiceFigures f;
    f.subtotal = StoreLocalRules::invoiceSubtotal(draft.lines);
    f.discount = amount(draft.discountText);
    // A discount of 25 on 20 gives 0 rather than -5, and a negative discount cannot lift the total
    // above the subtotal. The inner max keeps the upper bound from falling below the lower one,
    // for which std::clamp is undefined. The discount field itself stays as entered, so that the
    // checks can judge it.
    f.total = std::clamp(StoreLocalRules::money(Json(f.subtotal - f.discount)), 0.0, std::max(f.subtotal, 0.0));
    if (draft.invoiceStatus == QLatin1String("paid"))
        f.paid = f.total;
    else if (draft.invoiceStatus == QLatin1String("partial"))
        f.paid = amount(draft.paidText);
    // May be negative for a partial payment larger than the total: 25 paid on 20 gives -5. The
    // amount due is clamped for that reason and becomes 0.
    f.unpaid = f.total - f.paid;
    if (draft.invoiceStatus == QLatin1String("partial"))
        f.due = std::clamp(f.unpaid, 0.0, f.total);
    else if (draft.invoiceStatus != QLatin1String("paid"))
        f.due = f.total;
    return f;
}

std::optional<QString> InvoiceRules::creditWarning(const InvoiceDraft& draft) const
{
    if (!draft.isSale())
        return std::nullopt;
    // An unknown party reads as an empty record, whose limit of 0 means that no credit limit
    // applies.
    const Json party = partyById(draft.partyId).value_or(Json::object());
    const double limit = numberOf(party, "creditLimit");
    const double balance = numberOf(party, "receivableBalance");
    if (limit <= 0)
        return std::nullopt;
    const double due = figures(draft).due;
    // Tested before the invoice itself is considered: a customer already at the limit gets this
    // warning even if this invoice is paid in full.
    if (balance >= limit - kMoneySlack)
        return texts.text(QStringLiteral("وصل الزبون حد الدين. يسمح بالبيع النقدي فقط حتى تسديد جزء من الرصيد."),
                          QStringLiteral("The customer has reached the credit limit. Cash sales are still allowed."));
    // With a limit of 100 and a balance of 60, a due amount of 30 gives no warning, 40 reaches the
    // limit exactly and gets the last message, and 50 would exceed it and gets the one before.
    if (!(due > kMoneySlack && balance + due >= limit - kMoneySlack))
        return std::nullopt;
    if (balance + due > limit + kMoneySlack)
        return texts.text(QStringLiteral("سيتم إيقاف الفاتورة الآجلة لأنها تتجاوز حد دين الزبون."),
                          QStringLiteral("This invoice would exceed the customer credit limit."));
    return texts.text(QStringLiteral("ستصل هذه الفاتورة إلى حد الدين؛ بعدها سيتوقف البيع الآجل حتى تسديد جزء من الرصيد."),
                      QStringLiteral("This invoice reaches the credit limit. Further credit will stop until the balance is paid down."));
}

bool InvoiceRules::creditBlocked(const InvoiceDraft& draft) const
{
    if (!draft.isSale())
        return false;
    const Json party = partyById(draft.partyId).value_or(Json::object());
    const double limit = numberOf(party, "creditLimit");
    const double balance = numberOf(party, "receivableBalance");
    const double unpaid = figures(draft).unpaid;
    // Reaching the limit is allowed, passing it is not. With a limit of 100 and a balance of 60,
    // 40 unpaid goes through and 40.02 is blocked. A fully paid invoice is never blocked, whatever
    // the balance.
    return unpaid > kMoneySlack && limit > 0 && balance + unpaid > limit + kMoneySlack;
}

bool InvoiceRules::reachesCreditLimit(const Json& party, double total, double paid)
{
    const double unpaid = total - paid;
    const double limit = numberOf(party, "creditLimit");
    // True at the limit as well as beyond it, unlike creditBlocked. It works from plain amounts
    // instead of a draft: limit 100, balance 60, total 50 and paid 10 leave 40 unpaid and give
    // true.
    return unpaid > kMoneySlack && limit > 0 && numberOf(party, "receivableBalance") + unpaid >= limit - kMoneySlack;
}

bool InvoiceRules::canSaveInvoice(const InvoiceDraft& draft) const
{
    if (draft.lines.empty())
        return false;
    if (!unknownLineNames(draft).isEmpty())
        return false;
    if (!stockValidationMessages(draft).isEmpty())
        return false;
    const InvoiceFigures f = figures(draft);
    if (draft.isSale()) {
        // Without the discount right, any value but 0 is refused. With it, the percentage sets a
        // ceiling in money: 10 percent of a subtotal of 200 allows 20, plus the slack for
        // rounding.
        if (!canApplyInvoiceDiscount() ? f.discount != 0 : f.discount > f.subtotal * maximumDiscountPercent() / 100 + kMoneySlack)
            return false;
    }
    // A quick sale is settled on the spot, so it has to be fully paid and may carry no discount,
    // even for users who could otherwise grant one.
    if (draft.quickSale && (draft.invoiceStatus != QLatin1String("paid") || f.discount != 0))
        return false;
    // Every status except "debt" involves a payment, which needs a method to be booked under.
    if (draft.invoiceStatus != QLatin1String("debt") && !draft.paymentMethodId)
        return false;
    // An open amount needs someone to owe it and a user allowed to handle debts. This holds for
    // purchases too.
    if (f.unpaid > kMoneySlack && (!user.canManageStoreDebts() || !draft.partyId))
        return false;
    if (creditBlocked(draft))
        return false;
    // Partial means strictly between nothing and everything: on a total of 20, a payment of 5
    // passes, while 0 and 20 belong to the other statuses.
    if (draft.invoiceStatus == QLatin1String("partial") && !(f.paid > 0 && f.paid < f.total))
        return false;
    if (!draft.isSale() && !draft.partyId)
        return false;
    return true;
}

std::optional<ProductUnit> InvoiceRules::findByBarcode(const QString& code) const
{
    const QString wanted = code.trimmed();
    // Without this stop, a blank scan would match the first unit that has no barcode.
    if (wanted.isEmpty())
        return std::nullopt;
    std::optional<ProductUnit> match;
    eachProduct(store, [&](const Json& product) {
        const Json* units = json::find(product, "units");
        if (!units || !units->is_array())
            return true;
        for (const Json& unit : *units)
            if (unit.is_object() && textOf(unit, "barcode").trimmed() == wanted) {
                // The first match in snapshot order is taken, and returning false ends the walk
                // over the products. The surrounding returns of true merely move on to the next
                // product.
                match = ProductUnit{product, unit};
                return false;
            }
        return true;
    });
    return match;
}

// ---- Saving ----

PreparedInvoice InvoiceRules::prepare(const InvoiceDraft& draft, const QString& userId, const QString& actor,
                                      const QString& clientRef) const
{
    // The draft is taken as it stands, and canSaveInvoice is not called here. The amounts sent
    // come from the same calculation that the checks use.
    const InvoiceFigures f = figures(draft);
    const bool sale = draft.isSale();
    const bool debt = draft.invoiceStatus == QLatin1String("debt");
    PreparedInvoice prepared;
    prepared.party = partyById(draft.partyId).value_or(Json::object());

    const Json warehouses = listOf(store, "warehouses");
    Json warehouse = Json::object();
    bool found = false;
    if (draft.warehouseId)
        for (const Json& candidate : warehouses)
            if (textOf(candidate, "id") == *draft.warehouseId) {
                warehouse = candidate;
                found = true;
                break;
            }
    // The warehouse record is sought in three steps: the chosen id, then the default, then the
    // first in the list. With no warehouses at all it stays an empty object and its references
    // stay unset.
    if (!found)
        for (const Json& candidate : warehouses)
            if (flag(candidate, "isDefault")) {
                warehouse = candidate;
                found = true;
                break;
            }
    if (!found && !warehouses.empty())
        warehouse = warehouses.front();
    Json method = Json::object();
    // Only active methods are searched. If the chosen one is not among them the record stays
    // empty, and the name sent falls back to the fixed text below.
    if (draft.paymentMethodId)
        for (const Json& candidate : activePaymentMethods())
            if (textOf(candidate, "id") == *draft.paymentMethodId) {
                method = candidate;
                break;
            }

    StoreInvoiceRequest& r = prepared.request;
    r.actorUserId = userId;
    r.actorName = actor;
    r.canEditStorePrices = user.canEditStorePrices();
    r.canManageStoreDebts = user.canManageStoreDebts();
    r.clientRef = clientRef;
    r.invoiceType = draft.invoiceType;
    r.partyId = draft.partyId;
    r.partyClientRef = textOrNone(prepared.party, "clientRef");
    r.partyName = textOrNone(prepared.party, "name");
    // A sale always names a buyer, so one without a named party goes under the general customer's
    // name. A purchase is left without a name instead.
    if (!r.partyName && sale)
        r.partyName = QStringLiteral("زبون عام");
    r.warehouseId = draft.warehouseId ? draft.warehouseId : textOrNone(warehouse, "id");
    r.warehouseClientRef = textOrNone(warehouse, "clientRef");
    r.paymentMethod = textOrNone(method, "name").value_or(QStringLiteral("كاش"));
    // A debt invoice books no payment, so it carries no method references, although the method
    // name is filled in either way.
    if (!debt) {
        r.paymentMethodId = draft.paymentMethodId;
        r.paymentMethodClientRef = textOrNone(method, "clientRef");
    }
    r.paidAmount = f.paid;
    r.discount = f.discount;
    r.quickSale = draft.quickSale;
    r.requiresServerApproval = draft.requiresServerApproval;
    // The rights and the discount ceiling go with the request as they were evaluated against this
    // snapshot and this user.
    r.canApplyDiscount = canApplyInvoiceDiscount();
    r.canOverrideSalePrice = canOverrideSalePrice();
    r.maxDiscountPercent = maximumDiscountPercent();

    Json items = Json::array();
    for (const Json& line : draft.lines) {
        Json item = Json::object();
        // Each key is written even when the line lacks it, with null as its value, so the items
        // have a uniform shape.
        const auto copy = [&](const char* to, const char* from) {
            const Json* value = json::find(line, from);
            item[to] = value ? *value : Json();
        };
        copy("productId", "productId");
        copy("productClientRef", "productClientRef");
        copy("productUnitId", "unitId");
        copy("unitClientRef", "unitClientRef");
        item["quantity"] = numberOf(line, "quantity");
        item["unitPrice"] = numberOf(line, "unitPrice");
        // No product record exists for a manual item, so everything needed to describe one has to
        // travel inside the item.
        if (flag(line, "manualEntry")) {
            item["manualEntry"] = true;
            item["allowNegativeStock"] = flag(line, "allowNegativeStock");
            copy("productName", "productName");
            copy("sku", "sku");
            copy("unitName", "unitName");
            item["barcode"] = utf8(textOf(line, "barcode"));
            item["minimumStock"] = numberOf(line, "minimumStock");
            item["salePrice"] = numberOf(line, "salePrice");
        }
        // A purchase also passes on the sale price, for product lines as well as manual ones. For
        // a sale the unit price already is that price.
        if (!sale)
            item["salePrice"] = numberOf(line, "salePrice");
        items.push_back(std::move(item));
    }
    r.items = std::move(items);
    return prepared;
}

// ---- Search ----

namespace {

// Whether two records read the same under `keys`: each present and not null in both, of one type
// and value, or in neither (so both give the same search text).
bool sameFields(const Json& a, const Json& b, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const Json* left = json::find(a, key);
        const Json* right = json::find(b, key);
        const bool shown = json::hasValue(left);
        if (shown != json::hasValue(right))
            return false;
        // The types are compared first, because an integer 1 and a floating 1.0 are equal as JSON
        // values but need not give the same text.
        if (shown && (left->type() != right->type() || *left != *right))
            return false;
    }
    return true;
}

// Whether two products give the same search entries: their names and codes, and unit for unit.
bool sameSearched(const Json& now, const Json& before)
{
    if (!now.is_object() || !before.is_object() || !sameFields(now, before, {"name", "sku"}))
        return false;
    const Json* units = json::find(now, "units");
    const Json* earlier = json::find(before, "units");
    if (!units || !earlier || !units->is_array() || !earlier->is_array() || units->size() != earlier->size())
        return false;
    // Units are compared by position, not merely as a set: the reused entries keep their unit
    // index, which must point at the same unit in the new snapshot.
    for (std::size_t u = 0; u < units->size(); ++u) {
        const Json& unit = (*units)[u];
        const Json& was = (*earlier)[u];
        if (unit.is_object() != was.is_object() || (unit.is_object() && !sameFields(unit, was, {"name", "code", "barcode"})))
            return false;
    }
    return true;
}

// A product's identity across snapshots: its id, else its client reference.
std::string identityOf(const Json& product)
{
    for (const char* key : {"id", "clientRef"})
        if (const Json* value = json::find(product, key); json::hasValue(value)) {
            std::string identity = json::compact(*value);
            // The first letter of the key goes in front, so that an id and a client reference with
            // the same content cannot be mistaken for each other. A product with neither gives an
            // empty identity and is never looked up.
            identity.insert(identity.begin(), key[0]);
            return identity;
        }
    return {};
}

} // namespace

// `products` points into the snapshot, so the index keeps the shared pointer for its whole life.
// It is also computed from `store`, which therefore has to be declared before it in the class.
InvoiceSearchIndex::InvoiceSearchIndex(std::shared_ptr<const Json> snapshot, const InvoiceSearchIndex* previous)
    : store(std::move(snapshot)), products(store ? json::find(*store, "products") : nullptr)
{
    if (!products || !products->is_array()) {
        products = nullptr;
        return;
    }
    // An index built over no product list has no entries or starts to reuse, so it is treated as
    // if there were none.
    if (previous && !previous->products)
        previous = nullptr;
    // The normalised parts joined by single spaces read as the normalised whole text.
    const auto joined = [](const QString& head, const QString& tail) {
        if (head.isEmpty() || tail.isEmpty())
            return head.isEmpty() ? tail : head;
        return head + QLatin1Char(' ') + tail;
    };
    const auto parts = [](const Json& record, std::initializer_list<const char*> keys) {
        QString text;
        for (const char* key : keys) {
            const Json* value = json::find(record, key);
            if (!json::hasValue(value))
                continue;
            if (!text.isEmpty())
                text.append(QLatin1Char(' '));
            text.append(json::qtext(*value));
        }
        return store_screen::normalizeSearch(text);
    };
    // The earlier product this one was, most often at the same place; found by identity once the
    // places differ (a product added, removed or moved).
    std::unordered_map<std::string, int> earlier;
    // Returns the place of the matching earlier product, or -1 if its texts must be built anew.
    // The same place is tried first, so an unchanged list needs no map. With one product inserted
    // at the front, each of the others misses at its own place and is found one place earlier
    // through its identity.
    const auto before = [&](int p, const Json& product) -> int {
        if (!previous)
            return -1;
        const Json& old = *previous->products;
        if (p < int(old.size()) && sameSearched(product, old[std::size_t(p)]))
            return p;
        if (earlier.empty())
            for (int i = 0; i < int(old.size()); ++i)
                if (std::string identity = identityOf(old[std::size_t(i)]); !identity.empty())
                    earlier.emplace(std::move(identity), i);
        const std::string identity = identityOf(product);
        const auto found = identity.empty() ? earlier.end() : earlier.find(identity);
        return found != earlier.end() && sameSearched(product, old[std::size_t(found->second)]) ? found->second : -1;
    };
    // Runs parallel to `entries`: for each new entry the number of the earlier entry it was copied
    // from, or -1 if it is new. carryScanned needs it to translate the last result.
    std::vector<int> from;
    entries.reserve(products->size() * 2);
    from.reserve(products->size() * 2);
    starts.reserve(products->size() + 1);
    for (int p = 0; p < int(products->size()); ++p) {
        // Written before either skip below, so that a product without entries also has a start.
        // Products with 2, 0 and 1 units give 0, 2, 2 and, with the closing value after the loop,
        // 3: the entries of p run from starts[p] up to starts[p + 1].
        starts.push_back(int(entries.size()));
        const Json& product = (*products)[std::size_t(p)];
        if (!product.is_object())
            continue;
        const Json* units = json::find(product, "units");
        if (!units || !units->is_array())
            continue;
        if (const int kept = before(p, product); kept >= 0) {
            for (int e = previous->starts[std::size_t(kept)]; e < previous->starts[std::size_t(kept) + 1]; ++e) {
                const Entry& entry = previous->entries[std::size_t(e)];
                // Only the product number changes. The unit index and the normalised text are
                // taken over, which saves normalising the text again.
                entries.push_back({p, entry.unit, entry.text});
                from.push_back(e);
            }
            continue;
        }
        // Name and codes of the product are normalised once and shared by all its units.
        const QString head = parts(product, {"name", "sku"});
        for (int u = 0; u < int(units->size()); ++u) {
            const Json& unit = (*units)[std::size_t(u)];
            if (unit.is_object()) {
                entries.push_back({p, u, joined(head, parts(unit, {"name", "code", "barcode"}))});
                from.push_back(-1);
            }
        }
    }
    starts.push_back(int(entries.size()));
    if (previous && previous->scanned)
        carryScanned(*previous->scanned, from);
}

void InvoiceSearchIndex::carryScanned(const Scanned& earlier, const std::vector<int>& from)
{
    // Nothing is known past the earlier reading's end: this one ends at the first entry taken from there.
    int end = int(entries.size());
    for (int e = 0; e < int(from.size()); ++e)
        if (from[std::size_t(e)] >= earlier.end) {
            end = e;
            break;
        }
    Scanned carried{earlier.key, {}, end};
    for (int e = 0; e < end; ++e) {
        const int was = from[std::size_t(e)];
        // New entries have not been tested against the key, so they are kept as candidates and
        // search tests them. The binary search relies on ascending candidates, which both this
        // loop and search produce. Candidates 3 and 10 with one new entry at the front become 0, 4
        // and 11.
        if (was < 0 || std::binary_search(earlier.candidates.begin(), earlier.candidates.end(), was))
            carried.candidates.push_back(e);
    }
    scanned = std::move(carried);
}

QList<int> InvoiceSearchIndex::search(const QString& query, int limit) const
{
    QList<int> found;
    const QString key = store_screen::normalizeSearch(query);
    if (key.isEmpty() || limit <= 0)
        return found;
    const auto matches = [&](int e) { return entries[std::size_t(e)].text.contains(key); };
    // Where the reading stops: every match before it is in `found`.
    int end = 0;
    bool full = false;
    // An entry containing the new key also contains any part of it. After "co", the query "cola"
    // therefore needs to test only the candidates up to the earlier end, and reads on from there.
    // Any other query starts from the beginning.
    if (scanned && key.contains(scanned->key)) {
        for (const int e : scanned->candidates) {
            if (matches(e))
                found.append(e);
            if (found.size() == limit) {
                // Candidates after this one have not been tested with the new key, so the reading
                // may only be said to reach just past it.
                end = e + 1;
                full = true;
                break;
            }
        }
        if (!full)
            end = scanned->end;
    }
    // The step to the next entry still runs after the match that fills the result, so `end` lies
    // one past the last entry read in this case too.
    for (; !full && end < int(entries.size()); ++end)
        if (matches(end)) {
            found.append(end);
            full = found.size() == limit;
        }
    // Kept for the next, longer query. This changes the index although the method is const, so one
    // index must not be searched from two threads at once.
    scanned = Scanned{key, std::vector<int>(found.begin(), found.end()), end};
    return found;
}

// `match` has to be a number returned by search on this very index, since numbers shift between
// indexes and are not checked. The reference points into the snapshot held by the index.
const Json& InvoiceSearchIndex::product(int match) const { return (*products)[std::size_t(entries[std::size_t(match)].product)]; }

const Json& InvoiceSearchIndex::unit(int match) const
{
    // An entry is created only for an object inside a units array, so the lookup always finds its
    // array.
    const Entry& entry = entries[std::size_t(match)];
    return (*json::find((*products)[std::size_t(entry.product)], "units"))[std::size_t(entry.unit)];
}

InvoiceSearchCache::~InvoiceSearchCache()
{
    // The index may hold the last reference to a whole shop, which is freed away from the window.
    if (index)
        destroyOnWorkerThread(std::move(index));
}

const InvoiceSearchIndex& InvoiceSearchCache::over(std::shared_ptr<const Json> snapshot, std::uint64_t version)
{
    // The version alone decides: with the same number the passed snapshot is ignored. The returned
    // reference holds only until a call with a different version replaces the index.
    if (!index || version != indexedVersion) {
        // The earlier index's own texts are reused where a product's searched fields did not change.
        auto renewed = std::make_unique<InvoiceSearchIndex>(std::move(snapshot), index.get());
        // The old index may go only now, because the new one read its texts and last result while
        // being built.
        if (index)
            destroyOnWorkerThread(std::exchange(index, std::move(renewed)));
        else
            index = std::move(renewed);
        indexedVersion = version;
    }
    return *index;
}

EntryFilter::EntryFilter(const Json& entries) : list(StoreLocalRules::list(entries))
{
    // One text per entry, in the same order, so a position in `texts` is also a position in
    // `list`. Only case is levelled here, not spelling as in the product search.
    for (const Json& entry : list)
        texts.append((textOf(entry, "name") + QLatin1Char(' ') + textOf(entry, "phone") + QLatin1Char(' ') + textOf(entry, "barcode")).toLower());
}

QList<int> EntryFilter::search(const QString& query, int limit) const
{
    const QString key = query.trimmed().toLower();
    QList<int> found;
    for (int index = 0; index < texts.size() && found.size() < limit; ++index)
        if (key.isEmpty() || texts[index].contains(key))
            found.append(index);
    return found;
}

// ---- Manual item ----

ManualItemErrors checkManualItem(const ManualItemInput& input, bool purchase, bool withSalePrice, const AppLocalizer& texts)
{
    // The fields are checked independently, so all the errors can be shown at once.
    ManualItemErrors errors;
    const QString price = texts.text(QStringLiteral("السعر غير صالح."), QStringLiteral("Enter a valid price."));
    if (input.name.trimmed().isEmpty())
        errors.name = texts.text(QStringLiteral("أدخل اسم الصنف."), QStringLiteral("Enter an item name."));
    if (purchase) {
        const std::optional<double> minimum = json::parseDouble(input.minimumStock);
        if (!minimum || *minimum < 0)
            errors.minimumStock = texts.text(QStringLiteral("حد التنبيه يجب أن يكون صفرًا أو أكثر."),
                                             QStringLiteral("Alert threshold must be zero or greater."));
    }
    const std::optional<double> quantity = json::parseDouble(input.quantity);
    // A quantity of 0 is refused, while a price of 0 is accepted below, so an item can be given
    // away free.
    if (!quantity || *quantity <= 0)
        errors.quantity = texts.text(QStringLiteral("الكمية يجب أن تكون أكبر من صفر."), QStringLiteral("Quantity must be greater than zero."));
    const std::optional<double> unitPrice = json::parseDouble(input.unitPrice);
    if (!unitPrice || *unitPrice < 0)
        errors.unitPrice = price;
    // Text that does not parse counts as 0 and passes, in line with manualLine, which stores 0 for
    // it. Only a negative price is refused.
    if (purchase && withSalePrice && json::parseDouble(input.salePrice).value_or(0) < 0)
        errors.salePrice = price;
    return errors;
}

Json manualLine(const ManualItemInput& input, const InvoiceDraft& draft, bool canEditStorePrices)
{
    // Expects input that checkManualItem has accepted: numbers that do not parse silently become 0
    // here.
    const bool purchase = !draft.isSale();
    const double unitPrice = json::parseDouble(input.unitPrice).value_or(0);
    double salePrice = 0;
    // In a sale the price charged is also the sale price. In a purchase the entered sale price is
    // used only if the user may edit prices; for others it stays 0.
    if (!purchase)
        salePrice = unitPrice;
    else if (canEditStorePrices)
        salePrice = json::parseDouble(input.salePrice).value_or(0);
    // Fresh references identify the new product and its unit, as neither has an id from the store
    // yet.
    const QString productRef = uuid::v4();
    const QString unitRef = uuid::v4();
    Json line = Json::object();
    line["productName"] = utf8(input.name.trimmed());
    line["sku"] = utf8(input.sku.trimmed());
    line["barcode"] = utf8(input.barcode.trimmed());
    line["minimumStock"] = purchase ? json::parseDouble(input.minimumStock).value_or(0) : 0.0;
    line["unitName"] = utf8(input.unit.isEmpty() ? QStringLiteral("piece") : input.unit);
    line["quantity"] = json::parseDouble(input.quantity).value_or(0);
    line["unitPrice"] = unitPrice;
    line["salePrice"] = salePrice;
    line["name"] = utf8(input.name.trimmed());
    line["manualEntry"] = true;
    // Only a quick sale may sell an item that was never in stock. stockNoticeNames later reports
    // such lines as out of stock.
    line["allowNegativeStock"] = draft.quickSale && draft.isSale();
    line["productClientRef"] = utf8(productRef);
    line["unitClientRef"] = utf8(unitRef);
    // The local unit id is built from the same reference as unitClientRef, so the two always
    // belong together.
    line["unitId"] = utf8(QStringLiteral("local:") + unitRef);
    return line;
}

} // namespace pelvora::store_invoice
