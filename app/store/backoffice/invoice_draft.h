#pragma once

#include "app/auth/app_permissions.h"
#include "app/base/json.h"
#include "app/core/app_localizer.h"
#include "app/store/service/store_management_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pelvora::store_invoice {

// The result of the last attempt to add an item, shown under the search field.
struct StatusLine {
    QString text;
    bool error = false;
};

// What the cashier has entered in the sale and purchase dialog, from its opening to the end of its
// saving. Lines are string-keyed maps: a catalogue line holds productId, productClientRef, unitId,
// unitClientRef, name, unitName, quantity, unitPrice and salePrice; a line of an item outside the
// catalogue carries manualEntry and the new item's fields.
struct InvoiceDraft {
    QString invoiceType = QStringLiteral("sale");
    bool quickSale = false;
    // A staff sale that the service must confirm; decided at opening, kept across type switches.
    bool requiresServerApproval = false;
    std::optional<Json> generalCustomer;
    std::optional<QString> partyId;
    std::optional<QString> warehouseId;
    QString invoiceStatus = QStringLiteral("paid");
    std::optional<QString> paymentMethodId;
    QString paidText = QStringLiteral("0");
    QString discountText = QStringLiteral("0");
    Json lines = Json::array();
    std::optional<StatusLine> status;

    bool isSale() const { return invoiceType == QLatin1String("sale"); }
};

// The dialog's figures, worked out from its state whenever a rule needs them.
struct InvoiceFigures {
    double subtotal = 0;
    double discount = 0; // as typed, not held to the subtotal
    double total = 0; // subtotal − discount, held between 0 and the subtotal
    double paid = 0;
    double unpaid = 0;
    double due = 0;
};

// A product of the snapshot and one of its units.
struct ProductUnit {
    Json product;
    std::optional<Json> unit;
};

// The names the cashier is told about after saving.
struct StockNoticeNames {
    QStringList outOfStock;
    QStringList low;
};

// What saving sends, and the account as it stood before the invoice.
struct PreparedInvoice {
    StoreInvoiceRequest request;
    Json party;
};

// The rules of the dialog over one (redacted) snapshot and the user's rights. None of them changes
// the store; the ones that change the draft say so. Built again at each use, so that they always
// read the screen's current snapshot.
class InvoiceRules {
public:
    InvoiceRules(const Json& snapshot, AppPermissions rights, AppLocalizer texts);

    // ---- Store policy: only the boolean true allows; users with the edit-prices right are not
    // limited by it ----
    Json storePolicy() const;
    double maximumDiscountPercent() const;
    bool canApplyInvoiceDiscount() const;
    bool canOverrideSalePrice() const;

    // ---- Opening ----
    // The draft of a new dialog; the staff guard is the caller's.
    InvoiceDraft open(bool quickSale, const QString& initialType) const;
    std::optional<Json> generalCustomer() const;
    // A sub-user's sale waits while any sale invoice is queued (from here or an import).
    static bool staffSaleQueued(const Json& pendingOperations);
    // The accounts a sale or a purchase may take, in snapshot order.
    Json offeredParties(const QString& invoiceType) const;
    std::optional<Json> partyById(const std::optional<QString>& id) const;
    // Warehouses and payment methods whose isActive is not false.
    Json activeWarehouses() const;
    Json activePaymentMethods() const;

    // ---- Products and prices ----
    // A line's product: by its id, then by its client reference (a synchronisation replaces local
    // ids). None when the store no longer has it: such a line is never priced or checked as
    // another product and keeps the invoice from being saved.
    std::optional<Json> lineProduct(const Json& line) const;
    static std::optional<Json> firstUnit(const Json& product);
    static double unitFactor(const Json* unit);
    // The product's unit of the line, else its first unit; none without units.
    static std::optional<Json> lineUnit(const Json& product, const Json& line);
    static double defaultSalePrice(const Json& product, const Json* unit);
    static double defaultPrice(const QString& invoiceType, const Json& product, const Json* unit);
    static QString unitName(const QString& code);

    // Sets the prices of every line again after a type switch; quantities stay.
    void refreshPricesForType(InvoiceDraft& draft) const;
    // Adds one more of the product and unit, or refuses it when a sale's stock is short; sets the
    // status line either way. True when added (the caller plays the cashier sound).
    bool addLine(InvoiceDraft& draft, const Json& product, const std::optional<Json>& unit) const;

    // ---- Checks ----
    QStringList stockValidationMessages(const InvoiceDraft& draft) const;
    // The names of catalogue lines whose product the store no longer has.
    QStringList unknownLineNames(const InvoiceDraft& draft) const;
    StockNoticeNames stockNoticeNames(const InvoiceDraft& draft, const std::optional<QString>& warehouseId) const;
    static InvoiceFigures figures(const InvoiceDraft& draft);
    std::optional<QString> creditWarning(const InvoiceDraft& draft) const;
    bool creditBlocked(const InvoiceDraft& draft) const;
    // After a sale was queued, with the account as it stood before it.
    static bool reachesCreditLimit(const Json& party, double total, double paid);
    bool canSaveInvoice(const InvoiceDraft& draft) const;

    // ---- Finding items ----
    // The first unit, in snapshot order, whose barcode is exactly the trimmed code.
    std::optional<ProductUnit> findByBarcode(const QString& code) const;

    // ---- Saving ----
    // Figures, the account, warehouse and payment method records as the snapshot now stands, and
    // the request that queues the invoice.
    PreparedInvoice prepare(const InvoiceDraft& draft, const QString& userId, const QString& actorName,
                            const QString& clientRef) const;

    const Json& snapshot() const { return store; }
    const AppPermissions& rights() const { return user; }

private:
    const Json& store;
    AppPermissions user;
    AppLocalizer texts;
    Json products;
};

// The signed-in user's name for operation records: fullName, else name, else username.
QString actorName(const std::optional<Json>& user);
// A quantity or price in its shortest exact form, whole values with one decimal ("5.0", "2.5").
QString plainNumber(double value);
// A line total: quantity × unit price, each 0 when absent.
double lineTotal(const Json& line);

// The search list of the dialog's field: every product and unit whose name, sku, unit name, code
// and barcode contain the normalised query; products without units never show. Built once per
// snapshot so that a keystroke only scans prepared texts.
class InvoiceSearchIndex {
public:
    // Holds the snapshot, which nobody changes, for as long as the index reads it. With `previous`,
    // the index of an earlier snapshot, the texts of products whose searched fields read the same
    // are taken from it rather than made again, and what its last search read is carried over.
    explicit InvoiceSearchIndex(std::shared_ptr<const Json> snapshot, const InvoiceSearchIndex* previous = nullptr);
    // Indexes of the matches, at most `limit`, in snapshot order.
    QList<int> search(const QString& query, int limit = 12) const;
    const Json& product(int match) const;
    const Json& unit(int match) const;
    int size() const { return int(entries.size()); }

private:
    struct Entry {
        int product;
        int unit;
        QString text;
    };
    // What the last search read: every entry before `end` that can contain `key` is among
    // `candidates` (in order). A query containing `key` can only match fewer, so the next keystroke
    // reads those and goes on from `end`.
    struct Scanned {
        QString key;
        std::vector<int> candidates;
        int end = 0;
    };
    // The earlier index's reading over this one's entries; `from` names, for each entry, the earlier
    // entry its text was taken from, or -1 for a text made anew (which may match anything).
    void carryScanned(const Scanned& earlier, const std::vector<int>& from);

    std::shared_ptr<const Json> store;
    const Json* products = nullptr;
    std::vector<Entry> entries;
    // The entries of product p are [starts[p], starts[p + 1]).
    std::vector<int> starts;
    mutable std::optional<Scanned> scanned;
};

// The search list of the snapshot the dialog shows, kept while the snapshot's version is the one
// it was made from (a synchronisation or an item added while the dialog is open renews it).
class InvoiceSearchCache {
public:
    InvoiceSearchCache() = default;
    InvoiceSearchCache(const InvoiceSearchCache&) = delete;
    InvoiceSearchCache& operator=(const InvoiceSearchCache&) = delete;
    ~InvoiceSearchCache();
    const InvoiceSearchIndex& over(std::shared_ptr<const Json> snapshot, std::uint64_t version);

private:
    std::unique_ptr<InvoiceSearchIndex> index;
    std::uint64_t indexedVersion = 0;
};

// The entry picker's matching: the query trimmed and lower-cased is contained in the lower-cased
// "name phone barcode" of an entry; no other normalisation. Entries kept in order.
class EntryFilter {
public:
    explicit EntryFilter(const Json& entries);
    QList<int> search(const QString& query, int limit = 60) const;
    const Json& entry(int index) const { return list[std::size_t(index)]; }

private:
    Json list;
    QStringList texts;
};

// ---- The item outside the catalogue ----
struct ManualItemInput {
    QString name;
    QString sku{};
    QString barcode{};
    QString minimumStock = QStringLiteral("0");
    QString unit = QStringLiteral("piece");
    QString quantity = QStringLiteral("1");
    QString unitPrice = QStringLiteral("0");
    QString salePrice = QStringLiteral("0");
};
struct ManualItemErrors {
    std::optional<QString> name;
    std::optional<QString> minimumStock;
    std::optional<QString> quantity;
    std::optional<QString> unitPrice;
    std::optional<QString> salePrice;
    bool any() const { return name || minimumStock || quantity || unitPrice || salePrice; }
};
// The refused fields of the form; a purchase shows the threshold, and with the edit-prices right
// the default sale price.
ManualItemErrors checkManualItem(const ManualItemInput& input, bool purchase, bool withSalePrice, const AppLocalizer& texts);
// The invoice line of an accepted form, with its two new client references.
Json manualLine(const ManualItemInput& input, const InvoiceDraft& draft, bool canEditStorePrices);

} // namespace pelvora::store_invoice
