#include "app/maintenance/maintenance_management_screen.h"

#include "app/api/csv_export.h"
#include "app/auth/session_store.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/number_text.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "app/core/error_message_service.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/shown_screen_timer.h"
#include "app/external_transfers/external_transfer_widgets.h"
#include "app/maintenance/maintenance_orders.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/store/service/store_local_rules.h"
#include "app/store/service/store_management_service.h"

#include <QBoxLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QEvent>
#include <QFrame>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <exception>

namespace pelvora {
namespace {

constexpr int kDashboardOrders = 8;
const QColor kProfitGreen(0x15, 0x80, 0x3D);

QString textOf(const Json& record, const char* key) { return json::qtext(json::find(record, key)).value_or(QString()); }

Json copyOf(const Json* value) { return value ? *value : Json(); }

// A text of the screen in both languages, read in the language of the moment.
LanguageTexts::Text both(const char* arabic, const char* english)
{
    return [arabic, english](const AppLocalizer& words) { return words.text(QString::fromUtf8(arabic), QString::fromUtf8(english)); };
}

const Json& mapOf(const Json* value)
{
    static const Json empty = Json::object();
    return value && value->is_object() ? *value : empty;
}

bool grants(const Json& snapshot, const char* right)
{
    const Json* value = json::find(mapOf(json::find(snapshot, "permissions")), right);
    return value && value->is_boolean() && value->get<bool>();
}

QString statusIcon(const QString& status)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("received"), "download-done"_icon},   {QStringLiteral("diagnosing"), "search"_icon},
        {QStringLiteral("waiting_customer"), "phone"_icon},   {QStringLiteral("waiting_parts"), "inventory"_icon},
        {QStringLiteral("in_progress"), "build"_icon},        {QStringLiteral("completed"), "check-circle"_icon},
        {QStringLiteral("delivered"), "verified"_icon},       {QStringLiteral("cancelled"), "cancel-circle"_icon},
    };
    return icons.value(status, "home-repair"_icon);
}

const QStringList kFilterStatuses{QString(), QStringLiteral("received"), QStringLiteral("diagnosing"),
                                  QStringLiteral("waiting_customer"), QStringLiteral("waiting_parts"),
                                  QStringLiteral("in_progress"), QStringLiteral("completed"), QStringLiteral("delivered")};

QLabel* label(const QString& text, const TextStyle& style, QWidget* parent)
{
    QLabel* made = AppTheme::label(text, style, parent);
    made->setWordWrap(true);
    return made;
}

// A tab's scrolling column.
QWidget* scrollingColumn(QVBoxLayout** column)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    *column = new QVBoxLayout(inner);
    (*column)->setSpacing(10);
    area->setWidget(inner);
    return area;
}

// The name of a user as written into every operation: full name, else name, else username.
QString actorNameOf(const Json& user)
{
    for (const char* key : {"fullName", "name"}) {
        const QString value = textOf(user, key).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return textOf(user, "username");
}

// "local:" ids carry the clientRef of what created them.
std::optional<QString> refFrom(const Json& record, const std::optional<QString>& id)
{
    if (const std::optional<QString> clientRef = json::qtext(json::find(record, "clientRef")))
        return clientRef;
    if (id && id->startsWith(QLatin1String("local:")))
        return id->mid(6);
    return std::nullopt;
}

// Runs `action` when the widget it watches is clicked (an order card opens its details).
class ClickFilter : public QObject {
public:
    ClickFilter(QWidget* watched, std::function<void()> action) : QObject(watched), action(std::move(action))
    {
        watched->installEventFilter(this);
        watched->setCursor(Qt::PointingHandCursor);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            action();
        return false;
    }

private:
    std::function<void()> action;
};

} // namespace

MaintenanceManagementScreen::MaintenanceManagementScreen(QWidget* parent)
    : QWidget(parent), api(std::make_shared<ApiService>()), appPermissions(AppPermissions::fromUser(Json()))
{
    setObjectName(QStringLiteral("maintenanceManagementScreen"));
    syncRetry.setSingleShot(true);
    tickWhileShown(syncRetry, this, [this] {
        if (ConnectivityService::instance().isOnline())
            ErrorHooks::detach(load());
    });
    connect(&ConnectivityService::instance(), &ConnectivityService::isOnlineChanged, this,
            &MaintenanceManagementScreen::handleConnectivity);
    texts = new LanguageTexts(this);
    buildFrame();
    texts->alsoOnChange([this](const AppLocalizer&) { retranslate(); });
    render();
}

MaintenanceManagementScreen::~MaintenanceManagementScreen() { syncRetry.stop(); }

QWidget* MaintenanceManagementScreen::create(const QVariantMap&) { return new MaintenanceManagementScreen; }

void MaintenanceManagementScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    started = true;
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(start()); });
}

QString MaintenanceManagementScreen::tr2(const char* arabic, const char* english) const
{
    return AppLocalizer::of(this).text(QString::fromUtf8(arabic), QString::fromUtf8(english));
}

std::optional<QString> MaintenanceManagementScreen::words(const std::optional<ErrorValue>& failure)
{
    return failure ? std::optional<QString>(ErrorMessageService::sanitize(*failure)) : std::nullopt;
}

std::optional<QString> MaintenanceManagementScreen::errorText() const
{
    // Worded when shown, so that it follows the language.
    if (error && localUnavailable)
        return AppLocalizer::of(this).tr(QStringLiteral("shared.local_data_unavailable"));
    return words(error);
}

QLabel* MaintenanceManagementScreen::ownLabel(LanguageTexts::Text text, const TextStyle& style, QWidget* parent)
{
    return texts->text(label(QString(), style, parent), std::move(text));
}

QString MaintenanceManagementScreen::money(const Json* value, bool arabic)
{
    const double amount = json::toDouble(value).value_or(0);
    return QString::fromStdString(fixedDecimals(amount, 2)) + QLatin1Char(' ')
           + (arabic ? QStringLiteral("ش.ج") : QStringLiteral("ILS"));
}

bool MaintenanceManagementScreen::canViewReports() const { return grants(shown, "canViewStoreReports"); }
bool MaintenanceManagementScreen::canViewProfits() const { return grants(shown, "canViewStoreProfits"); }

// ---- loading ----

QCoro::Task<void> MaintenanceManagementScreen::start()
{
    LiveGuard self(this);
    const std::optional<SessionUser> user = co_await SessionStore::currentUser();
    if (!self)
        co_return;
    appPermissions = AppPermissions::fromUser(user);
    const std::optional<QString> id = user ? json::qtext(json::find(*user, "id")) : std::nullopt;
    userId = id && !id->isEmpty() ? id : std::nullopt;
    actorName = user ? actorNameOf(*user) : QString();
    if (userId) {
        const StoreManagementService store;
        const StoreManagementService::LocalView view = co_await store.getLocalView(*userId);
        const Json local = MaintenanceOrders::sectionOf(view.snapshot);
        if (!self)
            co_return;
        if (!local.empty()) {
            shown = local;
            loading = false;
            render();
        }
    }
    co_await load();
}

QCoro::Task<void> MaintenanceManagementScreen::load()
{
    if (loadInFlight)
        co_return;
    loadInFlight = true;
    loading = shown.empty();
    error.reset();
    render();
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        co_await runLoad();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    loadInFlight = false;
    ++loadsDone;
    render();
    emit loadFinished();
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

int maintenancePending(const Json& operations)
{
    int count = 0;
    for (const Json& operation : operations)
        count += textOf(operation, "entity") == QLatin1String("maintenance") ? 1 : 0;
    return count;
}

} // namespace

QCoro::Task<void> MaintenanceManagementScreen::runLoad()
{
    LiveGuard self(this);
    const std::optional<QString> user = userId;
    const std::shared_ptr<ApiService> client = api;
    StoreManagementService store;
    if (user) {
        try {
            co_await store.syncPending(*client, *user);
            if (!self)
                co_return;
            syncError.reset();
        } catch (...) {
            if (!self)
                co_return;
            syncError = ErrorValue(std::current_exception());
        }
    }
    const QString searchText = search->text();
    const QString status = statusFilter;
    std::exception_ptr failure;
    try {
        // Marked before the request: a section older than what an acknowledgement wrote meanwhile
        // is not cached over it.
        const std::optional<StoredRowMark> before =
            user ? std::optional<StoredRowMark>(MaintenanceOrders::confirmedMark(*user)) : std::nullopt;
        Json section = co_await client->getMaintenanceSnapshot(searchText, status);
        // A filtered list is shown only: caching it would hide the other orders offline. A refused
        // write (a full disk, a keyring that does not answer) leaves the fetched section on show
        // and is told; the older local copy is no answer to it.
        bool copySaved = true;
        if (user && searchText.trimmed().isEmpty() && status.isEmpty()) {
            try {
                co_await MaintenanceOrders::cacheMaintenanceSnapshot(*user, section, before);
            } catch (...) {
                copySaved = false;
            }
        }
        Json operations = Json::array();
        if (user)
            operations = co_await store.getPendingOperations(*user);
        if (!self)
            co_return;
        shown = section.is_object() ? std::move(section) : Json::object();
        loading = false;
        offline = false;
        localUnavailable = false;
        localCopyUnsaved = !copySaved;
        pending = maintenancePending(operations);
        scheduleSyncRetry();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    Json local = Json::object();
    Json operations = Json::array();
    bool unavailable = false;
    if (user) {
        // Read as the store's own screen reads it: a shop that cannot be opened now is not empty.
        StoreManagementService::LocalView view = co_await store.getLocalView(*user);
        unavailable = view.unavailable;
        local = MaintenanceOrders::sectionOf(view.snapshot);
        operations = std::move(view.queue);
    }
    if (!self)
        co_return;
    localUnavailable = unavailable;
    localCopyUnsaved = false;
    loading = false;
    const bool nothingLocal = local.empty();
    if (!nothingLocal)
        shown = std::move(local);
    offline = true;
    pending = maintenancePending(operations);
    error = nothingLocal ? std::optional<ErrorValue>(ErrorValue(failure)) : std::nullopt;
    scheduleSyncRetry();
}

void MaintenanceManagementScreen::scheduleSyncRetry()
{
    syncRetry.stop();
    if (ConnectivityService::instance().isOnline() && pending != 0)
        syncRetry.start(syncRetryDelay);
}

void MaintenanceManagementScreen::handleConnectivity(bool online)
{
    if (online && pending > 0)
        ErrorHooks::detach(load());
    scheduleSyncRetry();
    render();
}

void MaintenanceManagementScreen::setStatusFilter(const QString& status)
{
    statusFilter = status;
    render();
    ErrorHooks::detach(load());
}

QCoro::Task<QString> MaintenanceManagementScreen::queueMaintenance(QString action, Json data, Json order, Json part)
{
    if (!userId)
        throw StoreStateError(QStringLiteral("لا توجد جلسة محلية صالحة."));
    const QString user = *userId;
    MaintenanceOrders::Refs refs;
    refs.orderId = json::qtext(json::find(order, "id"));
    refs.orderClientRef = refFrom(order, refs.orderId);
    refs.partId = json::qtext(json::find(part, "id"));
    refs.partClientRef = refFrom(part, refs.partId);
    Json payload = data.is_object() ? data : Json::object();
    payload["actorUserId"] = user.toStdString();
    payload["actorName"] = actorName.toStdString();
    if (action == QLatin1String("add_part")) {
        const auto reference = [&](const char* list, const char* key) -> Json {
            const QString id = textOf(payload, key);
            for (const Json& record : StoreLocalRules::list(shown.value(list, Json()))) {
                if (textOf(record, "id") == id) {
                    const std::optional<QString> ref = refFrom(record, id);
                    return ref ? Json(ref->toStdString()) : Json();
                }
            }
            return id.startsWith(QLatin1String("local:")) ? Json(id.mid(6).toStdString()) : Json();
        };
        payload["productClientRef"] = reference("products", "productId");
        payload["warehouseClientRef"] = reference("warehouses", "warehouseId");
    }
    LiveGuard self(this);
    co_await MaintenanceOrders::queueMaintenance(action, std::move(payload), refs, user);
    Json local = co_await MaintenanceOrders::getMaintenanceSnapshot(user);
    if (self) {
        shown = std::move(local);
        ++pending;
        render();
    }
    co_return AppLocalizer::current().text(QStringLiteral("تم الحفظ محليًا وستتم المزامنة تلقائيًا."),
                                           QStringLiteral("Saved offline and will sync automatically."));
}

QCoro::Task<void> MaintenanceManagementScreen::exportCsv()
{
    LiveGuard self(this);
    const QByteArray bytes = MaintenanceOrders::ordersCsv(shown.value("orders", Json()));
    std::exception_ptr failure;
    try {
        const platform::FileSaveResult saved =
            co_await csv::save(MaintenanceOrders::csvFileBaseName(Clock::now()), bytes);
        if (saved.isFailed())
            throw std::runtime_error(saved.message().toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    // A saved or cancelled file says nothing; a failed save is told, with the saver's text.
    if (!self || !failure)
        co_return;
    co_await AppAlertService::showError(this, ErrorMessageService::sanitize(ErrorValue(failure)));
}

// ---- the views ----

void MaintenanceManagementScreen::buildFrame()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    root->addWidget(page);

    using external_transfers::barButton;
    filterToggle = barButton("tune"_icon, QString(), "filterToggle", page->appBar());
    connect(filterToggle, &QToolButton::clicked, this, [this] {
        showFilters = !showFilters;
        render();
    });
    pendingChip = new QToolButton(page->appBar());
    pendingChip->setObjectName(QStringLiteral("pendingChip"));
    pendingChip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pendingChip->setAutoRaise(true);
    exportButton = barButton("download-done"_icon, QString(), "exportButton", page->appBar());
    connect(exportButton, &QToolButton::clicked, this, [this] { ErrorHooks::detach(exportCsv()); });
    refreshButton = barButton("sync"_icon, QString(), "refreshButton", page->appBar());
    connect(refreshButton, &QToolButton::clicked, this, [this] { ErrorHooks::detach(load()); });
    if (auto* bar = qobject_cast<QBoxLayout*>(page->appBar()->layout())) {
        for (QWidget* action : {static_cast<QWidget*>(filterToggle), static_cast<QWidget*>(pendingChip),
                                static_cast<QWidget*>(exportButton), static_cast<QWidget*>(refreshButton)})
            bar->insertWidget(bar->count() - 1, action);
    }

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(12);

    header = new PelveraCard(body);
    header->setObjectName(QStringLiteral("filterHeader"));
    auto* headerColumn = new QVBoxLayout;
    search = new QLineEdit(header);
    search->setObjectName(QStringLiteral("searchField"));
    texts->set(search, &QLineEdit::setPlaceholderText,
               both("رقم الصيانة، العميل، الهاتف، الجهاز، السيريال أو المكان", "Order, customer, phone, device, serial or location"));
    connect(search, &QLineEdit::returnPressed, this, [this] { ErrorHooks::detach(load()); });
    headerColumn->addWidget(search);
    auto* chips = new QWidget(header);
    chipsRow = new QVBoxLayout(chips);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    headerColumn->addWidget(chips);
    static_cast<PelveraCard*>(header)->contentLayout()->addLayout(headerColumn);
    column->addWidget(header);
    copyNotice = label(QString(), AppTheme::body(), body);
    copyNotice->setObjectName(QStringLiteral("localCopyNotice"));
    copyNotice->setStyleSheet(QStringLiteral("color: %1").arg(AppTheme::danger.name()));
    texts->text(copyNotice, both("هذه أحدث البيانات من الخدمة، لكن تعذر حفظ نسختها المحلية على هذا الجهاز، فلن تظهر دون إنترنت.",
                                 "This is the latest data from the service, but its local copy could not be saved on this device, so it will not be there offline."));
    column->addWidget(copyNotice);

    stack = new QStackedWidget(body);
    stack->addWidget(new PelveraPageLoadingContent);
    tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("maintenanceTabs"));
    stack->addWidget(tabs);
    auto* errorBox = new QWidget;
    auto* errorColumn = new QVBoxLayout(errorBox);
    errorColumn->addStretch();
    errorLabel = label(QString(), AppTheme::body(), errorBox);
    errorLabel->setObjectName(QStringLiteral("errorText"));
    errorLabel->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorLabel);
    auto* retry = new PelveraButton(QString(), errorBox);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setOnPressed([this] { ErrorHooks::detach(load()); });
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    errorColumn->addStretch();
    stack->addWidget(errorBox);
    column->addWidget(stack, 1);
    auto* receive = new PelveraButton(QString(), body);
    receive->setObjectName(QStringLiteral("receiveButton"));
    receive->setButtonIcon("add-circle"_icon);
    receive->setOnPressed([this] { ErrorHooks::detach(newOrder()); });
    column->addWidget(receive, 0, Qt::AlignTrailing);
    page->setBody(new ResponsiveScaffoldContainer(body, 1200));
}

void MaintenanceManagementScreen::renderHeader()
{
    header->setVisible(showFilters);
    // A chip's click draws the chips again: the row that holds it goes once the click is over.
    while (QLayoutItem* item = chipsRow->takeAt(0)) {
        retirePage(item->widget());
        delete item;
    }
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    for (const QString& status : kFilterStatuses) {
        auto* chip = new QPushButton(MaintenanceOrders::statusLabel(status), row);
        // The statuses read alike in both languages; "All" is the screen's own.
        if (status.isEmpty())
            texts->text(chip, both("الكل", "All"));
        chip->setObjectName(QStringLiteral("statusChip_") + (status.isEmpty() ? QStringLiteral("all") : status));
        chip->setCheckable(true);
        chip->setChecked(statusFilter == status);
        connect(chip, &QPushButton::clicked, this, [this, status] { setStatusFilter(status); });
        line->addWidget(chip);
    }
    line->addStretch();
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFixedHeight(row->sizeHint().height() + 8);
    scroller->setWidget(row);
    chipsRow->addWidget(scroller);
}

void MaintenanceManagementScreen::retranslate()
{
    page->setTitle(tr2("الصيانة", "Maintenance"));
    filterToggle->setToolTip(showFilters ? tr2("إخفاء الفلاتر", "Hide filters") : tr2("الفلاتر", "Filters"));
    const QString count = QString::number(pending);
    if (offline)
        pendingChip->setText(tr2("دون إنترنت • ", "Offline • ") + count + tr2(" معلّق", " pending"));
    else
        pendingChip->setText(count + tr2(" بانتظار المزامنة", " pending"));
    pendingChip->setToolTip(words(syncError).value_or(QString()));
    exportButton->setToolTip(tr2("تصدير CSV", "Export CSV"));
    refreshButton->setToolTip(tr2("تحديث", "Refresh"));
    if (auto* receive = findChild<PelveraButton*>(QStringLiteral("receiveButton")))
        receive->setText(tr2("استلام جهاز", "Receive device"));
    if (auto* retry = stack->widget(2)->findChild<PelveraButton*>(QStringLiteral("retryButton")))
        retry->setText(tr2("إعادة المحاولة", "Retry"));
    errorLabel->setText(errorText().value_or(QString()));
    const QString tabTitles[] = {tr2("لوحة المتابعة", "Dashboard"), tr2("الصيانات", "Orders"), tr2("التقارير", "Reports")};
    for (int i = 0; i < tabs->count() && i < 3; ++i)
        tabs->setTabText(i, tabTitles[i]);
}

void MaintenanceManagementScreen::render()
{
    pendingChip->setVisible(offline || pending > 0);
    copyNotice->setVisible(localCopyUnsaved && !loading);
    pendingChip->setIcon(icons().icon(offline ? "cloud-off"_icon : "cloud-sync"_icon, AppTheme::ink));
    const Json orders = StoreLocalRules::list(shown.value("orders", Json()));
    exportButton->setVisible(canViewReports());
    exportButton->setEnabled(!orders.empty());
    retranslate();
    renderHeader();

    if (loading) {
        stack->setCurrentIndex(0);
        return;
    }
    if (error) {
        stack->setCurrentIndex(2);
        return;
    }
    const int current = tabs->currentIndex();
    while (tabs->count() > 0) {
        QWidget* view = tabs->widget(0);
        tabs->removeTab(0);
        view->deleteLater();
    }
    tabs->addTab(dashboardView(), QString());
    tabs->addTab(ordersView(), QString());
    tabs->addTab(reportsView(), QString());
    tabs->setCurrentIndex(qMax(0, current));
    retranslate();
    stack->setCurrentIndex(1);
}

QWidget* MaintenanceManagementScreen::orderCard(const Json& order, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("orderCard"));
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(label(isolate(textOf(order, "orderNumber")) + QStringLiteral(" • ") + isolate(textOf(order, "deviceType")),
                              AppTheme::sectionTitle(), card), 1);
    const QString status = textOf(order, "status");
    titleRow->addWidget(external_transfers::chip(MaintenanceOrders::statusLabel(status), statusIcon(status), AppTheme::primaryTeal, card));
    column->addLayout(titleRow);
    TextStyle bold = AppTheme::body();
    bold.weight = 700;
    column->addWidget(label(textOf(order, "customerName"), bold, card));
    column->addWidget(label(QStringLiteral("☎ ") + isolateLeftToRight(textOf(order, "customerPhone")), AppTheme::mutedLabel(), card));
    const QString location = textOf(order, "location");
    const QString device = isolate(textOf(order, "brand") + QLatin1Char(' ') + textOf(order, "model"));
    const QString place = location.isEmpty() ? QStringLiteral("-") : isolate(location);
    column->addWidget(ownLabel([device, place](const AppLocalizer& words) {
        return device + QStringLiteral("  •  ") + words.text(QStringLiteral("المكان"), QStringLiteral("Location")) + QStringLiteral(": ") + place;
    }, AppTheme::mutedLabel(), card));
    auto* bottom = new QHBoxLayout;
    const Json& assigned = mapOf(json::find(order, "assignedTo"));
    const QString technician = assigned.empty() ? QStringLiteral("-") : isolate(textOf(assigned, "name"));
    bottom->addWidget(ownLabel([technician](const AppLocalizer& words) {
        return words.text(QStringLiteral("الفني"), QStringLiteral("Technician")) + QStringLiteral(": ") + technician;
    }, AppTheme::mutedLabel(), card), 1);
    const Json total = copyOf(json::find(order, "total"));
    bottom->addWidget(ownLabel([total](const AppLocalizer& words) { return money(&total, words.isArabic()); }, bold, card));
    column->addLayout(bottom);
    card->contentLayout()->addLayout(column);
    new ClickFilter(card, [this, order] { ErrorHooks::detach(details(order)); });
    return card;
}

QWidget* MaintenanceManagementScreen::dashboardView()
{
    QVBoxLayout* column = nullptr;
    QWidget* view = scrollingColumn(&column);
    view->setObjectName(QStringLiteral("dashboardView"));
    column->addWidget(ownLabel(both("آخر الصيانات", "Latest maintenance"), AppTheme::sectionTitle(), view));
    const Json orders = StoreLocalRules::list(shown.value("orders", Json()));
    if (orders.empty()) {
        auto* empty = new PelveraCard(view);
        empty->setObjectName(QStringLiteral("noOrdersCard"));
        empty->contentLayout()->addWidget(ownLabel(both("لا توجد عمليات صيانة مسجلة.", "No maintenance orders."), AppTheme::body(), empty));
        column->addWidget(empty);
    }
    for (size_t i = 0; i < orders.size() && i < size_t(kDashboardOrders); ++i)
        column->addWidget(orderCard(orders[i], view));
    column->addStretch();
    return view;
}

QWidget* MaintenanceManagementScreen::ordersView()
{
    QVBoxLayout* column = nullptr;
    QWidget* view = scrollingColumn(&column);
    view->setObjectName(QStringLiteral("ordersView"));
    const Json orders = StoreLocalRules::list(shown.value("orders", Json()));
    if (orders.empty()) {
        QLabel* none = ownLabel(both("لا توجد صيانات مطابقة.", "No matching orders."), AppTheme::body(), view);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    }
    for (const Json& order : orders)
        column->addWidget(orderCard(order, view));
    column->addStretch();
    return view;
}

QWidget* MaintenanceManagementScreen::periodCard(LanguageTexts::Text title, const Json& period, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("periodCard"));
    card->contentLayout()->addWidget(ownLabel(std::move(title), AppTheme::sectionTitle(), card));
    auto* values = new QHBoxLayout;
    const auto value = [&](LanguageTexts::Text name, LanguageTexts::Text text, std::optional<QColor> color) {
        auto* box = new QVBoxLayout;
        box->addWidget(ownLabel(std::move(name), AppTheme::mutedLabel(), card));
        TextStyle style = AppTheme::sectionTitle();
        if (color)
            style.color = *color;
        box->addWidget(ownLabel(std::move(text), style, card));
        values->addLayout(box);
    };
    const auto amount = [&](const char* key) -> LanguageTexts::Text {
        const Json figure = copyOf(json::find(period, key));
        return [figure](const AppLocalizer& words) { return money(&figure, words.isArabic()); };
    };
    const Json* count = json::find(period, "count");
    const QString orders = json::hasValue(count) ? json::qtext(*count) : QStringLiteral("0");
    value(both("عدد الصيانات", "Orders"), [orders](const AppLocalizer&) { return orders; }, std::nullopt);
    value(both("الإيراد", "Revenue"), amount("revenue"), std::nullopt);
    if (canViewProfits()) {
        value(both("التكلفة", "Cost"), amount("cost"), std::nullopt);
        value(both("الربح", "Profit"), amount("profit"), kProfitGreen);
    }
    card->contentLayout()->addLayout(values);
    return card;
}

QWidget* MaintenanceManagementScreen::reportsView()
{
    QVBoxLayout* column = nullptr;
    QWidget* view = scrollingColumn(&column);
    view->setObjectName(QStringLiteral("reportsView"));
    if (!canViewReports()) {
        auto* locked = new PelveraCard(view);
        locked->setObjectName(QStringLiteral("reportsLockedCard"));
        locked->contentLayout()->addWidget(ownLabel(both("لا تملك صلاحية عرض تقارير الصيانة.",
                                                         "You do not have permission to view maintenance reports."),
                                                    AppTheme::body(), locked));
        column->addStretch();
        column->addWidget(locked);
        column->addStretch();
        return view;
    }
    const Json& summary = mapOf(json::find(shown, "summary"));
    column->addWidget(periodCard(both("اليوم", "Today"), mapOf(json::find(summary, "today")), view));
    column->addWidget(periodCard(both("هذا الشهر", "This month"), mapOf(json::find(summary, "month")), view));
    column->addWidget(periodCard(both("هذه السنة", "This year"), mapOf(json::find(summary, "year")), view));
    column->addWidget(ownLabel(both("أداء فنيي الصيانة", "Technician performance"), AppTheme::sectionTitle(), view));
    const Json rows = StoreLocalRules::list(shown.value("technicianPerformance", Json()));
    if (rows.empty()) {
        auto* none = new PelveraCard(view);
        none->contentLayout()->addWidget(ownLabel(both("لا توجد عمليات مسندة لفنيين بعد.", "No assigned maintenance yet."), AppTheme::body(), none));
        column->addWidget(none);
    }
    for (const Json& row : rows) {
        auto* card = new PelveraCard(view);
        card->setObjectName(QStringLiteral("technicianRow"));
        auto* line = new QHBoxLayout;
        auto* text = new QVBoxLayout;
        const QString name = textOf(mapOf(json::find(row, "employee")), "name");
        text->addWidget(label(name.isEmpty() ? QStringLiteral("-") : isolate(name), AppTheme::sectionTitle(), card));
        const auto countOf = [&](const char* key) { const QString v = textOf(row, key); return v.isEmpty() ? QStringLiteral("0") : v; };
        const QString completed = countOf("completedCount");
        const QString active = countOf("activeCount");
        const Json revenue = copyOf(json::find(row, "revenue"));
        text->addWidget(ownLabel([completed, active, revenue](const AppLocalizer& words) {
            return words.text(QStringLiteral("المنجزة"), QStringLiteral("Completed")) + QStringLiteral(": ") + completed + QStringLiteral("  •  ")
                   + words.text(QStringLiteral("النشطة"), QStringLiteral("Active")) + QStringLiteral(": ") + active + QStringLiteral("  •  ")
                   + words.text(QStringLiteral("الإيراد"), QStringLiteral("Revenue")) + QStringLiteral(": ") + money(&revenue, words.isArabic());
        }, AppTheme::mutedLabel(), card));
        line->addLayout(text, 1);
        if (canViewProfits()) {
            TextStyle green = AppTheme::sectionTitle();
            green.color = kProfitGreen;
            const Json profit = copyOf(json::find(row, "profit"));
            line->addWidget(ownLabel([profit](const AppLocalizer& words) { return money(&profit, words.isArabic()); }, green, card));
        }
        card->contentLayout()->addLayout(line);
        column->addWidget(card);
    }
    column->addStretch();
    return view;
}

// ---- the order details ----

namespace {

constexpr int kReturnPartBase = 100;
constexpr int kEditOrder = 2;
constexpr int kFinalize = 3;
constexpr int kAddPart = 4;
const QStringList kAllStatuses{QStringLiteral("received"),    QStringLiteral("diagnosing"), QStringLiteral("waiting_customer"),
                               QStringLiteral("waiting_parts"), QStringLiteral("in_progress"), QStringLiteral("completed"),
                               QStringLiteral("delivered"),   QStringLiteral("cancelled")};

// A typed amount: surrounding blanks allowed, anything unreadable is 0.
// Cancel and the confirming button at the foot of a maintenance dialog.
PelveraButton* dialogButtons(QDialog* dialog, QWidget* parent, QVBoxLayout* column, const QString& confirm, const char* name)
{
    const AppLocalizer l = AppLocalizer::of(parent);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(l.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), parent);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* button = new PelveraButton(confirm, parent);
    button->setObjectName(QLatin1String(name));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(button);
    column->addLayout(buttons);
    return button;
}

Json amountOf(const QString& text) { return json::parseDouble(text.trimmed()).value_or(0.0); }

QString logLabel(const Json& entry, const AppLocalizer& l)
{
    const QString action = textOf(entry, "action");
    if (action == QLatin1String("customer_contacted"))
        return l.text(QStringLiteral("تم التواصل مع العميل"), QStringLiteral("Customer contacted"));
    if (action == QLatin1String("part_added"))
        return l.text(QStringLiteral("إضافة قطعة غيار"), QStringLiteral("Part added"));
    if (action == QLatin1String("part_removed"))
        return l.text(QStringLiteral("إرجاع قطعة للمخزن"), QStringLiteral("Part returned"));
    if (action == QLatin1String("invoice_created"))
        return l.text(QStringLiteral("إنشاء الفاتورة"), QStringLiteral("Invoice created"));
    return MaintenanceOrders::statusLabel(textOf(entry, "toStatus"));
}

QString contactMethodLabel(const QString& method, const AppLocalizer& l)
{
    if (method == QLatin1String("sms"))
        return QStringLiteral("SMS");
    if (method == QLatin1String("whatsapp"))
        return l.text(QStringLiteral("واتساب"), QStringLiteral("WhatsApp"));
    if (method == QLatin1String("in_person"))
        return l.text(QStringLiteral("حضوري"), QStringLiteral("In person"));
    return l.text(QStringLiteral("اتصال"), QStringLiteral("Call"));
}

QString contactResultLabel(const QString& result, const AppLocalizer& l)
{
    if (result == QLatin1String("answered"))
        return l.text(QStringLiteral("تم الرد"), QStringLiteral("Answered"));
    if (result == QLatin1String("no_answer"))
        return l.text(QStringLiteral("لم يرد"), QStringLiteral("No answer"));
    if (result == QLatin1String("confirmed"))
        return l.text(QStringLiteral("تم التأكيد"), QStringLiteral("Confirmed"));
    if (result == QLatin1String("declined"))
        return l.text(QStringLiteral("رفض"), QStringLiteral("Declined"));
    return l.text(QStringLiteral("محاولة تواصل"), QStringLiteral("Attempted"));
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1").arg(AppTheme::line.name()));
    return line;
}

} // namespace

QString MaintenanceManagementScreen::telLink(const QString& phone)
{
    QString digits;
    for (const QChar c : phone)
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    return QStringLiteral("tel:") + (phone.trimmed().startsWith(QLatin1Char('+')) ? QStringLiteral("+") : QString()) + digits;
}

QWidget* MaintenanceManagementScreen::detailsContent(const Json& order, QDialog* sheet)
{
    const AppLocalizer l = AppLocalizer::of(this);
    const bool arabic = l.isArabic();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    TextStyle bold = AppTheme::body();
    bold.weight = 700;

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(label(isolate(textOf(order, "orderNumber")) + QStringLiteral(" • ") + isolate(textOf(order, "deviceType")),
                              AppTheme::pageTitle(), content), 1);
    QToolButton* close = external_transfers::barButton("close"_icon, l.text(QStringLiteral("إغلاق"), QStringLiteral("Close")),
                                                      "closeButton", content);
    connect(close, &QToolButton::clicked, sheet, &QDialog::reject);
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    const QString status = textOf(order, "status");
    auto* chipRow = new QHBoxLayout;
    chipRow->addWidget(external_transfers::chip(MaintenanceOrders::statusLabel(status), statusIcon(status), AppTheme::primaryTeal, content));
    chipRow->addStretch();
    column->addLayout(chipRow);

    const QString phone = textOf(order, "customerPhone");
    const QString orderId = textOf(order, "id");
    const QString tracking = textOf(order, "trackingUrl");
    auto* customer = new QHBoxLayout;
    auto* who = new QVBoxLayout;
    who->addWidget(label(textOf(order, "customerName"), bold, content));
    who->addWidget(label(isolateLeftToRight(phone), AppTheme::mutedLabel(), content));
    customer->addLayout(who, 1);
    QPointer<MaintenanceManagementScreen> screen(this);
    QToolButton* callButton = external_transfers::barButton("phone"_icon, l.text(QStringLiteral("اتصال"), QStringLiteral("Call")), "callButton", content);
    connect(callButton, &QToolButton::clicked, this, [this, phone, orderId] { ErrorHooks::detach(call(phone, orderId)); });
    QToolButton* copyButton = external_transfers::barButton("copy"_icon, l.text(QStringLiteral("نسخ الرقم"), QStringLiteral("Copy number")), "copyNumberButton", content);
    connect(copyButton, &QToolButton::clicked, this, [this, phone] {
        platform::Platform::clipboard().setText(phone);
        AlertHost::showSnack(this, tr2("تم نسخ الرقم", "Number copied"));
    });
    QToolButton* trackButton = external_transfers::barButton("copy"_icon, l.text(QStringLiteral("نسخ رابط التتبع"), QStringLiteral("Copy tracking link")),
                                                            "copyTrackingButton", content);
    connect(trackButton, &QToolButton::clicked, this, [this, tracking] {
        if (tracking.trimmed().isEmpty())
            return;
        platform::Platform::clipboard().setText(tracking);
        AlertHost::showSnack(this, tr2("تم نسخ رابط متابعة الصيانة.", "Tracking link copied."));
    });
    for (QToolButton* button : {callButton, copyButton, trackButton})
        customer->addWidget(button);
    column->addLayout(customer);

    const auto info = [&](const QString& name, const char* key) {
        auto* row = new QHBoxLayout;
        QLabel* caption = label(name, bold, content);
        caption->setFixedWidth(90);
        row->addWidget(caption);
        const QString value = textOf(order, key);
        row->addWidget(label(value.isEmpty() ? QStringLiteral("-") : value, AppTheme::body(), content), 1);
        column->addLayout(row);
    };
    info(l.text(QStringLiteral("العطل"), QStringLiteral("Issue")), "reportedIssue");
    info(l.text(QStringLiteral("التشخيص"), QStringLiteral("Diagnosis")), "diagnosis");
    info(l.text(QStringLiteral("الموقع"), QStringLiteral("Location")), "location");

    auto* moneyCard = new PelveraCard(content);
    moneyCard->setObjectName(QStringLiteral("moneyCard"));
    auto* values = new QHBoxLayout;
    const auto value = [&](const QString& name, const QString& text, std::optional<QColor> color) {
        auto* box = new QVBoxLayout;
        box->addWidget(label(name, AppTheme::mutedLabel(), moneyCard));
        TextStyle style = bold;
        if (color)
            style.color = *color;
        box->addWidget(label(text, style, moneyCard));
        values->addLayout(box);
    };
    value(l.text(QStringLiteral("قطع الغيار"), QStringLiteral("Parts")), money(json::find(order, "partsPrice"), arabic), std::nullopt);
    value(l.text(QStringLiteral("أجرة العمل"), QStringLiteral("Labor")), money(json::find(order, "laborPrice"), arabic), std::nullopt);
    value(l.text(QStringLiteral("الإجمالي"), QStringLiteral("Total")), money(json::find(order, "total"), arabic), std::nullopt);
    value(l.text(QStringLiteral("المدفوع"), QStringLiteral("Paid")), money(json::find(order, "paidAmount"), arabic), std::nullopt);
    const Json due(json::toDouble(json::find(order, "total")).value_or(0) - json::toDouble(json::find(order, "paidAmount")).value_or(0));
    value(l.text(QStringLiteral("المتبقي"), QStringLiteral("Due")), money(&due, arabic), std::nullopt);
    if (canViewProfits())
        value(l.text(QStringLiteral("الربح"), QStringLiteral("Profit")), money(json::find(order, "profit"), arabic), kProfitGreen);
    moneyCard->contentLayout()->addLayout(values);
    column->addWidget(moneyCard);

    auto* update = new PelveraButton(l.text(QStringLiteral("تحديث ومتابعة"), QStringLiteral("Update")), content);
    update->setObjectName(QStringLiteral("updateButton"));
    update->setOnPressed([sheet] { sheet->done(kEditOrder); });
    column->addWidget(update, 0, Qt::AlignLeading);
    const bool invoiced = json::hasValue(json::find(order, "invoiceId"));
    if (grants(shown, "canCreateStoreSales") && !invoiced
        && (status == QLatin1String("completed") || status == QLatin1String("delivered"))) {
        auto* invoice = new PelveraButton(l.text(QStringLiteral("إنشاء الفاتورة"), QStringLiteral("Create invoice")), content);
        invoice->setObjectName(QStringLiteral("finalizeButton"));
        invoice->setOnPressed([sheet] { sheet->done(kFinalize); });
        column->addWidget(invoice, 0, Qt::AlignLeading);
    }
    if (grants(shown, "canManageStoreInventory") && !invoiced) {
        auto* usePart = new PelveraButton(l.text(QStringLiteral("سحب قطعة"), QStringLiteral("Use part")), content);
        usePart->setObjectName(QStringLiteral("usePartButton"));
        usePart->setOnPressed([sheet] { sheet->done(kAddPart); });
        column->addWidget(usePart, 0, Qt::AlignLeading);
    }

    const auto heading = [&](const QString& text) {
        column->addWidget(divider(content));
        column->addWidget(label(text, AppTheme::sectionTitle(), content));
    };
    heading(l.text(QStringLiteral("متابعة التواصل"), QStringLiteral("Customer contacts")));
    const Json contacts = StoreLocalRules::list(order.value("contacts", Json()));
    if (contacts.empty())
        column->addWidget(label(l.text(QStringLiteral("لم يُسجل تواصل مع العميل بعد."), QStringLiteral("No customer contact has been recorded yet.")),
                                AppTheme::mutedLabel(), content));
    for (const Json& contact : contacts) {
        column->addWidget(label(contactMethodLabel(textOf(contact, "method"), l) + QStringLiteral(" • ")
                                    + contactResultLabel(textOf(contact, "result"), l), bold, content));
        column->addWidget(label(textOf(contact, "note") + QLatin1Char('\n') + textOf(mapOf(json::find(contact, "actor")), "name")
                                    + QStringLiteral(" • ") + textOf(contact, "createdAt"), AppTheme::mutedLabel(), content));
    }

    heading(l.text(QStringLiteral("القطع المستخدمة"), QStringLiteral("Used parts")));
    const bool editableParts = grants(shown, "canManageStoreInventory") && !json::hasValue(json::find(order, "invoiceId"));
    const Json parts = StoreLocalRules::list(order.value("parts", Json()));
    for (size_t i = 0; i < parts.size(); ++i) {
        const Json& part = parts[i];
        auto* row = new QHBoxLayout;
        auto* text = new QVBoxLayout;
        text->addWidget(label(textOf(part, "productName"), bold, content));
        text->addWidget(label(textOf(part, "quantity") + QLatin1Char(' ') + textOf(part, "unitName"), AppTheme::mutedLabel(), content));
        row->addLayout(text, 1);
        if (editableParts) {
            QToolButton* back = external_transfers::barButton("delete"_icon, l.text(QStringLiteral("إرجاع للمخزن"), QStringLiteral("Return to inventory")),
                                                             "returnPartButton", content);
            back->setIcon(icons().icon("delete"_icon, AppTheme::danger));
            const int code = kReturnPartBase + int(i);
            connect(back, &QToolButton::clicked, sheet, [sheet, code] { sheet->done(code); });
            row->addWidget(back);
        } else {
            row->addWidget(label(money(json::find(part, "priceTotal"), arabic), AppTheme::body(), content));
        }
        column->addLayout(row);
    }

    heading(l.text(QStringLiteral("سجل الصيانة"), QStringLiteral("Maintenance log")));
    for (const Json& entry : StoreLocalRules::list(order.value("logs", Json()))) {
        column->addWidget(label(logLabel(entry, l) + QStringLiteral(" • ") + textOf(mapOf(json::find(entry, "actor")), "name"), bold, content));
        column->addWidget(label(textOf(entry, "note") + QLatin1Char('\n') + textOf(entry, "createdAt"), AppTheme::mutedLabel(), content));
    }
    column->addStretch();
    return content;
}

QCoro::Task<void> MaintenanceManagementScreen::details(Json order)
{
    LiveGuard self(this);
    auto* sheet = new PelveraDialog(true, this);
    sheet->setObjectName(QStringLiteral("orderDetailsSheet"));
    sheet->setMaximumDialogWidth(720);
    auto* area = new QScrollArea(sheet);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(detailsContent(order, sheet));
    area->setMinimumHeight(qMax(300, int(window()->height() * 0.9) - 80));
    auto* root = new QVBoxLayout(sheet);
    root->setContentsMargins(20, 20, 20, 20);
    root->addWidget(area);
    const int result = co_await AlertHost::runDialog(QPointer<QWidget>(this), sheet, true);
    if (!self)
        co_return;
    if (result == kEditOrder)
        co_return co_await editOrder(std::move(order));
    if (result == kFinalize)
        co_return co_await finalize(std::move(order));
    if (result == kAddPart)
        co_return co_await addPart(std::move(order));
    const Json parts = StoreLocalRules::list(order.value("parts", Json()));
    const int index = result - kReturnPartBase;
    if (index >= 0 && index < int(parts.size()))
        co_await removePart(std::move(order), parts[size_t(index)]);
}

QCoro::Task<void> MaintenanceManagementScreen::removePart(Json order, Json part)
{
    LiveGuard self(this);
    const QString name = textOf(part, "productName");
    const bool yes = co_await external_transfers::confirm(
        QPointer<QWidget>(this), tr2("إرجاع القطعة للمخزن", "Return part to inventory"),
        AppLocalizer::of(this).text(QStringLiteral("سيتم حذف ") + isolate(name) + QStringLiteral(" من الصيانة وإرجاع الكمية إلى المخزن مع تسجيل الحركة."),
                                    name + QStringLiteral(" will be removed and returned to inventory with an audit movement.")),
        tr2("إلغاء", "Cancel"), tr2("إرجاع", "Return"), true);
    if (!self || !yes)
        co_return;
    co_await act(QStringLiteral("remove_part"), Json::object(), std::move(order), std::move(part));
}

QCoro::Task<void> MaintenanceManagementScreen::act(QString action, Json data, Json order, Json part)
{
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        const QString message = co_await queueMaintenance(action, std::move(data), std::move(order), std::move(part));
        if (!self)
            co_return;
        AlertHost::showSnack(this, message.isEmpty() ? tr2("تم الحفظ", "Saved") : message);
        co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        AlertHost::showSnack(this, ErrorMessageService::sanitize(failure));
}

QCoro::Task<void> MaintenanceManagementScreen::call(QString phone, QString orderId)
{
    if (phone.trimmed().isEmpty())
        co_return;
    LiveGuard self(this);
    if (!orderId.isEmpty()) {
        Json found;
        for (const Json& order : StoreLocalRules::list(shown.value("orders", Json())))
            if (textOf(order, "id") == orderId) {
                found = order;
                break;
            }
        if (!found.is_null()) {
            try {
                Json attempt = Json::object();
                attempt["method"] = "call";
                attempt["result"] = "attempted";
                co_await queueMaintenance(QStringLiteral("contact"), std::move(attempt), found, Json());
            } catch (...) {
                // The call goes ahead; the attempt is only a note.
            }
        }
    }
    co_await platform::Platform::urlLauncher().openExternal(QUrl(telLink(phone)));
}

// ---- the follow-up dialog ----

QStringList MaintenanceManagementScreen::allowedNextStatuses(const Json& order, const Json& section)
{
    const QString current = textOf(order, "status").isEmpty() ? QStringLiteral("received") : textOf(order, "status");
    const Json& transitions = mapOf(json::find(section, "statusTransitions"));
    QStringList offered{current};
    // No transitions at all allow any change; without offering them no order could be completed.
    if (transitions.empty()) {
        for (const QString& status : kAllStatuses)
            if (!offered.contains(status))
                offered.append(status);
        return offered;
    }
    const Json* next = json::find(transitions, current.toStdString());
    if (next && next->is_array())
        for (const Json& status : *next) {
            const QString name = json::qtext(status);
            if (!offered.contains(name))
                offered.append(name);
        }
    return offered;
}

Json MaintenanceManagementScreen::updateData(const EditForm& form, const Json& section)
{
    const bool sales = grants(section, "canCreateStoreSales");
    const bool profits = grants(section, "canViewStoreProfits");
    Json data{{"status", form.status.toStdString()},
              {"assignedToUserId", form.technician ? Json(form.technician->toStdString()) : Json()},
              {"diagnosis", form.diagnosis.toStdString()},
              {"workNotes", form.workNotes.toStdString()},
              {"location", form.location.toStdString()}};
    if (sales)
        data["laborPrice"] = amountOf(form.laborPrice);
    if (profits)
        data["otherCost"] = amountOf(form.otherCost);
    if (sales) {
        data["discount"] = amountOf(form.discount);
        data["paidAmount"] = amountOf(form.paidAmount);
    }
    data["note"] = form.note.toStdString();
    return data;
}

QCoro::Task<void> MaintenanceManagementScreen::editOrder(Json order)
{
    LiveGuard self(this);
    const AppLocalizer l = AppLocalizer::of(this);
    auto* dialog = new PelveraDialog(true, this);
    dialog->setObjectName(QStringLiteral("editOrderDialog"));
    dialog->setMaximumDialogWidth(600);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(label(l.text(QStringLiteral("متابعة الصيانة"), QStringLiteral("Update maintenance")), AppTheme::pageTitle(), dialog));

    const auto captioned = [&](QWidget* input, const char* name) -> QLabel* {
        QLabel* caption = label(QString(), AppTheme::mutedLabel(), dialog);
        column->addWidget(caption);
        input->setObjectName(QLatin1String(name));
        column->addWidget(input);
        QLabel* problem = label(QString(), AppTheme::caption(), dialog);
        problem->setObjectName(QLatin1String(name) + QStringLiteral("Error"));
        problem->setStyleSheet(QStringLiteral("color: %1").arg(AppTheme::danger.name()));
        problem->hide();
        column->addWidget(problem);
        return caption;
    };
    const auto amountText = [&](const char* key) {
        const Json* value = json::find(order, key);
        return json::hasValue(value) ? json::qtext(*value) : QStringLiteral("0");
    };
    auto* status = new QComboBox(dialog);
    for (const QString& code : allowedNextStatuses(order, shown))
        status->addItem(MaintenanceOrders::statusLabel(code), code);
    captioned(status, "statusField")->setText(l.text(QStringLiteral("الحالة"), QStringLiteral("Status")));
    auto* technician = new QComboBox(dialog);
    const QString assigned = textOf(mapOf(json::find(order, "assignedTo")), "id");
    technician->addItem(QString(), QVariant());
    for (const Json& employee : StoreLocalRules::list(shown.value("employees", Json())))
        technician->addItem(textOf(employee, "name"), textOf(employee, "id"));
    const int known = technician->findData(assigned);
    technician->setCurrentIndex(qMax(0, known));
    QLabel* technicianCaption = captioned(technician, "technicianField");
    auto* diagnosis = new QPlainTextEdit(QString::fromStdString(json::text(order.value("diagnosis", Json()))), dialog);
    diagnosis->setFixedHeight(64);
    QLabel* diagnosisCaption = captioned(diagnosis, "diagnosisField");
    auto* notes = new QPlainTextEdit(textOf(order, "workNotes"), dialog);
    notes->setFixedHeight(64);
    captioned(notes, "workNotesField")->setText(l.text(QStringLiteral("ملاحظات العمل"), QStringLiteral("Work notes")));
    auto* location = new QLineEdit(textOf(order, "location"), dialog);
    captioned(location, "locationField")->setText(l.text(QStringLiteral("مكان الجهاز *"), QStringLiteral("Device location *")));
    auto* labor = new QLineEdit(amountText("laborPrice"), dialog);
    // Labour is sent only with the sales right; without it an edit would be dropped and still say saved.
    labor->setReadOnly(!grants(shown, "canCreateStoreSales"));
    captioned(labor, "laborField")->setText(l.text(QStringLiteral("أجرة العمل"), QStringLiteral("Labor")));
    auto* other = new QLineEdit(amountText("otherCost"), dialog);
    QLabel* otherCaption = captioned(other, "otherCostField");
    otherCaption->setText(l.text(QStringLiteral("تكلفة أخرى"), QStringLiteral("Other cost")));
    other->setVisible(canViewProfits());
    otherCaption->setVisible(canViewProfits());
    auto* discount = new QLineEdit(amountText("discount"), dialog);
    QLabel* discountCaption = captioned(discount, "discountField");
    discountCaption->setText(l.text(QStringLiteral("الخصم"), QStringLiteral("Discount")));
    auto* paid = new QLineEdit(amountText("paidAmount"), dialog);
    QLabel* paidCaption = captioned(paid, "paidField");
    paidCaption->setText(l.text(QStringLiteral("المدفوع"), QStringLiteral("Paid")));
    for (QWidget* widget : {static_cast<QWidget*>(discount), static_cast<QWidget*>(discountCaption), static_cast<QWidget*>(paid),
                            static_cast<QWidget*>(paidCaption)})
        widget->setVisible(grants(shown, "canCreateStoreSales"));
    auto* note = new QLineEdit(dialog);
    captioned(note, "noteField")->setText(l.text(QStringLiteral("ملاحظة للسجل"), QStringLiteral("Log note")));

    const auto isFinal = [status] {
        const QString code = status->currentData().toString();
        return code == QLatin1String("completed") || code == QLatin1String("delivered");
    };
    const auto relabel = [=] {
        technicianCaption->setText(isFinal() ? l.text(QStringLiteral("الفني المسؤول *"), QStringLiteral("Technician *"))
                                             : l.text(QStringLiteral("الفني المسؤول"), QStringLiteral("Technician")));
        diagnosisCaption->setText(isFinal() ? l.text(QStringLiteral("التشخيص *"), QStringLiteral("Diagnosis *"))
                                            : l.text(QStringLiteral("التشخيص"), QStringLiteral("Diagnosis")));
    };
    relabel();
    connect(status, &QComboBox::currentIndexChanged, dialog, relabel);

    auto* save = dialogButtons(dialog, dialog, column, l.text(QStringLiteral("حفظ"), QStringLiteral("Save")), "saveButton");
    const QString required = l.text(QStringLiteral("هذا الحقل مطلوب."), QStringLiteral("This field is required."));
    const QString needTechnician = l.text(QStringLiteral("حدد الفني المسؤول."), QStringLiteral("Select the technician."));
    const auto form = std::make_shared<EditForm>();
    save->setOnPressed([=] {
        const auto mark = [dialog](const char* name, const QString& problem) {
            auto* shownProblem = dialog->findChild<QLabel*>(QLatin1String(name) + QStringLiteral("Error"));
            shownProblem->setText(problem);
            shownProblem->setVisible(!problem.isEmpty());
            return problem.isEmpty();
        };
        bool ok = mark("technicianField", isFinal() && technician->currentData().toString().isEmpty() && assigned.isEmpty() ? needTechnician : QString());
        ok = mark("diagnosisField", isFinal() && diagnosis->toPlainText().trimmed().isEmpty() ? required : QString()) && ok;
        ok = mark("locationField", location->text().trimmed().isEmpty() ? required : QString()) && ok;
        if (!ok)
            return;
        form->status = status->currentData().toString();
        const QString chosen = technician->currentData().toString();
        form->technician = !chosen.isEmpty() ? std::optional<QString>(chosen)
                                             : (assigned.isEmpty() ? std::nullopt : std::optional<QString>(assigned));
        form->diagnosis = diagnosis->toPlainText();
        form->workNotes = notes->toPlainText();
        form->location = location->text();
        form->laborPrice = labor->text();
        form->otherCost = other->text();
        form->discount = discount->text();
        form->paidAmount = paid->text();
        form->note = note->text();
        dialog->accept();
    });

    const int answer = co_await AlertHost::runDialog(QPointer<QWidget>(this), dialog, true);
    if (!self || answer != QDialog::Accepted)
        co_return;
    co_await act(QStringLiteral("update"), updateData(*form, shown), std::move(order), Json());
}

// ---- the intake dialog ----

void MaintenanceManagementScreen::fillTechnicians(QComboBox* picker) const
{
    const QVariant chosen = picker->currentData();
    picker->clear();
    picker->addItem(QString(), QVariant());
    for (const Json& employee : StoreLocalRules::list(shown.value("employees", Json()))) {
        const QString name = textOf(employee, "name");
        const QString phone = textOf(employee, "phone");
        picker->addItem(phone.trimmed().isEmpty() ? name : name + QStringLiteral(" • ") + phone, textOf(employee, "id"));
    }
    picker->setCurrentIndex(qMax(0, picker->findData(chosen)));
}

QCoro::Task<void> MaintenanceManagementScreen::openEmployees(QPointer<QComboBox> picker)
{
    LiveGuard self(this);
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator)
        co_return;
    co_await navigator->pushAndWait(QStringLiteral("/sub-users"));
    if (!self)
        co_return;
    co_await load();
    // Employees added meanwhile join the choices; what was typed and chosen stays.
    if (self && picker)
        fillTechnicians(picker);
}

QCoro::Task<void> MaintenanceManagementScreen::newOrder()
{
    LiveGuard self(this);
    const AppLocalizer l = AppLocalizer::of(this);
    auto* dialog = new PelveraDialog(true, this);
    dialog->setObjectName(QStringLiteral("newOrderDialog"));
    dialog->setMaximumDialogWidth(620);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(dialog);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    scroller->setWidget(body);
    outer->addWidget(scroller);
    column->addWidget(label(l.text(QStringLiteral("استلام جهاز للصيانة"), QStringLiteral("Receive a device")), AppTheme::pageTitle(), body));
    column->addWidget(label(l.text(QStringLiteral("الحقول المميزة بنجمة (*) إلزامية لضمان استلام واضح وقابل للمتابعة."),
                                   QStringLiteral("Fields marked (*) are required for a clear, traceable receipt.")),
                            AppTheme::caption(), body));

    QList<QWidget*> requiredInputs;
    const auto field = [&](QVBoxLayout* into, QWidget* input, const char* name, const QString& caption, bool required) {
        into->addWidget(label(caption, AppTheme::mutedLabel(), body));
        input->setObjectName(QLatin1String(name));
        into->addWidget(input);
        QLabel* problem = label(QString(), AppTheme::caption(), body);
        problem->setObjectName(QLatin1String(name) + QStringLiteral("Error"));
        problem->setStyleSheet(QStringLiteral("color: %1").arg(AppTheme::danger.name()));
        problem->hide();
        into->addWidget(problem);
        into->addSpacing(10);
        if (required)
            requiredInputs.append(input);
    };
    auto* phone = new QLineEdit(body);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    field(column, phone, "phoneField", l.text(QStringLiteral("رقم الجوال *"), QStringLiteral("Mobile number *")), true);
    auto* name = new QLineEdit(body);
    field(column, name, "nameField", l.text(QStringLiteral("اسم العميل *"), QStringLiteral("Customer name *")), true);
    auto* device = new QLineEdit(body);
    field(column, device, "deviceTypeField", l.text(QStringLiteral("نوع الجهاز *"), QStringLiteral("Device type *")), true);
    auto* issue = new QPlainTextEdit(body);
    issue->setFixedHeight(64);
    field(column, issue, "issueField", l.text(QStringLiteral("العطل حسب العميل *"), QStringLiteral("Reported issue *")), true);
    auto* condition = new QLineEdit(body);
    field(column, condition, "conditionField", l.text(QStringLiteral("حالة الجهاز عند الاستلام *"), QStringLiteral("Condition at receipt *")), true);
    auto* location = new QLineEdit(body);
    field(column, location, "locationField", l.text(QStringLiteral("مكان الحفظ *"), QStringLiteral("Storage location *")), true);

    auto* more = new QPushButton(body);
    more->setObjectName(QStringLiteral("moreToggle"));
    column->addWidget(more, 0, Qt::AlignLeading);
    auto* extra = new QWidget(body);
    auto* extraColumn = new QVBoxLayout(extra);
    extraColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(extra);
    auto* brand = new QLineEdit(body);
    auto* model = new QLineEdit(body);
    if (grants(shown, "canCreateStoreSales")) {
        auto* row = new QHBoxLayout;
        auto* brandColumn = new QVBoxLayout;
        auto* modelColumn = new QVBoxLayout;
        field(brandColumn, brand, "brandField", l.text(QStringLiteral("الماركة"), QStringLiteral("Brand")), false);
        field(modelColumn, model, "modelField", l.text(QStringLiteral("الموديل"), QStringLiteral("Model")), false);
        row->addLayout(brandColumn);
        row->addLayout(modelColumn);
        extraColumn->addLayout(row);
    } else {
        brand->hide();
        model->hide();
    }
    auto* serial = new QLineEdit(body);
    field(extraColumn, serial, "serialField", l.text(QStringLiteral("الرقم التسلسلي"), QStringLiteral("Serial number")), false);
    auto* accessories = new QLineEdit(body);
    field(extraColumn, accessories, "accessoriesField", l.text(QStringLiteral("الملحقات المستلمة"), QStringLiteral("Received accessories")), false);
    auto* technicianRow = new QHBoxLayout;
    auto* technicianColumn = new QVBoxLayout;
    auto* technician = new QComboBox(body);
    fillTechnicians(technician);
    field(technicianColumn, technician, "technicianField", l.text(QStringLiteral("الفني أو المسؤول"), QStringLiteral("Technician or assignee")), false);
    technicianRow->addLayout(technicianColumn, 1);
    extraColumn->addLayout(technicianRow);
    if (appPermissions.canViewSubUsers()) {
        const bool manage = appPermissions.canManageSubUsers();
        auto* employees = new QToolButton(body);
        employees->setObjectName(QStringLiteral("employeesButton"));
        employees->setAutoRaise(true);
        employees->setIcon(icons().icon(manage ? "person-add"_icon : "groups"_icon, AppTheme::ink));
        employees->setToolTip(manage ? l.text(QStringLiteral("إضافة فني أو مسؤول"), QStringLiteral("Add technician or assignee"))
                                     : l.text(QStringLiteral("عرض الموظفين"), QStringLiteral("View employees")));
        connect(employees, &QToolButton::clicked, this, [this, technician] {
            ErrorHooks::detach(openEmployees(QPointer<QComboBox>(technician)));
        });
        technicianRow->addWidget(employees, 0, Qt::AlignVCenter);
        QLabel* hint = label(l.text(QStringLiteral("يُضاف الفني أو المسؤول من حسابات الموظفين، ثم يظهر هنا مباشرة بعد العودة."),
                                    QStringLiteral("Add technicians or assignees from employee accounts; they appear here after returning.")),
                             AppTheme::caption(), body);
        hint->setObjectName(QStringLiteral("employeesHint"));
        hint->setWordWrap(true);
        extraColumn->addWidget(hint);
    }
    auto* cost = new QLineEdit(body);
    cost->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field(extraColumn, cost, "estimatedCostField", l.text(QStringLiteral("التكلفة التقديرية"), QStringLiteral("Estimated cost")), false);
    const auto showExtra = [=](bool shownNow) {
        extra->setVisible(shownNow);
        more->setText(shownNow ? l.text(QStringLiteral("إخفاء البيانات الإضافية"), QStringLiteral("Hide additional details"))
                               : l.text(QStringLiteral("إضافة بيانات أخرى (اختياري)"), QStringLiteral("Add more details (optional)")));
    };
    showExtra(false);
    connect(more, &QPushButton::clicked, dialog, [=] { showExtra(!extra->isVisibleTo(body)); });

    auto* save = dialogButtons(dialog, body, column, l.text(QStringLiteral("حفظ الاستلام"), QStringLiteral("Save receipt")), "saveButton");
    const QString requiredText = l.text(QStringLiteral("هذا الحقل مطلوب."), QStringLiteral("This field is required."));
    const auto data = std::make_shared<Json>();
    save->setOnPressed([=] {
        bool ok = true;
        for (QWidget* input : requiredInputs) {
            const auto* edit = qobject_cast<QLineEdit*>(input);
            const QString text = edit ? edit->text() : static_cast<QPlainTextEdit*>(input)->toPlainText();
            auto* problem = body->findChild<QLabel*>(input->objectName() + QStringLiteral("Error"));
            const bool missing = text.trimmed().isEmpty();
            problem->setText(missing ? requiredText : QString());
            problem->setVisible(missing);
            ok = ok && !missing;
        }
        if (!ok)
            return;
        const QString chosen = technician->currentData().toString();
        *data = Json{{"customerName", name->text().toStdString()},
                     {"customerPhone", phone->text().toStdString()},
                     {"deviceType", device->text().toStdString()},
                     {"brand", brand->text().toStdString()},
                     {"model", model->text().toStdString()},
                     {"serialNumber", serial->text().toStdString()},
                     {"reportedIssue", issue->toPlainText().toStdString()},
                     {"deviceCondition", condition->text().toStdString()},
                     {"accessories", accessories->text().toStdString()},
                     {"location", location->text().toStdString()},
                     {"assignedToUserId", chosen.isEmpty() ? Json() : Json(chosen.toStdString())},
                     {"estimatedCost", amountOf(cost->text())}};
        dialog->accept();
    });
    phone->setFocus();

    const int answer = co_await AlertHost::runDialog(QPointer<QWidget>(this), dialog, true);
    if (!self || answer != QDialog::Accepted)
        co_return;
    co_await act(QStringLiteral("create"), *data, Json(), Json());
}

// ---- the add-part dialog ----

QCoro::Task<void> MaintenanceManagementScreen::addPart(Json order)
{
    LiveGuard self(this);
    const AppLocalizer l = AppLocalizer::of(this);
    auto* dialog = new PelveraDialog(true, this);
    dialog->setObjectName(QStringLiteral("addPartDialog"));
    dialog->setMaximumDialogWidth(520);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(label(l.text(QStringLiteral("سحب قطعة من المخزن"), QStringLiteral("Use inventory part")), AppTheme::pageTitle(), dialog));
    const auto captioned = [&](QVBoxLayout* into, QWidget* input, const char* name, const QString& caption) {
        into->addWidget(label(caption, AppTheme::mutedLabel(), dialog));
        input->setObjectName(QLatin1String(name));
        into->addWidget(input);
        into->addSpacing(10);
    };
    auto* product = new QComboBox(dialog);
    product->addItem(QString(), QVariant());
    for (const Json& entry : StoreLocalRules::list(shown.value("products", Json())))
        if (entry.is_object())
            product->addItem(textOf(entry, "name"), textOf(entry, "id"));
    captioned(column, product, "productField", l.text(QStringLiteral("الصنف"), QStringLiteral("Product")));
    auto* warehouse = new QComboBox(dialog);
    warehouse->addItem(QString(), QVariant());
    for (const Json& entry : StoreLocalRules::list(shown.value("warehouses", Json())))
        if (entry.is_object())
            warehouse->addItem(textOf(entry, "name"), textOf(entry, "id"));
    captioned(column, warehouse, "warehouseField", l.text(QStringLiteral("المخزن"), QStringLiteral("Warehouse")));
    auto* row = new QHBoxLayout;
    auto* quantityColumn = new QVBoxLayout;
    auto* priceColumn = new QVBoxLayout;
    auto* quantity = new QLineEdit(QStringLiteral("1"), dialog);
    quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    captioned(quantityColumn, quantity, "quantityField", l.text(QStringLiteral("الكمية"), QStringLiteral("Quantity")));
    auto* price = new QLineEdit(dialog);
    price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    captioned(priceColumn, price, "salePriceField", l.text(QStringLiteral("سعر البيع"), QStringLiteral("Sale price")));
    row->addLayout(quantityColumn);
    row->addLayout(priceColumn);
    column->addLayout(row);
    QLabel* available = label(QString(), AppTheme::body(), dialog);
    available->setObjectName(QStringLiteral("availableText"));
    column->addWidget(available);

    // The products and warehouses are read from the snapshot on show at each change: a background
    // reload may have replaced it meanwhile.
    const auto productOf = [this](const QString& id) -> Json {
        for (const Json& entry : StoreLocalRules::list(shown.value("products", Json())))
            if (entry.is_object() && textOf(entry, "id") == id)
                return entry;
        return Json();
    };
    const auto showAvailable = [=, this] {
        const Json chosen = productOf(product->currentData().toString());
        const QString where = warehouse->currentData().toString();
        available->setVisible(!chosen.is_null() && !product->currentData().toString().isEmpty() && !where.isEmpty());
        QString held = QStringLiteral("0");
        const Json* stocks = json::find(chosen, "stocks");
        for (const Json& stock : StoreLocalRules::list(stocks ? *stocks : Json()))
            if (textOf(stock, "warehouseId") == where && json::hasValue(json::find(stock, "quantity")))
                held = json::qtext(stock["quantity"]);
        available->setText(l.text(QStringLiteral("المتوفر"), QStringLiteral("Available")) + QStringLiteral(": ") + held);
    };
    showAvailable();
    connect(product, &QComboBox::currentIndexChanged, dialog, [=] {
        const Json chosen = productOf(product->currentData().toString());
        const Json* salePrice = json::find(chosen, "salePrice");
        price->setText(json::hasValue(salePrice) ? json::qtext(*salePrice) : QStringLiteral("0"));
        showAvailable();
    });
    connect(warehouse, &QComboBox::currentIndexChanged, dialog, showAvailable);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(l.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* use = new PelveraButton(l.text(QStringLiteral("سحب وإضافة"), QStringLiteral("Use part")), dialog);
    use->setObjectName(QStringLiteral("confirmButton"));
    // Read on the press: the dialog and its inputs are gone once it closes.
    const auto data = std::make_shared<Json>();
    use->setOnPressed([=] {
        const QString productId = product->currentData().toString();
        const QString warehouseId = warehouse->currentData().toString();
        if (!productId.isEmpty() && !warehouseId.isEmpty())
            *data = Json{{"productId", productId.toStdString()},
                         {"warehouseId", warehouseId.toStdString()},
                         {"quantity", amountOf(quantity->text())},
                         {"unitPrice", amountOf(price->text())}};
        dialog->accept();
    });
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(use);
    column->addLayout(buttons);

    const int answer = co_await AlertHost::runDialog(QPointer<QWidget>(this), dialog, true);
    if (!self || answer != QDialog::Accepted)
        co_return;
    if (data->is_null())
        co_return;
    co_await act(QStringLiteral("add_part"), *data, std::move(order), Json());
}

// ---- finalising ----

Json MaintenanceManagementScreen::finalizeData(const QString& invoiceStatus, double total, const QString& amountText,
                                               const Json& method)
{
    double paid = 0;
    if (invoiceStatus == QLatin1String("paid"))
        paid = total;
    else if (invoiceStatus == QLatin1String("partial"))
        paid = json::parseDouble(amountText.trimmed()).value_or(0);
    Json data{{"paidAmount", paid}};
    if (paid > 0) {
        data["paymentMethodId"] = json::hasValue(json::find(method, "id")) ? Json(json::text(method["id"])) : Json();
        data["paymentMethodClientRef"] = json::hasValue(json::find(method, "clientRef")) ? Json(json::text(method["clientRef"])) : Json();
        data["paymentMethod"] = json::hasValue(json::find(method, "name")) ? Json(json::text(method["name"])) : Json();
    }
    return data;
}

QCoro::Task<void> MaintenanceManagementScreen::finalize(Json order)
{
    LiveGuard self(this);
    const AppLocalizer l = AppLocalizer::of(this);
    const double total = json::toDouble(json::find(order, "total")).value_or(0);
    const double paidBefore = json::toDouble(json::find(order, "paidAmount")).value_or(0);
    Json methods = Json::array();
    for (const Json& method : StoreLocalRules::list(shown.value("paymentMethods", Json()))) {
        const Json* active = json::find(method, "isActive");
        if (!(active && active->is_boolean() && !active->get<bool>()))
            methods.push_back(method);
    }
    auto* dialog = new PelveraDialog(true, this);
    dialog->setObjectName(QStringLiteral("finalizeDialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(label(l.text(QStringLiteral("إنشاء فاتورة الصيانة"), QStringLiteral("Create maintenance invoice")), AppTheme::pageTitle(), dialog));
    column->addWidget(label(l.text(QStringLiteral("الإجمالي"), QStringLiteral("Total")) + QStringLiteral(": ")
                                + QString::fromStdString(json::text(order.value("total", Json(0)))), AppTheme::body(), dialog));
    auto* invoiceStatus = new QComboBox(dialog);
    invoiceStatus->setObjectName(QStringLiteral("invoiceStatusField"));
    invoiceStatus->addItem(l.text(QStringLiteral("مدفوعة بالكامل"), QStringLiteral("Paid in full")), QStringLiteral("paid"));
    invoiceStatus->addItem(l.text(QStringLiteral("مدفوعة جزئيًا"), QStringLiteral("Partially paid")), QStringLiteral("partial"));
    invoiceStatus->addItem(l.text(QStringLiteral("غير مدفوعة"), QStringLiteral("Unpaid")), QStringLiteral("unpaid"));
    invoiceStatus->setCurrentIndex(paidBefore >= total ? 0 : (paidBefore > 0 ? 1 : 2));
    column->addWidget(label(l.text(QStringLiteral("حالة الفاتورة"), QStringLiteral("Invoice status")), AppTheme::mutedLabel(), dialog));
    column->addWidget(invoiceStatus);
    auto* amount = new QLineEdit(QString::fromStdString(numberText(paidBefore)), dialog);
    amount->setObjectName(QStringLiteral("amountField"));
    amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), amount));
    QLabel* amountCaption = label(l.text(QStringLiteral("المبلغ المدفوع"), QStringLiteral("Amount paid")), AppTheme::mutedLabel(), dialog);
    column->addWidget(amountCaption);
    column->addWidget(amount);
    auto* method = new QComboBox(dialog);
    method->setObjectName(QStringLiteral("paymentMethodField"));
    for (const Json& entry : methods)
        method->addItem(textOf(entry, "name"), textOf(entry, "id"));
    QLabel* methodCaption = label(l.text(QStringLiteral("طريقة الدفع"), QStringLiteral("Payment method")), AppTheme::mutedLabel(), dialog);
    column->addWidget(methodCaption);
    column->addWidget(method);
    auto* create = dialogButtons(dialog, dialog, column, l.text(QStringLiteral("إنشاء الفاتورة"), QStringLiteral("Create invoice")), "confirmButton");
    const auto form = std::make_shared<Json>();
    const auto refresh = [=] {
        const QString state = invoiceStatus->currentData().toString();
        amount->setVisible(state == QLatin1String("partial"));
        amountCaption->setVisible(state == QLatin1String("partial"));
        method->setVisible(state != QLatin1String("unpaid"));
        methodCaption->setVisible(state != QLatin1String("unpaid"));
        const std::optional<double> typed = json::parseDouble(amount->text().trimmed());
        const bool enabled = state == QLatin1String("unpaid")
                             || (method->currentIndex() >= 0
                                 && (state == QLatin1String("paid") || (typed && *typed > 0 && *typed < total)));
        if (enabled)
            create->setOnPressed([=] {
                const Json chosen = method->currentIndex() >= 0 ? methods[size_t(method->currentIndex())] : Json::object();
                *form = finalizeData(invoiceStatus->currentData().toString(), total, amount->text(), chosen);
                dialog->accept();
            });
        else
            create->setOnPressed({});
    };
    refresh();
    connect(invoiceStatus, &QComboBox::currentIndexChanged, dialog, refresh);
    connect(method, &QComboBox::currentIndexChanged, dialog, refresh);
    connect(amount, &QLineEdit::textChanged, dialog, refresh);
    const int answer = co_await AlertHost::runDialog(QPointer<QWidget>(this), dialog, true);
    if (!self || answer != QDialog::Accepted)
        co_return;
    co_await act(QStringLiteral("finalize"), *form, std::move(order), Json());
}

} // namespace pelvora
