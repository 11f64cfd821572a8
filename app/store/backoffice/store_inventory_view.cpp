// The inventory tab: search, stock filters, the items as a table or as cards, and the entries to
// the item forms and spreadsheets.

#include "app/auth/app_permissions.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_record_table.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_local_rules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pelvora {

using namespace store_screen;

namespace {

// Only a stored JSON boolean true counts. An absent key, null, the number 1 or the text "true" all
// give false, so an item is never marked public by a value of another type.
bool storedTrue(const Json& record, const char* key)
{
    const Json* value = json::find(record, key);
    return value && *value == Json(true);
}

// Makes one checkable chip. The text, enabled and checked states given here are starting values:
// fillProducts writes the labels and the enabling, and applyStockFilter sets which chip is
// checked.
QToolButton* filterChip(const char* name, const QString& text, bool selected, bool enabled, std::function<void(bool)> toggled,
                        QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setCheckable(true);
    button->setChecked(selected);
    button->setEnabled(enabled);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QToolButton{background:#F1F5F9;color:#0F172A;border:1px solid #E2E8F0;border-radius:14px;padding:5px 12px;}"
                       "QToolButton:checked{background:#E6FFFB;color:#0F766E;border-color:#0F766E;font-weight:700;}"
                       "QToolButton:disabled{color:#94A3B8;}"));
    // Connected to clicked and not to toggled: applyStockFilter calls setChecked on the chips, and
    // with toggled that would call back into the filter. The flag passed on is the state after the
    // click, so clicking a checked chip reports false.
    QObject::connect(button, &QToolButton::clicked, parent, [toggled](bool on) { toggled(on); });
    return button;
}

} // namespace

// The columns depend on the user's rights, and productRows appends its cells under the same two
// conditions in the same order. Change both together, or the cells stand under the wrong headings.
// With both rights there are 10 columns, with neither there are 8: the seven fixed ones and the
// status.
QList<ListColumn> StoreManagementScreen::productColumns() const
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const StoreRights rights = StoreRights::of(permissions());
    QList<ListColumn> columns{
        {texts.text(QStringLiteral("الصنف"), QStringLiteral("Item")), CellKind::Name},
        {texts.text(QStringLiteral("رمز الصنف"), QStringLiteral("SKU")), CellKind::Line},
        {texts.text(QStringLiteral("الباركود"), QStringLiteral("Barcode")), CellKind::Line},
        {texts.text(QStringLiteral("الوحدة"), QStringLiteral("Unit")), CellKind::Line},
        {texts.text(QStringLiteral("الرصيد"), QStringLiteral("Stock")), CellKind::Line},
        {texts.text(QStringLiteral("حد التنبيه"), QStringLiteral("Minimum")), CellKind::Line},
        {texts.text(QStringLiteral("سعر البيع"), QStringLiteral("Sale price")), CellKind::Amount},
    };
    if (rights.profits)
        columns.append({texts.text(QStringLiteral("سعر الشراء"), QStringLiteral("Cost price")), CellKind::Amount});
    columns.append({texts.text(QStringLiteral("الحالة"), QStringLiteral("Status")), CellKind::Chip});
    if (rights.inventory)
        columns.append({texts.text(QStringLiteral("إجراءات"), QStringLiteral("Actions")), CellKind::Action});
    return columns;
}

// Builds the table cells and the card of each product, and counts the products that are out of
// stock and low on the way. Both pointers must be valid, as they are set to 0 before counting.
// shownList must already be the inventory list, because KeptRows is given it.
QList<ListRow> StoreManagementScreen::productRows(int* outCount, int* lowCount) const
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const StoreRights rights = StoreRights::of(permissions());
    const QString minimum = texts.text(QStringLiteral("حد التنبيه"), QStringLiteral("Minimum")) + QStringLiteral(": ");
    const QString available = texts.text(QStringLiteral("المتوفر"), QStringLiteral("Available")) + QStringLiteral(": ");
    const QString shownPublic = texts.text(QStringLiteral("ظاهر للعامة"), QStringLiteral("Public"));
    const QString onlineSale = texts.text(QStringLiteral("بيع أونلاين"), QStringLiteral("Online sale"));
    // Held for the whole method, so the records the loop refers to stay alive even if the screen
    // takes a new snapshot.
    const std::shared_ptr<const Json> shop = sharedSnapshot();
    QList<ListRow> rows;
    *outCount = 0;
    *lowCount = 0;
    KeptRows kept(shownList, recordsOf(*shop, "products"), [](const Json& product) { return textOf(product, "id"); });
    for (const Json& product : recordsOf(*shop, "products")) {
        // The health is worked out outside the row builder, so the counts cover each product
        // whether or not kept.next calls the builder. Each comparison adds 1 or 0.
        const StockHealth health = stockHealth(product);
        *outCount += health == StockHealth::Out;
        *lowCount += health == StockHealth::Low;
        rows.append(kept.next(shop, product, [&] {
            // A product may have no base unit. Its barcode cell is then empty, and its cost comes
            // from the average further down.
            const std::optional<Json> unit = baseUnitOf(product);
            const QString unitName = StoreLocalRules::unitName(textOf(product, "baseUnit"));
            const QString stock = storedNumberText(product, "stockQuantity");
            const Json* salePrice = json::find(product, "defaultSalePrice");
            ListRow row;
            row.cells = {ListCell(textOf(product, "name")),
                         ListCell(textOf(product, "sku")),
                         ListCell(unit ? textOf(*unit, "barcode") : QString()),
                         ListCell(unitName),
                         ListCell(stock, productStock(product)),
                         ListCell(storedNumberText(product, "minimumStock"), productMinimumStock(product)),
                         amountCell(salePrice)};
            if (rights.profits) {
                // The base unit's own purchase price goes first; without one, the product's
                // average purchase cost is shown. Both keys are nulled by the redaction for users
                // without the right to profits, who have no such column either.
                const Json* price = unit ? json::find(*unit, "purchasePrice") : nullptr;
                row.cells.append(amountCell(json::hasValue(price) ? price : json::find(product, "averagePurchaseCost")));
            }
            const QColor color = stockHealthColor(health);
            row.cells.append(ListCell(stockHealthLabel(health, texts), int(health), color, syncLabel(product)));
            // An empty cell for the actions column, so that the row has as many cells as there are
            // columns. The actions themselves come from productActions through setRowActions.
            if (rights.inventory)
                row.cells.append(ListCell());
            const bool isPublic = storedTrue(product, "publicVisible");
            row.card.title = textOf(product, "name");
            QStringList tags{minimum + decimalText(productMinimumStock(product))};
            if (isPublic)
                tags.append(shownPublic);
            if (storedTrue(product, "publicAllowOnlineSale"))
                tags.append(onlineSale);
            tags.append(syncLabel(product));
            row.card.lines = {available + stock + QLatin1Char(' ') + unitName + QStringLiteral(" • ") + money(salePrice), tags.join(QStringLiteral(" • "))};
            row.card.chip = stockHealthLabel(health, texts);
            row.card.chipColor = color;
            // The stock state goes before the public mark: a public item that is low gets the
            // border in the stock colour, not the green one. An item in stock that is not public
            // gets no border colour here.
            if (health != StockHealth::InStock)
                row.card.border = AppTheme::withAlpha(color, 0.28);
            else if (isPublic)
                row.card.border = AppTheme::withAlpha(AppTheme::success, 0.22);
            row.searchText = productSearchKey(product);
            return row;
        }));
    }
    return rows;
}

// Each action holds its own copy of the product, so it works on the record as it was when the
// actions were made, even if the rows are replaced before the press. The QPointer turns null when
// the screen is destroyed, and the press then does nothing.
QList<RowAction> StoreManagementScreen::productActions(const Json& product)
{
    const AppLocalizer texts = AppLocalizer::of(this);
    QPointer<StoreManagementScreen> self(this);
    return {{QStringLiteral("editItemAction"), texts.text(QStringLiteral("تعديل الصنف"), QStringLiteral("Edit item")),
             [self, product] {
                 if (self)
                     ErrorHooks::detach(self->editProduct(product));
             }},
            {QStringLiteral("adjustStockAction"), texts.text(QStringLiteral("تسوية الرصيد"), QStringLiteral("Adjust stock")),
             [self, product] {
                 if (self)
                     ErrorHooks::detach(self->adjustProductStock(product));
             }}};
}

// Builds the whole tab and returns it inside a scroll area. The chips, the search field, the list
// and the empty-state label must all be in place before fillProducts runs at the end, since it
// writes to them. rebuild has cleared the pointers to the previous tab's widgets before it gets
// here.
QWidget* StoreManagementScreen::productsView()
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const bool canManage = permissions().canManageStoreInventory();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("storeInventory"));
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    if (canManage) {
        auto* buttonRow = new QWidget(box);
        auto* buttons = new FlowLayout(buttonRow, 8, 8);
        // The helper captures by reference because it is called only inside this method. The press
        // handler outlives the method, so it takes the screen and the member function pointer by
        // value.
        const auto action = [&](const char* name, const QString& label, const QString& icon, void (StoreManagementScreen::*run)()) {
            auto* button = new PelveraButton(label, box);
            button->setObjectName(QLatin1String(name));
            button->setOutlined(true);
            button->setButtonIcon(icon);
            button->setOnPressed([this, run] { (this->*run)(); });
            buttons->addWidget(button);
        };
        action("exportStoreDataButton", texts.text(QStringLiteral("تصدير بيانات المحل"), QStringLiteral("Export store data")),
               "download-done"_icon, &StoreManagementScreen::exportWorkspaceExcel);
        action("exportItemsButton", texts.text(QStringLiteral("تصدير الأصناف"), QStringLiteral("Export items")), "download"_icon,
               &StoreManagementScreen::exportProductsExcel);
        action("importItemsButton", texts.text(QStringLiteral("استيراد Excel أو CSV"), QStringLiteral("Import Excel/CSV")),
               "cloud-sync"_icon, &StoreManagementScreen::importProductsFile);
        action("itemsTemplateButton", texts.text(QStringLiteral("نموذج الاستيراد"), QStringLiteral("Import template")),
               "document"_icon, &StoreManagementScreen::downloadProductsTemplate);
        list->addWidget(buttonRow);
        list->addWidget(textLine(
            texts.text(QStringLiteral("إذا احتوى الملف على عمود الكمية الحالية فسيُضبط رصيد الصنف في المخزن الافتراضي بتسوية موثقة. بدون هذا العمود تُستورد بيانات الأصناف فقط. لا تستورد فواتير شراء سابقة لنفس رصيد البداية."),
                       QStringLiteral("If the file has a current quantity column, the default warehouse balance is set through an audited adjustment. Without it, only item details are imported. Do not reimport purchase invoices already included in that opening stock.")),
            AppTheme::caption(), box));
    }
    // The text lives in inventorySearch, and the field is filled from it. A search therefore
    // survives a change of tab, although the field itself is made anew.
    inventoryField = searchField(QStringLiteral("storeInventorySearch"),
                                 texts.text(QStringLiteral("بحث في الأصناف"), QStringLiteral("Search items")),
                                 texts.text(QStringLiteral("اسم الصنف أو الباركود أو الوحدة"), QStringLiteral("Item name, barcode, or unit")),
                                 &inventorySearch, &StoreManagementScreen::fillInventoryResults, box);
    list->addWidget(inventoryField);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // Makes the click handler of one chip. The chips share the single stockFilter, so choosing one
    // replaces another: with Low chosen, a click on Out sets Out, and a second click on Out sets
    // no filter.
    const auto choose = [this](const QString& filter) {
        return [this, filter](bool on) {
            stockFilter = on ? std::optional<QString>(filter) : std::nullopt;
            applyStockFilter();
        };
    };
    // The order all, out, low is relied on by index: fillProducts has its labels and enabled flags
    // in this order, and applyStockFilter its filters.
    stockChips = {filterChip("stockAlertsChip", QString(), false, true, choose(kFilterAll), box),
                  filterChip("outOfStockChip", QString(), false, true, choose(kFilterOut), box),
                  filterChip("lowStockChip", QString(), false, true, choose(kFilterLow), box)};
    for (QToolButton* chip : stockChips)
        chips->addWidget(chip);
    chips->addStretch(1);
    list->addLayout(chips);

    // The new list has no rule yet. Without this reset, a filter chosen before the tab was rebuilt
    // would count as applied already, and the new list would show every item under a checked chip.
    ruleApplied.reset();
    shownList = storeList(QStringLiteral("productsTable"), texts.text(QStringLiteral("الأصناف"), QStringLiteral("Items")), box);
    shownList->setColumns(productColumns());
    if (StoreRights::of(permissions()).inventory)
        shownList->setRowActions([this](const ListRow& row) { return productActions(row.data()); });
    list->addWidget(shownList, 1);
    shownEmpty = emptyState(QString(), box);
    list->addWidget(shownEmpty);
    list->addStretch(0);
    fillProducts();
    return scrolling(box, nullptr);
}

// Refills the tab without replacing its widgets. It runs at the end of productsView, and again
// from fillList when new data arrives while the tab is shown.
void StoreManagementScreen::fillProducts()
{
    const AppLocalizer texts = AppLocalizer::of(this);
    int outCount = 0;
    int lowCount = 0;
    // This goes first because productRows fills in the two counts that the labels and the enabled
    // flags below are made from.
    shownList->setRows(productRows(&outCount, &lowCount));
    // With 3 items out and 2 low, the chips read "Stock alerts (5)", "Out 3" and "Low 2".
    const QString labels[] = {texts.text(QStringLiteral("تنبيهات المخزون"), QStringLiteral("Stock alerts")) + QStringLiteral(" (%1)").arg(outCount + lowCount),
                              texts.text(QStringLiteral("نافد"), QStringLiteral("Out")) + QStringLiteral(" %1").arg(outCount),
                              texts.text(QStringLiteral("منخفض"), QStringLiteral("Low")) + QStringLiteral(" %1").arg(lowCount)};
    const bool enabled[] = {true, outCount > 0, lowCount > 0};
    for (int i = 0; i < stockChips.size() && i < 3; ++i)
        if (QToolButton* chip = stockChips[i]) {
            chip->setText(labels[i]);
            chip->setEnabled(enabled[i]);
        }
    // The stock alerts open the tab with their filter and without a search.
    if (inventoryField && inventoryField->text() != inventorySearch)
        inventoryField->setText(inventorySearch);
    // Comes last: it checks the right chip, gives the list its rule where needed, and then runs
    // the search over the new rows.
    applyStockFilter();
}

// Brings the chips and the list's rule in line with stockFilter, both after a click and after a
// refill. It ends in fillInventoryResults because a changed rule can leave the list empty, or no
// longer empty.
void StoreManagementScreen::applyStockFilter()
{
    if (!shownList)
        return;
    // An empty stockFilter equals none of these, so without a filter no chip is checked.
    const QString filters[] = {kFilterAll, kFilterOut, kFilterLow};
    for (int i = 0; i < stockChips.size() && i < 3; ++i)
        if (QToolButton* chip = stockChips[i])
            chip->setChecked(stockFilter == filters[i]);
    // A rule set again sorts every row through it: only when the chosen chip changed.
    const std::optional<QString> filter = stockFilter;
    // ruleApplied has two levels. Empty outside means that nothing has been set on this list yet,
    // and a new list needs a rule only if a filter is chosen. Empty inside means that the list was
    // last left without a filter. Going from Low to Out or from Low to none sets the rule; a
    // refill with Low unchanged does not.
    if (ruleApplied ? *ruleApplied != filter : filter.has_value()) {
        shownList->filter()->setRule(filter ? std::function<bool(const ListRow&)>([filter](const ListRow& row) { return passesStockFilter(row.data(), filter); })
                                            : std::function<bool(const ListRow&)>());
    }
    ruleApplied = filter;
    fillInventoryResults();
}

// The pointer shownList is used by several tabs in turn, so the tab is checked as well: the item
// search must not be run on another tab's list.
void StoreManagementScreen::fillInventoryResults()
{
    if (!shownList || tab != Inventory)
        return;
    const AppLocalizer texts = AppLocalizer::of(this);
    // The search goes before showListOrEmpty, which decides by the number of rows still shown.
    searchList(shownList, inventorySearch);
    showListOrEmpty(texts.text(QStringLiteral("لا توجد أصناف بعد"), QStringLiteral("No items yet")),
                    texts.text(QStringLiteral("لا توجد أصناف مطابقة للبحث"), QStringLiteral("No matching items")));
}

} // namespace pelvora
