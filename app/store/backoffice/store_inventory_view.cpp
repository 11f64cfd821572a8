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
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pelvora {

using namespace store_screen;

namespace {

constexpr int kInventoryTableWidth = 850;

bool storedTrue(const Json& record, const char* key)
{
    const Json* value = json::find(record, key);
    return value && *value == Json(true);
}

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
    QObject::connect(button, &QToolButton::clicked, parent, [toggled](bool on) { toggled(on); });
    return button;
}

} // namespace

QWidget* StoreManagementScreen::productActionsMenu(const Json& product, QWidget* parent)
{
    const AppLocalizer texts = AppLocalizer::of(this);
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("productActionsMenu"));
    button->setIcon(icons().icon("more-vert"_icon, AppTheme::ink));
    button->setAutoRaise(true);
    button->setToolTip(texts.text(QStringLiteral("إجراءات الصنف"), QStringLiteral("Item actions")));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));
    auto* menu = new QMenu(button);
    QAction* edit = menu->addAction(texts.text(QStringLiteral("تعديل الصنف"), QStringLiteral("Edit item")));
    edit->setData(QStringLiteral("edit"));
    QAction* stock = menu->addAction(texts.text(QStringLiteral("تسوية الرصيد"), QStringLiteral("Adjust stock")));
    stock->setData(QStringLiteral("stock"));
    QPointer<StoreManagementScreen> self(this);
    connect(edit, &QAction::triggered, button, [self, product] {
        if (self)
            ErrorHooks::detach(self->editProduct(product));
    });
    connect(stock, &QAction::triggered, button, [self, product] {
        if (self)
            ErrorHooks::detach(self->adjustProductStock(product));
    });
    button->setMenu(menu);
    return button;
}

QWidget* StoreManagementScreen::productsTable(const Json& products, QWidget* parent)
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const StoreRights rights = StoreRights::of(permissions());
    const auto textCell = [](std::function<QString(const Json&)> value) {
        return [value](const Json& product, QWidget* owner) { return lineCell(value(product), owner); };
    };
    QList<TableColumn> columns{
        {texts.text(QStringLiteral("الصنف"), QStringLiteral("Item")),
         [](const Json& p, QWidget* owner) { return wrapCell(textOf(p, "name"), owner); }, true},
        {texts.text(QStringLiteral("رمز الصنف"), QStringLiteral("SKU")), textCell([](const Json& p) { return textOf(p, "sku"); })},
        {texts.text(QStringLiteral("الباركود"), QStringLiteral("Barcode")), textCell([](const Json& p) {
             const std::optional<Json> unit = baseUnitOf(p);
             return unit ? textOf(*unit, "barcode") : QString();
         })},
        {texts.text(QStringLiteral("الوحدة"), QStringLiteral("Unit")),
         textCell([](const Json& p) { return StoreLocalRules::unitName(textOf(p, "baseUnit")); })},
        {texts.text(QStringLiteral("الرصيد"), QStringLiteral("Stock")), textCell([](const Json& p) { return storedNumberText(p, "stockQuantity"); })},
        {texts.text(QStringLiteral("حد التنبيه"), QStringLiteral("Minimum")), textCell([](const Json& p) { return storedNumberText(p, "minimumStock"); })},
        {texts.text(QStringLiteral("سعر البيع"), QStringLiteral("Sale price")),
         [](const Json& p, QWidget* owner) { return figureCell(money(json::find(p, "defaultSalePrice")), owner); }, true},
    };
    if (rights.profits)
        columns.append({texts.text(QStringLiteral("سعر الشراء"), QStringLiteral("Cost price")),
                        [](const Json& p, QWidget* owner) {
                            const std::optional<Json> unit = baseUnitOf(p);
                            const Json* price = unit ? json::find(*unit, "purchasePrice") : nullptr;
                            return figureCell(money(json::hasValue(price) ? price : json::find(p, "averagePurchaseCost")), owner);
                        },
                        true});
    columns.append({texts.text(QStringLiteral("الحالة"), QStringLiteral("Status")), [texts](const Json& p, QWidget* owner) -> QWidget* {
                        auto* cell = new QWidget(owner);
                        auto* column = new QVBoxLayout(cell);
                        column->setContentsMargins(0, 0, 0, 0);
                        const StockHealth health = stockHealth(p);
                        column->addWidget(chip(stockHealthLabel(health, texts), stockHealthColor(health), cell), 0, Qt::AlignLeading);
                        QLabel* sync = textLine(syncLabel(p), AppTheme::caption(), cell);
                        sync->setObjectName(QStringLiteral("productSyncLabel"));
                        column->addWidget(sync);
                        return cell;
                    }});
    if (rights.inventory)
        columns.append({texts.text(QStringLiteral("إجراءات"), QStringLiteral("Actions")),
                        [this](const Json& p, QWidget* owner) -> QWidget* { return productActionsMenu(p, owner); }});
    return recordTable(QStringLiteral("productsTable"), products, columns, QStringLiteral("productCell"), parent);
}

QWidget* StoreManagementScreen::productCards(const Json& products, QWidget* parent)
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const bool canManage = permissions().canManageStoreInventory();
    auto* list = new QWidget(parent);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    TextStyle bold = AppTheme::body();
    bold.weight = 700;
    for (const Json& product : products) {
        const StockHealth health = stockHealth(product);
        auto* inside = new QWidget;
        auto* rows = new QVBoxLayout(inside);
        rows->setContentsMargins(0, 0, 0, 0);
        auto* first = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        QLabel* name = textLine(textOf(product, "name"), bold, inside);
        name->setObjectName(QStringLiteral("productName"));
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
        names->addWidget(name);
        QLabel* available = AppTheme::label(texts.text(QStringLiteral("المتوفر"), QStringLiteral("Available")) + QStringLiteral(": ") +
                                                storedNumberText(product, "stockQuantity") + QLatin1Char(' ') +
                                                StoreLocalRules::unitName(textOf(product, "baseUnit")) + QStringLiteral(" • ") +
                                                money(json::find(product, "defaultSalePrice")),
                                            AppTheme::mutedLabel(), inside);
        available->setObjectName(QStringLiteral("productAvailable"));
        names->addWidget(available);
        first->addLayout(names, 1);
        if (canManage)
            first->addWidget(productActionsMenu(product, inside), 0, Qt::AlignTop);
        rows->addLayout(first);
        auto* second = new QHBoxLayout;
        second->setSpacing(10);
        second->addWidget(chip(stockHealthLabel(health, texts), stockHealthColor(health), inside));
        QStringList tags{texts.text(QStringLiteral("حد التنبيه"), QStringLiteral("Minimum")) + QStringLiteral(": ") +
                         decimalText(productMinimumStock(product))};
        const bool isPublic = storedTrue(product, "publicVisible");
        if (isPublic)
            tags.append(texts.text(QStringLiteral("ظاهر للعامة"), QStringLiteral("Public")));
        if (storedTrue(product, "publicAllowOnlineSale"))
            tags.append(texts.text(QStringLiteral("بيع أونلاين"), QStringLiteral("Online sale")));
        tags.append(syncLabel(product));
        for (const QString& tag : tags) {
            QLabel* label = AppTheme::label(tag, AppTheme::caption(), inside);
            label->setObjectName(QStringLiteral("productTag"));
            second->addWidget(label);
        }
        second->addStretch(1);
        rows->addLayout(second);
        auto* card = new PelveraCard(inside, list);
        card->setObjectName(QStringLiteral("productCard"));
        card->setPadding(QMargins(14, 14, 14, 14));
        if (health != StockHealth::InStock)
            card->setBorderColor(AppTheme::withAlpha(stockHealthColor(health), 0.28));
        else if (isPublic)
            card->setBorderColor(AppTheme::withAlpha(AppTheme::success, 0.22));
        column->addWidget(card);
    }
    column->addSpacing(96);
    return list;
}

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
    inventoryField = searchField(QStringLiteral("storeInventorySearch"),
                                 texts.text(QStringLiteral("بحث في الأصناف"), QStringLiteral("Search items")),
                                 texts.text(QStringLiteral("اسم الصنف أو الباركود أو الوحدة"), QStringLiteral("Item name, barcode, or unit")),
                                 &inventorySearch, &StoreManagementScreen::fillInventoryResults, box);
    list->addWidget(inventoryField);

    const int outCount = int(outOfStockProducts(snapshot()).size());
    const int lowCount = int(lowStockProducts(snapshot()).size());
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    const auto choose = [this](const QString& filter) {
        return [this, filter](bool on) {
            stockFilter = on ? std::optional<QString>(filter) : std::nullopt;
            redraw->request();
        };
    };
    chips->addWidget(filterChip("stockAlertsChip",
                                texts.text(QStringLiteral("تنبيهات المخزون"), QStringLiteral("Stock alerts")) +
                                    QStringLiteral(" (%1)").arg(outCount + lowCount),
                                stockFilter == kFilterAll, true, choose(kFilterAll), box));
    chips->addWidget(filterChip("outOfStockChip", texts.text(QStringLiteral("نافد"), QStringLiteral("Out")) + QStringLiteral(" %1").arg(outCount),
                                stockFilter == kFilterOut, outCount > 0, choose(kFilterOut), box));
    chips->addWidget(filterChip("lowStockChip", texts.text(QStringLiteral("منخفض"), QStringLiteral("Low")) + QStringLiteral(" %1").arg(lowCount),
                                stockFilter == kFilterLow, lowCount > 0, choose(kFilterLow), box));
    chips->addStretch(1);
    list->addLayout(chips);

    inventoryResults = resultsHolder("storeInventoryResults", list, box);
    fillInventoryResults();
    list->addStretch(1);
    return tableScroller(box, nullptr);
}

void StoreManagementScreen::fillInventoryResults()
{
    if (!inventoryResults)
        return;
    QWidget* holder = inventoryResults;
    clearResults(holder);
    const AppLocalizer texts = AppLocalizer::of(this);
    const Json all = listOf(snapshot(), "products");
    const Json shown = filterProducts(all, inventorySearch, stockFilter);
    wideTable = tabWidth() >= kInventoryTableWidth;
    QWidget* results = nullptr;
    if (all.empty()) {
        results = emptyState(texts.text(QStringLiteral("لا توجد أصناف بعد"), QStringLiteral("No items yet")), holder);
    } else if (shown.empty()) {
        results = emptyState(texts.text(QStringLiteral("لا توجد أصناف مطابقة للبحث"), QStringLiteral("No matching items")), holder);
    } else if (wideTable) {
        // The table takes its whole height and the tab scrolls, as the cards do: the blocks above
        // it scroll away instead of leaving it a few rows of a 720-pixel window.
        results = productsTable(shown, holder);
    } else {
        results = productCards(shown, holder);
    }
    holder->layout()->addWidget(results);
    // Shown now, not after the layout's queued show, so the frame of the keystroke has the list.
    results->show();
}

} // namespace pelvora
