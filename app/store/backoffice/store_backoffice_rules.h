#pragma once

#include "app/base/json.h"
#include "app/store/service/store_management_service.h"

#include <QColor>
#include <QKeyCombination>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora {

class AppLocalizer;
class AppPermissions;

namespace store_screen {

// The rights the back office reads, taken once from the user's permissions.
struct StoreRights {
    bool sales = false;
    bool purchases = false;
    bool inventory = false;
    bool debts = false;
    bool reports = false;
    bool profits = false;
    bool editPrices = false;
    bool storefront = false;
    bool subUsers = false;
    static StoreRights of(const AppPermissions& permissions);
};

// ---- Keys of the store screen ----
enum class StoreKeyAction { None, QuickSale, NewInvoice, Sync, SelectTab, AddProduct, AddWarehouse, AddParty, FocusSearch };
// What a key starts on the given tab for the given rights; Alt+1..Alt+6 select the tab of their digit.
StoreKeyAction storeKeyAction(QKeyCombination keys, const StoreRights& rights, int tab);
// Every key the screen binds.
QList<QKeyCombination> storeKeys();

// The dashboard's tile columns for the width of the tab.
inline int dashboardTileColumns(int width) { return width >= 980 ? 3 : width >= 360 ? 2 : 1; }
// What of the dashboard's layout follows the width: the tile columns and the storefront card's row.
inline int dashboardLayoutKey(int width) { return dashboardTileColumns(width) * 2 + (width >= 520 ? 1 : 0); }

// ---- Stock health ----
enum class StockHealth { Out, Low, InStock };
StockHealth stockHealth(const Json& product);
bool needsStockAttention(const Json& product);
QString stockHealthLabel(StockHealth health, const AppLocalizer& texts);
QColor stockHealthColor(StockHealth health);

// The products the inventory search and stock filter leave, in snapshot order.
Json filterProducts(const Json& products, const QString& query, const std::optional<QString>& filter);
// What the inventory search looks in for a product, normalised as the query is.
QString productSearchKey(const Json& product);
// Whether a product passes the stock filter (none: every product).
bool passesStockFilter(const Json& product, const std::optional<QString>& filter);

// A decimal in its shortest form, always with a fraction part (3 gives "3.0").
QString decimalText(double value);
// A record's member as stored ("0" when absent).
QString storedNumberText(const Json& record, const char* key);

// ---- Product forms ----
struct UnitChoice {
    const char* code;
    const char* arabic;
    const char* english;
};
// The base units and the package units the add form offers, in order.
QList<UnitChoice> baseUnitChoices();
QList<UnitChoice> packageUnitChoices();

// What the add-item form holds, as typed.
struct NewProductDraft {
    QString name;
    QString sku;
    QString baseUnit = QStringLiteral("piece");
    QString packageUnit = QStringLiteral("carton");
    QString factor = QStringLiteral("24");
    QString barcode;
    QString purchasePrice = QStringLiteral("0");
    QString salePrice = QStringLiteral("0");
    QString threshold = QStringLiteral("5");
    QString openingQuantity = QStringLiteral("0");
    bool publicVisible = false;
    bool onlineSale = false;
    QString maxQuantity;
};
bool newProductSubmittable(const NewProductDraft& draft, bool hasWarehouse);
// The base unit and, for a factor above 1, the package unit holding that many base units.
// `purchaseShown`: the purchase-price field was offered (else the price counts 0).
Json buildProductUnits(const NewProductDraft& draft, bool purchaseShown);
StoreProductRequest newProductRequest(const NewProductDraft& draft, const QString& clientRef, bool purchaseShown,
                                      bool storefrontShown);

struct EditProductDraft {
    QString name;
    QString sku;
    QString threshold;
    QString salePrice;
};
EditProductDraft editProductDraft(const Json& product);
bool editProductSubmittable(const EditProductDraft& draft, bool canEditPrices);
// The item rewritten with the form's values; `units` are the units the change starts from.
StoreProductRequest editProductRequest(const Json& product, const Json& units, const EditProductDraft& draft,
                                       bool canEditPrices, const QString& newClientRef);

// The warehouse an opening stock goes to: the first marked default, else the first.
std::optional<Json> defaultWarehouse(const Json& snapshot);
// A quantity text that reads as a number of at least 0.
bool quantitySubmittable(const QString& text);

// ---- Accounts ----
// The debt-book customers whose name and phone contain the search, the first 30.
Json matchingDebtBookAccounts(const Json& accounts, const QString& search);
bool partyFormSubmittable(const QString& name, const QString& creditLimit);

// ---- Storefront and public orders ----
// The snapshot's workspace record; an empty one when it has none.
Json workspaceOf(const Json& snapshot);
QString publicOrderStatusLabel(const Json& order, const AppLocalizer& texts);
struct PublicOrderAction {
    QString action; // sent to the service
    QString arabic;
    QString english;
};
QList<PublicOrderAction> publicOrderActions(const Json& order);
int pendingPublicOrders(const Json& orders);
QString publicOrderItemsText(const Json& order, const AppLocalizer& texts);

struct StorefrontDraft {
    QString name;
    bool publicEnabled = false;
    QString publicName;
    QString publicDescription;
    QString orderMode = QStringLiteral("manual");
    QString minimumOrder = QStringLiteral("0.00");
};
StorefrontDraft storefrontDraft(const Json& workspace);
StoreWorkspaceRequest storefrontRequest(const Json& workspace, const StorefrontDraft& draft);

// ---- Payment methods ----
bool paymentMethodsSaveable(const Json& methods);
bool paymentMethodActive(const Json& method);
// What saving the form queues: first the deletions of the removed methods the service knows, in
// order, then every method left with the sort orders 10, 20, 30, ...
struct PaymentMethodDeletion {
    QString id;
    std::optional<QString> clientRef;
};
QList<PaymentMethodDeletion> paymentMethodDeletions(const Json& removed);
QList<StorePaymentMethodRequest> paymentMethodUpserts(const Json& working);

// ---- Pending operations ----
QString operationTitle(const Json& operation, const AppLocalizer& texts);
QString operationDescription(const Json& operation, const AppLocalizer& texts);
// The grey line: entity / type, and the start of the operation id.
QString operationMetaLine(const Json& operation);
// The operation's last error for the user; empty when it has none.
QString syncErrorMessage(const Json& operation);
QString operationIcon(const QString& entity);

} // namespace store_screen

} // namespace pelvora
