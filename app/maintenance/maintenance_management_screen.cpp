// The maintenance screen's page: its frame (the bar's actions, the filter card, the tabs, the error
// view), drawing it from the state and its texts. The loading and synchronisation, the filter
// chips, the tabs' views, the details sheet, the forms and the export live beside it.

#include "app/maintenance/maintenance_management_screen.h"

#include "app/base/number_text.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/shown_screen_timer.h"
#include "app/external_transfers/external_transfer_widgets.h"
#include "app/maintenance/maintenance_screen_parts.h"
#include "app/services/connectivity_service.h"
#include "app/services/error_hooks.h"
#include "app/store/service/store_local_rules.h"

#include <QBoxLayout>

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace pelvora {

using maintenance_screen::both;
using maintenance_screen::grants;
using maintenance_screen::label;

// Builds the maintenance page once and afterwards changes it in place from the screen's fields.
// The constructor makes the frame, follows language and connectivity changes and draws; the first
// show then starts the loading. render() carries state to widgets: it sets the bar and the
// notices, then turns the stack to loading, error or the tabs. For the tabs it calls
// drawTabPages(), which compares fresh input with a kept copy before redrawing, and showOrders().
// buildFrame() has to run before render() or retranslate(), as both use its widgets without
// checking them.
MaintenanceManagementScreen::MaintenanceManagementScreen(QWidget* parent)
    : QWidget(parent), api(std::make_shared<ApiService>()), appPermissions(AppPermissions::fromUser(Json()))
{
    setObjectName(QStringLiteral("maintenanceManagementScreen"));
    // One firing per arming, so a further tick has to be armed again. A tick that finds the device
    // offline starts no load.
    syncRetry.setSingleShot(true);
    tickWhileShown(syncRetry, this, [this] {
        if (ConnectivityService::instance().isOnline())
            ErrorHooks::detach(load());
    });
    // A covered page loads once it is shown again.
    connectivityCatchUp = new ShownCatchUp(this, [this] {
        // Coming back online is no reason to load by itself: without waiting changes, nothing is
        // fetched here.
        if (ConnectivityService::instance().isOnline() && pending > 0)
            ErrorHooks::detach(load());
    });
    connect(&ConnectivityService::instance(), &ConnectivityService::isOnlineChanged, this,
            &MaintenanceManagementScreen::handleConnectivity);
    // Made before the frame, because buildFrame() registers the search placeholder and the copy
    // notice with it.
    texts = new LanguageTexts(this);
    buildFrame();
    texts->alsoOnChange([this](const AppLocalizer&) {
        retranslate();
        // The rows are worded when made: made again in the new language, in place.
        showOrders();
    });
    // `loading` starts as true, so this first draw shows the loading page and returns before any
    // tab is drawn.
    render();
}

MaintenanceManagementScreen::~MaintenanceManagementScreen() { syncRetry.stop(); }

QWidget* MaintenanceManagementScreen::create(const QVariantMap&) { return new MaintenanceManagementScreen; }

// Qt sends a show event each time the page is shown again; `started` lets only the first one begin
// the screen's work.
void MaintenanceManagementScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    // Set before the timer is queued, so that a second show event in the same turn cannot queue a
    // second start.
    started = true;
    // Runs after the show event has been handled. With `this` as the context, the call is dropped
    // if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(start()); });
}

// Picks the language at the moment of the call. A widget given this text keeps it until it is set
// again, which is what retranslate() is for.
QString MaintenanceManagementScreen::tr2(const char* arabic, const char* english) const
{
    return AppLocalizer::of(this).text(QString::fromUtf8(arabic), QString::fromUtf8(english));
}

std::optional<QString> MaintenanceManagementScreen::words(const std::optional<ErrorValue>& failure)
{
    return failure ? std::optional<QString>(ErrorMessageService::sanitize(*failure)) : std::nullopt;
}

// The local-data message needs both an error and the flag; the flag alone gives no text. Without
// an error the result is empty, which callers turn into an empty string.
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

// An amount that cannot be read as a number counts as 0. In English 12.5 gives "12.50 ILS" and a
// missing value "0.00 ILS".
QString MaintenanceManagementScreen::money(const Json* value, bool arabic)
{
    const double amount = json::toDouble(value).value_or(0);
    return QString::fromStdString(fixedDecimals(amount, 2)) + QLatin1Char(' ')
           + (arabic ? QStringLiteral("ش.ج") : QStringLiteral("ILS"));
}

// Both rights are read from the section on show, so the answers can change with a load.
bool MaintenanceManagementScreen::canViewReports() const { return grants(shown, "canViewStoreReports"); }
bool MaintenanceManagementScreen::canViewProfits() const { return grants(shown, "canViewStoreProfits"); }

// Most widgets get no words here; retranslate() supplies them. It finds the receive and retry
// buttons by their object names, so a renamed one would stay blank.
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
    // Inserts before the bar's last item, which therefore stays last. With 3 items the first
    // action goes to index 2 and the next, now that there are 4, to index 3, so the actions keep
    // the order of this list.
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
    // Typing alone starts nothing here; Enter loads with the text as it stands.
    connect(search, &QLineEdit::returnPressed, this, [this] { ErrorHooks::detach(load()); });
    headerColumn->addWidget(search);
    auto* chips = new QWidget(header);
    chipsRow = new QVBoxLayout(chips);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    headerColumn->addWidget(chips);
    // `header` is stored as a plain QWidget, but the object made above is a PelveraCard, so the
    // cast is valid.
    static_cast<PelveraCard*>(header)->contentLayout()->addLayout(headerColumn);
    column->addWidget(header);
    copyNotice = label(QString(), AppTheme::body(), body);
    copyNotice->setObjectName(QStringLiteral("localCopyNotice"));
    copyNotice->setStyleSheet(QStringLiteral("color: %1").arg(AppTheme::danger.name()));
    texts->text(copyNotice, both("هذه أحدث البيانات من الخدمة، لكن تعذر حفظ نسختها المحلية على هذا الجهاز، فلن تظهر دون إنترنت.",
                                 "This is the latest data from the service, but its local copy could not be saved on this device, so it will not be there offline."));
    column->addWidget(copyNotice);

    // The order of adding fixes the indexes used elsewhere: 0 is loading, 1 the tabs and 2 the
    // error view. render() and retranslate() use these numbers directly.
    stack = new QStackedWidget(body);
    stack->addWidget(new PelveraPageLoadingContent);
    tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("maintenanceTabs"));
    const auto holder = [] {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        return page;
    };
    dashboardPage = holder();
    reportsPage = holder();
    // The tabs' order has to match the titles in retranslate(). The outer two are empty holders
    // refilled by drawTabPages(), while the orders' view is made once and kept.
    tabs->addTab(dashboardPage, QString());
    tabs->addTab(ordersView(), QString());
    tabs->addTab(reportsPage, QString());
    // Choosing a tab draws its page at once if its input has changed. During a load or an error
    // nothing is drawn; render() does it when the tabs come back.
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
        if (!loading && !error)
            drawTabPages();
    });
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

// Runs on each draw as well as on a language change, so it also refreshes texts that depend on
// state: the filter tooltip, the pending count and the error.
void MaintenanceManagementScreen::retranslate()
{
    page->setTitle(tr2("الصيانة", "Maintenance"));
    filterToggle->setToolTip(showFilters ? tr2("إخفاء الفلاتر", "Hide filters") : tr2("الفلاتر", "Filters"));
    // With 3 changes waiting the chip reads "Offline • 3 pending" offline and "3 pending" online.
    const QString count = QString::number(pending);
    if (offline)
        pendingChip->setText(tr2("دون إنترنت • ", "Offline • ") + count + tr2(" معلّق", " pending"));
    else
        pendingChip->setText(count + tr2(" بانتظار المزامنة", " pending"));
    // The empty fallback clears the tooltip of an earlier failure once there is none.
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

// Expects a state that is neither loading nor failed; its callers check this first. It is reached
// from render(), from a change of tab and from its own deferred turn.
void MaintenanceManagementScreen::drawTabPages()
{
    // The dashboard and the reports are a few cards, drawn again; the orders' rows change in place.
    const auto redraw = [](QWidget* page, QWidget* view) {
        // takeAt() hands the layout item over, so it is deleted here. The widget goes with
        // deleteLater(), which keeps it alive for a signal handler of its own that may still be
        // running.
        while (QLayoutItem* item = page->layout()->takeAt(0)) {
            if (QWidget* old = item->widget())
                old->deleteLater();
            delete item;
        }
        page->layout()->addWidget(view);
    };
    // Drawn again only when what they show changed: a reload that brings the same section keeps
    // them. Once drawn, a page out of view is drawn again at the event loop's next turn (or when
    // its tab is chosen): its cards are dozens of widgets, and making them together with the
    // orders' rows would hold the window twice as long while a change arrives.
    bool later = false;
    // A page is due when it was never drawn, is the current tab, or this is the deferred turn.
    // Otherwise only `later` is set, without comparing inputs; the deferred turn compares them.
    const auto due = [this, &later](QWidget* page, const std::optional<Json>& drawn) {
        const bool now = !drawn || tabs->currentWidget() == page || drawingDeferred;
        later = later || !now;
        return now;
    };
    if (due(dashboardPage, dashboardDrawn)) {
        // The "never drawn" test comes first, as the comparison reads the optional's value.
        if (Json latest = latestOrders(); !dashboardDrawn || *dashboardDrawn != latest) {
            redraw(dashboardPage, dashboardView());
            dashboardDrawn = std::move(latest);
        }
    }
    if (due(reportsPage, reportsDrawn)) {
        if (Json reports = reportsInput(); !reportsDrawn || *reportsDrawn != reports) {
            redraw(reportsPage, reportsView());
            reportsDrawn = std::move(reports);
        }
    }
    // The flag keeps a single timer queued, however many draws ask for one in the same turn.
    if (later && !deferredDraw) {
        deferredDraw = true;
        QTimer::singleShot(0, this, [this] {
            deferredDraw = false;
            // A load or an error may have arrived since the timer was queued. The flag is already
            // cleared, so the next draw can queue a turn again.
            if (loading || error)
                return;
            // Makes both pages due, so this call cannot defer anything and queue yet another turn.
            drawingDeferred = true;
            drawTabPages();
            drawingDeferred = false;
        });
    }
}

void MaintenanceManagementScreen::render()
{
    // Offline the chip shows even with nothing waiting; online it shows only for a count above 0.
    pendingChip->setVisible(offline || pending > 0);
    copyNotice->setVisible(localCopyUnsaved && !loading);
    pendingChip->setIcon(icons().icon(offline ? "cloud-off"_icon : "cloud-sync"_icon, AppTheme::ink));
    // Looked at in place: a copy of thousands of orders on every draw held the window.
    const Json* orders = json::find(shown, "orders");
    // The export button is hidden without the reports right, but merely disabled when the section
    // holds no order that is an object.
    const bool anyOrder = orders && orders->is_array()
                          && std::any_of(orders->begin(), orders->end(), [](const Json& order) { return order.is_object(); });
    exportButton->setVisible(canViewReports());
    exportButton->setEnabled(anyOrder);
    // Comes before the early returns below, so the bar and the error text are current in those
    // states too.
    retranslate();
    renderHeader();

    // Loading wins over an error, so a retry shows the loading page even while the earlier error
    // is still set.
    if (loading) {
        stack->setCurrentIndex(0);
        return;
    }
    if (error) {
        stack->setCurrentIndex(2);
        return;
    }
    // The current tab is filled before the stack turns to the tabs, so it does not appear with its
    // earlier content.
    drawTabPages();
    showOrders();
    retranslate();
    stack->setCurrentIndex(1);
}

} // namespace pelvora
