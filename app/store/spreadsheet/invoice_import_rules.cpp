/*
 * Turns the cells of imported invoice, payment and payment-method sheets into the store's own
 * values. Column titles are mapped to fixed keys through synonym tables, and header scores tell
 * how well a row fits as the title row. Cell words and dates are then read, and names or
 * references are matched against the records already in the store. References missing from the
 * sheet are derived from the row's content, so the same content gives the same reference again.
 * The functions change no store data; an empty string or an empty optional means that nothing was
 * recognised or found.
 */
#include "app/store/spreadsheet/invoice_import_rules.h"

#include "app/base/number_text.h"
#include "app/base/uuid.h"
#include "app/store/service/store_records.h"
#include "app/store/spreadsheet/spreadsheet_reading.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pelvora {

namespace invoice_import {

namespace {

using store_screen::normalizeSearch;
using store_screen::textOf;

QStringList words(std::initializer_list<const char16_t*> list)
{
    QStringList out;
    for (const char16_t* word : list)
        out.append(QString::fromUtf16(word));
    return out;
}

// Arabic-Indic and Persian digits as ASCII; everything else unchanged.
QString asciiDigits(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        // The digit's distance from its block's zero is added to ASCII '0': U+0663 is 3 past
        // U+0660 and becomes '3'. Persian digits have a block of their own, starting at U+06F0.
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
    }
    return out;
}

std::optional<DateTime> localMidnight(const QDate& date)
{
    if (!date.isValid())
        return std::nullopt;
    return fromQDateTime(QDateTime(date, QTime(0, 0), Qt::LocalTime));
}

bool isBaseUnit(const Json& unit) { return json::toBool(json::find(unit, "isBase")).value_or(false); }

} // namespace

const SynonymTable& invoiceSynonyms()
{
    // Each row pairs the key used by the import with the English and Arabic titles accepted for
    // it. The table is built on the first call and lives until the program ends, so the returned
    // reference stays valid.
    static const SynonymTable table = {
        {QStringLiteral("invoice_number"),
         words({u"invoice_number", u"invoice_no", u"invoice", u"number", u"رقم_الفاتورة", u"رقم_الحركة", u"رقم_المستند",
                u"رقم_السند", u"رقم_الحركة_المحاسبية"})},
        {QStringLiteral("client_ref"), words({u"client_ref", u"invoice_ref", u"مرجع_الفاتورة"})},
        {QStringLiteral("type"), words({u"type", u"invoice_type", u"نوع_الفاتورة", u"النوع", u"نوع_الحركة", u"نوع_السند"})},
        {QStringLiteral("date"), words({u"date", u"invoice_date", u"occurred_at", u"التاريخ", u"تاريخ_الفاتورة",
                                        u"تاريخ_الحركة", u"تاريخ_المستند"})},
        {QStringLiteral("party"),
         words({u"party", u"party_name", u"customer", u"customer_name", u"supplier", u"supplier_name", u"account",
                u"account_name", u"الحساب", u"الزبون", u"العميل", u"المورد", u"اسم_الحساب"})},
        {QStringLiteral("warehouse"), words({u"warehouse", u"warehouse_name", u"store", u"المخزن", u"المستودع", u"اسم_المخزن"})},
        {QStringLiteral("product"), words({u"product", u"product_name", u"item", u"item_name", u"الصنف", u"اسم_الصنف",
                                           u"المادة", u"اسم_المادة"})},
        {QStringLiteral("product_ref"), words({u"product_ref", u"مرجع_الصنف"})},
        {QStringLiteral("sku"), words({u"sku", u"product_code", u"رمز_الصنف", u"كود_الصنف"})},
        {QStringLiteral("unit"), words({u"unit", u"unit_name", u"الوحدة", u"وحدة_القياس"})},
        {QStringLiteral("unit_ref"), words({u"unit_ref", u"مرجع_الوحدة"})},
        {QStringLiteral("quantity"), words({u"quantity", u"qty", u"الكمية", u"كمية"})},
        {QStringLiteral("unit_price"), words({u"unit_price", u"price", u"سعر_الوحدة", u"السعر_الافرادي", u"سعر_الوحدة_الافرادي",
                                              u"سعر_المفرد", u"السعر", u"سعر_البيع", u"سعر_الشراء"})},
        {QStringLiteral("paid_amount"), words({u"paid_amount", u"paid", u"amount_paid", u"المدفوع", u"المبلغ_المدفوع",
                                               u"المبلغ_المقبوض", u"قيمة_المدفوع", u"المقبوض"})},
        {QStringLiteral("discount"), words({u"discount", u"الخصم", u"خصم"})},
        {QStringLiteral("payment_status"), words({u"payment_status", u"حالة_الدفع", u"حالة_الفاتورة"})},
        {QStringLiteral("payment_method"), words({u"payment_method", u"method", u"طريقة_الدفع", u"طريقة_السداد"})},
        {QStringLiteral("notes"), words({u"notes", u"note", u"ملاحظات", u"ملاحظة"})},
        {QStringLiteral("barcode"), words({u"barcode", u"باركود", u"الباركود", u"كود_الصنف"})},
    };
    return table;
}

const SynonymTable& paymentSynonyms()
{
    static const SynonymTable table = {
        {QStringLiteral("date"), words({u"date", u"occurred_at", u"payment_date", u"التاريخ", u"تاريخ_الدفعة"})},
        {QStringLiteral("invoice_number"), words({u"invoice_number", u"invoice_no", u"رقم_الفاتورة", u"رقم_المستند"})},
        {QStringLiteral("type"), words({u"type", u"invoice_type", u"نوع_الفاتورة", u"نوع_الحركة"})},
        {QStringLiteral("party"), words({u"party", u"party_name", u"account", u"account_name", u"الحساب", u"اسم_الحساب"})},
        {QStringLiteral("direction"), words({u"direction", u"اتجاه", u"الاتجاه", u"نوع_الحركة"})},
        {QStringLiteral("method"), words({u"method", u"payment_method", u"طريقة_الدفع", u"طريقة_السداد"})},
        {QStringLiteral("amount"), words({u"amount", u"payment_amount", u"المبلغ", u"قيمة_الدفعة", u"مبلغ_الدفعة"})},
        {QStringLiteral("reference"), words({u"reference", u"ref", u"المرجع", u"رقم_المرجع"})},
        {QStringLiteral("notes"), words({u"notes", u"note", u"ملاحظات", u"ملاحظة"})},
        {QStringLiteral("client_ref"), words({u"client_ref", u"client_reference", u"payment_ref", u"مرجع_الدفعة", u"مرجع_النظام"})},
    };
    return table;
}

const SynonymTable& paymentMethodSynonyms()
{
    static const SynonymTable table = {
        {QStringLiteral("name"), words({u"name", u"method", u"payment_method", u"اسم_الطريقة", u"طريقة_الدفع"})},
        {QStringLiteral("client_ref"), words({u"client_ref", u"reference", u"مرجع_الطريقة", u"مرجع"})},
        {QStringLiteral("sort_order"), words({u"sort_order", u"order", u"الترتيب", u"التسلسل"})},
        {QStringLiteral("is_active"), words({u"is_active", u"active", u"نشطة", u"فعال"})},
    };
    return table;
}

QString canonicalInvoiceHeader(const QString& title) { return store_import::canonicalKey(invoiceSynonyms(), title); }
QString canonicalPaymentHeader(const QString& title) { return store_import::canonicalKey(paymentSynonyms(), title); }
QString canonicalPaymentMethodHeader(const QString& title)
{
    return store_import::canonicalKey(paymentMethodSynonyms(), title);
}

// Only these four count towards the invoice header score; the other columns of the table are
// recognised but do not raise it.
const QStringList& requiredInvoiceKeys()
{
    static const QStringList keys = {QStringLiteral("type"), QStringLiteral("product"), QStringLiteral("quantity"),
                                     QStringLiteral("unit_price")};
    return keys;
}

int invoiceHeaderScore(const QStringList& row) { return store_import::countKeys(invoiceSynonyms(), requiredInvoiceKeys(), row); }

int paymentHeaderScore(const QStringList& row)
{
    // The type, reference and notes columns are known to the payment table but left out here, so
    // they do not help a row pass for the title row.
    static const QStringList keys = {QStringLiteral("date"),   QStringLiteral("invoice_number"), QStringLiteral("party"),
                                     QStringLiteral("direction"), QStringLiteral("method"), QStringLiteral("amount"),
                                     QStringLiteral("client_ref")};
    return store_import::countKeys(paymentSynonyms(), keys, row);
}

int paymentMethodHeaderScore(const QStringList& row)
{
    // is_active is recognised as a column but does not count towards the score.
    static const QStringList keys = {QStringLiteral("name"), QStringLiteral("client_ref"), QStringLiteral("sort_order")};
    return store_import::countKeys(paymentMethodSynonyms(), keys, row);
}

// Gives "purchase", "sale" or an empty string. English words must be the whole cell, while Arabic
// ones may stand inside a longer text, such as a full document title.
QString invoiceType(const QString& text)
{
    const QString type = normalizeSearch(text);
    // Purchase is tested first, so a text holding both a purchase word and a sale word counts as a
    // purchase.
    if (type == QLatin1String("purchase") || type == QLatin1String("buy") || type.contains(QStringLiteral("شراء"))
        || type.contains(QStringLiteral("مشتريات")))
        return QStringLiteral("purchase");
    if (type == QLatin1String("sale") || type.contains(QStringLiteral("بيع")) || type.contains(QStringLiteral("مبيعات")))
        return QStringLiteral("sale");
    return QString();
}

// The whole cell must be one of the listed words; part of a longer text does not count. Invoice
// kinds are accepted as well: a sale brings money in and a purchase sends it out. Anything else
// gives an empty string.
QString importPaymentDirection(const QString& text)
{
    static const QStringList in = words({u"in", u"income", u"received", u"receive", u"قبض", u"وارد", u"تحصيل", u"استلام",
                                         u"دخل", u"sale", u"بيع", u"مبيعات"});
    static const QStringList out = words({u"out", u"expense", u"disbursement", u"صرف", u"دفع", u"خارج", u"مصروف", u"تسديد",
                                          u"purchase", u"شراء", u"مشتريات"});
    const QString word = normalizeSearch(text);
    if (in.contains(word))
        return QStringLiteral("in");
    if (out.contains(word))
        return QStringLiteral("out");
    return QString();
}

bool isPaidStatus(const QString& text)
{
    static const QStringList paid = words({u"paid", u"مدفوعة", u"مدفوع", u"مسددة", u"مسدد"});
    // This check only trims and lower-cases the cell, so " PAID " matches. An empty or unknown
    // status counts as not paid.
    return paid.contains(text.trimmed().toLower());
}

// Only a listed word gives true. An empty or unknown cell gives false, so it does not mark a
// payment method as inactive.
bool isInactiveWord(const QString& text)
{
    static const QStringList inactive = words({u"0", u"false", u"no", u"لا", u"غير_فعال", u"inactive"});
    return inactive.contains(normalizeSearch(text));
}

// Tries three forms in turn: an ISO date, a spreadsheet day serial, then day, month and year. A
// text that fits none gives nothing.
std::optional<DateTime> parseImportDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const std::optional<DateTime> iso = parseIso(trimmed))
        return iso;
    // The \d of the patterns below matches ASCII digits only, so a date typed in Arabic digits
    // would fail without this step.
    const QString ascii = asciiDigits(trimmed);
    // Only a text that is a number is a day serial: 5/3/24 is a date, not the serial 5324.
    static const QRegularExpression plainNumber(QStringLiteral("^[0-9,\u066C]+([.\u066B][0-9]*)?$"));
    if (plainNumber.match(ascii).hasMatch()) {
        const std::optional<double> serial = spreadsheet::parseNumber(ascii);
        // A number outside this range gives no date: it goes on to the day-month-year pattern,
        // which needs two separators and cannot match a plain number.
        if (serial && *serial >= 1 && *serial <= 100000) {
            // The fraction of a serial is the time of day; rounding down drops it, so 45000.75 is
            // read as 45000.
            const auto days = std::chrono::days(std::int64_t(std::floor(*serial)));
            // Day zero is 30 December 1899, so serial 1 is the 31st and 45000 is 15 March 2023.
            // This start agrees with spreadsheet dates from 1 March 1900 (serial 61) on.
            const auto epoch = std::chrono::sys_days(std::chrono::year(1899) / 12 / 30);
            return DateTime{TimePoint(epoch + days), true};
        }
    }
    // The day comes first, so 5/3/24 is 5 March 2024. Dots, slashes and hyphens are all accepted
    // as separators.
    static const QRegularExpression dayMonthYear(QStringLiteral("^(\\d{1,2})[./-](\\d{1,2})[./-](\\d{2,4})$"));
    const QRegularExpressionMatch match = dayMonthYear.match(ascii);
    if (!match.hasMatch())
        return std::nullopt;
    const int day = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    int year = match.captured(3).toInt();
    // Two-digit years from 00 to 69 belong to the 2000s and those from 70 to 99 to the 1900s: 69
    // is 2069, 70 is 1970.
    if (year < 100)
        year += year < 70 ? 2000 : 1900;
    // Out-of-range days and months roll over as a calendar computation does: 31/02 is 2 March.
    return localMidnight(QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1));
}

// All the tests are made on one product before the next is looked at, so list order outranks the
// kind of match: an earlier product that fits by name is returned before a later one that fits by
// reference.
std::optional<Json> findProduct(const Json& products, const LineProduct& line)
{
    const QString sku = normalizeSearch(line.sku);
    const QString name = normalizeSearch(line.name);
    for (const Json& product : products) {
        if (!product.is_object())
            continue;
        // References are compared exactly as written, while codes and names are compared in their
        // normalised form.
        if (!line.productRef.isEmpty() && textOf(product, "clientRef") == line.productRef)
            return product;
        if (!sku.isEmpty() && normalizeSearch(textOf(product, "sku")) == sku)
            return product;
        // A barcode belongs to a unit, so a product matches when any of its units carries it. Only
        // the unit's side is trimmed here; the line's barcode must come already trimmed.
        if (!line.barcode.isEmpty()) {
            const Json units = store_screen::listOf(product, "units");
            if (std::any_of(units.begin(), units.end(),
                            [&](const Json& unit) { return textOf(unit, "barcode").trimmed() == line.barcode; }))
                return product;
        }
        if (normalizeSearch(textOf(product, "name")) == name)
            return product;
    }
    return std::nullopt;
}

// Tries the named warehouse, then the default one, then the first in the list. A name that matches
// nothing therefore still gives a warehouse, and the result is empty only when the list holds no
// objects.
std::optional<Json> findWarehouse(const Json& warehouses, const QString& name)
{
    const QString key = normalizeSearch(name);
    // Without this test an empty name would match a warehouse that has no name, ahead of the
    // default one.
    if (!key.isEmpty())
        for (const Json& warehouse : warehouses)
            if (warehouse.is_object() && normalizeSearch(textOf(warehouse, "name")) == key)
                return warehouse;
    for (const Json& warehouse : warehouses)
        if (warehouse.is_object() && json::toBool(json::find(warehouse, "isDefault")).value_or(false))
            return warehouse;
    for (const Json& warehouse : warehouses)
        if (warehouse.is_object())
            return warehouse;
    return std::nullopt;
}

std::optional<Json> findParty(const Json& parties, const QString& name)
{
    const QString key = normalizeSearch(name);
    // A blank name gives no party, rather than the first party whose own name is blank.
    if (key.isEmpty())
        return std::nullopt;
    for (const Json& party : parties)
        if (party.is_object() && normalizeSearch(textOf(party, "name")) == key)
            return party;
    return std::nullopt;
}

std::optional<Json> findPaymentMethod(const Json& methods, const QString& clientRef, const QString& name)
{
    const QString key = normalizeSearch(name);
    for (const Json& method : methods) {
        if (!method.is_object())
            continue;
        // The reference and the name are both tried on one method before the next, so an earlier
        // method with the right name is returned before a later one with the right reference.
        if (!clientRef.isEmpty() && textOf(method, "clientRef") == clientRef)
            return method;
        if (normalizeSearch(textOf(method, "name")) == key)
            return method;
    }
    return std::nullopt;
}

// A reference written in the sheet is used as it stands, apart from trimming. Without one it is
// derived from the invoice number, and with neither there is nothing to tell invoices apart by, so
// the result is empty.
std::optional<QString> invoiceReference(const QString& clientRefCell, const QString& ownerId, const QString& type,
                                        const QString& invoiceNumber)
{
    if (!clientRefCell.trimmed().isEmpty())
        return clientRefCell.trimmed();
    if (invoiceNumber.trimmed().isEmpty())
        return std::nullopt;
    // A version 5 UUID depends only on its text, so importing the same number again gives the same
    // reference. Owner and type are part of it: sale 12 and purchase 12 get different ones.
    // Changing this text, even its order or separators, would give already imported invoices new
    // references.
    return uuid::v5Url(QStringLiteral("store-invoice-import:") + ownerId + QLatin1Char(':') + type + QLatin1Char(':')
                       + normalizeSearch(invoiceNumber));
}

QString paymentReference(const PaymentReferenceInput& in)
{
    if (!in.clientRefCell.trimmed().isEmpty())
        return in.clientRefCell.trimmed();
    const QString number = normalizeSearch(in.invoiceNumber);
    // The invoice number identifies what was paid; the party's name stands in only when the row
    // has no number.
    const QString subject = number.isEmpty() ? normalizeSearch(in.party) : number;
    // The row number keeps apart two payments that are otherwise equal, such as two of 50 on the
    // same day for one invoice. It also means that a payment moved to another row gets another
    // reference. The order and form of these parts must stay the same for a repeated import to
    // give the same references.
    const QStringList parts = {QStringLiteral("store-payment-import"),
                               in.ownerId,
                               subject,
                               in.direction,
                               in.date.trimmed(),
                               QString::fromStdString(numberText(in.amount)),
                               normalizeSearch(in.method),
                               QString::number(in.row)};
    return uuid::v5Url(parts.join(QLatin1Char(':')));
}

QString paymentMethodReference(const std::optional<Json>& existing, const QString& clientRefCell,
                               const QString& ownerId, const QString& name)
{
    // The reference already stored wins over the one in the sheet, so a known method keeps its
    // identity. An existing record without a reference goes on to the cell and then to the derived
    // one.
    if (existing) {
        const QString stored = textOf(*existing, "clientRef");
        if (!stored.isEmpty())
            return stored;
    }
    if (!clientRefCell.trimmed().isEmpty())
        return clientRefCell.trimmed();
    // Derived from the owner and the normalised name, so spellings that normalise alike share one
    // reference, and a method whose name really changes gets a new one.
    return uuid::v5Url(QStringLiteral("store-payment-method:") + ownerId + QLatin1Char(':') + normalizeSearch(name));
}

} // namespace invoice_import

std::optional<Json> StoreInvoiceImportMatching::resolveUnit(const QString& unitRef, const QString& unitName,
                                                            const Normalize& normalize, const Json& units)
{
    // Entries that are not objects are left out first, so the front of this list is a usable unit.
    // A value that is not an array leaves the list empty, and no unit is found.
    Json list = Json::array();
    if (units.is_array())
        for (const Json& unit : units)
            if (unit.is_object())
                list.push_back(unit);
    const bool noRef = unitRef.trimmed().isEmpty();
    const bool noName = unitName.trimmed().isEmpty();
    // A line that names no unit at all gets the base unit or, when none is marked as base, the
    // first one.
    if (noRef && noName) {
        for (const Json& unit : list)
            if (invoice_import::isBaseUnit(unit))
                return unit;
        return list.empty() ? std::nullopt : std::optional<Json>(list.front());
    }
    const QString name = normalize(unitName);
    // Once a reference or a name is given, no match means no unit. Falling back to the base unit
    // here would count the quantity in the wrong unit, for instance 3 boxes as 3 pieces.
    for (const Json& unit : list) {
        if (!noRef && store_screen::textOf(unit, "clientRef") == unitRef)
            return unit;
        // The name in the sheet may be the unit's name or its code. The blank test matters when
        // only a reference was given: an empty name would otherwise match a unit that has no code.
        if (!noName
            && (normalize(store_screen::textOf(unit, "name")) == name || normalize(store_screen::textOf(unit, "code")) == name))
            return unit;
    }
    return std::nullopt;
}

// `normalizedNumber` must already have gone through the same `normalize`, as only the stored
// numbers are normalised here. The type has to match too, so a sale and a purchase may share a
// number.
bool StoreInvoiceImportMatching::hasDuplicateInvoice(const Json& invoices, const QString& type,
                                                     const QString& normalizedNumber, const Normalize& normalize)
{
    // Invoices without a number are not duplicates of each other, however many there are.
    if (normalizedNumber.isEmpty())
        return false;
    return std::any_of(invoices.begin(), invoices.end(), [&](const Json& invoice) {
        return invoice.is_object() && store_screen::textOf(invoice, "type") == type
               && normalize(store_screen::textOf(invoice, "invoiceNumber")) == normalizedNumber;
    });
}

} // namespace pelvora
