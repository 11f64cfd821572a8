/*
 * Shows the card store as two tabs, a catalogue of nested categories and cards and a paged list of
 * purchases, and runs the purchase itself. Coroutines fetch data through the ApiService, write it
 * into the screen's members and ask redraw for a new picture; rebuild() makes the tabs and the
 * part below them anew from those members. The open level is held by category, categoryId and
 * trailItems, which change together. Typing filters the loaded lists at once and sends a request
 * after a pause. A coroutine must test its LiveGuard after a co_await before it touches a member.
 */
#include "app/locations/external_card_store_screen.h"
#include "app/locations/store_widgets.h"

#include "app/admin/components/admin_section_header.h"
#include "app/admin/dashboard/admin_dialogs.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/api/endpoints/endpoint_support.h"
#include "app/api/remote_image.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/base/clock_timer.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

namespace pelvora {

using namespace external_card_store;
using store_widgets::TappableCard;
using store_widgets::chip;
using store_widgets::wrapped;

namespace {

// For coroutines started from a click, a timer or an event handler, where nothing awaits the task;
// what becomes of it is left to ErrorHooks.
void detach(QCoro::Task<void> task) { ErrorHooks::detach(std::move(task)); }

// Only an empty value is replaced. Text made of spaces counts as present, so a caller that wants
// the fallback for it has to trim first, as categoryTile() does with the description.
QString orText(const QString& value, const char* fallback)
{
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

// The picture of a tile: the fallback icon on a tint, with a small spinner while the image
// loads; the image, once it has come, covers the whole area (cropped, never stretched).
class ImageBox : public QLabel {
public:
    ImageBox(const QString& fallbackIcon, int height, QWidget* parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("tileImage"));
        setFixedHeight(height);
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 14px; }")
                          .arg(AppTheme::withAlpha(AppTheme::primaryTeal, 0.08).name(QColor::HexArgb)));
        // The parent gives the layout direction and the pixel ratio for the icon, so it must not
        // be null.
        setPixmap(icons().pixmap(fallbackIcon, QSize(36, 36), AppTheme::primaryTeal, parent->layoutDirection(),
                                 parent->devicePixelRatioF()));
    }
    void setCover(const QImage& image)
    {
        // The fallback pixmap stays set on the label; paintEvent() passes over it as soon as the
        // cover is not null.
        cover = image;
        setProperty("hasImage", true);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (cover.isNull()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 14, 14);
        painter.setClipPath(clip);
        // Expanding takes the larger of the two scale factors, so the box is filled and the
        // overhang is cut. A 400x200 picture in a 200x126 box becomes 252x126 and is drawn from x
        // = (200 - 252) / 2 = -26, losing 26 pixels on each side.
        const QSize scaled = cover.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        painter.drawImage(target, cover);
    }

private:
    QImage cover;
};

QCoro::Task<void> loadImageInto(QPointer<ImageBox> target, QPointer<QWidget> spinner, QString address)
{
    // A rebuild can delete the tile while the picture is on its way, so both widgets are held by
    // QPointer and tested after the await. The address is taken by value because the caller's
    // string is gone by then.
    const std::optional<QImage> image = co_await RemoteImage::load(address);
    // A picture that does not come keeps the fallback icon.
    if (spinner)
        spinner->deleteLater();
    if (target && image)
        target->setCover(*image);
}

QLabel* imageBox(const QString& url, const QString& fallbackIcon, int height, QWidget* parent)
{
    auto* box = new ImageBox(fallbackIcon, height, parent);
    // A blank address gets neither spinner nor request, which leaves the fallback icon as the
    // final picture.
    if (!url.trimmed().isEmpty()) {
        // The layout sits on the label itself, so the spinner lies over the icon in the leading
        // top corner without moving it.
        auto* corner = new QHBoxLayout(box);
        corner->setContentsMargins(8, 8, 8, 8);
        auto* spinner = new PelveraSpinner(16, 2, box);
        corner->addWidget(spinner, 0, Qt::AlignTop | Qt::AlignLeading);
        corner->addStretch(1);
        detach(loadImageInto(box, spinner, url.trimmed()));
    }
    return box;
}

// The delivered card data, one selectable row per value that has text.
QWidget* orderDetailsBox(const Json& details)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("orderDetailsBox"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the fill to the box; without it the labels inside would take the same
    // background and rounding.
    box->setStyleSheet(QStringLiteral("#orderDetailsBox { background: %1; border-radius: 12px; }").arg(AppTheme::softFill.name()));
    int rows = 0;
    // The list fixes the order of the rows, and the key also names the value's label, for example
    // detail_code. Other fields of the record are not shown.
    for (const auto& [key, label] : {std::pair{"code", "الكود"}, {"pin", "PIN"}, {"link", "الرابط"},
                                     {"expiresAt", "الصلاحية"}, {"instructions", "طريقة الاستخدام"}}) {
        const QString value = textOf(details, key);
        if (value.trimmed().isEmpty())
            continue;
        // Counts only the rows that were added, so a record whose known fields are all blank ends
        // in the notice below instead of an empty box.
        ++rows;
        auto* row = new QHBoxLayout;
        row->addWidget(AppTheme::label(QString::fromUtf8(label), {13, 700, AppTheme::mutedText, 0}, box));
        QLabel* shown = wrapped(value, {14, 600, AppTheme::ink, 0}, box);
        shown->setObjectName(QStringLiteral("detail_") + QLatin1String(key));
        // Lets the user mark and copy a code or link with mouse or keyboard.
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        row->addWidget(shown, 1);
        column->addLayout(row);
    }
    if (rows == 0) {
        QLabel* none = AppTheme::label(QStringLiteral("لا توجد بيانات إضافية للبطاقة."), {13, 600, AppTheme::mutedText, 0}, box);
        none->setObjectName(QStringLiteral("noCardDetails"));
        column->addWidget(none);
    }
    return box;
}

QString referenceLine(const Json& order)
{
    // An order without a reference shows a dash, so the line does not end in a bare label.
    const QString reference = textOf(order, "referenceId");
    return QStringLiteral("المرجع: ") + (reference.isEmpty() ? QStringLiteral("-") : isolate(reference));
}

// The order's data in a dialog of its own, with one close button.
class OrderDetailsDialog : public PelveraDialog {
public:
    OrderDetailsDialog(const Json& order, const Json& details, QWidget* context) : PelveraDialog(true)
    {
        setObjectName(QStringLiteral("orderDetailsDialog"));
        setLayoutDirection(Qt::RightToLeft);
        setMaximumDialogWidth(520);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 20);
        column->setSpacing(12);
        QLabel* heading = wrapped(orText(textOf(order, "title"), "بيانات البطاقة"), AppTheme::pageTitle(), this);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        column->addWidget(heading);
        auto* body = new QWidget;
        auto* bodyColumn = new QVBoxLayout(body);
        bodyColumn->setContentsMargins(0, 0, 0, 0);
        bodyColumn->addWidget(orderDetailsBox(details));
        bodyColumn->addWidget(AppTheme::label(referenceLine(order), AppTheme::mutedLabel(), body));
        // Only the data and the reference scroll. The heading and the close button are outside the
        // scroll area, so long instructions cannot push the button out of reach.
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(body);
        scroll->viewport()->setAutoFillBackground(false);
        body->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        auto* close = new QPushButton(QStringLiteral("إغلاق"), this);
        close->setObjectName(QStringLiteral("closeButton"));
        close->setProperty("role", QStringLiteral("text"));
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        actions->addWidget(close);
        column->addLayout(actions);
        Q_UNUSED(context);
    }
};


} // namespace

// ---- The screen -----------------------------------------------------------------------------

ExternalCardStoreScreen::ExternalCardStoreScreen(QWidget* parent) : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("externalCardStoreScreen"));
    // Every text of the store is a fixed Arabic one.
    setLayoutDirection(Qt::RightToLeft);
    searchTimer = new ClockTimer(this);
    // Single shot, so one pause in typing leads to one search; scheduleSearch() starts it again
    // for the next change.
    searchTimer->setSingleShot(true);
    // The state is tested when the timer fires, not when it is started, because the user may have
    // changed the tab or begun a load during the delay. A load under way writes the same lists
    // that a search would.
    connect(searchTimer, &ClockTimer::timeout, this, [this] {
        // A search that expires meanwhile is dropped, not retried.
        if (selectedTab == storeTab && !loading && !categoryLoading)
            detach(loadCurrentCatalog());
    });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    root->addWidget(page);
    refreshButton = admin_page::addAppBarButton(page, "refresh"_icon, QStringLiteral("تحديث"), [this] { detach(load()); });
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    // This calls load() directly and not through the button, so the button's disabled state does
    // not hold it back; the test of loading keeps a held key from starting one load after another.
    admin_page::onRefreshKey(this, [this] {
        if (!loading)
            detach(load());
    });

    auto* holder = new QWidget;
    // The order of the two pages matters: rebuild() picks them by index, 0 for the loading page
    // and 1 for the content.
    stack = new QStackedLayout(holder);
    stack->addWidget(new PelveraPageLoadingContent);
    QVBoxLayout* column = nullptr;
    stack->addWidget(admin_page::scrollingBody(&column));
    column->setSpacing(14);
    // A lasting holder for the tab buttons. rebuild() exchanges only the widget inside it, so the
    // tabs keep their place above the search row.
    tabsHolder = new QWidget;
    auto* tabsLayout = new QVBoxLayout(tabsHolder);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(tabsHolder);

    // The search row is made once and stays outside the parts that rebuild() replaces. Were it
    // rebuilt as well, the field would lose its focus and cursor with every typed letter.
    auto* searchRow = new QWidget;
    searchRow->setObjectName(QStringLiteral("searchRow"));
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    search = new QLineEdit(searchRow);
    search->setObjectName(QStringLiteral("searchField"));
    search->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    search->setMinimumHeight(44);
    searchLayout->addWidget(search, 1);
    clearSearch = new QToolButton(searchRow);
    clearSearch->setObjectName(QStringLiteral("clearSearchButton"));
    clearSearch->setIcon(icons().icon("close"_icon, AppTheme::mutedText));
    clearSearch->setToolTip(QStringLiteral("مسح البحث"));
    clearSearch->setAutoRaise(true);
    // Clearing the field emits textChanged, so the button takes the same way as typing:
    // searchChanged() empties the query and a request without it follows.
    connect(clearSearch, &QToolButton::clicked, search, &QLineEdit::clear);
    searchLayout->addWidget(clearSearch);
    connect(search, &QLineEdit::textChanged, this, &ExternalCardStoreScreen::searchChanged);
    column->addWidget(searchRow);

    // The lasting place for the lower part: rebuild() puts either the catalogue level or the
    // purchases in here.
    auto* level = new QWidget;
    levelLayout = new QVBoxLayout(level);
    levelLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(level);
    column->addStretch(1);
    page->setBody(holder);
    // Has to stay last, because rebuild() uses the page, the stack, the search field and the
    // holders created above.
    redraw.now();
}

ExternalCardStoreScreen::~ExternalCardStoreScreen() { searchTimer->stop(); }

QWidget* ExternalCardStoreScreen::create(const QVariantMap&) { return new ExternalCardStoreScreen; }

void ExternalCardStoreScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show loads. When the screen is hidden and shown again it keeps its level, its
    // lists and its search.
    if (started)
        return;
    started = true;
    detach(load());
}

// Filters the loaded list by the typed query on each call and leaves the list itself alone. The
// tiles therefore narrow at once, before the server has answered, and widen again when the query
// is shortened.
JsonRecords ExternalCardStoreScreen::shownCategories() const { return filterItems(currentCategories, queryText); }
JsonRecords ExternalCardStoreScreen::shownCards() const { return filterItems(currentCards, queryText); }

// ---- Loading ----

QCoro::Task<void> ExternalCardStoreScreen::load()
{
    // The screen may be destroyed during an await. After each one self is tested first, and a dead
    // screen ends the coroutine without touching a member.
    LiveGuard self(this);
    loading = true;
    redraw.request();
    // A refresh stays on the open level: it asks for that category again, or for the root when
    // none is open.
    const int id = category ? categoryId : rootCategoryId;
    // Noted before the awaits, so the saved root lists are filled only from an answer that was
    // asked for at the root.
    const bool atRoot = !category;
    // A shared copy of its own keeps the service alive until the request ends, even if the screen
    // and its member go first.
    const std::shared_ptr<ApiService> client = api;
    try {
        // Both requests are started before either is awaited, so they run side by side and the
        // wait is that of the slower one, not the sum.
        auto catalogTask = client->getExternalCardStoreCatalog(id);
        auto ordersTask = client->getExternalCardStoreOrdersPayload(pages.currentPage);
        const Json catalog = co_await std::move(catalogTask);
        if (!self)
            co_return;
        ExternalCardOrdersPage ordersPage = co_await std::move(ordersTask);
        if (!self)
            co_return;
        // The members are written only after both answers have come. If either request fails, the
        // catalogue and the orders both stay as they were and only the message appears.
        JsonRecords categories = endpoints::recordsFrom(catalog, "categories");
        JsonRecords cards = endpoints::recordsFrom(catalog, "cards");
        if (atRoot) {
            // goBackToRoot() shows these copies without a request. Searches do not write them, so
            // they hold the root as it was last loaded here.
            rootCategories = categories;
            rootCards = cards;
        }
        currentCategories = std::move(categories);
        currentCards = std::move(cards);
        takeOrders(std::move(ordersPage));
    } catch (...) {
        // A failed request also resumes after an await, so the guard is needed here as much as on
        // the good path.
        if (!self)
            co_return;
        showMessage(messageOf(std::current_exception()), true);
    }
    loading = false;
    redraw.now();
}

void ExternalCardStoreScreen::takeOrders(ExternalCardOrdersPage page)
{
    // The orders are stored first because their number is the fallback for the total: 20 orders
    // without page data give page 1 of 1 and a total of 20.
    orderItems = std::move(page.orders);
    pages = paginationOf(page.pagination, int(orderItems.size()));
}

QCoro::Task<void> ExternalCardStoreScreen::loadCategoryCatalog(int id, std::optional<Json> target, JsonRecords newTrail,
                                                               bool preserveScreen)
{
    // Serves both navigation and search. With preserveScreen false it moves to a level and drops
    // the query; with true it reloads the open level for the current query. Level, id and trail
    // are set before the request, so the title and the spinner belong to the new level at once.
    LiveGuard self(this);
    categoryLoading = true;
    categoryId = id;
    // An empty trail with preserveScreen means a search at the root. The category then stays unset
    // although the target is the root's record; setting it would turn the root into an inner level
    // with a back button.
    category = preserveScreen && newTrail.isEmpty() ? std::nullopt : target;
    trailItems = std::move(newTrail);
    // Must come before the request below, which sends queryText: a newly opened level is asked for
    // without the query typed on the level before.
    if (!preserveScreen)
        clearSearchForNavigation();
    redraw.request();
    const std::shared_ptr<ApiService> client = api;
    try {
        const Json catalog = co_await client->getExternalCardStoreCatalog(id, queryText);
        if (!self)
            co_return;
        currentCategories = endpoints::recordsFrom(catalog, "categories");
        currentCards = endpoints::recordsFrom(catalog, "cards");
    } catch (...) {
        if (!self)
            co_return;
        // After a failure the old lists would stand under the new level's title, so they are
        // emptied and the level shows its empty notice.
        currentCategories.clear();
        currentCards.clear();
        showMessage(messageOf(std::current_exception()), true);
    }
    categoryLoading = false;
    redraw.now();
}

QCoro::Task<void> ExternalCardStoreScreen::loadCurrentCatalog()
{
    // With no category open the root's id goes out with an empty trail, which leaves the screen at
    // the root.
    if (!category) {
        co_await loadCategoryCatalog(rootCategoryId, rootCategory(), {}, true);
        co_return;
    }
    // Inside a category the same target and trail are handed back, so only the lists change.
    const Json target = *category;
    co_await loadCategoryCatalog(categoryId, target, trailItems, true);
}

// ---- Search ----

void ExternalCardStoreScreen::searchChanged(const QString& text)
{
    // Set while clearSearchForNavigation() empties the field, so that this clearing does not start
    // a search of its own.
    if (suppressSearch)
        return;
    // The redraw filters the lists already here by the new query; the request comes later, when
    // the timer runs out.
    queryText = text.trimmed();
    redraw.request();
    scheduleSearch();
}

void ExternalCardStoreScreen::scheduleSearch()
{
    // Each change starts the wait afresh, so fast typing leads to one request after the last
    // letter and not one per letter.
    searchTimer->stop();
    searchTimer->start(searchDelay);
}

void ExternalCardStoreScreen::clearSearchForNavigation()
{
    // clear() emits textChanged before it returns, so the flag must be up around the call. As
    // searchChanged() then returns early, queryText has to be emptied by hand afterwards.
    suppressSearch = true;
    search->clear();
    suppressSearch = false;
    queryText.clear();
}

// ---- Navigation ----

QCoro::Task<void> ExternalCardStoreScreen::openCategory(Json item)
{
    // The trail runs from the first level below the root to the open one: with [A] open, tapping B
    // gives [A, B]. Its last entry is the category on screen, and the root itself is not in it.
    JsonRecords newTrail = trailItems;
    newTrail.append(item);
    co_await loadCategoryCatalog(categoryIdOf(item), item, std::move(newTrail), false);
}

QCoro::Task<void> ExternalCardStoreScreen::openTrailIndex(int index)
{
    // The press arrives through a queued call, and the trail may have become shorter by then; an
    // index outside it is ignored.
    if (index < 0 || index >= trailItems.size())
        co_return;
    // Keeps the entries up to and including the pressed one: index 0 of [A, B, C] gives [A], and A
    // is loaded again.
    const JsonRecords newTrail = trailItems.mid(0, index + 1);
    const Json target = newTrail.last();
    co_await loadCategoryCatalog(categoryIdOf(target), target, newTrail, false);
}

QCoro::Task<void> ExternalCardStoreScreen::goBackOneLevel()
{
    // With one entry or none the level above is the root, which comes from the saved lists without
    // a request.
    if (trailItems.size() <= 1) {
        goBackToRoot();
        co_return;
    }
    // Drops the open level: [A, B] becomes [A], and its new last entry is the one to load.
    const JsonRecords newTrail = trailItems.mid(0, trailItems.size() - 1);
    const Json target = newTrail.last();
    co_await loadCategoryCatalog(categoryIdOf(target), target, newTrail, false);
}

void ExternalCardStoreScreen::goBackToRoot()
{
    // Category, trail, id and lists are reset together, since the title, the next request and the
    // tiles each read a different one of them. The search is emptied too, because the saved root
    // lists would otherwise be filtered by the old query.
    category.reset();
    trailItems.clear();
    categoryId = rootCategoryId;
    currentCategories = rootCategories;
    currentCards = rootCards;
    clearSearchForNavigation();
    redraw.request();
}

void ExternalCardStoreScreen::selectTab(int tab)
{
    // A value other than purchasesTab selects the store, so selectedTab holds one of the two tabs.
    selectedTab = tab == purchasesTab ? purchasesTab : storeTab;
    redraw.request();
    // load() has normally brought the orders already, so they are fetched here only when the list
    // is empty. A user without purchases causes a new request with each switch to the tab.
    if (selectedTab == purchasesTab && orderItems.isEmpty())
        detach(loadOrders());
}

// ---- Orders and purchases ----

QCoro::Task<void> ExternalCardStoreScreen::loadOrders(std::optional<int> page)
{
    // Only one orders request runs at a time. A call made meanwhile returns at once, and the page
    // it asked for is dropped.
    if (ordersLoading)
        co_return;
    LiveGuard self(this);
    ordersLoading = true;
    redraw.request();
    const std::shared_ptr<ApiService> client = api;
    try {
        // Without an argument the current page is loaded again. The page number changes only
        // through takeOrders(), so after a failure the old page and its number still belong
        // together.
        ExternalCardOrdersPage ordersPage = co_await client->getExternalCardStoreOrdersPayload(page.value_or(pages.currentPage));
        if (!self)
            co_return;
        takeOrders(std::move(ordersPage));
    } catch (...) {
        if (!self)
            co_return;
        showMessage(messageOf(std::current_exception()), true);
    }
    ordersLoading = false;
    redraw.now();
}

QCoro::Task<void> ExternalCardStoreScreen::purchase(Json card)
{
    // The purchase is sent by this code, so a card without one is passed over silently. The same
    // test stops a second purchase while one is being sent.
    const QString ean = textOf(card, "ean");
    if (ean.isEmpty() || purchasing)
        co_return;
    // An unavailable card's button has no press action, but the card is tested here as well, and
    // the provider's own label is preferred as the message.
    if (!isAvailable(card)) {
        showMessage(orText(textOf(card, "availabilityLabel"),
                           "هذه البطاقة غير متوفرة حالياً لدى المزود، يرجى اختيار بطاقة أخرى."),
                    true);
        co_return;
    }
    LiveGuard self(this);
    const QString title = orText(textOf(card, "title"), "بطاقة");
    const double provider = providerPrice(card);
    // Worked out once, before the dialogs, so the amount the user confirms is the amount that is
    // sent. purchasePrice() also considers discountedPrice, which shownPrice() on the tile does
    // not.
    const double price = purchasePrice(card);

    auto* confirm = new AdminFormDialog(QStringLiteral("تأكيد الشراء"),
                                        QStringLiteral("سيطلب التطبيق تأكيد العملية بالبصمة أو PIN أو رمز التحقق حسب إعدادات حسابك."),
                                        QStringLiteral("إلغاء"), QStringLiteral("شراء الآن"), this);
    confirm->setObjectName(QStringLiteral("purchaseConfirmDialog"));
    confirm->setLayoutDirection(Qt::RightToLeft);
    confirm->content()->addWidget(wrapped(title, {16, 800, AppTheme::ink, 0}, confirm));
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(AppTheme::label(QStringLiteral("المبلغ المخصوم"), AppTheme::mutedLabel(), confirm), 1);
    QLabel* amount = AppTheme::label(CurrencyFormatter::ils(price), {16, 800, AppTheme::primaryTeal, 0}, confirm);
    amount->setObjectName(QStringLiteral("confirmPrice"));
    priceRow->addWidget(amount);
    confirm->content()->addLayout(priceRow);
    const bool confirmed = co_await runAdminFormDialog(this, confirm);
    // self is tested before the answer, as the screen may have gone while the dialog was open.
    // Cancelling ends here with nothing changed.
    if (!self || !confirmed)
        co_return;
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    // The second step after the plain confirmation. An approved result supplies the proof that
    // goes out with the purchase; any other result ends the purchase without a request.
    const TransferSecurityResult security = co_await TransferSecurityService::confirmTransfer(this, options);
    if (!self || !security.approved)
        co_return;

    // Set only when both steps are passed, so the returns above have nothing to undo. From here on
    // the redrawn buy buttons show as loading and take no press.
    purchasing = true;
    redraw.request();
    const std::shared_ptr<ApiService> client = api;
    // Holding the error until after the try lets one test of self serve both success and failure.
    std::exception_ptr failure;
    Json reply;
    try {
        reply = co_await client->purchaseExternalCard(ean, title, price, categoryId, provider, security.proof());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showMessage(messageOf(failure), true);
    } else {
        showMessage(orText(textOf(reply, "message"), "تم شراء البطاقة بنجاح."));
        // Moves to the purchases first and then fetches page 1, whatever page was open before. The
        // redraw in between shows the new tab without waiting for the orders.
        selectedTab = purchasesTab;
        redraw.now();
        co_await loadOrders(1);
        if (!self)
            co_return;
    }
    // Reached after success and after failure, so the buy buttons become usable again in both
    // cases.
    purchasing = false;
    redraw.now();
}

QCoro::Task<void> ExternalCardStoreScreen::showOrderDetails(Json order, Json details)
{
    // The order and its details are held by value, so the data stays valid even if the order list
    // is replaced while the dialog is open.
    co_await AlertHost::runDialog(this, new OrderDetailsDialog(order, details, this), true);
}

void ExternalCardStoreScreen::showMessage(const QString& text, bool isError)
{
    AlertHost::showSnack(this, text, std::chrono::seconds(3), isError ? AppAlertType::error : AppAlertType::success);
}

// ---- Building ----

void ExternalCardStoreScreen::rebuild()
{
    // Updates the lasting parts in place and replaces the tabs and the lower part, all from the
    // current members. Code that changes a member has to ask redraw for this to show.
    if (selectedTab == purchasesTab)
        page->setTitle(QStringLiteral("مشترياتي"));
    else
        page->setTitle(category ? QStringLiteral("بطاقات المتجر") : QStringLiteral("أقسام المتجر"));
    // Off during either kind of catalogue load, as both write the current lists.
    refreshButton->setEnabled(!loading && !categoryLoading);
    stack->setCurrentIndex(loading ? 0 : 1);

    retirePage(tabsWidget);
    tabsWidget = buildTabs();
    tabsHolder->layout()->addWidget(tabsWidget);

    const bool store = selectedTab == storeTab;
    // The field's parent is the whole search row, so the clear button disappears together with the
    // field on the purchases tab.
    search->parentWidget()->setVisible(store);
    search->setPlaceholderText(category ? QStringLiteral("ابحث باسم القسم الفرعي أو البطاقة") : QStringLiteral("ابحث باسم القسم"));
    clearSearch->setVisible(!queryText.isEmpty());

    retirePage(levelWidget);
    levelWidget = store ? buildLevel() : buildOrders();
    levelLayout->addWidget(levelWidget);
}

QWidget* ExternalCardStoreScreen::buildTabs()
{
    auto* tabs = new QWidget;
    auto* row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const auto& [index, label, name] : {std::tuple{int(storeTab), "المتجر", "storeTabButton"},
                                             std::tuple{int(purchasesTab), "مشترياتي", "purchasesTabButton"}}) {
        auto* button = new PelveraButton(QString::fromUtf8(label), tabs);
        button->setObjectName(QLatin1String(name));
        // The open tab is the filled button and the other one is outlined.
        button->setOutlined(selectedTab != index);
        button->setButtonWidth(PelveraButton::fullWidth);
        button->setButtonHeight(44);
        const int target = index;
        // The rebuild takes the button away; switch once its press has been delivered.
        button->setOnPressed([this, target] { QMetaObject::invokeMethod(this, [this, target] { selectTab(target); }, Qt::QueuedConnection); });
        row->addWidget(button, 1);
    }
    return tabs;
}

QWidget* ExternalCardStoreScreen::buildLevel()
{
    auto* level = new QWidget;
    level->setObjectName(QStringLiteral("storeLevel"));
    auto* column = new QVBoxLayout(level);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const JsonRecords categories = shownCategories();
    const JsonRecords cards = shownCards();
    // The root has no header, trail or spinner. While a search runs there, the filtered tiles stay
    // in view, whereas an inner level gives way to the spinner below.
    if (!category) {
        // An empty query means that the level really has nothing, while a typed one means that
        // nothing matched, so the two get different notices.
        if (categories.isEmpty() && cards.isEmpty()) {
            column->addWidget(store_widgets::notice(queryText.isEmpty() ? QStringLiteral("لا توجد أقسام أو بطاقات متاحة حالياً.")
                                                           : QStringLiteral("لا توجد نتيجة مطابقة للبحث."),
                                       QStringLiteral("levelEmpty")));
            return level;
        }
        if (!categories.isEmpty())
            column->addWidget(buildCategoriesSection(categories));
        if (!cards.isEmpty())
            column->addWidget(buildCardsSection(cards));
        return level;
    }
    if (categoryLoading) {
        column->addWidget(store_widgets::spinnerBox(QStringLiteral("levelLoading")));
        return level;
    }
    auto* header = new PelveraCard(level);
    header->setObjectName(QStringLiteral("sectionHeaderCard"));
    auto* headerRow = new QHBoxLayout;
    auto* back = new QToolButton(header);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(icons().icon("arrow-back"_icon, AppTheme::ink, Qt::RightToLeft));
    back->setIconSize(QSize(22, 22));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("رجوع"));
    // Queued because going back rebuilds the level and takes this button away while its click is
    // still being handled.
    connect(back, &QToolButton::clicked, this, [this] {
        QMetaObject::invokeMethod(this, [this] { detach(goBackOneLevel()); }, Qt::QueuedConnection);
    });
    headerRow->addWidget(back);
    auto* names = new QVBoxLayout;
    QLabel* title = AppTheme::label(orText(textOf(*category, "title"), "القسم"), AppTheme::sectionTitle(), header);
    title->setObjectName(QStringLiteral("levelTitle"));
    names->addWidget(title);
    // Counts the filtered lists, so the numbers agree with the tiles shown below and shrink as the
    // user types.
    QLabel* counts = AppTheme::label(QString::number(categories.size()) + QStringLiteral(" قسم فرعي · ") +
                                         QString::number(cards.size()) + QStringLiteral(" بطاقة"),
                                     AppTheme::mutedLabel(), header);
    counts->setObjectName(QStringLiteral("levelCounts"));
    names->addWidget(counts);
    headerRow->addLayout(names, 1);
    header->contentLayout()->addLayout(headerRow);
    column->addWidget(header);
    // The header is already in place here, so the way back remains even on an empty level.
    if (categories.isEmpty() && cards.isEmpty()) {
        column->addWidget(store_widgets::notice(queryText.isEmpty() ? QStringLiteral("لا توجد أقسام فرعية أو بطاقات متاحة في هذا القسم حالياً.")
                                                       : QStringLiteral("لا توجد نتيجة مطابقة للبحث داخل هذا القسم."),
                                   QStringLiteral("levelEmpty")));
        return level;
    }
    if (!trailItems.isEmpty())
        column->addWidget(buildTrail());
    if (!categories.isEmpty())
        column->addWidget(buildCategoriesSection(categories));
    if (!cards.isEmpty())
        column->addWidget(buildCardsSection(cards));
    return level;
}

QWidget* ExternalCardStoreScreen::buildTrail()
{
    auto* trail = new admin_page::FlowRow(6);
    trail->setObjectName(QStringLiteral("trail"));
    const auto trailChip = [&](const QString& label, const QString& icon, bool enabled, std::function<void()> action) {
        auto* button = new PelveraButton(label);
        button->setOutlined(true);
        button->setButtonHeight(36);
        if (!icon.isEmpty())
            button->setButtonIcon(icon);
        // A chip without an action gets no press handler. The action is queued, since it leads to
        // a rebuild that removes the chip.
        if (enabled)
            button->setOnPressed([this, action = std::move(action)] {
                QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
            });
        return button;
    };
    PelveraButton* home = trailChip(rootTitle(), "home"_icon, true, [this] { goBackToRoot(); });
    home->setObjectName(QStringLiteral("trailRoot"));
    trail->add(home);
    for (int i = 0; i < trailItems.size(); ++i) {
        auto* arrow = new QLabel;
        arrow->setPixmap(icons().pixmap("chevron-forward"_icon, QSize(16, 16), AppTheme::hint, Qt::RightToLeft,
                                        devicePixelRatioF()));
        trail->add(arrow);
        // The last entry is the level already open, so it cannot be pressed: for [A, B] the root
        // and A react and B does not.
        const bool last = i == trailItems.size() - 1;
        PelveraButton* entry = trailChip(orText(textOf(trailItems[i], "title"), "قسم"), QString(), !last,
                                         [this, i] { detach(openTrailIndex(i)); });
        entry->setObjectName(QStringLiteral("trailEntry%1").arg(i));
        trail->add(entry);
    }
    return trail;
}

QWidget* ExternalCardStoreScreen::buildCategoriesSection(const JsonRecords& categories)
{
    constexpr int gap = 12;
    auto* grid = new admin_page::TileGrid(
        [](int width) {
            // At width 700 there are 3 columns of (700 - 24) / 3 = 225 pixels and a height of 225
            // / 0.98 = 229. At width 500 there are 2 columns of 244 pixels and a height of 265.
            // The gap must be the one given to the grid, or the widths would not add up.
            const int columns = width >= 980 ? 4 : width >= 680 ? 3 : 2;
            const double ratio = columns == 2 ? 0.92 : 0.98;
            const int tileWidth = (width - gap * (columns - 1)) / columns;
            return std::pair{columns, int(tileWidth / ratio)};
        },
        gap);
    grid->setObjectName(QStringLiteral("categoryGrid"));
    for (const Json& item : categories)
        grid->addTile(categoryTile(item));
    return store_widgets::section(QStringLiteral("الأقسام الفرعية"), QString::number(categories.size()) + QStringLiteral(" قسم"), grid);
}

QWidget* ExternalCardStoreScreen::categoryTile(const Json& item)
{
    std::function<void()> open;
    // Tiles do not react while a level loads.
    if (!categoryLoading)
        open = [this, item] {
            // The rebuild takes the tile away; open once its click has been delivered.
            QMetaObject::invokeMethod(this, [this, item] { detach(openCategory(item)); }, Qt::QueuedConnection);
        };
    auto* tile = new TappableCard(std::move(open), this);
    tile->setObjectName(QStringLiteral("categoryTile"));
    QVBoxLayout* column = tile->contentLayout();
    column->setSpacing(8);
    column->addWidget(imageBox(textOf(item, "imageUrl"), "layers"_icon, 84, tile));
    QLabel* title = wrapped(orText(textOf(item, "title"), "قسم"), {15, 800, AppTheme::ink, 0}, tile, 1);
    title->setObjectName(QStringLiteral("categoryTitle"));
    column->addWidget(title);
    // The description is trimmed first, so one made only of spaces also gives way to the hint.
    column->addWidget(wrapped(orText(textOf(item, "description").trimmed(), "اضغط لعرض المحتوى المناسب داخل هذا القسم."),
                              AppTheme::caption(), tile, 2));
    column->addStretch(1);
    return tile;
}

QWidget* ExternalCardStoreScreen::buildCardsSection(const JsonRecords& cards)
{
    // Card tiles have a fixed height of 430, and only the columns follow the width: 1 below 680, 2
    // from 680 and 3 from 1040.
    auto* grid = new admin_page::TileGrid(
        [](int width) { return std::pair{width >= 1040 ? 3 : width >= 680 ? 2 : 1, 430}; }, 12);
    grid->setObjectName(QStringLiteral("cardGrid"));
    for (const Json& card : cards)
        grid->addTile(cardTile(card));
    return store_widgets::section(QStringLiteral("البطاقات المتاحة"), QString::number(cards.size()) + QStringLiteral(" بطاقة"), grid);
}

QWidget* ExternalCardStoreScreen::cardTile(const Json& card)
{
    auto* tile = new PelveraCard(this);
    tile->setObjectName(QStringLiteral("cardTile"));
    QVBoxLayout* column = tile->contentLayout();
    column->setSpacing(8);
    column->addWidget(imageBox(textOf(card, "imageUrl"), "credit-card"_icon, 126, tile));
    QLabel* title = wrapped(orText(textOf(card, "title"), "بطاقة"), {15, 800, AppTheme::ink, 0}, tile, 3);
    title->setObjectName(QStringLiteral("cardTitle"));
    column->addWidget(title);
    const bool available = isAvailable(card);
    const QColor badgeColor = available ? AppTheme::success : QColor(0xB4, 0x53, 0x09);
    // The provider's label replaces only the wording. The colour, the icon and the button follow
    // the availability flag, whatever the label says.
    QString badge = textOf(card, "availabilityLabel");
    if (badge.isEmpty())
        badge = available ? QStringLiteral("متوفرة للشراء") : QStringLiteral("غير متوفرة حالياً");
    auto* badgeRow = new QHBoxLayout;
    auto* badgeIcon = new QLabel(tile);
    badgeIcon->setPixmap(icons().pixmap(available ? "check-circle"_icon : "info"_icon, QSize(16, 16), badgeColor,
                                        Qt::RightToLeft, devicePixelRatioF()));
    badgeRow->addWidget(badgeIcon);
    QLabel* badgeText = AppTheme::label(badge, {12, 700, badgeColor, 0}, tile);
    badgeText->setObjectName(QStringLiteral("availabilityBadge"));
    badgeRow->addWidget(badgeText, 1);
    column->addLayout(badgeRow);
    const QString description = textOf(card, "description").trimmed();
    if (!description.isEmpty())
        column->addWidget(wrapped(description, AppTheme::caption(), tile, 2));
    // Takes up the spare height, so the price and the button line up at the bottom of the tiles
    // although titles and descriptions differ in length.
    column->addStretch(1);
    auto* priceBox = new QWidget(tile);
    priceBox->setObjectName(QStringLiteral("priceBox"));
    priceBox->setAttribute(Qt::WA_StyledBackground);
    priceBox->setStyleSheet(QStringLiteral("#priceBox { background: %1; border-radius: 12px; }").arg(AppTheme::softFill.name()));
    auto* priceRow = new QHBoxLayout(priceBox);
    priceRow->setContentsMargins(12, 8, 12, 8);
    priceRow->addWidget(AppTheme::label(QStringLiteral("السعر للشراء"), AppTheme::mutedLabel(), priceBox), 1);
    QLabel* price = AppTheme::label(CurrencyFormatter::ils(shownPrice(card)), {16, 800, AppTheme::primaryTeal, 0}, priceBox);
    price->setObjectName(QStringLiteral("cardPrice"));
    priceRow->addWidget(price);
    column->addWidget(priceBox);
    auto* buy = new PelveraButton(available ? QStringLiteral("شراء مباشر") : QStringLiteral("غير متوفرة"), tile);
    buy->setObjectName(QStringLiteral("buyButton"));
    buy->setButtonWidth(PelveraButton::fullWidth);
    buy->setButtonIcon(available ? "payments"_icon : "info"_icon);
    // The flag belongs to the screen and not to one card, so during a purchase every card's button
    // shows as loading.
    buy->setLoading(purchasing);
    if (available && !purchasing)
        buy->setOnPressed([this, card] { detach(purchase(card)); });
    column->addWidget(buy);
    return tile;
}

QWidget* ExternalCardStoreScreen::buildOrders()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("purchasesCard"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(12);
    auto* heading = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->addWidget(AppTheme::label(QStringLiteral("مشترياتي"), AppTheme::sectionTitle(), card));
    // The total comes from the page data and can be larger than the number of rows below, which
    // are one page only.
    QLabel* total = AppTheme::label(QString::number(pages.total) + QStringLiteral(" عملية"), AppTheme::mutedLabel(), card);
    total->setObjectName(QStringLiteral("ordersTotal"));
    names->addWidget(total);
    heading->addLayout(names, 1);
    auto* refresh = new QToolButton(card);
    refresh->setObjectName(QStringLiteral("refreshOrdersButton"));
    refresh->setIcon(icons().icon("refresh"_icon, AppTheme::ink));
    refresh->setAutoRaise(true);
    refresh->setToolTip(QStringLiteral("تحديث المشتريات"));
    refresh->setEnabled(!ordersLoading);
    connect(refresh, &QToolButton::clicked, this, [this] { detach(loadOrders()); });
    heading->addWidget(refresh);
    column->addLayout(heading);
    // The spinner takes the place of the rows and the page buttons, so no other page can be chosen
    // until the answer is in.
    if (ordersLoading) {
        column->addWidget(store_widgets::spinnerBox(QStringLiteral("ordersLoading")));
        return card;
    }
    if (orderItems.isEmpty()) {
        QLabel* none = AppTheme::label(QStringLiteral("لا توجد بطاقات مشتراة حتى الآن."), AppTheme::mutedLabel(), card);
        none->setObjectName(QStringLiteral("noOrders"));
        column->addWidget(none);
        return card;
    }
    for (const Json& order : orderItems)
        column->addWidget(orderTile(order));
    // A button reacts only when there is a page in its direction: on page 2 of 3 both do, on page
    // 1 of 1 neither does.
    auto* controls = new QHBoxLayout;
    auto* previous = new PelveraButton(QStringLiteral("السابق"), card);
    previous->setObjectName(QStringLiteral("previousPageButton"));
    previous->setOutlined(true);
    if (pages.currentPage > 1)
        previous->setOnPressed([this] { detach(loadOrders(pages.currentPage - 1)); });
    controls->addWidget(previous);
    QLabel* where = AppTheme::label(QStringLiteral("صفحة ") + QString::number(pages.currentPage) + QStringLiteral(" من ") +
                                        QString::number(pages.lastPage),
                                    AppTheme::body(), card);
    where->setObjectName(QStringLiteral("pageLine"));
    where->setAlignment(Qt::AlignCenter);
    controls->addWidget(where, 1);
    auto* next = new PelveraButton(QStringLiteral("التالي"), card);
    next->setObjectName(QStringLiteral("nextPageButton"));
    next->setOutlined(true);
    if (pages.currentPage < pages.lastPage)
        next->setOnPressed([this] { detach(loadOrders(pages.currentPage + 1)); });
    controls->addWidget(next);
    column->addLayout(controls);
    return card;
}

QWidget* ExternalCardStoreScreen::orderTile(const Json& order)
{
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("orderTile"));
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(QStringLiteral("#orderTile { border: 1px solid %1; border-radius: 16px; }").arg(AppTheme::line.name()));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    const bool pending = isPending(order);
    const std::optional<Json> details = cardDetails(order);
    // One colour for the symbol, the status and the amount, so a pending order stands out as a
    // whole.
    const QColor tone = pending ? AppTheme::amber : AppTheme::success;
    // The label sent with the order comes first; the two fixed texts serve only when it is empty.
    QString status = textOf(order, "statusLabel");
    if (status.isEmpty())
        status = pending ? QStringLiteral("البطاقة معلقة حالياً") : QStringLiteral("مكتملة");
    auto* heading = new QHBoxLayout;
    auto* symbol = new QLabel(tile);
    symbol->setPixmap(icons().pixmap(pending ? "hourglass"_icon : "credit-card"_icon, QSize(28, 28), tone, Qt::RightToLeft,
                                     devicePixelRatioF()));
    heading->addWidget(symbol, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->addWidget(wrapped(orText(textOf(order, "title"), "بطاقة"), {15, 800, AppTheme::ink, 0}, tile, 2));
    auto* chips = new QHBoxLayout;
    QWidget* statusChip = chip(status, tone, tile);
    statusChip->setObjectName(QStringLiteral("orderStatus"));
    chips->addWidget(statusChip);
    chips->addWidget(chip(CurrencyFormatter::ils(chargedAmount(order)), tone, tile));
    chips->addStretch(1);
    names->addLayout(chips);
    heading->addLayout(names, 1);
    column->addLayout(heading);
    // The pending flag decides alone: a pending order shows the note even if some details have
    // already arrived with it.
    if (pending) {
        QLabel* note = wrapped(QStringLiteral("بيانات البطاقة غير متوفرة من المزود حتى الآن، وسيتم عرضها هنا عند توفرها."),
                               {13, 600, QColor(0xB4, 0x53, 0x09), 0}, tile);
        note->setObjectName(QStringLiteral("pendingNote"));
        column->addWidget(note);
    } else {
        // Missing details become an empty object, for which orderDetailsBox() shows its own
        // notice, so a completed order without data still gets a readable tile.
        const Json shown = details.value_or(Json::object());
        column->addWidget(orderDetailsBox(shown));
        auto* open = new PelveraButton(QStringLiteral("عرض بيانات البطاقة وطريقة الاستخدام"), tile);
        open->setObjectName(QStringLiteral("orderDetailsButton"));
        open->setOutlined(true);
        open->setButtonWidth(PelveraButton::fullWidth);
        // Order and details are copied into the action, because the list they come from can be
        // replaced before the button is pressed.
        open->setOnPressed([this, order, shown] { detach(showOrderDetails(order, shown)); });
        column->addWidget(open);
    }
    column->addWidget(AppTheme::label(referenceLine(order), AppTheme::caption(), tile));
    return tile;
}

} // namespace pelvora
