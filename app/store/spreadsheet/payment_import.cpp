/*
 * Picks the payment and payment-method tables out of a spreadsheet, checks whether the payments
 * can be restored, and queues both through the store service. chooseTables comes first, since the
 * later steps read its tables and column keys; knownNames then feeds paymentRowsAreRestorable. For
 * the import itself, methodTable and invoiceRefTable turn the snapshot into lookups,
 * importPaymentMethods adds the methods it queues to the first, and importPayments resolves its
 * rows against both. Names and numbers are put through normalizeSearch on both sides, so a key
 * built any other way may not be found.
 */
#include "app/store/spreadsheet/payment_import.h"

#include "app/store/service/store_records.h"
#include "app/store/spreadsheet/invoice_import_rules.h"

#include <cmath>

namespace pelvora::payment_import {

namespace {

using store_import::ImportRow;
using store_screen::listOf;
using store_screen::normalizeSearch;
using store_screen::textOf;

// A record without a readable isActive counts as active; a method is off when the value reads as
// false.
bool isActive(const Json& method) { return json::toBool(json::find(method, "isActive")).value_or(true); }

void addName(QSet<QString>& names, const QString& text)
{
    const QString name = normalizeSearch(text);
    if (!name.isEmpty())
        names.insert(name);
}

Json valueOr(const Json& record, const char* key)
{
    const Json* value = json::find(record, key);
    return value ? *value : Json();
}

// The direction of a payment row: its direction cell, else its type cell.
QString directionOf(const ImportRow& row)
{
    const QString direction = invoice_import::importPaymentDirection(row.value(QStringLiteral("direction")));
    // The type cell also decides when the direction cell holds a text that gives no direction, not
    // just when it is blank.
    return direction.isEmpty() ? invoice_import::importPaymentDirection(row.value(QStringLiteral("type"))) : direction;
}

std::optional<Json> linkedInvoice(const InvoiceRefTable& invoices, const QString& direction, const QString& number)
{
    if (number.isEmpty())
        return std::nullopt;
    // "in" looks under sale; any other direction, the empty one included, looks under purchase. An
    // "in" row with number 7 tries "sale:7" first.
    const QString key = invoiceRefKey(direction == QLatin1String("in") ? QStringLiteral("sale") : QStringLiteral("purchase"), number);
    for (const auto& [entryKey, entry] : invoices)
        if (entryKey == key)
            return entry;
    // The number under the other type: the row keeps its own direction.
    const QString suffix = QLatin1Char(':') + normalizeSearch(number);
    // The leading colon keeps 12 from matching "sale:112" while it still finds "purchase:12". With
    // several hits the earliest entry of the table wins.
    for (const auto& [entryKey, entry] : invoices)
        if (entryKey.endsWith(suffix))
            return entry;
    return std::nullopt;
}

// None both without a record and without a text under the key, which leaves the optional request
// field unset.
std::optional<QString> given(const std::optional<Json>& record, const char* key)
{
    return record ? json::qtext(json::find(*record, key)) : std::nullopt;
}

} // namespace

// Keeps the snapshot's order, which importPayments depends on when it takes the front method for a
// blank method cell.
Json activeMethods(const Json& snapshot)
{
    Json active = Json::array();
    for (const Json& method : listOf(snapshot, "paymentMethods"))
        if (isActive(method))
            active.push_back(method);
    return active;
}

qsizetype PaymentTables::paymentRowCount() const
{
    return payments ? store_import::nonBlankRowCount(payments->rows) : 0;
}

PaymentTables chooseTables(const PickedSpreadsheet& file)
{
    PaymentTables tables;
    tables.payments =
        spreadsheet::bestSheet(file.sheets, invoice_import::paymentHeaderScore, invoice_import::kPaymentSheetMinimumScore);
    if (tables.payments)
        tables.paymentKeys = store_import::canonicalKeys(invoice_import::paymentSynonyms(), tables.payments->headers);
    tables.methods = spreadsheet::bestSheet(file.sheets, invoice_import::paymentMethodHeaderScore,
                                            invoice_import::kPaymentMethodSheetMinimumScore);
    if (tables.methods) {
        tables.methodKeys = store_import::canonicalKeys(invoice_import::paymentMethodSynonyms(), tables.methods->headers);
        // Rows are matched and created by name, so a table without that column is dropped together
        // with its keys, and the later steps run as if the file had no methods table.
        if (!tables.methodKeys.contains(QStringLiteral("name"))) {
            tables.methods.reset();
            tables.methodKeys.clear();
        }
    }
    return tables;
}

KnownNames knownNames(const Json& snapshot, const QStringList& runInvoiceNumbers, const PaymentTables& tables,
                      bool canManageInventory)
{
    KnownNames known;
    for (const Json& invoice : listOf(snapshot, "invoices"))
        addName(known.invoiceNumbers, textOf(invoice, "invoiceNumber"));
    for (const QString& number : runInvoiceNumbers)
        addName(known.invoiceNumbers, number);
    for (const Json& party : listOf(snapshot, "parties"))
        addName(known.parties, textOf(party, "name"));
    for (const Json& method : activeMethods(snapshot))
        addName(known.methods, textOf(method, "name"));
    // Methods of the file count as known just for a user who may manage the inventory. For others,
    // a payment naming a method that the snapshot lacks makes paymentRowsAreRestorable give false.
    if (tables.methods && canManageInventory)
        for (const QStringList& cells : tables.methods->rows) {
            const ImportRow row(tables.methodKeys, cells);
            if (!invoice_import::isInactiveWord(row.value(QStringLiteral("is_active"))))
                addName(known.methods, row.value(QStringLiteral("name")));
        }
    return known;
}

bool paymentRowsAreRestorable(const PaymentTables& tables, const KnownNames& known)
{
    // A nonzero count also proves that the payments table exists, so this test has to stay ahead
    // of the dereference below.
    if (tables.paymentRowCount() == 0 || !tables.paymentKeys.contains(QStringLiteral("amount")))
        return false;
    for (const QStringList& cells : tables.payments->rows) {
        const ImportRow row(tables.paymentKeys, cells);
        if (row.isBlank())
            continue;
        const std::optional<double> amount = spreadsheet::parseNumber(row.value(QStringLiteral("amount")));
        // The negated comparison refuses NaN along with zero and negative amounts; a plain "amount
        // <= 0" would let NaN through.
        if (!amount || !(*amount > 0) || directionOf(row).isEmpty())
            return false;
        const QString number = normalizeSearch(row.value(QStringLiteral("invoice_number")));
        // A given number must be known even when the party is; the party counts for rows without a
        // number. This is stricter than importPayments, which can still use the party when the
        // number is not found.
        if (number.isEmpty() ? !known.parties.contains(normalizeSearch(row.value(QStringLiteral("party"))))
                             : !known.invoiceNumbers.contains(number))
            return false;
        const QString method = normalizeSearch(row.value(QStringLiteral("method")));
        if (method.isEmpty() ? known.methods.isEmpty() : !known.methods.contains(method))
            return false;
    }
    return true;
}

MethodTable methodTable(const Json& snapshot)
{
    MethodTable table;
    for (const Json& method : activeMethods(snapshot))
        table.insert(normalizeSearch(textOf(method, "name")), method);
    return table;
}

QString invoiceRefKey(const QString& type, const QString& invoiceNumber)
{
    return type + QLatin1Char(':') + normalizeSearch(invoiceNumber);
}

InvoiceRefTable invoiceRefTable(const Json& snapshot)
{
    InvoiceRefTable table;
    for (const Json& invoice : listOf(snapshot, "invoices")) {
        const QString number = textOf(invoice, "invoiceNumber").trimmed();
        if (number.isEmpty())
            continue;
        // An invoice without a type is filed as a sale, in the key and in the entry alike, so an
        // "in" payment finds it on the first lookup.
        const QString type = textOf(invoice, "type").isEmpty() ? QStringLiteral("sale") : textOf(invoice, "type");
        putInvoiceRef(table, invoiceRefKey(type, number),
                      Json{{"id", valueOr(invoice, "id")}, {"clientRef", valueOr(invoice, "clientRef")}, {"type", type.toStdString()}});
    }
    return table;
}

void putInvoiceRef(InvoiceRefTable& table, const QString& key, Json entry)
{
    // A repeated key is overwritten where it stands and keeps its place, which matters because
    // linkedInvoice takes the first match in list order.
    for (auto& [entryKey, existing] : table)
        if (entryKey == key) {
            existing = std::move(entry);
            return;
        }
    table.append({key, std::move(entry)});
}

// The arguments are taken by value because the coroutine can suspend at its co_await; a reference
// could then outlive what the caller passed. The same holds for importPayments.
QCoro::Task<MethodTable> importPaymentMethods(StoreManagementService service, store_import::ImportContext context,
                                              PaymentTables tables, MethodTable table)
{
    if (!tables.methods)
        co_return table;
    // Includes the switched-off methods, so a row for one finds it and is left alone below instead
    // of being queued as new. The list is not refreshed as rows are queued.
    const Json stored = listOf(context.snapshot, "paymentMethods");
    for (const QStringList& cells : tables.methods->rows) {
        const ImportRow row(tables.methodKeys, cells);
        const QString name = row.value(QStringLiteral("name"));
        if (row.isBlank() || name.isEmpty() || invoice_import::isInactiveWord(row.value(QStringLiteral("is_active"))))
            continue;
        const QString clientRefCell = row.value(QStringLiteral("client_ref"));
        const std::optional<Json> existing = invoice_import::findPaymentMethod(stored, clientRefCell, name);
        const QString reference = invoice_import::paymentMethodReference(existing, clientRefCell, context.userId, name);
        // A method the shop switched off stays off.
        if (existing && !isActive(*existing))
            continue;
        const std::optional<double> order = spreadsheet::parseNumber(row.value(QStringLiteral("sort_order")));
        StorePaymentMethodRequest request;
        request.name = name;
        // Fractions are cut, so 2.9 gives 2. A missing or non-finite order takes the current table
        // size, since casting NaN or infinity to an integer is undefined. With three names in the
        // table, a new method without an order gets 3 and the next new one 4.
        request.sortOrder = order && std::isfinite(*order) ? std::int64_t(std::trunc(*order)) : std::int64_t(table.size());
        request.isActive = true;
        request.id = given(existing, "id");
        request.clientRef = reference;
        co_await service.queuePaymentMethod(context.userId, request);
        // Runs after the service call has returned, so a refused method does not enter the table.
        // An existing method keeps its stored id; a new one gets "local:" plus its reference,
        // which importPayments passes on as the payment method's id.
        table.insert(normalizeSearch(name),
                     Json{{"id", existing ? valueOr(*existing, "id") : Json((QStringLiteral("local:") + reference).toStdString())},
                          {"clientRef", reference.toStdString()},
                          {"name", name.toStdString()},
                          {"isActive", true}});
    }
    co_return table;
}

QCoro::Task<PaymentCounts> importPayments(StoreManagementService service, store_import::ImportContext context,
                                          PaymentTables tables, InvoiceRefTable invoices, MethodTable methods)
{
    PaymentCounts counts;
    if (!tables.payments)
        co_return counts;
    // Holds the references of the stored payments and of the rows taken so far. A row whose
    // reference is already here is skipped and counts as neither imported nor failed.
    QSet<QString> seen;
    for (const Json& payment : listOf(context.snapshot, "payments"))
        if (!textOf(payment, "clientRef").isEmpty())
            seen.insert(textOf(payment, "clientRef"));
    const Json parties = listOf(context.snapshot, "parties");
    const Json active = activeMethods(context.snapshot);
    const QList<QStringList> rows = tables.payments->rows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ImportRow row(tables.paymentKeys, rows[i]);
        if (row.isBlank())
            continue;
        // An unreadable amount becomes 0 and is not turned down in this loop;
        // paymentRowsAreRestorable is the check that refuses such rows.
        const double amount = spreadsheet::parseNumber(row.value(QStringLiteral("amount"))).value_or(0);
        const QString direction = directionOf(row);
        const QString number = row.value(QStringLiteral("invoice_number"));
        const std::optional<Json> invoice = linkedInvoice(invoices, direction, number);
        const QString partyName = row.value(QStringLiteral("party"));
        const std::optional<Json> party = invoice_import::findParty(parties, partyName);
        const QString methodCell = row.value(QStringLiteral("method"));
        std::optional<Json> method;
        if (!methodCell.isEmpty()) {
            const auto found = methods.constFind(normalizeSearch(methodCell));
            if (found != methods.cend())
                method = *found;
        } else if (!active.empty()) {
            method = active.front();
        }
        // An unknown invoice number alone does not fail the row: if the party is found, the
        // payment is queued for the account without an invoice.
        if ((!invoice && !party) || !method) {
            ++counts.failed;
            continue;
        }
        // The cells go in as written, and i is the raw row index. Renumbering the rows, or passing
        // the resolved method instead of its cell, would change these inputs, and payments
        // imported earlier could then come back as new ones.
        const QString reference = invoice_import::paymentReference(
            {row.value(QStringLiteral("client_ref")), context.userId, number, partyName, direction,
             row.value(QStringLiteral("date")), amount, methodCell, i});
        if (seen.contains(reference))
            continue;
        // Recorded before the service answers, so a later row with the same reference is skipped
        // even when this one is refused.
        seen.insert(reference);

        StorePaymentRequest request;
        request.actorName = context.actorName;
        request.actorUserId = context.userId;
        request.direction = direction;
        request.invoiceClientRef = given(invoice, "clientRef");
        request.invoiceId = given(invoice, "id");
        request.amount = amount;
        const QString methodName = textOf(*method, "name");
        // The cell's own spelling wins over the stored name; "cash" stands in when the cell is
        // blank and the default method has no name.
        request.method = !methodCell.isEmpty() ? methodCell : (methodName.isEmpty() ? QStringLiteral("cash") : methodName);
        request.partyClientRef = given(party, "clientRef");
        request.partyId = given(party, "id");
        request.paymentMethodClientRef = given(method, "clientRef");
        request.paymentMethodId = given(method, "id");
        request.notes = row.value(QStringLiteral("notes"));
        request.reference = row.value(QStringLiteral("reference"));
        request.clientRef = reference;
        // A date that cannot be read leaves occurredAt unset, and the row is still queued.
        if (const std::optional<DateTime> at = invoice_import::parseImportDate(row.value(QStringLiteral("date"))))
            request.occurredAt = at->time;
        try {
            co_await service.queuePayment(context.userId, request);
            // Reached when the awaited call did not throw, so a refused row adds to failed alone.
            ++counts.imported;
        } catch (...) {
            ++counts.failed;
        }
    }
    co_return counts;
}

} // namespace pelvora::payment_import
