/*
 * Shows the merchants' public stores to a buyer, who can search them, open one, fill a cart, send
 * an order and confirm receipt. The first show runs load(), which fetches the user before anything
 * that depends on permissions. User actions and replies change member state and then ask redraw
 * for a rebuild; rebuild() makes the header, banner and content anew from that state, with
 * selected deciding between the store list and one store's products. The coroutines share these
 * members, so they check a LiveGuard after waiting before they touch them.
 */
#include "app/locations/public_stores_screen.h"
#include "app/locations/store_widgets.h"

#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/api/endpoints/endpoint_support.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/base/async.h"
#include "app/base/clock_timer.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace pelvora {

using namespace public_stores;
using store_widgets::wrapped;

namespace {

// Slots and timers cannot co_await, so a task they start is handed to ErrorHooks.
void detach(QCoro::Task<void> task) { ErrorHooks::detach(std::move(task)); }

// Text of spaces alone counts as missing; other text is returned as it stands, untrimmed.
QString orText(const QString& value, const QString& fallback) { return value.trimmed().isEmpty() ? fallback : value; }

QToolButton* stepButton(const QString& name, const QString& icon, bool enabled, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icons().icon(icon, AppTheme::primaryTeal));
    button->setIconSize(QSize(26, 26));
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

PublicStoresScreen::PublicStoresScreen(QWidget* parent) : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("publicStoresScreen"));
    // The whole screen reads right to left whatever the language.
    setLayoutDirection(Qt::RightToLeft);
    searchTimer = new ClockTimer(this);
    // Fires once per pause in typing, as searchChanged() restarts it on a new query.
    searchTimer->setSingleShot(true);
    connect(searchTimer, &ClockTimer::timeout, this, [this] { detach(loadStores(true)); });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    root->addWidget(page);
    admin_page::onRefreshKey(this, [this] { refresh(); });

    QVBoxLayout* column = nullptr;
    page->setBody(admin_page::scrollingBody(&column));
    column->setSpacing(14);
    // Two holders with the search row between them: rebuild() replaces what is inside top and
    // bottom, while the holders and the row live as long as the screen.
    auto* top = new QWidget;
    topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(top);

    searchRow = new QWidget;
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    search = new QLineEdit(searchRow);
    search->setObjectName(QStringLiteral("storeSearchField"));
    search->setMinimumHeight(44);
    search->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    searchLayout->addWidget(search);
    connect(search, &QLineEdit::textChanged, this, &PublicStoresScreen::searchChanged);
    column->addWidget(searchRow);

    auto* bottom = new QWidget;
    bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bottom);
    column->addStretch(1);
    // The first draw uses page, search, searchRow and both layouts, so it has to come after they
    // are made.
    redraw.now();
}

PublicStoresScreen::~PublicStoresScreen() { searchTimer->stop(); }

QWidget* PublicStoresScreen::create(const QVariantMap&) { return new PublicStoresScreen; }

void PublicStoresScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A screen can be shown many times, after being hidden for example; the load runs on the first
    // show alone.
    if (started)
        return;
    started = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { detach(load()); });
}

std::optional<QString> PublicStoresScreen::error() const
{
    // The raw error is kept and made presentable on reading, so loadError may hold a message or a
    // caught exception.
    return loadError ? std::optional<QString>(ErrorMessageService::sanitize(*loadError)) : std::nullopt;
}

// Both answers are worked out from user at the call, so they change as soon as load() stores a
// fresh user.
bool PublicStoresScreen::canView() const { return AppPermissions::fromUser(user).canViewPublicStores(); }
bool PublicStoresScreen::canBuy() const { return AppPermissions::fromUser(user).canBuyPublicStoreProducts(); }

void PublicStoresScreen::snack(const QString& text) { AlertHost::showSnack(this, text); }

// ---- Loading ----

QCoro::Task<void> PublicStoresScreen::load()
{
    // The screen may be destroyed while a request is out; the guard turns false then, and going on
    // would use freed members.
    LiveGuard self(this);
    storesLoading = true;
    loadError.reset();
    redraw.request();
    try {
        std::optional<Json> current = co_await AuthService().currentUser();
        if (!self)
            co_return;
        user = std::move(current);
        // Without the right to view, the stores are emptied and no further request is made; this
        // way out counts as a finished load too.
        if (!canView()) {
            storeItems.clear();
            storesLoading = false;
            loadError = ErrorValue(QStringLiteral("لا تملك صلاحية عرض المتاجر العامة."));
            ++loadsDone;
            redraw.request();
            co_return;
        }
        // A QCoro task starts when called, so both requests are under way before the first is
        // awaited. loadStores() gets false because the spinner and the error were already set up
        // above.
        auto storesTask = loadStores(false);
        auto ordersTask = loadBuyerOrders();
        co_await std::move(storesTask);
        if (!self)
            co_return;
        // loadBuyerOrders() lets its error through, so it surfaces here and ends in the banner,
        // while stores that did arrive stay listed. Awaited last, that error is not wiped by
        // loadStores() clearing loadError.
        co_await std::move(ordersTask);
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        storesLoading = false;
        loadError = ErrorValue(std::current_exception());
    }
    ++loadsDone;
    redraw.now();
}

QCoro::Task<void> PublicStoresScreen::loadStores(bool showLoading)
{
    LiveGuard self(this);
    if (showLoading) {
        storesLoading = true;
        loadError.reset();
        redraw.request();
    }
    // A reference of its own keeps the service alive for the request even if the screen goes away.
    const std::shared_ptr<ApiService> client = api;
    try {
        const Json reply = co_await client->getPublicStores(queryText);
        if (!self)
            co_return;
        storeItems = endpoints::recordsFrom(reply, "stores");
        loadError.reset();
    } catch (...) {
        if (!self)
            co_return;
        // The previous list stays.
        loadError = ErrorValue(std::current_exception());
    }
    storesLoading = false;
    redraw.now();
}

// Depends on user, so load() has to have stored it first; without the right to buy, the list is
// left as it is. It has no catch of its own: load(), submitOrder() and receiveOrder() await it
// inside a try and report the failure in their own way.
QCoro::Task<void> PublicStoresScreen::loadBuyerOrders()
{
    if (!canBuy())
        co_return;
    LiveGuard self(this);
    const std::shared_ptr<ApiService> client = api;
    const Json reply = co_await client->getBuyerPublicStoreOrders();
    if (!self)
        co_return;
    orderItems = endpoints::recordsFrom(reply, "orders");
    redraw.now();
}

void PublicStoresScreen::searchChanged(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Typing a space after a word leaves the trimmed text equal, so no search is started.
    if (trimmed == queryText)
        return;
    queryText = trimmed;
    searchTimer->stop();
    // Starting afresh puts the search off until searchDelay has passed without a further change.
    searchTimer->start(searchDelay);
}

void PublicStoresScreen::refresh()
{
    // Refreshing an open store goes through openStore(), which also empties the cart.
    if (selected)
        detach(openStore(*selected));
    else
        detach(loadStores(true));
}

// ---- A store ----

QCoro::Task<void> PublicStoresScreen::openStore(Json store)
{
    LiveGuard self(this);
    // Set before the request so that the page leaves the list and the header names the store at
    // once. The parameter is a value because it may come from selected itself, or from a card that
    // the redraw removes.
    selected = store;
    // Products and cart go together: quantities chosen in one store mean nothing among another's
    // products.
    productItems.clear();
    cartItems.clear();
    productsLoading = true;
    loadError.reset();
    redraw.request();
    const std::shared_ptr<ApiService> client = api;
    try {
        const Json reply = co_await client->getPublicStore(idOf(store));
        if (!self)
            co_return;
        const Json* given = json::find(reply, "store");
        // The reply's own record replaces the one from the list when it is an object; otherwise
        // the known one stays, so the header still has a store to show.
        selected = given && given->is_object() ? *given : store;
        productItems = endpoints::recordsFrom(reply, "products");
    } catch (...) {
        if (!self)
            co_return;
        // selected stays set, so the banner appears over the store, with an empty product list and
        // the way back.
        loadError = ErrorValue(std::current_exception());
    }
    productsLoading = false;
    redraw.now();
}

void PublicStoresScreen::backToStores()
{
    // storeItems is left alone, so the list seen before comes back without a new request.
    selected.reset();
    productItems.clear();
    cartItems.clear();
    loadError.reset();
    redraw.request();
}

void PublicStoresScreen::setQuantity(const Json& product, double quantity)
{
    // The cart clamps the number, so the buttons may ask for a step beyond the limits.
    cartItems.setQuantity(product, quantity);
    redraw.request();
}

QCoro::Task<void> PublicStoresScreen::submitOrder()
{
    // An empty cart or an order under way ends silently; the checks below tell the buyer why.
    if (!selected || cartItems.isEmpty() || submitting)
        co_return;
    if (!canBuy()) {
        snack(QStringLiteral("لا تملك صلاحية الشراء من المتاجر العامة."));
        co_return;
    }
    const double minimum = numberOf(*selected, "publicMinOrderTotal");
    // A missing minimum reads as 0 and sets no limit. With a minimum of 50, a total of 49.5 is
    // stopped and 50 goes through.
    if (minimum > 0 && cartItems.total(productItems) < minimum) {
        snack(QStringLiteral("الحد الأدنى للطلب ") + CurrencyFormatter::formatAmount(minimum) + QStringLiteral("."));
        co_return;
    }
    LiveGuard self(this);
    // Blocks a second order until the end of this coroutine, also while the store and the orders
    // reload.
    submitting = true;
    redraw.request();
    // A copy, because openStore() and backToStores() can change selected while this waits.
    const Json store = *selected;
    const std::shared_ptr<ApiService> client = api;
    std::exception_ptr failure;
    try {
        const Json reply = co_await client->createPublicStoreOrder(Json(idOf(store).toStdString()), cartItems.items());
        if (!self)
            co_return;
        snack(orText(textOf(reply, "message"), QStringLiteral("تم إرسال الطلب للتاجر بانتظار التأكيد.")));
        // Fresh products and an empty cart; a failure of the store shows in the banner.
        co_await openStore(store);
        if (!self)
            co_return;
        // openStore() deals with the errors of its own request, so a failure kept below comes from
        // sending the order or from reloading the orders.
        co_await loadBuyerOrders();
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked after the try as well, because the exception may arrive once the screen is gone.
    if (!self)
        co_return;
    if (failure)
        snack(ErrorMessageService::sanitize(failure));
    submitting = false;
    redraw.now();
}

QCoro::Task<void> PublicStoresScreen::receiveOrder(QString orderId)
{
    LiveGuard self(this);
    const std::shared_ptr<ApiService> client = api;
    std::exception_ptr failure;
    try {
        co_await client->updatePublicStoreOrder(orderId, QStringLiteral("receive"));
        if (!self)
            co_return;
        // The new status is read back from the service, not set here; this call also redraws, so
        // no redraw follows below.
        co_await loadBuyerOrders();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    snack(failure ? ErrorMessageService::sanitize(failure) : QStringLiteral("تم تأكيد استلام الطلب."));
}

// ---- Building ----

void PublicStoresScreen::rebuild()
{
    // Read here rather than when made: the language is the window's, known once the screen is in it.
    const AppLocalizer texts = loc(this);
    page->setTitle(texts.text(QStringLiteral("المتاجر"), QStringLiteral("Stores")));
    search->setPlaceholderText(
        texts.text(QStringLiteral("ابحث باسم المتجر أو الوصف"), QStringLiteral("Search by store name or description")));
    // The former content is taken away whole rather than patched, so what must outlast a redraw
    // belongs in a member, as ordersExpanded does.
    retirePage(topWidget);
    topWidget = new QWidget;
    auto* top = new QVBoxLayout(topWidget);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(14);
    top->addWidget(buildHeader());
    // The banner is shared by both views and shows a failed load above whatever content is left.
    if (const std::optional<QString> shown = error()) {
        auto* banner = new QWidget;
        banner->setObjectName(QStringLiteral("errorBanner"));
        banner->setAttribute(Qt::WA_StyledBackground);
        banner->setStyleSheet(QStringLiteral("#errorBanner { background: %1; border: 1px solid %2; border-radius: 14px; }")
                                  .arg(AppTheme::withAlpha(AppTheme::danger, 0.08).name(QColor::HexArgb),
                                       AppTheme::withAlpha(AppTheme::danger, 0.3).name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(14, 10, 14, 10);
        auto* icon = new QLabel(banner);
        icon->setPixmap(icons().pixmap("error"_icon, QSize(20, 20), AppTheme::danger, Qt::RightToLeft, devicePixelRatioF()));
        row->addWidget(icon);
        QLabel* text = wrapped(*shown, {14, 600, AppTheme::danger, 0}, banner);
        text->setObjectName(QStringLiteral("errorText"));
        row->addWidget(text, 1);
        top->addWidget(banner);
    }
    const bool storesView = !selected;
    topLayout->addWidget(topWidget);

    // The search field sits between the header and the stores; it stays across rebuilds so that
    // typing keeps the focus.
    searchRow->setVisible(storesView && canView());

    retirePage(bottomWidget);
    bottomWidget = storesView ? buildStores() : buildProducts();
    bottomLayout->addWidget(bottomWidget);
}

QWidget* PublicStoresScreen::buildHeader()
{
    const AppLocalizer texts = loc(this);
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("storesHeader"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    const QString icon = selected ? "storefront"_icon : "store-directory"_icon;
    row->addWidget(new IconBadge(icon, AppTheme::primaryTeal, AppTheme::withAlpha(AppTheme::primaryTeal, 0.1), 48, 16, card),
                   0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    QString title;
    QString line;
    if (selected) {
        title = orText(textOf(*selected, "name"), texts.text(QStringLiteral("المتجر"), QStringLiteral("Store")));
        line = orText(textOf(*selected, "description"), QStringLiteral("منتجات متاحة للبيع من هذا المتجر."));
    } else {
        title = texts.text(QStringLiteral("متاجر التجار والمحلات"), QStringLiteral("Merchant stores"));
        line = QStringLiteral("اعرض المتاجر المسموح ظهورها واشترِ حسب الكمية المتاحة.");
    }
    QLabel* heading = wrapped(title, AppTheme::sectionTitle(), card);
    heading->setObjectName(QStringLiteral("headerTitle"));
    names->addWidget(heading);
    names->addWidget(wrapped(line, AppTheme::mutedLabel(), card));
    row->addLayout(names, 1);
    if (selected) {
        auto* back = new PelveraButton(texts.text(QStringLiteral("رجوع"), QStringLiteral("Back")), card);
        back->setObjectName(QStringLiteral("backToStoresButton"));
        back->setOutlined(true);
        // The rebuild takes the button away; leave once its press has been delivered.
        back->setOnPressed([this] { backToStores(); });
        row->addWidget(back, 0, Qt::AlignTop);
    }
    card->contentLayout()->addLayout(row);
    return card;
}

QWidget* PublicStoresScreen::buildStores()
{
    // While loading, the user may not be known yet, so the spinner is shown instead of a refusal.
    if (!canView() && !storesLoading)
        return store_widgets::notice(loc(this).text(QStringLiteral("هذه الشاشة غير متاحة حسب صلاحيات حسابك."),
                                        QStringLiteral("This screen is not available based on your account permissions.")),
                         QStringLiteral("unavailableCard"));
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Placed before the checks below, so the orders stay in view during a search and when no store
    // is found.
    if (!orderItems.isEmpty())
        column->addWidget(buildOrdersPanel());
    if (storesLoading) {
        column->addWidget(store_widgets::spinnerBox(QStringLiteral("loadingIndicator")));
        return box;
    }
    if (storeItems.isEmpty()) {
        column->addWidget(store_widgets::notice(QStringLiteral("لا توجد متاجر ظاهرة للعامة حاليًا."), QStringLiteral("noStoresCard")));
        return box;
    }
    // The first number shrinks with the width: 1100 gives 3, 800 gives 2 and 500 gives 1, beside a
    // fixed 170.
    auto* grid = new admin_page::TileGrid(
        [](int width) { return std::pair{width >= 1100 ? 3 : width >= 720 ? 2 : 1, 170}; }, 14);
    grid->setObjectName(QStringLiteral("storesGrid"));
    for (const Json& store : storeItems)
        grid->addTile(storeCard(store));
    column->addWidget(grid);
    return box;
}

QWidget* PublicStoresScreen::storeCard(const Json& store)
{
    // The card keeps its own copy of store, as a search can replace storeItems while the card is
    // still there.
    auto* card = new store_widgets::TappableCard([this, store] { detach(openStore(store)); }, this);
    card->setObjectName(QStringLiteral("storeCard"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(8);
    column->addWidget(wrapped(orText(textOf(store, "name"), QStringLiteral("متجر")), {16, 800, AppTheme::ink, 0}, card, 1));
    column->addWidget(wrapped(orText(textOf(store, "description"), QStringLiteral("منتجات متاحة للشراء من خلال التطبيق.")),
                              AppTheme::mutedLabel(), card, 3));
    column->addStretch(1);
    QLabel* count = store_widgets::chip(orText(textOf(store, "productsCount"), QStringLiteral("0")) + QStringLiteral(" صنف"),
                                        AppTheme::primaryTeal, card);
    count->setObjectName(QStringLiteral("productsCount"));
    column->addWidget(count);
    return card;
}

QWidget* PublicStoresScreen::buildOrdersPanel()
{
    const AppLocalizer texts = loc(this);
    int active = 0;
    // Pending, unknown, accepted and shipped orders count; received and cancelled ones do not.
    for (const Json& order : orderItems)
        active += statusOf(order).active ? 1 : 0;
    // Unset until the first build with orders, which opens the panel if one is active; from then
    // on the buyer's choice stands across rebuilds. One shipped and two received orders give
    // active 1 and an open panel.
    if (!ordersExpanded)
        ordersExpanded = active > 0;
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("buyerOrdersPanel"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    QLabel* title = AppTheme::label(texts.text(QStringLiteral("طلباتي"), QStringLiteral("My orders")) + QStringLiteral(" (") +
                                        QString::number(active) + QStringLiteral(" ") +
                                        texts.text(QStringLiteral("نشطة"), QStringLiteral("active")) + QStringLiteral(")"),
                                    AppTheme::sectionTitle(), card);
    title->setObjectName(QStringLiteral("ordersTitle"));
    names->addWidget(title);
    names->addWidget(wrapped(texts.text(QStringLiteral("تابع حالة الطلبات وأكد الاستلام عند وصولها."),
                                        QStringLiteral("Track order status and confirm receipt when delivered.")),
                             AppTheme::mutedLabel(), card));
    head->addLayout(names, 1);
    auto* toggle = new QToolButton(card);
    toggle->setObjectName(QStringLiteral("ordersToggle"));
    toggle->setIcon(icons().icon(*ordersExpanded ? "chevron-up"_icon : "chevron-left"_icon, AppTheme::ink));
    toggle->setAutoRaise(true);
    connect(toggle, &QToolButton::clicked, this, [this] {
        ordersExpanded = !ordersExpanded.value_or(false);
        redraw.request();
    });
    head->addWidget(toggle, 0, Qt::AlignTop);
    column->addLayout(head);
    if (!*ordersExpanded)
        return card;
    for (const Json& order : orderItems) {
        const OrderStatus status = statusOf(order);
        auto* tile = new QWidget(card);
        tile->setObjectName(QStringLiteral("buyerOrderTile"));
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 6, 0, 6);
        auto* lines = new QVBoxLayout;
        // isolate() keeps the number's own reading direction from mixing with the Arabic text
        // around it.
        QLabel* number = AppTheme::label(isolate(textOf(order, "orderNumber")) + QStringLiteral(" • ") + status.label,
                                         {14, 700, AppTheme::ink, 0}, tile);
        number->setObjectName(QStringLiteral("orderLine"));
        lines->addWidget(number);
        lines->addWidget(AppTheme::label(QStringLiteral("الإجمالي: ") + CurrencyFormatter::formatAmount(numberOf(order, "total")),
                                         AppTheme::mutedLabel(), tile));
        row->addLayout(lines, 1);
        // Of the statuses in statusOf(), shipped is the one that allows this.
        if (status.canReceive) {
            auto* receive = new PelveraButton(texts.text(QStringLiteral("تأكيد الاستلام"), QStringLiteral("Confirm receipt")), tile);
            receive->setObjectName(QStringLiteral("confirmReceiptButton"));
            // Captured by value: the press comes after this loop and its order reference are gone.
            const QString id = idOf(order);
            receive->setOnPressed([this, id] { detach(receiveOrder(id)); });
            row->addWidget(receive);
        }
        column->addWidget(tile);
    }
    return card;
}

QWidget* PublicStoresScreen::buildProducts()
{
    if (productsLoading)
        return store_widgets::spinnerBox(QStringLiteral("loadingIndicator"));
    // Also the case after a failed load; the banner above then tells the cause. The cart summary
    // is not built, as there is nothing to order.
    if (productItems.isEmpty())
        return store_widgets::notice(QStringLiteral("لا توجد منتجات متاحة للبيع في هذا المتجر."), QStringLiteral("noProductsCard"));
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The steps lie at 1180, 900 and 620: a width of 1000 gives 3 and 619 gives 1.
    auto* grid = new admin_page::TileGrid(
        [](int width) { return std::pair{width >= 1180 ? 4 : width >= 900 ? 3 : width >= 620 ? 2 : 1, 200}; }, 14);
    grid->setObjectName(QStringLiteral("productsGrid"));
    for (const Json& product : productItems)
        grid->addTile(productCard(product));
    column->addWidget(grid);
    column->addWidget(cartSummary());
    return box;
}

QWidget* PublicStoresScreen::productCard(const Json& product)
{
    auto* card = new PelveraCard(this);
    card->setObjectName(QStringLiteral("productCard"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(6);
    column->addWidget(wrapped(orText(textOf(product, "name"), QStringLiteral("صنف")), {15, 800, AppTheme::ink, 0}, card, 2));
    column->addWidget(AppTheme::label(QStringLiteral("السعر: ") + CurrencyFormatter::formatAmount(numberOf(product, "salePrice")),
                                      AppTheme::body(), card));
    const double available = availableQuantity(product);
    QLabel* stock = AppTheme::label(QStringLiteral("المتاح: ") + quantityText(available) + QStringLiteral(" ") +
                                        isolate(orText(textOf(product, "unitName"), QStringLiteral("وحدة"))),
                                    AppTheme::mutedLabel(), card);
    stock->setObjectName(QStringLiteral("availableLine"));
    column->addWidget(stock);
    column->addStretch(1);
    const double current = cartItems.quantity(idOf(product));
    auto* row = new QHBoxLayout;
    QToolButton* minus = stepButton(QStringLiteral("minusButton"), "remove-circle"_icon, current > 0, card);
    // With 2.5 available and 2 in the cart, plus stays on: it asks for 3 and the cart clamps that
    // to 2.5, after which it is off. Minus then asks for 1.5.
    QToolButton* plus = stepButton(QStringLiteral("plusButton"), "add-circle"_icon, available > 0 && current < available, card);
    QLabel* amount = AppTheme::label(quantityText(current), {16, 800, AppTheme::ink, 0}, card);
    amount->setObjectName(QStringLiteral("cartQuantity"));
    amount->setAlignment(Qt::AlignCenter);
    // The redraw that takes the buttons away runs after the click.
    connect(minus, &QToolButton::clicked, this, [this, product, current] { setQuantity(product, current - 1); });
    // current is the quantity at the time of building; the redraw after a change makes a card with
    // the new one.
    connect(plus, &QToolButton::clicked, this, [this, product, current] { setQuantity(product, current + 1); });
    row->addWidget(minus);
    row->addWidget(amount, 1);
    row->addWidget(plus);
    column->addLayout(row);
    return card;
}

QWidget* PublicStoresScreen::cartSummary()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("cartSummary"));
    auto* row = new QHBoxLayout;
    auto* lines = new QVBoxLayout;
    // Counts different products, not units: three pieces of one product are 1.
    QLabel* count = AppTheme::label(QString::number(cartItems.count()) + QStringLiteral(" أصناف"), AppTheme::sectionTitle(), card);
    count->setObjectName(QStringLiteral("cartCount"));
    lines->addWidget(count);
    // Worked out from the products on show, as the cart does not hold prices.
    QLabel* total = AppTheme::label(CurrencyFormatter::formatAmount(cartItems.total(productItems)),
                                    {16, 800, AppTheme::primaryTeal, 0}, card);
    total->setObjectName(QStringLiteral("cartTotal"));
    lines->addWidget(total);
    row->addLayout(lines, 1);
    auto* send = new PelveraButton(submitting ? QStringLiteral("جارٍ الإرسال...") : QStringLiteral("إرسال الطلب للتاجر"), card);
    send->setObjectName(QStringLiteral("submitOrderButton"));
    // Both branches spell out the optional, as the conditional operator needs one common type.
    send->setButtonIcon(submitting ? std::optional<QString>() : std::optional<QString>("send"_icon));
    if (submitting) {
        auto* spinner = new PelveraSpinner(18, 2, card);
        spinner->setColor(AppTheme::primaryTeal);
        row->addWidget(spinner);
    }
    // There is no press handler with an empty cart or while sending, which matches the silent
    // checks at the start of submitOrder().
    if (!cartItems.isEmpty() && !submitting)
        send->setOnPressed([this] { detach(submitOrder()); });
    row->addWidget(send);
    card->contentLayout()->addLayout(row);
    return card;
}

} // namespace pelvora
