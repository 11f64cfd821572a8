// The dashboard tab: today's figures, quick actions, stock alerts, the entries to employees,
// payment methods and the workbook restore, and the public storefront with its orders.

#include "app/account/sub_users_screen.h"
#include "app/auth/app_permissions.h"
#include "app/base/number_text.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_local_rules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pelvora {

using namespace store_screen;

namespace {

// The colours rank the stock alerts: red for an item that is out of stock, amber for one that is
// low, green for a healthy stock and for a storefront that is visible. A panel with mixed alerts
// takes red, so one empty item outweighs several low ones.
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kAmber(0xB4, 0x53, 0x09);
const QColor kGreen(0x16, 0xA3, 0x4A);

TextStyle boldBody()
{
    TextStyle bold = AppTheme::body();
    bold.weight = 700;
    return bold;
}

// `amountLabel` gets the label of the figure, which a later change of the figure writes into.
QWidget* summaryTile(const QString& label, const QString& amount, QWidget* parent, QLabel** amountLabel)
{
    auto* inside = new QWidget;
    auto* column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel* title = textLine(label, AppTheme::mutedLabel(), inside);
    title->setObjectName(QStringLiteral("summaryTileLabel"));
    // The cap is two text lines plus 4 pixels, so a long title cannot push the amount out of the
    // card, whose height is fixed below. With a line spacing of 17 the title gets at most 2 * 17 +
    // 4 = 38 pixels.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    QLabel* value = AppTheme::label(amount, {20, 800, AppTheme::ink, 0}, inside);
    value->setObjectName(QStringLiteral("summaryTileAmount"));
    *amountLabel = value;
    column->addWidget(title);
    column->addStretch(1);
    column->addWidget(value);
    auto* card = new PelveraCard(inside, parent);
    card->setObjectName(QStringLiteral("summaryTile"));
    card->setPadding(QMargins(14, 14, 14, 14));
    card->setFixedHeight(116);
    return card;
}

// A card with a title, a line and a forward arrow; the whole card opens the entry.
QWidget* entryCard(const char* name, const QString& icon, const QString& title, const QString& text, std::function<void()> open,
                   QWidget* parent)
{
    auto* inside = new QWidget;
    auto* row = new QHBoxLayout(inside);
    row->setContentsMargins(0, 0, 0, 0);
    auto* mark = new QLabel(inside);
    mark->setPixmap(icons().pixmap(icon, QSize(26, 26), AppTheme::primaryTeal));
    row->addWidget(mark);
    auto* texts = new QVBoxLayout;
    texts->addWidget(textLine(title, boldBody(), inside));
    texts->addWidget(textLine(text, AppTheme::caption(), inside));
    row->addLayout(texts, 1);
    auto* arrow = new QLabel(inside);
    arrow->setPixmap(icons().pixmap("chevron-forward"_icon, QSize(20, 20), AppTheme::mutedText));
    row->addWidget(arrow);
    auto* card = new PelveraCard(inside, parent);
    card->setObjectName(QLatin1String(name));
    card->setPadding(QMargins(16, 16, 16, 16));
    card->setOnTap(std::move(open));
    return card;
}

// Sends one action and downloads the orders again; the caller shows what failed.
QCoro::Task<Json> sendOrderAction(ApiService api, QString orderId, QString action)
{
    // The order of the two calls matters: the list is fetched after the action, so that it shows
    // the new status. An exception from the action leaves the coroutine here and the download does
    // not run. The arguments are taken by value because the coroutine's frame must own them across
    // the suspensions.
    co_await api.updatePublicStoreOrder(orderId, action);
    const Json reply = co_await api.getSellerPublicStoreOrders();
    // The pointer refers into the reply, which lives in the same coroutine frame until the return.
    // A reply without "orders" gives an empty array, and the caller then replaces its list with
    // that.
    const Json* found = json::find(reply, "orders");
    co_return found ? StoreLocalRules::list(*found) : Json::array();
}

} // namespace

// Builds one card in two forms. The head with its icon place and text column is laid out first and
// shared by both; the test for an empty list then decides between the green all-clear, which
// returns early, and the coloured form with counts, a review button and rows. The alerts come from
// the caller, so the panel shows the same list that went into the drawn shape.
QWidget* StoreManagementScreen::stockAlertsPanel(const Json& alerts, QWidget* parent)
{
    const AppLocalizer texts = AppLocalizer::of(this);
    auto* inside = new QWidget;
    auto* column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    auto* mark = new QLabel(inside);
    head->addWidget(mark, 0, Qt::AlignTop);
    auto* headTexts = new QVBoxLayout;
    head->addLayout(headTexts, 1);
    column->addLayout(head);
    auto* card = new PelveraCard(inside, parent);
    card->setObjectName(QStringLiteral("stockAlertPanel"));
    card->setPadding(QMargins(16, 16, 16, 16));
    if (alerts.empty()) {
        mark->setPixmap(icons().pixmap("check-circle"_icon, QSize(26, 26), kGreen));
        QLabel* title = textLine(texts.text(QStringLiteral("المخزون مستقر"), QStringLiteral("Stock is healthy")), boldBody(), inside);
        title->setObjectName(QStringLiteral("stockAlertTitle"));
        headTexts->addWidget(title);
        headTexts->addWidget(textLine(texts.text(QStringLiteral("لا توجد أصناف نافدة أو تحت حد التنبيه."),
                                                 QStringLiteral("No items are out of stock or below their alert threshold.")),
                                      AppTheme::caption(), inside));
        card->setColor(AppTheme::withAlpha(kGreen, 0.06));
        return card;
    }
    // The alerts are the out-of-stock and the low items: counted from them, not from the shop again.
    const int outCount = int(std::count_if(alerts.begin(), alerts.end(),
                                           [](const Json& product) { return stockHealth(product) == StockHealth::Out; }));
    // The remainder is taken as low, which holds as long as the list contains no healthy items.
    // With 5 alerts of which 2 are out, the counts are 2 and 5 - 2 = 3.
    const int lowCount = int(alerts.size()) - outCount;
    // One item out of stock is enough for red; amber remains for a list of low items alone. The
    // same colour goes to the property, the border, the icon and the title, so they cannot
    // disagree.
    const QColor color = outCount > 0 ? kRed : kAmber;
    card->setProperty("alertColor", color);
    card->setBorderColor(AppTheme::withAlpha(color, 0.3));
    mark->setPixmap(icons().pixmap("warning"_icon, QSize(26, 26), color));
    QLabel* title = textLine(texts.text(QStringLiteral("تنبيهات المخزون"), QStringLiteral("Stock alerts")), {16, 700, color, 0}, inside);
    title->setObjectName(QStringLiteral("stockAlertTitle"));
    headTexts->addWidget(title);
    QLabel* counts = textLine(texts.isArabic() ? QStringLiteral("%1 صنف نافد • %2 صنف وصل حد التنبيه").arg(outCount).arg(lowCount)
                                               : QStringLiteral("%1 out of stock • %2 at the alert threshold").arg(outCount).arg(lowCount),
                              AppTheme::caption(), inside);
    counts->setObjectName(QStringLiteral("stockAlertCounts"));
    headTexts->addWidget(counts);
    auto* review = new PelveraButton(texts.text(QStringLiteral("مراجعة"), QStringLiteral("Review")), inside);
    review->setObjectName(QStringLiteral("stockAlertReview"));
    review->setOutlined(true);
    review->setOnPressed([this] { openStockAlerts(); });
    head->addWidget(review, 0, Qt::AlignTop);
    // At most four alerts get a row, in the order of the list, while the counts above cover the
    // whole list: with 7 alerts the panel shows 4 rows and leaves 3 to the view that the review
    // button and the rows open. The size test comes first, so a shorter list ends the loop before
    // it is indexed too far.
    for (std::size_t index = 0; index < alerts.size() && index < 4; ++index) {
        const Json& product = alerts[index];
        const StockHealth health = stockHealth(product);
        auto* rowBox = new QWidget;
        auto* row = new QHBoxLayout(rowBox);
        row->setContentsMargins(0, 4, 0, 4);
        auto* icon = new QLabel(rowBox);
        icon->setPixmap(health == StockHealth::Out ? icons().pixmap("remove-circle"_icon, QSize(20, 20), kRed)
                                                   : icons().pixmap("warning"_icon, QSize(20, 20), kAmber));
        row->addWidget(icon);
        auto* rowTexts = new QVBoxLayout;
        rowTexts->addWidget(textLine(textOf(product, "name"), boldBody(), rowBox));
        QLabel* detail = textLine(texts.text(QStringLiteral("المتوفر"), QStringLiteral("Available")) + QStringLiteral(": ") +
                                      decimalText(productStock(product)) + QLatin1Char(' ') +
                                      StoreLocalRules::unitName(textOf(product, "baseUnit")) + QStringLiteral(" • ") +
                                      texts.text(QStringLiteral("حد التنبيه"), QStringLiteral("Alert at")) + QStringLiteral(": ") +
                                      decimalText(productMinimumStock(product)),
                                  AppTheme::caption(), rowBox);
        detail->setObjectName(QStringLiteral("stockAlertRowDetail"));
        rowTexts->addWidget(detail);
        row->addLayout(rowTexts, 1);
        row->addWidget(chip(stockHealthLabel(health, texts), stockHealthColor(health), rowBox));
        auto* rowCard = new PelveraCard(rowBox, inside);
        rowCard->setObjectName(QStringLiteral("stockAlertRow"));
        rowCard->setOnTap([this] { openStockAlerts(); });
        column->addWidget(rowCard);
    }
    return card;
}

// The card shows state and changes none. Visibility is read from the workspace in the snapshot
// through the same draft conversion that fills the settings form, so card and form agree on
// whether the store is public. The icon, its colour, the title and the hint follow that one flag,
// and changes go through editStorefront().
QWidget* StoreManagementScreen::storefrontCard(QWidget* parent)
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const Json workspace = workspaceOf(snapshot());
    const bool visible = storefrontDraft(workspace).publicEnabled;
    auto* inside = new QWidget;
    // From a tab width of 520 the button stands beside the texts; at 519 and below it moves under
    // them.
    const bool wide = tabWidth() >= 520;
    QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(inside)) : new QVBoxLayout(inside);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    auto* mark = new QLabel(inside);
    mark->setPixmap(icons().pixmap(visible ? "storefront"_icon : "eye-off"_icon, QSize(28, 28), visible ? kGreen : AppTheme::mutedText));
    head->addWidget(mark, 0, Qt::AlignTop);
    auto* texts_ = new QVBoxLayout;
    QLabel* title = textLine(visible ? texts.text(QStringLiteral("متجرك ظاهر للعامة"), QStringLiteral("Your store is visible to the public"))
                                     : texts.text(QStringLiteral("متجرك غير ظاهر للعامة"), QStringLiteral("Your store is not visible to the public")),
                             boldBody(), inside);
    title->setObjectName(QStringLiteral("storefrontTitle"));
    texts_->addWidget(title);
    texts_->addWidget(textLine(visible ? texts.text(QStringLiteral("سيظهر فقط المنتجات المفعلة للبيع العام وبكمياتها المتاحة."),
                                                    QStringLiteral("Only products enabled for public sale will appear with their available quantities."))
                                       : texts.text(QStringLiteral("فعّل الظهور وحدد المنتجات المسموح بيعها أونلاين."),
                                                    QStringLiteral("Enable visibility and specify the products allowed to be sold online.")),
                               AppTheme::caption(), inside));
    head->addLayout(texts_, 1);
    layout->addItem(head);
    auto* settings = new PelveraButton(texts.text(QStringLiteral("إعداد المتجر"), QStringLiteral("Store settings")), inside);
    settings->setObjectName(QStringLiteral("storefrontSettingsButton"));
    settings->setOutlined(true);
    settings->setButtonIcon("tune"_icon);
    settings->setOnPressed([this] { ErrorHooks::detach(editStorefront()); });
    layout->addWidget(settings, 0, wide ? Qt::AlignVCenter : Qt::AlignLeading);
    auto* card = new PelveraCard(inside, parent);
    card->setObjectName(QStringLiteral("storefrontCard"));
    card->setPadding(QMargins(16, 16, 16, 16));
    return card;
}

// Builds one tile per order, with a menu of the actions that publicOrderActions() offers for that
// order, and wraps the tiles in a section that can be folded. The panel reads the screen's order
// list, which updatePublicOrder() replaces after an action; the rebuild that follows draws the
// tiles anew with their new status.
QWidget* StoreManagementScreen::publicOrdersPanel(QWidget* parent)
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const int waiting = pendingPublicOrders(orders);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 0);
    if (orders.empty())
        column->addWidget(textLine(texts.text(QStringLiteral("لا توجد طلبات عامة حاليًا."), QStringLiteral("No public orders currently.")),
                                   AppTheme::mutedLabel(), body));
    QPointer<StoreManagementScreen> self(this);
    for (const Json& order : StoreLocalRules::list(orders)) {
        auto* rowBox = new QWidget;
        auto* row = new QHBoxLayout(rowBox);
        row->setContentsMargins(0, 0, 0, 0);
        auto* rowTexts = new QVBoxLayout;
        QLabel* title = textLine(textOf(order, "orderNumber") + QStringLiteral(" • ") + publicOrderStatusLabel(order, texts), boldBody(), rowBox);
        title->setObjectName(QStringLiteral("publicOrderTitle"));
        rowTexts->addWidget(title);
        QLabel* detail = textLine(publicOrderItemsText(order, texts) + QLatin1Char('\n') +
                                      texts.text(QStringLiteral("الإجمالي"), QStringLiteral("Total")) + QStringLiteral(": ") +
                                      money(json::find(order, "total")),
                                  AppTheme::caption(), rowBox);
        detail->setObjectName(QStringLiteral("publicOrderDetail"));
        rowTexts->addWidget(detail);
        row->addLayout(rowTexts, 1);
        auto* menuButton = new QToolButton(rowBox);
        menuButton->setObjectName(QStringLiteral("publicOrderMenu"));
        menuButton->setIcon(icons().icon("more-vert"_icon, AppTheme::ink));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));
        auto* menu = new QMenu(menuButton);
        const QString id = textOf(order, "id");
        for (const PublicOrderAction& action : publicOrderActions(order)) {
            QAction* entry = menu->addAction(texts.text(action.arabic, action.english));
            entry->setData(action.action);
            // The id and the action code are copied into the handler, since the loop variable ends
            // with its pass and the tile may be replaced by a rebuild while the request runs. The
            // menu button is the context of the connection, so the connection ends with the
            // button.
            connect(entry, &QAction::triggered, menuButton, [self, id, sent = action.action] {
                if (self)
                    ErrorHooks::detach(self->updatePublicOrder(id, sent));
            });
        }
        menuButton->setMenu(menu);
        row->addWidget(menuButton, 0, Qt::AlignTop);
        auto* card = new PelveraCard(rowBox, body);
        card->setObjectName(QStringLiteral("publicOrderTile"));
        column->addWidget(card);
    }
    const QString title = texts.text(QStringLiteral("طلبات المتجر العام"), QStringLiteral("Public store orders")) + QStringLiteral(" (") +
                          QString::number(waiting) + QLatin1Char(' ') +
                          texts.text(QStringLiteral("بانتظار التأكيد"), QStringLiteral("awaiting confirmation")) + QLatin1Char(')');
    // Until the user folds or unfolds the section, it opens when an order is waiting and stays
    // closed otherwise. The first toggle stores a choice, and from then on that choice wins over
    // the count. It is kept in the screen and not in the section, so a rebuild of the dashboard
    // does not lose it.
    return expandableSection("publicOrdersPanel", "receipt"_icon, title,
                             texts.text(QStringLiteral("تأكيد الطلب يخصم الكمية من المخزون، ثم يمكن تعليم الطلب كمرسل."),
                                        QStringLiteral("Confirming the order deducts quantity from inventory, then the order can be marked as shipped.")),
                             publicOrdersExpanded.value_or(waiting > 0), [this](bool open) { publicOrdersExpanded = open; }, body,
                             parent);
}

// Describes in one string what the dashboard's widgets are built from: language, rights, width
// class, alerts, workspace and orders. The summary's figures are not in it, so a change of a
// figure alone leaves the string equal and the tiles can be updated in place. Whatever else the
// view comes to depend on must be added here, or refreshDashboardFigures() will keep widgets that
// are out of date.
QString StoreManagementScreen::dashboardShape(const Json& alerts) const
{
    const StoreRights rights = StoreRights::of(permissions());
    // The width goes in as its layout key, so a resize within the same layout does not count as a
    // change. The fold state has three values: -1 for no choice yet, 0 for closed and 1 for open.
    const Json shape = Json::array({AppLocalizer::of(this).isArabic(), rights.sales, rights.purchases, rights.inventory,
                                    rights.debts, rights.reports, rights.profits, rights.storefront, rights.subUsers,
                                    dashboardLayoutKey(tabWidth()), alerts, workspaceOf(snapshot()), orders,
                                    publicOrdersExpanded ? int(*publicOrdersExpanded) : -1});
    return QString::fromStdString(json::compact(shape));
}

// Writes new figures into the tiles already on screen and returns true, or returns false without
// touching anything when that would not be enough. A false result means that the view has to be
// built again. Where only an amount changed, the widgets stay in place and the scroll position and
// an open menu with them.
bool StoreManagementScreen::refreshDashboardFigures()
{
    // The pointer comparison ties the remembered labels to the page shown now: if the content was
    // replaced, the labels belong to another page. The null test is needed as well, because two
    // null pointers would compare equal.
    if (tab != Dashboard || localUnavailable || !content || content != dashboardDrawn.content)
        return false;
    // The shape is computed from the present snapshot and compared with the one kept at build
    // time. A change of today's sales alone gives the same string, while an item that newly runs
    // out changes the alerts and so asks for a new build.
    if (dashboardShape(stockAlerts(snapshot())) != dashboardDrawn.shape)
        return false;
    const Json summary = summaryOf(snapshot());
    for (const auto& [key, amount] : dashboardDrawn.amounts)
        if (amount)
            amount->setText(money(json::find(summary, key)));
    return true;
}

// Builds the tab from top to bottom and records what it drew: the shape, the label of each figure
// shown and finally the scrolling content. refreshDashboardFigures() relies on the three belonging
// to the same build, so they have to be set together here.
QWidget* StoreManagementScreen::dashboardView()
{
    const AppLocalizer texts = AppLocalizer::of(this);
    const StoreRights rights = StoreRights::of(permissions());
    const Json alerts = stockAlerts(snapshot());
    dashboardDrawn = {};
    dashboardDrawn.shape = dashboardShape(alerts);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("storeDashboard"));
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);

    const Json summary = summaryOf(snapshot());
    // One candidate tile: its title, the name of its figure in the summary and whether the user's
    // rights allow it. The key is kept with the label, so that refreshDashboardFigures() can find
    // the new amount.
    struct Tile {
        QString label;
        const char* key;
        bool shown;
    };
    // Today's sales are shown without a test of rights. Profit and inventory value need the
    // profits right, and the two debt figures need either the debts or the reports right.
    const Tile tiles[] = {
        {texts.text(QStringLiteral("مبيعات اليوم"), QStringLiteral("Today's sales")), "salesToday", true},
        {texts.text(QStringLiteral("أرباح اليوم"), QStringLiteral("Today's profits")), "profitToday", rights.profits},
        {texts.text(QStringLiteral("قيمة المخزون"), QStringLiteral("Inventory value")), "inventoryValue", rights.profits},
        {texts.text(QStringLiteral("ديون الزبائن"), QStringLiteral("Customer debts")), "customerDebts", rights.debts || rights.reports},
        {texts.text(QStringLiteral("ديون التجار"), QStringLiteral("Supplier debts")), "supplierDebts", rights.debts || rights.reports},
    };
    const int width = tabWidth();
    dashboardLayout = dashboardLayoutKey(width);
    const int columns = dashboardTileColumns(width);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    // Counts the tiles placed and not the candidates, so a tile hidden for lack of a right leaves
    // no gap. With 2 columns the fourth visible tile has placed = 3 and goes to row 3 / 2 = 1,
    // column 3 % 2 = 1.
    int placed = 0;
    for (const Tile& tile : tiles) {
        if (!tile.shown)
            continue;
        QLabel* amount = nullptr;
        grid->addWidget(summaryTile(tile.label, money(json::find(summary, tile.key)), box, &amount), placed / columns,
                        placed % columns);
        dashboardDrawn.amounts.append({tile.key, amount});
        ++placed;
    }
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    list->addLayout(grid);

    // Quick actions, each with its right.
    auto* quickInside = new QWidget;
    auto* quickColumn = new QVBoxLayout(quickInside);
    quickColumn->setContentsMargins(0, 0, 0, 0);
    quickColumn->addWidget(textLine(texts.text(QStringLiteral("اختصارات وإجراءات سريعة"), QStringLiteral("Quick actions")), boldBody(), quickInside));
    quickColumn->addWidget(textLine(texts.text(QStringLiteral("البيع والفواتير والأصناف والمخازن في مكان واحد."),
                                               QStringLiteral("Open cashier, invoices, items, and warehouses from one place.")),
                                    AppTheme::caption(), quickInside));
    auto* quickRow = new QWidget(quickInside);
    auto* quick = new FlowLayout(quickRow, 8, 8);
    // The helper captures by reference and is used within this function alone. The handlers passed
    // to it are stored in the buttons and outlive the call, so they capture the screen's pointer
    // and no local variable. The F keys in the labels are plain text to the helper; it binds no
    // shortcut.
    const auto quickAction = [&](const char* name, const QString& label, const QString& icon, bool filled, std::function<void()> action) {
        auto* button = new PelveraButton(label, quickInside);
        button->setObjectName(QLatin1String(name));
        button->setButtonIcon(icon);
        button->setOutlined(!filled);
        button->setOnPressed(std::move(action));
        quick->addWidget(button);
    };
    if (rights.sales) {
        quickAction("quickSaleButton", texts.text(QStringLiteral("بيع سريع • F2"), QStringLiteral("Quick sale • F2")), "payments"_icon, true,
                    [this] { createInvoice(true); });
        quickAction("saleInvoiceButton", texts.text(QStringLiteral("فاتورة بيع"), QStringLiteral("Sale invoice")), "receipt"_icon, false,
                    [this] { createInvoice(false, QStringLiteral("sale")); });
    }
    if (rights.purchases)
        quickAction("purchaseInvoiceButton", texts.text(QStringLiteral("فاتورة شراء"), QStringLiteral("Purchase invoice")), "inventory"_icon,
                    false, [this] { createInvoice(false, QStringLiteral("purchase")); });
    if (rights.inventory) {
        quickAction("addProductButton", texts.text(QStringLiteral("إضافة صنف • F7"), QStringLiteral("Add item • F7")), "library-add"_icon,
                    false, [this] { addProduct(); });
        quickAction("addWarehouseQuickButton", texts.text(QStringLiteral("إضافة مخزن • F8"), QStringLiteral("Add warehouse • F8")),
                    "storefront"_icon, false, [this] { addWarehouse(); });
    }
    if (rights.debts)
        quickAction("addPartyButton", texts.text(QStringLiteral("إضافة حساب • F9"), QStringLiteral("Add account • F9")), "person-add"_icon,
                    false, [this] { addParty(); });
    quickColumn->addWidget(quickRow);
    auto* quickCard = new PelveraCard(quickInside, box);
    quickCard->setObjectName(QStringLiteral("quickActionsCard"));
    quickCard->setPadding(QMargins(16, 16, 16, 16));
    list->addWidget(quickCard);

    list->addWidget(stockAlertsPanel(alerts, box));

    if (rights.subUsers)
        list->addWidget(entryCard("subUsersEntry", "supervised-user"_icon,
                                  texts.text(QStringLiteral("الموظفون والكاشير"), QStringLiteral("Employees and cashiers")),
                                  texts.text(QStringLiteral("أضف أكثر من كاشير وحدد البيع فقط أو صلاحيات المحل المناسبة لكل موظف."),
                                             QStringLiteral("Add multiple cashiers and assign sales-only or suitable store permissions to each employee.")),
                                  [] {
                                      // The navigator is looked up at the moment of the tap and
                                      // not when the card is built; without one the tap does
                                      // nothing.
                                      if (Navigator* navigator = AppAlertService::navigator())
                                          navigator->push(SubUsersScreen::routeName);
                                  },
                                  box));
    if (rights.inventory)
        list->addWidget(entryCard("paymentMethodsEntry", "payments"_icon, texts.text(QStringLiteral("طرق الدفع"), QStringLiteral("Payment methods")),
                                  texts.text(QStringLiteral("إضافة وحذف وترتيب الطرق الظاهرة في الفواتير والصيانة"),
                                             QStringLiteral("Add, remove and arrange methods used in invoices and maintenance")),
                                  [this] { ErrorHooks::detach(managePaymentMethods()); }, box));
    // One of the four rights is enough for this entry, since a workbook mixes warehouses,
    // accounts, items, invoices and payments.
    if (rights.inventory || rights.debts || rights.sales || rights.purchases)
        list->addWidget(entryCard(
            "restoreWorkbookEntry", "cloud-sync"_icon,
            texts.text(QStringLiteral("استعادة ملف بيانات كامل"), QStringLiteral("Restore a full data workbook")),
            texts.text(QStringLiteral("استيراد أوراق المخازن والحسابات والأصناف والأرصدة والفواتير والدفعات بالترتيب، وفق صلاحياتك. يدعم ملف Excel المُصدّر من هذا النظام."),
                       QStringLiteral("Import warehouses, accounts, items, stock, invoices, and payments in order, according to your permissions. Supports workbooks exported by this system.")),
            [this] { restoreStoreWorkbook(); }, box));
    if (rights.storefront) {
        list->addWidget(storefrontCard(box));
        list->addWidget(publicOrdersPanel(box));
    }
    auto* noteInside = new QWidget;
    auto* noteColumn = new QVBoxLayout(noteInside);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->addWidget(textLine(texts.text(QStringLiteral("الفاتورة هي مصدر المخزون والدين والربح"),
                                              QStringLiteral("The invoice is the source of inventory, debt, and profit")),
                                   boldBody(), noteInside));
    noteColumn->addWidget(textLine(texts.text(QStringLiteral("الشراء يزيد المخزون ويحدث متوسط التكلفة ودين التاجر، والبيع يخصم المخزون ويحسب الربح ودين الزبون تلقائيًا."),
                                              QStringLiteral("Purchase increases inventory and updates average cost and supplier debt, while sale decreases inventory and calculates profit and customer debt automatically.")),
                                   AppTheme::caption(), noteInside));
    auto* noteCard = new PelveraCard(noteInside, box);
    noteCard->setPadding(QMargins(16, 16, 16, 16));
    list->addWidget(noteCard);
    list->addStretch(1);
    // What is remembered is the outer scrolling widget and not the box inside it, because the
    // outer one is returned and shown; refreshDashboardFigures() compares it with the content on
    // screen.
    dashboardDrawn.content = scrolling(box, nullptr);
    return dashboardDrawn.content;
}

// ---- Storefront and public orders ----

QCoro::Task<void> StoreManagementScreen::editStorefront()
{
    // The right is checked here as well as where the card is added, so a call made after the
    // rights changed opens no form. The check stands before the form and before anything is
    // queued.
    if (!permissions().canManagePublicStorefront())
        co_return;
    // The guard is made before the first suspension and asked after it, because the screen can be
    // destroyed while the form is open. Members must not be used before that test.
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    // The workspace is kept as it was when the form opened. The request is later built from this
    // copy and the draft, so a snapshot replaced in between does not mix into it.
    const Json workspace = workspaceOf(snapshot());
    // The draft is shared between the form's handlers and this coroutine: the handlers write into
    // it, the page reads it on each rebuild, and the request is made from it after the form has
    // closed.
    auto draft = std::make_shared<StorefrontDraft>(storefrontDraft(workspace));
    StoreFormSetup setup;
    setup.title = [](const AppLocalizer& texts) {
        return texts.text(QStringLiteral("إعداد ظهور المتجر للعامة"), QStringLiteral("Public storefront settings"));
    };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("حفظ الإعدادات"), QStringLiteral("Save settings")); };
    // This function runs again on a rebuild and makes new widgets. Typed text survives because the
    // fields are filled from the draft, and the switch and the order mode write the draft before
    // they ask for the rebuild.
    setup.body = [=](QWidget* page, std::function<void()> rebuildPage) -> QWidget* {
        const AppLocalizer texts = AppLocalizer::of(page);
        const std::function<void()> refresh = submitRefresher(page);
        auto* body = new QWidget;
        auto* list = new QVBoxLayout(body);
        // The internal name is stored with the refresher, as canSubmit depends on it. The other
        // texts are stored without one, since they do not decide whether the form can be saved.
        formField(list, "storeInternalName", texts.text(QStringLiteral("اسم المحل الداخلي"), QStringLiteral("Internal store name")), draft->name,
                  storeText(&draft->name, refresh));
        formSwitch(list, "storePublicSwitch", texts.text(QStringLiteral("إظهار المتجر في التطبيق"), QStringLiteral("Show store in app")),
                   texts.text(QStringLiteral("لن تظهر المنتجات إلا إذا تم تفعيلها كمنتجات عامة."),
                              QStringLiteral("Products will only appear if enabled as public products.")),
                   draft->publicEnabled, [draft, rebuildPage](bool on) {
                       draft->publicEnabled = on;
                       rebuildPage();
                   });
        formField(list, "storePublicName", texts.text(QStringLiteral("اسم المتجر الظاهر للعامة"), QStringLiteral("Public store name")),
                  draft->publicName, storeText(&draft->publicName));
        formTextArea(list, "storePublicDescription", texts.text(QStringLiteral("وصف مختصر للمتجر"), QStringLiteral("Short store description")),
                     draft->publicDescription, 3, storeText(&draft->publicDescription));
        formChoice(list, "storeOrderMode", texts.text(QStringLiteral("آلية الطلب"), QStringLiteral("Order mode")),
                   {{texts.text(QStringLiteral("تأكيد يدوي من التاجر"), QStringLiteral("Manual confirmation by merchant")), QStringLiteral("manual")},
                    {texts.text(QStringLiteral("مستقبلاً: تأكيد تلقائي حسب المتوفر"), QStringLiteral("Future: automatic confirmation based on stock")),
                     QStringLiteral("auto")}},
                   draft->orderMode, [draft, rebuildPage](const QString& mode) {
                       draft->orderMode = mode;
                       rebuildPage();
                   });
        formField(list, "storeMinimumOrder", texts.text(QStringLiteral("الحد الأدنى للطلب"), QStringLiteral("Minimum order amount")),
                  draft->minimumOrder, storeText(&draft->minimumOrder), {}, true);
        return body;
    };
    setup.canSubmit = [draft] { return !draft->name.trimmed().isEmpty(); };
    const std::optional<bool> saved = co_await openFullScreenForm(QPointer<QWidget>(this), std::move(setup));
    if (!self || saved != true)
        co_return;
    const StoreManagementService service = store;
    co_await queueThenSync(service.queueWorkspace(userId(), storefrontRequest(workspace, *draft)));
}

QCoro::Task<void> StoreManagementScreen::updatePublicOrder(QString orderId, QString action)
{
    LiveGuard self(this);
    const AppLocalizer texts = AppLocalizer::of(this);
    // The error text is carried out of the handler in this variable, so that whether the screen
    // still exists can be tested before the message is shown.
    std::optional<QString> failure;
    try {
        const Json fresh = co_await sendOrderAction(api, orderId, action);
        if (!self)
            co_return;
        // The list is replaced before the rebuild, because the rebuild draws the tiles and the
        // waiting count from it. An exception from either request skips this, and the earlier list
        // stays on screen.
        orders = fresh;
        rebuild();
        showMessage(this, texts.text(QStringLiteral("تم تحديث حالة الطلب."), QStringLiteral("Order status updated.")));
    } catch (...) {
        failure = ErrorMessageService::sanitize(ErrorValue(std::current_exception()));
    }
    // An exception can arrive after the screen was destroyed, and it skips the test inside the try
    // block. On failure the message is shown and the synchronisation is left out.
    if (!self)
        co_return;
    if (failure) {
        showMessage(this, *failure);
        co_return;
    }
    // The stock the service took for a confirmed order reaches the device's copy.
    co_await sync();
}

} // namespace pelvora
