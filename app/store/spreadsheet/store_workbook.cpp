/*
 * Builds the workbooks of the store: the whole-store export, the items export and the two import
 * templates. Each builder walks JSON records, reads their fields through small helpers that turn
 * missing values into blanks or defaults, and appends rows whose cells stand in the order of the
 * sheet's titles. Columns tied to a right are dropped from titles and rows by the same flags, so
 * the two stay aligned. Nothing is saved here; the callers get a workbook or a file name.
 */
#include "app/store/spreadsheet/store_workbook.h"

#include "app/store/service/store_records.h"

#include <QHash>

#include <optional>

namespace pelvora::store_workbook {

namespace {

using store_screen::Records;
using store_screen::recordsOf;
using store_screen::textOf;

QVariant at(const Json& record, const char* key) { return cell(json::find(record, key)); }

// Gives an id as text for comparing, and empty text when there is none. The lookups below treat
// empty text as no id, so records without ids don't match one another there.
QString idText(const Json& record, const char* key)
{
    const Json* value = json::find(record, key);
    return json::hasValue(value) ? json::qtext(*value) : QString();
}

// One lasting empty object, so a helper that returns a reference has something to refer to when no
// record exists. Its fields read as blank cells.
const Json& noRecord()
{
    static const Json none = Json::object();
    return none;
}

// The item's base unit: the first with "isBase" true, else its first unit.
const Json& baseUnit(const Json& product)
{
    const Records units = recordsOf(product, "units");
    // A flag that is missing or can't be read as a boolean counts as false, so the search goes on
    // to the next unit.
    for (const Json& unit : units)
        if (json::toBool(json::find(unit, "isBase")).value_or(false))
            return unit;
    return units.empty() ? noRecord() : *units.begin();
}

// A plain scan, used for the units of one product; an empty id gives null without looking at the
// list.
const Json* findById(const Records& list, const QString& id)
{
    if (id.isEmpty())
        return nullptr;
    for (const Json& record : list)
        if (idText(record, "id") == id)
            return &record;
    return nullptr;
}

// The records of a list by id, the first of each id as findById finds it: the lines and payments
// look their item and invoice up here, so the sheets grow with the records, not with their product.
class RecordsById {
public:
    // Stores pointers to the records, not copies, so the records must outlive the index. Records
    // without an id are left out, and a repeated id keeps its first record: ids a, b, a give two
    // entries.
    explicit RecordsById(const Records& list)
    {
        for (const Json& record : list)
            if (const QString id = idText(record, "id"); !id.isEmpty() && !byId.contains(id))
                byId.insert(id, &record);
    }

    // Null for an unknown id, and for an empty one too, since none was ever inserted.
    const Json* find(const QString& id) const
    {
        const auto found = byId.constFind(id);
        return found == byId.cend() ? nullptr : *found;
    }

private:
    QHash<QString, const Json*> byId;
};

// A column of a sheet and whether the user's rights let it appear; a column given only a title is
// present.
struct Column {
    QString title;
    bool present = true;
};

// Keeps the titles of the present columns. The rows of the sheet must go through rowOf with the
// same list, or the cells would no longer stand under their titles.
XlsxSheet sheetOf(const QString& name, const QList<Column>& columns)
{
    QStringList titles;
    for (const Column& column : columns)
        if (column.present)
            titles.append(column.title);
    return styledSheet(name, titles);
}

// One row's cells, the columns without their right dropped.
QVariantList rowOf(const QList<Column>& columns, const QVariantList& values)
{
    QVariantList row;
    // The values are given for all columns, present or not, and matched by index. Without the
    // profits right, index 4 of the nine inventory columns is dropped, leaving eight cells under
    // eight titles. A list shorter than the columns gives an empty QVariant for what it lacks.
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].present)
            row.append(values.value(i));
    return row;
}

// Anything but "purchase", a missing type included, is labelled as a sale.
QString invoiceType(const Json& invoice)
{
    return textOf(invoice, "type") == QLatin1String("purchase") ? QStringLiteral("شراء") : QStringLiteral("بيع");
}

} // namespace

QVariant cell(const Json* value)
{
    // A missing value becomes empty text, so the cell still takes its place in the row and the
    // later ones don't shift.
    if (!json::hasValue(value))
        return QString();
    // Numbers stay numbers, integers becoming doubles, so that a spreadsheet can calculate with
    // them.
    if (value->is_number())
        return value->get<double>();
    // The word for true is one that isTrueWord accepts, so a flag exported here reads as yes when
    // the sheet is imported again.
    if (value->is_boolean())
        return value->get<bool>() ? QStringLiteral("نعم") : QStringLiteral("لا");
    return json::qtext(*value);
}

XlsxSheet styledSheet(const QString& name, const QStringList& titles, double firstWidth, double otherWidth)
{
    XlsxSheet sheet;
    sheet.name = name;
    sheet.titles = titles;
    sheet.titleStyle.fill = QColor(0x0F, 0x76, 0x6E);
    sheet.titleStyle.font = Qt::white;
    sheet.titleStyle.height = 26;
    // One width per title: three titles with widths 28 and 18 give 28, 18, 18.
    for (qsizetype i = 0; i < titles.size(); ++i)
        sheet.columnWidths.append(i == 0 ? firstWidth : otherWidth);
    return sheet;
}

XlsxWorkbook build(const Json& snapshot, StoreWorkbookRights rights, const AppLocalizer& texts)
{
    const Records products = recordsOf(snapshot, "products");
    const Records parties = recordsOf(snapshot, "parties");
    const Records warehouses = recordsOf(snapshot, "warehouses");
    const Records invoices = recordsOf(snapshot, "invoices");
    const Records payments = recordsOf(snapshot, "payments");
    const Records methods = recordsOf(snapshot, "paymentMethods");
    const bool profits = rights.profits;
    // The one sheet variable below is reused: append stores a copy, and assigning a fresh sheet
    // clears the rows of the one before.
    XlsxWorkbook book;

    const QList<Column> inventory = {{QStringLiteral("اسم الصنف")},   {QStringLiteral("الوحدة الأساسية")},
                                     {QStringLiteral("الباركود")},    {QStringLiteral("سعر البيع")},
                                     {QStringLiteral("سعر الشراء"), profits}, {QStringLiteral("الحد الأدنى")},
                                     {QStringLiteral("الرصيد الحالي")}, {QStringLiteral("رمز الصنف")},
                                     {QStringLiteral("مرجع الصنف")}};
    XlsxSheet sheet = sheetOf(QStringLiteral("Inventory"), inventory);
    for (const Json& product : products) {
        // Barcode and purchase price belong to the base unit, while the sale price and the
        // quantities come from the product itself.
        const Json& base = baseUnit(product);
        // The base unit's purchase price comes first, and the product's average cost stands in
        // only when that price has no value. Both are worked out for any user; rowOf drops the
        // cell without the profits right.
        const Json* purchase = json::find(base, "purchasePrice");
        sheet.rows.append(rowOf(inventory, {at(product, "name"), at(product, "baseUnit"), at(base, "barcode"),
                                            at(product, "defaultSalePrice"),
                                            json::hasValue(purchase) ? cell(purchase) : at(product, "averagePurchaseCost"),
                                            at(product, "minimumStock"), at(product, "stockQuantity"),
                                            at(product, "sku"), at(product, "clientRef")}));
    }
    book.sheets.append(sheet);

    const QList<Column> units = {{QStringLiteral("مرجع الصنف")}, {QStringLiteral("اسم الصنف")},
                                 {QStringLiteral("مرجع الوحدة")}, {QStringLiteral("اسم الوحدة")},
                                 {QStringLiteral("رمز الوحدة")}, {QStringLiteral("المعامل إلى الأساسية")},
                                 {QStringLiteral("أساسية")},     {QStringLiteral("الباركود")},
                                 {QStringLiteral("سعر البيع")},  {QStringLiteral("سعر الشراء"), profits}};
    sheet = sheetOf(QStringLiteral("Product Units"), units);
    // One row for each unit, with the product's reference and name repeated so that a row can be
    // traced to its product. A product without units gives no row here.
    for (const Json& product : products)
        for (const Json& unit : recordsOf(product, "units"))
            sheet.rows.append(rowOf(units, {at(product, "clientRef"), at(product, "name"), at(unit, "clientRef"),
                                            at(unit, "name"), at(unit, "code"), at(unit, "factorToBase"),
                                            at(unit, "isBase"), at(unit, "barcode"), at(unit, "salePrice"),
                                            at(unit, "purchasePrice")}));
    book.sheets.append(sheet);

    const QList<Column> accounts = {{QStringLiteral("مرجع الحساب")}, {QStringLiteral("نوع الحساب")},
                                    {QStringLiteral("اسم الحساب")}, {QStringLiteral("الهاتف")},
                                    {QStringLiteral("ملاحظات")},    {QStringLiteral("له"), rights.debts || rights.reports},
                                    {QStringLiteral("عليه"), profits}, {QStringLiteral("حد الدين"), rights.debts}};
    sheet = sheetOf(QStringLiteral("Accounts"), accounts);
    // Without the debts right the sheet is still added, with its titles and no rows. With it, the
    // payable column also needs the profits right, so a user with debts alone gets seven of the
    // eight columns.
    if (rights.debts)
        for (const Json& party : parties)
            sheet.rows.append(rowOf(accounts, {at(party, "clientRef"),
                                               store_screen::partyTypeLabel(textOf(party, "type"), texts),
                                               at(party, "name"), at(party, "phone"), at(party, "notes"),
                                               at(party, "receivableBalance"), at(party, "payableBalance"),
                                               at(party, "creditLimit")}));
    book.sheets.append(sheet);

    sheet = styledSheet(QStringLiteral("Warehouses"),
                        {QStringLiteral("مرجع المخزن"), QStringLiteral("اسم المخزن"), QStringLiteral("الرمز"),
                         QStringLiteral("افتراضي"), QStringLiteral("نشط"), QStringLiteral("ملاحظات")});
    for (const Json& warehouse : warehouses)
        sheet.rows.append({at(warehouse, "clientRef"), at(warehouse, "name"), at(warehouse, "code"),
                           at(warehouse, "isDefault"), at(warehouse, "isActive"), at(warehouse, "notes")});
    book.sheets.append(sheet);

    sheet = styledSheet(QStringLiteral("Warehouse Stocks"),
                        {QStringLiteral("مرجع الصنف"), QStringLiteral("اسم الصنف"), QStringLiteral("مرجع المخزن"),
                         QStringLiteral("اسم المخزن"), QStringLiteral("الكمية"), QStringLiteral("الحد الأدنى")});
    for (const Json& product : products) {
        const Records stocks = recordsOf(product, "warehouseStocks");
        // One row for each pair of product and warehouse, stock entry or not: 3 products and 2
        // warehouses give 6 rows.
        for (const Json& warehouse : warehouses) {
            const QString id = idText(warehouse, "id");
            const Json* stock = nullptr;
            // The first entry for the warehouse is used, and the search stops there.
            for (const Json& entry : stocks)
                if (idText(entry, "warehouseId") == id) {
                    stock = &entry;
                    break;
                }
            const Json* quantity = stock ? json::find(*stock, "quantity") : nullptr;
            const Json* minimum = stock ? json::find(*stock, "minimumStock") : nullptr;
            // A pair without an entry gets quantity 0 and the product's own minimum. With an
            // entry, each value falls back separately, so an entry holding just a quantity of 4
            // gives 4 and the product's minimum.
            sheet.rows.append({at(product, "clientRef"), at(product, "name"), at(warehouse, "clientRef"),
                               at(warehouse, "name"), json::hasValue(quantity) ? cell(quantity) : QVariant(0.0),
                               json::hasValue(minimum) ? cell(minimum) : at(product, "minimumStock")});
        }
    }
    book.sheets.append(sheet);

    sheet = styledSheet(QStringLiteral("Invoices"),
                        {QStringLiteral("رقم الفاتورة"), QStringLiteral("مرجع الفاتورة"), QStringLiteral("النوع"),
                         QStringLiteral("التاريخ"), QStringLiteral("الحساب"), QStringLiteral("المخزن"),
                         QStringLiteral("المجموع"), QStringLiteral("الخصم"), QStringLiteral("الإجمالي"),
                         QStringLiteral("المدفوع"), QStringLiteral("المتبقي"), QStringLiteral("طريقة الدفع"),
                         QStringLiteral("حالة الدفع"), QStringLiteral("ملاحظات")});
    for (const Json& invoice : invoices)
        sheet.rows.append({at(invoice, "invoiceNumber"), at(invoice, "clientRef"), invoiceType(invoice),
                           at(invoice, "occurredAt"), at(invoice, "partyName"), at(invoice, "warehouseName"),
                           at(invoice, "subtotal"), at(invoice, "discount"), at(invoice, "total"),
                           at(invoice, "paidAmount"), at(invoice, "dueAmount"), at(invoice, "paymentMethodName"),
                           at(invoice, "paymentStatus"), at(invoice, "notes")});
    book.sheets.append(sheet);

    const QList<Column> lines = {
        {QStringLiteral("رقم الفاتورة")}, {QStringLiteral("مرجع الفاتورة")}, {QStringLiteral("النوع")},
        {QStringLiteral("التاريخ")},      {QStringLiteral("اسم الحساب")},    {QStringLiteral("المخزن")},
        {QStringLiteral("المبلغ المدفوع")}, {QStringLiteral("الخصم")},        {QStringLiteral("طريقة الدفع")},
        {QStringLiteral("ملاحظات")},      {QStringLiteral("الصنف")},         {QStringLiteral("الوحدة")},
        {QStringLiteral("الكمية")},       {QStringLiteral("سعر الوحدة")},    {QStringLiteral("الإجمالي")},
        {QStringLiteral("مرجع الصنف")},   {QStringLiteral("رمز الصنف")},     {QStringLiteral("مرجع الوحدة")},
        {QStringLiteral("باركود الوحدة")}, {QStringLiteral("التكلفة"), profits}, {QStringLiteral("الربح"), profits}};
    sheet = sheetOf(QStringLiteral("Invoice Lines"), lines);
    // Indexed once before the loops, so a line finds its product by hash and not by a scan of all
    // products.
    const RecordsById productsById(products);
    for (const Json& invoice : invoices) {
        // For a purchase, the unit price and line total are what the store paid, so without the
        // profits right they are blanked. The columns remain, because the lines of sales still
        // fill them.
        const bool hidePrices = !profits && textOf(invoice, "type") == QLatin1String("purchase");
        // The invoice's own fields repeat on each of its lines, so paid amount and discount must
        // not be summed down the sheet: an invoice paid 50 with two lines shows 50 twice. An
        // invoice without lines has no row here.
        for (const Json& line : recordsOf(invoice, "items")) {
            const Json* product = productsById.find(idText(line, "productId"));
            // The unit is sought among the units of the line's product, so without the product
            // there is no unit either.
            const Json* unit = product ? findById(recordsOf(*product, "units"), idText(line, "productUnitId")) : nullptr;
            // A line whose product or unit isn't found is still written, with the names stored on
            // the line itself; just the references, code and barcode stay blank.
            const Json& p = product ? *product : noRecord();
            const Json& u = unit ? *unit : noRecord();
            // The 21 values follow the order of the columns above. Cost and profit come last, and
            // rowOf drops both without the profits right, leaving 19.
            sheet.rows.append(rowOf(
                lines, {at(invoice, "invoiceNumber"), at(invoice, "clientRef"), invoiceType(invoice),
                        at(invoice, "occurredAt"), at(invoice, "partyName"), at(invoice, "warehouseName"),
                        at(invoice, "paidAmount"), at(invoice, "discount"), at(invoice, "paymentMethodName"),
                        at(invoice, "notes"), at(line, "productName"), at(line, "unitName"), at(line, "quantity"),
                        hidePrices ? QVariant(QString()) : at(line, "unitPrice"),
                        hidePrices ? QVariant(QString()) : at(line, "lineTotal"), at(p, "clientRef"), at(p, "sku"),
                        at(u, "clientRef"), at(u, "barcode"), at(line, "costTotal"), at(line, "profitTotal")}));
        }
    }
    book.sheets.append(sheet);

    sheet = styledSheet(QStringLiteral("Payments"),
                        {QStringLiteral("التاريخ"), QStringLiteral("رقم الفاتورة"), QStringLiteral("الحساب"),
                         QStringLiteral("الاتجاه"), QStringLiteral("طريقة الدفع"), QStringLiteral("المبلغ"),
                         QStringLiteral("المرجع"), QStringLiteral("ملاحظات"), QStringLiteral("مرجع الدفعة")});
    // Made only when the loop will filter. The dereference below relies on this, as it stands
    // under the same condition.
    const std::optional<RecordsById> invoicesById = profits ? std::nullopt : std::optional<RecordsById>(invoices);
    for (const Json& payment : payments) {
        if (!profits) {
            // Without the profits right, money going out is left out of the sheet.
            if (textOf(payment, "direction") == QLatin1String("out"))
                continue;
            // The direction alone is not enough: a payment the other way on a purchase invoice is
            // left out too. A payment with no invoice, or with one not in the snapshot, is kept.
            const Json* invoice = invoicesById->find(idText(payment, "invoiceId"));
            if (invoice && textOf(*invoice, "type") == QLatin1String("purchase"))
                continue;
        }
        // The "method" field is preferred, with "paymentMethod" read when it has no value.
        const Json* method = json::find(payment, "method");
        sheet.rows.append({at(payment, "occurredAt"), at(payment, "invoiceNumber"), at(payment, "partyName"),
                           at(payment, "direction"), json::hasValue(method) ? cell(method) : at(payment, "paymentMethod"),
                           at(payment, "amount"), at(payment, "reference"), at(payment, "notes"),
                           at(payment, "clientRef")});
    }
    book.sheets.append(sheet);

    sheet = styledSheet(QStringLiteral("Payment Methods"), {QStringLiteral("مرجع الطريقة"), QStringLiteral("اسم الطريقة"),
                                                           QStringLiteral("الترتيب"), QStringLiteral("نشطة")});
    for (const Json& method : methods)
        sheet.rows.append({at(method, "clientRef"), at(method, "name"), at(method, "sortOrder"), at(method, "isActive")});
    book.sheets.append(sheet);
    return book;
}

QString fileName(const QDate& localDate)
{
    // No extension is added, since the save step is given it separately. An invalid date formats
    // as empty text and leaves just the prefix.
    return QStringLiteral("store_data_") + localDate.toString(QStringLiteral("yyyy-MM-dd"));
}

XlsxWorkbook itemsExport(const Json& snapshot, bool canViewProfits)
{
    // Numbers are always real cells: a text that reads as one is that number, anything else 0.
    const auto number = [](const Json* value) { return QVariant(json::toDouble(value).value_or(0.0)); };
    // Barcodes, codes and references go out as text, so a barcode stored as the text "0123" keeps
    // its leading zero.
    const auto text = [](const Json& record, const char* key) { return QVariant(textOf(record, key)); };
    QStringList titles = {QStringLiteral("اسم الصنف"), QStringLiteral("الوحدة الأساسية")};
    // The purchase price is third both here and in the row below. The two conditions must stay the
    // same, or the cells after it would stand one column off their titles.
    if (canViewProfits)
        titles.append(QStringLiteral("سعر الشراء"));
    titles << QStringLiteral("سعر البيع") << QStringLiteral("الحد الأدنى") << QStringLiteral("الباركود")
           << QStringLiteral("الكمية الحالية") << QStringLiteral("رمز الصنف") << QStringLiteral("مرجع الصنف");
    XlsxSheet sheet = styledSheet(QStringLiteral("Inventory"), titles, 28, 18);
    for (const Json& product : recordsOf(snapshot, "products")) {
        const Json& base = baseUnit(product);
        QVariantList row = {text(product, "name"), text(product, "baseUnit")};
        if (canViewProfits) {
            const Json* purchase = json::find(base, "purchasePrice");
            // The choice between the two prices comes before the conversion, so a base unit price
            // that has a value but isn't a number gives 0, not the average cost.
            row.append(number(json::hasValue(purchase) ? purchase : json::find(product, "averagePurchaseCost")));
        }
        row << number(json::find(product, "defaultSalePrice")) << number(json::find(product, "minimumStock"))
            << text(base, "barcode") << number(json::find(product, "stockQuantity")) << text(product, "sku")
            << text(product, "clientRef");
        sheet.rows.append(row);
    }
    return {{sheet}};
}

QString itemsExportFileName(const QDate& localDate)
{
    return QStringLiteral("inventory_") + localDate.toString(QStringLiteral("yyyy-MM-dd"));
}

// The titles are worded as in itemsExport, without the item reference, so a filled template and an
// exported sheet name their columns alike. With the profits right there are eight columns,
// otherwise seven.
XlsxWorkbook productsTemplate(bool canViewProfits)
{
    XlsxSheet sheet;
    sheet.name = QStringLiteral("Import");
    sheet.styleTitles = false;
    sheet.titles = {QStringLiteral("اسم الصنف"), QStringLiteral("الوحدة الأساسية")};
    // The sample row grows in step with the titles, with its price added under the same condition.
    // Prices and quantities are numbers, while barcode and code are text.
    QVariantList sample = {QStringLiteral("مثال صنف"), QStringLiteral("piece")};
    if (canViewProfits) {
        sheet.titles.append(QStringLiteral("سعر الشراء"));
        sample.append(10.0);
    }
    sheet.titles << QStringLiteral("سعر البيع") << QStringLiteral("الحد الأدنى") << QStringLiteral("الباركود")
                 << QStringLiteral("الكمية الحالية") << QStringLiteral("رمز الصنف");
    sample << 15.0 << 5.0 << QStringLiteral("123456789") << 0.0 << QStringLiteral("ITEM-001");
    sheet.rows.append(sample);
    return {{sheet}};
}

// The four titles are also found in the Accounts sheet of the whole-store workbook, so both name
// these columns alike.
XlsxWorkbook accountsTemplate()
{
    XlsxSheet sheet;
    sheet.name = QStringLiteral("Accounts");
    sheet.styleTitles = false;
    sheet.titles = {QStringLiteral("نوع الحساب"), QStringLiteral("اسم الحساب"), QStringLiteral("الهاتف"),
                    QStringLiteral("ملاحظات")};
    // The phone is text, as a number would lose its leading zero. The empty last cell keeps the
    // row as long as the titles.
    sheet.rows.append({QStringLiteral("زبون"), QStringLiteral("مثال زبون"), QStringLiteral("0590000000"), QString()});
    return {{sheet}};
}

} // namespace pelvora::store_workbook
