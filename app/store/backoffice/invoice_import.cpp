/*
 * Reads invoice lines from a spreadsheet, groups them into invoices and queues the accepted ones
 * with the store service. importInvoicesFile drives the run: it takes the table, settles which
 * column holds which key, and lets plan() decide all that can be decided without queueing. plan()
 * has groupRows build the invoices, then checks them against one snapshot of the shop, and its
 * counts are confirmed before the first request goes out. Payments come last, because they are
 * handed the reference table that the queueing loop fills. The screen may vanish during a wait, so
 * it is held through a guarded pointer.
 */
#include "app/store/backoffice/invoice_import.h"

#include "app/core/app_localizer.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/backoffice/store_spreadsheet_actions.h"
#include "app/store/spreadsheet/invoice_import_rules.h"
#include "app/store/spreadsheet/payment_import.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace pelvora::invoice_import {

namespace {

using store_import::ImportRow;
using store_screen::listOf;
using store_screen::normalizeSearch;
using store_screen::textOf;

// One valid row as read. Product and unit are still the file's own texts here; resolveLines turns
// them into shop records. groupRows stores a line only with a quantity above zero and a price of
// zero or more.
struct Line {
    LineProduct product;
    QString unitRef;
    QString unitName;
    double quantity = 0;
    double unitPrice = 0;
};

// One invoice of the file, read from the first valid row of its type and number.
struct GroupedInvoice {
    QString invoiceNumber;
    QString clientRef;
    QString type;
    std::optional<DateTime> occurredAt;
    QString partyName;
    QString warehouseName;
    // Kept as text because an unreadable cell and a 0 mean different things: plan() takes a
    // readable amount as it is and falls back on paymentStatus only when there is none.
    QString paidRaw;
    QString discountRaw;
    QString paymentStatus;
    QString paymentMethod;
    QString notes;
    QList<Line> items;
};

// An invoice that passed the checks in plan(): the file's record beside the shop records it was
// matched to. The party can be missing only on a sale.
struct AcceptedInvoice {
    GroupedInvoice record;
    std::optional<Json> party;
    Json warehouse;
    Json items = Json::array();
    double discount = 0;
    double paidAmount = 0;
    // The reference that is sent, as invoiceReference gave it; record.clientRef is just the cell
    // of the file.
    std::optional<QString> clientRef;
};

// What the file gives before anything is queued.
struct Plan {
    // Oldest first, with undated invoices ahead of dated ones; the queueing loop keeps this order.
    QList<AcceptedInvoice> accepted;
    // Counts rows and invoices together. Two rows refused by groupRows and one refused invoice of
    // five lines make 3.
    int skipped = 0;
    bool restorePayments = false;
};

// A missing key becomes a JSON null, so the items built in resolveLines have the same members
// whatever the record lacks.
Json valueOf(const Json& record, const char* key)
{
    const Json* value = json::find(record, key);
    return value ? *value : Json();
}

std::optional<QString> given(const Json& record, const char* key) { return json::qtext(json::find(record, key)); }

// Turns rows into invoices in the order their first valid row appears. A row that fails validation
// adds to `skipped` and contributes nothing, while the other rows of its invoice still count.
QList<GroupedInvoice> groupRows(const PickedSpreadsheet& table, const QStringList& keys, int& skipped)
{
    QList<GroupedInvoice> groups;
    QHash<QString, qsizetype> byKey;
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        const ImportRow row(keys, table.rows[i]);
        // Blank rows are passed over without being counted as skipped.
        if (row.isBlank())
            continue;
        const QString type = invoiceType(row.value(QStringLiteral("type")));
        const QString product = row.value(QStringLiteral("product"));
        const std::optional<double> quantity = spreadsheet::parseNumber(row.value(QStringLiteral("quantity")));
        const std::optional<double> price = spreadsheet::parseNumber(row.value(QStringLiteral("unit_price")));
        // The comparisons are negated rather than reversed so that a NaN is refused too. A price
        // of 0 passes, a quantity of 0 does not.
        if (type.isEmpty() || product.isEmpty() || !quantity || !(*quantity > 0) || !price || !(*price >= 0)) {
            ++skipped;
            continue;
        }
        // The type is part of the key, so sale 15 and purchase 15 stay two invoices, while two
        // sale rows whose numbers normalize alike become one.
        const QString number = row.value(QStringLiteral("invoice_number"));
        // Rows without a number are invoices of their own.
        const QString key = number.isEmpty() ? QStringLiteral("row:") + QString::number(i)
                                             : type + QLatin1Char('_') + normalizeSearch(number);
        auto found = byKey.constFind(key);
        // Only the first valid row of a key fills the invoice's own fields. A later row with
        // another date, party or paid amount adds its line and nothing else.
        if (found == byKey.cend()) {
            GroupedInvoice record;
            record.invoiceNumber = number;
            record.clientRef = row.value(QStringLiteral("client_ref"));
            record.type = type;
            record.occurredAt = parseImportDate(row.value(QStringLiteral("date")));
            record.partyName = row.value(QStringLiteral("party"));
            record.warehouseName = row.value(QStringLiteral("warehouse"));
            record.paidRaw = row.value(QStringLiteral("paid_amount"));
            record.discountRaw = row.value(QStringLiteral("discount"));
            record.paymentStatus = row.value(QStringLiteral("payment_status")).toLower();
            record.paymentMethod = row.value(QStringLiteral("payment_method"));
            record.notes = row.value(QStringLiteral("notes"));
            groups.append(record);
            // The map holds positions and not pointers, because a later append may move the list's
            // elements.
            found = byKey.insert(key, groups.size() - 1);
        }
        Line line;
        line.product = {row.value(QStringLiteral("product_ref")), row.value(QStringLiteral("sku")),
                        row.value(QStringLiteral("barcode")), product};
        line.unitRef = row.value(QStringLiteral("unit_ref"));
        line.unitName = row.value(QStringLiteral("unit"));
        line.quantity = *quantity;
        line.unitPrice = *price;
        groups[*found].items.append(line);
    }
    return groups;
}

// The lines as the store service takes them; none when a product or unit is not in the shop.
std::optional<Json> resolveLines(const QList<Line>& lines, const Json& products)
{
    Json items = Json::array();
    for (const Line& line : lines) {
        // One line without a match gives up the whole invoice. Leaving out just that line would
        // change the subtotal that the discount and the paid amount are checked against.
        const std::optional<Json> product = findProduct(products, line.product);
        if (!product)
            return std::nullopt;
        // The unit is looked for among this product's own units, so an equal unit name on another
        // product does not count.
        const std::optional<Json> unit =
            StoreInvoiceImportMatching::resolveUnit(line.unitRef, line.unitName, normalizeSearch, valueOf(*product, "units"));
        if (!unit)
            return std::nullopt;
        items.push_back(Json{{"productId", valueOf(*product, "id")},
                             {"productClientRef", valueOf(*product, "clientRef")},
                             {"productUnitId", valueOf(*unit, "id")},
                             {"unitClientRef", valueOf(*unit, "clientRef")},
                             {"quantity", line.quantity},
                             {"unitPrice", line.unitPrice}});
    }
    return items;
}

Plan plan(const PickedSpreadsheet& table, const QStringList& keys, const store_import::ImportContext& context,
          const payment_import::PaymentTables& payments)
{
    Plan result;
    QList<GroupedInvoice> groups = groupRows(table, keys, result.skipped);

    const AppPermissions& rights = context.permissions;
    // Restoring payments needs both rights, and then still depends on what
    // paymentRowsAreRestorable says about the payment tables. Without it the invoices keep the
    // paid amounts from their own rows.
    if (rights.canManageStoreDebts() && rights.canViewStoreProfits()) {
        QStringList numbers;
        for (const GroupedInvoice& group : groups)
            numbers.append(group.invoiceNumber);
        const payment_import::KnownNames known =
            payment_import::knownNames(context.snapshot, numbers, payments, rights.canManageStoreInventory());
        result.restorePayments = payment_import::paymentRowsAreRestorable(payments, known);
    }

    // Stands in for a missing date while sorting, and for that only: the request gets no date when
    // the file gave none.
    const TimePoint undated =
        fromQDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::LocalTime)).value_or(DateTime{}).time;
    // The sort is stable, so invoices with the same time, and all undated ones, stay in file
    // order.
    std::stable_sort(groups.begin(), groups.end(), [&](const GroupedInvoice& a, const GroupedInvoice& b) {
        return (a.occurredAt ? a.occurredAt->time : undated) < (b.occurredAt ? b.occurredAt->time : undated);
    });

    const Json products = listOf(context.snapshot, "products");
    const Json parties = listOf(context.snapshot, "parties");
    const Json warehouses = listOf(context.snapshot, "warehouses");
    const Json invoices = listOf(context.snapshot, "invoices");
    // The store service keeps nothing for a reference it already holds, so such an invoice is skipped.
    QSet<QString> heldReferences;
    for (const Json& invoice : invoices)
        if (!textOf(invoice, "clientRef").isEmpty())
            heldReferences.insert(textOf(invoice, "clientRef"));

    for (const GroupedInvoice& record : groups) {
        // groupRows dropped rows without a type, and whatever is not "sale" is handled as a
        // purchase from here on.
        const bool sale = record.type == QLatin1String("sale");
        AcceptedInvoice invoice;
        invoice.record = record;
        const bool allowed = sale ? rights.canCreateStoreSales() : rights.canCreateStorePurchases();
        // Looks for the number among the shop's invoices only. Within the file a repeated type and
        // number cannot occur, since groupRows has already merged such rows.
        if (!allowed
            || StoreInvoiceImportMatching::hasDuplicateInvoice(invoices, record.type, normalizeSearch(record.invoiceNumber),
                                                               normalizeSearch)) {
            ++result.skipped;
            continue;
        }
        invoice.party = findParty(parties, record.partyName);
        const std::optional<Json> warehouse = findWarehouse(warehouses, record.warehouseName);
        const std::optional<Json> items = resolveLines(record.items, products);
        // A purchase needs a party that the shop has; a sale may go on without one. The warehouse
        // and a full set of lines are required for both.
        if ((!sale && !invoice.party) || !warehouse || !items) {
            ++result.skipped;
            continue;
        }
        invoice.warehouse = *warehouse;
        invoice.items = *items;
        double subtotal = 0;
        for (const Line& line : record.items)
            subtotal += line.quantity * line.unitPrice;
        // An unreadable or empty discount counts as 0. With lines worth 100 and a discount of 10
        // the total is 90: a paid cell of 30 gives 30, and without a readable one a paid status
        // gives 90 and another status 0.
        invoice.discount = spreadsheet::parseNumber(record.discountRaw).value_or(0);
        const double total = subtotal - invoice.discount;
        if (const std::optional<double> paid = spreadsheet::parseNumber(record.paidRaw))
            invoice.paidAmount = *paid;
        else
            invoice.paidAmount = isPaidStatus(record.paymentStatus) ? total : 0;
        // The payment entries will bring the money in themselves, so an amount left here would be
        // counted twice. This also overrides a paid cell that would have failed the range check
        // below.
        if (result.restorePayments)
            invoice.paidAmount = 0;
        invoice.clientRef = invoiceReference(record.clientRef, context.userId, record.type, record.invoiceNumber);
        // Bounds the discount by the subtotal before the paid amount is bounded by the total, so
        // an accepted invoice never has a negative total.
        if (!(invoice.discount >= 0 && invoice.discount <= subtotal) || !(invoice.paidAmount >= 0 && invoice.paidAmount <= total)
            || (invoice.clientRef && heldReferences.contains(*invoice.clientRef))) {
            ++result.skipped;
            continue;
        }
        // Recorded only on acceptance: a second invoice of the file with the same reference is
        // skipped, but a refused one does not block a later one.
        if (invoice.clientRef)
            heldReferences.insert(*invoice.clientRef);
        result.accepted.append(invoice);
    }
    return result;
}

// Both languages are built in full and the localizer picks one at the end, so a change to a
// sentence has to be made twice. Payment entries get a sentence in two cases, when they will be
// restored and when they exist but will not be; without entries nothing is said.
QString confirmation(qsizetype invoices, int skipped, bool restorePayments, qsizetype paymentRows, const AppLocalizer& texts)
{
    QString arabic = QStringLiteral("سيتم إضافة %1 فاتورة إلى المخزون والحسابات. تم تجاوز %2 صف أو فاتورة غير صالحة أو موجودة مسبقًا.")
                         .arg(invoices)
                         .arg(skipped);
    QString english = QStringLiteral("%1 invoices will be added to inventory and accounts. %2 invalid or duplicate rows/invoices were skipped.")
                          .arg(invoices)
                          .arg(skipped);
    if (restorePayments) {
        arabic += QStringLiteral(" وسيُعاد بناء أرصدة الفواتير من %1 حركة دفع في المصنف.").arg(paymentRows);
        english += QStringLiteral(" Invoice balances will be rebuilt from %1 payment entries in this workbook.").arg(paymentRows);
    } else if (paymentRows > 0) {
        arabic += QStringLiteral(" لن تُستورد حركات الدفع التفصيلية؛ سيُستخدم المدفوع المسجل داخل الفواتير فقط.");
        english += QStringLiteral(" Detailed payment entries will not be imported; only the paid totals on invoices will be used.");
    }
    arabic += QStringLiteral(" تأكد من استيراد الأرصدة الافتتاحية قبل فواتير البيع.");
    english += QStringLiteral(" Import opening stock before sales invoices.");
    return texts.text(arabic, english);
}

QString summary(int invoices, bool restorePayments, int payments, int skipped, const AppLocalizer& texts)
{
    QString arabic = QStringLiteral("تم استيراد %1 فاتورة").arg(invoices);
    QString english = QStringLiteral("Imported %1 invoices").arg(invoices);
    if (restorePayments) {
        arabic += QStringLiteral(" و%1 دفعة").arg(payments);
        english += QStringLiteral(" and %1 payments").arg(payments);
    }
    if (skipped > 0) {
        arabic += QStringLiteral("، وتجاوز %1 سجل").arg(skipped);
        english += QStringLiteral("; skipped %1 records").arg(skipped);
    }
    // The full stop is added last because the parts before it are optional: 3 invoices, 2 restored
    // payments and 1 skipped give "Imported 3 invoices and 2 payments; skipped 1 records."
    return texts.text(arabic + QLatin1Char('.'), english + QLatin1Char('.'));
}

// The active method an invoice was paid with: by name, else the first; none without one.
std::optional<Json> invoiceMethod(const Json& snapshot, const QString& name)
{
    const Json active = payment_import::activeMethods(snapshot);
    const QString key = normalizeSearch(name);
    if (!key.isEmpty())
        for (const Json& method : active)
            if (normalizeSearch(textOf(method, "name")) == key)
                return method;
    // A name that matches no active method ends up here as well, and not only an empty one.
    return active.empty() ? std::nullopt : std::optional<Json>(active.front());
}

// Copies a planned invoice into the service's request without checking anything again; the amounts
// rely on the ranges that plan() has enforced.
StoreInvoiceRequest requestOf(const AcceptedInvoice& invoice, const std::optional<Json>& method,
                              const store_import::ImportContext& context)
{
    const GroupedInvoice& record = invoice.record;
    StoreInvoiceRequest r;
    r.actorName = context.actorName;
    r.actorUserId = context.userId;
    r.canEditStorePrices = context.permissions.canEditStorePrices();
    r.canManageStoreDebts = context.permissions.canManageStoreDebts();
    r.clientRef = invoice.clientRef;
    r.discount = invoice.discount;
    r.paidAmount = invoice.paidAmount;
    r.invoiceType = record.type;
    r.items = invoice.items;
    if (invoice.party) {
        r.partyId = given(*invoice.party, "id");
        r.partyClientRef = given(*invoice.party, "clientRef");
        r.partyName = given(*invoice.party, "name");
    }
    // The method's name is sent even when nothing was paid, but its id and reference only with a
    // paid amount above 0. With payments being restored that amount is 0, so only the name goes
    // along.
    r.paymentMethod = method ? textOf(*method, "name") : QString();
    if (method && invoice.paidAmount > 0) {
        r.paymentMethodId = given(*method, "id");
        r.paymentMethodClientRef = given(*method, "clientRef");
    }
    r.warehouseId = given(invoice.warehouse, "id");
    r.warehouseClientRef = given(invoice.warehouse, "clientRef");
    // A blank number is left unset instead of being sent as an empty text.
    if (!record.invoiceNumber.trimmed().isEmpty())
        r.invoiceNumber = record.invoiceNumber;
    if (record.occurredAt)
        r.occurredAt = record.occurredAt->time;
    r.notes = record.notes;
    return r;
}

} // namespace

QCoro::Task<void> importInvoicesFile(QPointer<StoreManagementScreen> screen, store_import::ImportOptions options)
{
    if (!screen)
        co_return;
    const AppLocalizer texts = AppLocalizer::of(screen);
    std::optional<PickedSpreadsheet> table =
        co_await store_import::takeTable(screen, std::move(options.selectedData), invoiceHeaderScore);
    // The screen can be destroyed while the coroutine waits, so it is tested after each wait up to
    // the confirmation and before its next use.
    if (!table || !screen)
        co_return;
    if (store_import::reportEmpty(screen, *table, texts.text(QStringLiteral("ملف الاستيراد فارغ."), QStringLiteral("The import file is empty."))))
        co_return;
    const payment_import::PaymentTables payments = payment_import::chooseTables(*table);
    // The names shown for the columns groupRows cannot do without: type, product, quantity and
    // unit price. They are functions of a localizer, so the words are made when the matching step
    // asks for them.
    const auto labels = [](const AppLocalizer& words) {
        return QStringList{words.text(QStringLiteral("نوع الفاتورة أو الحركة"), QStringLiteral("Invoice or movement type")),
                           words.text(QStringLiteral("اسم الصنف"), QStringLiteral("Item name")),
                           words.text(QStringLiteral("الكمية"), QStringLiteral("Quantity")),
                           words.text(QStringLiteral("سعر الوحدة"), QStringLiteral("Unit price"))};
    };
    const auto title = [](const AppLocalizer& words) {
        return words.text(QStringLiteral("مطابقة أعمدة الفاتورة"), QStringLiteral("Match invoice columns"));
    };
    const std::optional<QStringList> keys =
        co_await store_import::resolveKeys(screen, *table, invoiceSynonyms(), requiredInvoiceKeys(), labels, title);
    if (!keys || !screen)
        co_return;

    // Taken once, after the last column question. The plan, the requests and the payments all read
    // this context, so they agree on rights and records even when the screen is gone.
    const store_import::ImportContext context = store_import::contextOf(*screen);
    const Plan planned = plan(*table, *keys, context, payments);
    if (planned.accepted.isEmpty()) {
        store_screen::showMessage(QPointer<QWidget>(screen.data()),
                                  texts.text(QStringLiteral("لم أجد فواتير قابلة للاستيراد. تأكد من وجود الأصناف والحسابات والمخازن قبل الاستيراد."),
                                             QStringLiteral("No importable invoices were found. Make sure products, accounts, and warehouses exist first.")));
        co_return;
    }
    const QString question =
        confirmation(planned.accepted.size(), planned.skipped, planned.restorePayments, payments.paymentRowCount(), texts);
    const bool go = co_await store_import::confirmImport(
        screen, options.confirmed, texts.text(QStringLiteral("استيراد الفواتير"), QStringLiteral("Import invoices")),
        texts.text(QStringLiteral("استيراد الفواتير"), QStringLiteral("Import invoices")), question);
    if (!go || !screen)
        co_return;

    // From here the run goes to its end whatever happens to the screen: what is queued stays queued.
    const StoreManagementService service;
    // Begins with the invoices the shop already has; the loop below adds those it queues, so that
    // payments can refer to either.
    payment_import::InvoiceRefTable references = payment_import::invoiceRefTable(context.snapshot);
    payment_import::MethodTable methods = payment_import::methodTable(context.snapshot);
    // Methods from the file are brought in before the invoices, and only for a user who may manage
    // the inventory. They are used by importPayments; invoiceMethod still reads the snapshot from
    // before.
    if (planned.restorePayments && payments.methods && context.permissions.canManageStoreInventory())
        methods = co_await payment_import::importPaymentMethods(service, context, payments, std::move(methods));

    int imported = 0;
    int failed = 0;
    for (const AcceptedInvoice& invoice : planned.accepted) {
        const std::optional<Json> method = invoiceMethod(context.snapshot, invoice.record.paymentMethod);
        // A paid amount needs a method to be booked under. This cannot happen while payments are
        // being restored, because those invoices carry an amount of 0.
        if (invoice.paidAmount > 0 && !method) {
            ++failed;
            continue;
        }
        StoreInvoiceRequest request = requestOf(invoice, method, context);
        try {
            // A failure counts against this invoice alone and the loop moves on to the next one.
            co_await service.queueInvoice(context.userId, std::move(request));
        } catch (...) {
            ++failed;
            continue;
        }
        ++imported;
        // An invoice without a number or a reference has nothing a payment row could find it by,
        // so it stays out of the table. The "local:" id is built from the client reference that
        // was queued with it.
        if (!invoice.record.invoiceNumber.trimmed().isEmpty() && invoice.clientRef)
            payment_import::putInvoiceRef(references, payment_import::invoiceRefKey(invoice.record.type, invoice.record.invoiceNumber),
                                          Json{{"id", (QStringLiteral("local:") + *invoice.clientRef).toStdString()},
                                               {"clientRef", invoice.clientRef->toStdString()},
                                               {"type", invoice.record.type.toStdString()}});
    }

    payment_import::PaymentCounts paid;
    if (planned.restorePayments)
        paid = co_await payment_import::importPayments(service, context, payments, std::move(references), std::move(methods));

    // The skipped figure adds three stages: what plan() refused, what could not be queued, and
    // payments that failed. The screen may already be gone here.
    co_await store_import::finishImport(screen, imported + paid.imported > 0, options.syncAfter,
                                        summary(imported, planned.restorePayments, paid.imported,
                                                planned.skipped + failed + paid.failed, texts));
}

// A sheet with titles and no rows. The titles are Arabic whatever the app's language, and there is
// none for the client, product and unit references, the SKU or the payment status.
XlsxWorkbook invoiceTemplate()
{
    XlsxSheet sheet;
    sheet.name = QStringLiteral("Invoices");
    sheet.styleTitles = false;
    sheet.titles = {QStringLiteral("رقم الفاتورة"), QStringLiteral("النوع"),     QStringLiteral("التاريخ"),
                    QStringLiteral("اسم الحساب"),   QStringLiteral("المخزن"),    QStringLiteral("المبلغ المدفوع"),
                    QStringLiteral("الخصم"),        QStringLiteral("طريقة الدفع"), QStringLiteral("ملاحظات"),
                    QStringLiteral("اسم الصنف"),    QStringLiteral("الوحدة"),    QStringLiteral("الكمية"),
                    QStringLiteral("سعر الوحدة"),   QStringLiteral("الباركود")};
    return {{sheet}};
}

QCoro::Task<void> downloadInvoiceTemplate(QPointer<StoreManagementScreen> screen)
{
    co_await store_spreadsheet::saveWorkbook(QPointer<QWidget>(screen.data()), invoiceTemplate(), kInvoiceTemplateName);
}

} // namespace pelvora::invoice_import
