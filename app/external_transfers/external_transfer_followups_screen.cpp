#include "app/external_transfers/external_transfer_followups_screen.h"

#include "app/api/api_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/auth/session_store.h"
#include "app/base/async.h"
#include "app/base/iso_time.h"
#include "app/base/memory_release.h"
#include "app/base/slices.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/shown_screen_timer.h"
#include "app/external_transfers/external_app_notification_service.h"
#include "app/external_transfers/external_transfer_dialog.h"
#include "app/external_transfers/external_transfer_export.h"
#include "app/external_transfers/external_transfer_widgets.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/core/widgets/file_preparation.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace pelvora {

using namespace external_transfers;

namespace {

const QString noAccountText = QStringLiteral("تعذر تحديد الحساب الحالي.");

QLabel* text(const QString& value, const TextStyle& style, QWidget* parent, bool wrap = true)
{
    QLabel* label = AppTheme::label(value, style, parent);
    label->setWordWrap(wrap);
    return label;
}

} // namespace

ExternalTransferFollowupsScreen::ExternalTransferFollowupsScreen(QWidget* parent)
    : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("externalTransferFollowupsScreen"));
    setLayoutDirection(Qt::RightToLeft);
    // Every text of the screen and its dialogs is a fixed Arabic one, the same in both languages, so
    // a change of language has none to set again: the screen stays as it is, with its filters, typed
    // search, timers and requests, and the shared parts in it (the loading view, the dialogs it opens)
    // follow the language by themselves.
    new LanguageTexts(this);
    poll.setInterval(pollInterval);
    tickWhileShown(poll, this, [this] {
        if (!loading)
            detach(load(true));
    });
    searchTimer.setSingleShot(true);
    connect(&searchTimer, &ClockTimer::timeout, this, [this] { detach(load(true)); });
    buildFrame();
}

ExternalTransferFollowupsScreen::~ExternalTransferFollowupsScreen()
{
    poll.stop();
    searchTimer.stop();
}

QWidget* ExternalTransferFollowupsScreen::create(const QVariantMap&) { return new ExternalTransferFollowupsScreen; }

void ExternalTransferFollowupsScreen::detach(QCoro::Task<void> task) { ErrorHooks::detach(std::move(task)); }

void ExternalTransferFollowupsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    started = true;
    QTimer::singleShot(0, this, [this] {
        detach(load(false));
        poll.start();
    });
}

void ExternalTransferFollowupsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int available = qMin(width(), 1200) - 48;
    statsLayout->setDirection(available >= 600 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// ---- Loading ----

QCoro::Task<void> ExternalTransferFollowupsScreen::load(bool silent)
{
    if (loadInFlight) {
        reloadRequested = true;
        co_return;
    }
    loadInFlight = true;
    if (!silent) {
        loading = true;
        stack->setCurrentIndex(0);
    }
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        co_await runLoad(silent);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    loadInFlight = false;
    ++loadsDone;
    if (failure) {
        loading = false;
        stack->setCurrentIndex(1);
        if (!silent) {
            AppAlertService::ErrorOptions options;
            options.title = QStringLiteral("تعذر التحميل");
            detach(AppAlertService::showError(QPointer<QWidget>(this), failure, options));
        }
    }
    emit loadFinished();
    if (reloadRequested) {
        reloadRequested = false;
        detach(load(true));
    }
}

QCoro::Task<void> ExternalTransferFollowupsScreen::runLoad(bool silent)
{
    LiveGuard self(this);
    const std::shared_ptr<ApiService> client = api;
    ExternalTransferOfflineService offline;
    const std::optional<SessionUser> user = co_await SessionStore::currentUser();
    if (!self)
        co_return;
    const QString account = user ? textOf(*user, "id") : QString();
    if (account.isEmpty())
        throw std::runtime_error(noAccountText.toStdString());
    accountId = account;
    const bool sub = isSubUser(*user);
    std::optional<QString> workspace;
    if (!sub)
        workspace = account;
    co_await ExternalAppNotificationService().setActiveWorkspaceId(std::move(workspace));
    if (!self)
        co_return;
    if (ConnectivityService::instance().isOnline())
        co_await offline.syncPending(client, account);
    if (!self)
        co_return;
    if (!sub) {
        co_await importCapturedNotifications(account, account);
        if (!self)
            co_return;
    }
    if (ConnectivityService::instance().isOnline())
        co_await offline.syncPending(client, account);
    if (!self)
        co_return;

    // What was on show when the fetch began: to tell whether a silent reload changed a status, and
    // the rows of the records that come back as they were.
    Shown before{shownRows, list->model()->rows(), rights()};
    const Filters filters = filter;
    const Json query = listQuery(filters);
    const QString fullFilter = filterText(query);
    const QString filterWithoutSearch = filterText(withoutSearch(query));

    std::optional<Json> reply;
    std::exception_ptr fetchError;
    try {
        reply = co_await client->getExternalTransfers(query);
    } catch (...) {
        fetchError = std::current_exception();
    }
    const bool fresh = reply.has_value();
    if (!reply) {
        if (!self)
            co_return;
        const bool reachable = co_await ConnectivityService::instance().checkNow();
        if (!self)
            co_return;
        if (reachable)
            std::rethrow_exception(fetchError);
        reply = co_await offline.getSnapshot(account, fullFilter);
        if (!self)
            co_return;
        if (!reply && !filters.search.trimmed().isEmpty()) {
            reply = co_await offline.getSnapshot(account, filterWithoutSearch);
            if (!self)
                co_return;
        }
        if (!reply)
            reply = emptyReply();
    }

    bool shown = false;
    bool statusChanged = false;
    std::shared_ptr<const QList<Json>> previous;
    // Kept shared: the snapshot's text is written from it on a worker while the rows are shown.
    ExternalTransferOfflineService::SplitReply answer;
    if (self) {
        const QList<Json> pending = co_await offline.getPending(account);
        if (self) {
            QList<Json> queued;
            for (const Json& entry : pending) {
                Json row = queuedRow(entry, account, *user);
                if (passesLocalFilter(row, filters, account))
                    queued.append(std::move(row));
            }
            // Thousands of rows are moved, worded and counted on a worker: the window keeps
            // answering. (What was on show is handed over and let go there, so that the screen's
            // reference to the rows shown is the last, and they are freed on a worker.)
            auto make = [reply = std::move(*reply), queued = std::move(queued), before = std::move(before)]() mutable {
                return madeList(std::move(reply), queued, std::move(before));
            };
            // Moved, not copied: a copy would be of the whole answer, on this thread.
            MadeList made = co_await onWorkerThread(std::move(make));
            answer = made.reply;
            if (self) {
                statusChanged = made.statusChanged;
                previous = apply(std::move(made));
                shown = true;
            }
        }
    }
    // Stored once the rows are on show, so that the user does not wait for it, and stored even
    // when the screen has closed meanwhile. A keyring that does not answer must not cost the user
    // the fresh rows just fetched.
    // (Closed before its rows were made, the answer is stored as it came.)
    if (fresh && !answer.rest)
        answer = ExternalTransferOfflineService::split(std::move(*reply), {});
    if (fresh) {
        try {
            co_await offline.saveSnapshot(account, answer, fullFilter);
        } catch (...) {
        }
    }
    // Nothing refers to the rows shown before any more, nor to the answer: thousands of records,
    // freed on a worker (they take the window a while) and their memory given back.
    releaseOnWorkerThread(std::pair(std::move(previous), std::move(answer)));
    if (!self || !shown)
        co_return;
    if (silent && loadedOnce && statusChanged)
        AlertHost::showSnack(this, QStringLiteral("تم تحديث حالة إحدى التحويلات الخارجية."));
    loadedOnce = true;
}

QCoro::Task<void> ExternalTransferFollowupsScreen::importCapturedNotifications(QString, QString)
{
    // Capturing other apps' notifications exists only in the Android edition.
    co_return;
}

Json ExternalTransferFollowupsScreen::emptyReply() const
{
    return Json{{"transfers", Json::array()},   {"employees", Json::array()}, {"deliveryStats", Json::object()},
                {"totals", Json::object()},     {"canCreate", allowCreate},   {"canManage", allowManage},
                {"canReview", allowReview},     {"isSubUser", subUser}};
}

std::shared_ptr<const QList<Json>> ExternalTransferFollowupsScreen::apply(MadeList made)
{
    const Json& reply = *made.reply.rest;
    employeeList = objectList(reply, "employees");
    allowCreate = flag(reply, "canCreate");
    subUser = flag(reply, "isSubUser");
    allowManage = flag(reply, "canManage");
    allowReview = flag(reply, "canReview");
    loading = false;
    std::shared_ptr<const QList<Json>> previous = std::exchange(shownRows, std::move(made.records));
    showRows(made.counted, std::move(made.rows));
    refreshHeader();
    stack->setCurrentIndex(1);
    return previous;
}

QList<Json> ExternalTransferFollowupsScreen::visibleRows() const
{
    return external_transfers::visibleRows(*shownRows, filter.search);
}

// ---- Filters ----

void ExternalTransferFollowupsScreen::reloadAfterFilter()
{
    refreshHeader();
    detach(load(false));
}

void ExternalTransferFollowupsScreen::setSearchText(const QString& value)
{
    if (searchField->text() != value)
        searchField->setText(value); // runs onNameSearchChanged
    else
        onNameSearchChanged(value);
}

void ExternalTransferFollowupsScreen::onNameSearchChanged(const QString& value)
{
    filter.search = value;
    // The rows shown narrow at once over what the list holds; the service is asked after a pause.
    list->filter()->setQuery(value.trimmed().toLower());
    showEmptyState();
    refreshHeader();
    searchTimer.stop();
    searchTimer.start(searchDelay);
}

void ExternalTransferFollowupsScreen::setStatusFilter(const QString& status)
{
    filter.status = status;
    reloadAfterFilter();
}

void ExternalTransferFollowupsScreen::setEmployeeFilter(const QString& employee)
{
    filter.employee = employee;
    reloadAfterFilter();
}

void ExternalTransferFollowupsScreen::setDates(std::optional<QDate> from, std::optional<QDate> to)
{
    filter.from = from;
    filter.to = to;
    reloadAfterFilter();
}

QCoro::Task<void> ExternalTransferFollowupsScreen::pickDate(bool from)
{
    LiveGuard self(this);
    const QDate today = QDate::currentDate();
    const QDate initial = from ? filter.from.value_or(today) : filter.to.value_or(filter.from.value_or(today));
    const std::optional<QDate> chosen = co_await external_transfers::pickDate(QPointer<QWidget>(this), initial);
    if (!self || !chosen)
        co_return;
    if (from)
        filter.from = chosen;
    else
        filter.to = chosen;
    reloadAfterFilter();
}

// ---- Actions ----

QCoro::Task<void> ExternalTransferFollowupsScreen::showFailure(std::exception_ptr error, QString title)
{
    AppAlertService::ErrorOptions options;
    options.title = std::move(title);
    co_await AppAlertService::showError(QPointer<QWidget>(this), error, options);
}

QCoro::Task<QString> ExternalTransferFollowupsScreen::accountIdForAction()
{
    if (accountId && !accountId->isEmpty())
        co_return *accountId;
    const std::optional<SessionUser> user = co_await SessionStore::currentUser();
    const QString id = user ? textOf(*user, "id") : QString();
    if (id.isEmpty())
        throw std::runtime_error(noAccountText.toStdString());
    co_return id;
}

QCoro::Task<void> ExternalTransferFollowupsScreen::addTransfer()
{
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        ExternalTransferEntryInput input{std::nullopt, employeeList, true, accountId};
        const std::optional<Json> body = co_await ExternalTransferDialog::open(QPointer<QWidget>(this), std::move(input));
        if (!self || !body)
            co_return;
        const QString account = co_await accountIdForAction();
        if (!self)
            co_return;
        const std::shared_ptr<ApiService> client = api;
        ExternalTransferOfflineService offline;
        const Json entry = co_await offline.enqueue(*body, account);
        if (!self)
            co_return;
        if (ConnectivityService::instance().isOnline()) {
            co_await offline.syncPending(client, account);
            if (!self)
                co_return;
        }
        const QList<Json> pending = co_await offline.getPending(account);
        if (!self)
            co_return;
        const QString ref = textOf(entry, "clientRef");
        const bool stillQueued =
            std::any_of(pending.begin(), pending.end(), [&](const Json& e) { return textOf(e, "clientRef") == ref; });
        co_await load(false);
        if (!self)
            co_return;
        if (!stillQueued)
            co_await AppAlertService::showSuccess(QPointer<QWidget>(this), QStringLiteral("تمت إضافة العملية للمتابعة."),
                                                  QStringLiteral("تمت الإضافة"));
        else
            AlertHost::showSnack(this, QStringLiteral("حُفظت العملية محلياً وستتم مزامنتها عند عودة الاتصال."));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        co_await showFailure(failure, QStringLiteral("تعذر الحفظ"));
}

QCoro::Task<void> ExternalTransferFollowupsScreen::updateAndReload(QString id, Json body, QString failureTitle)
{
    LiveGuard self(this);
    const std::shared_ptr<ApiService> client = api;
    std::exception_ptr failure;
    try {
        co_await client->updateExternalTransfer(id, std::move(body));
        if (!self)
            co_return;
        co_await load(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        co_await showFailure(failure, failureTitle);
}

QCoro::Task<void> ExternalTransferFollowupsScreen::editTransfer(Json row)
{
    if (isQueued(row)) {
        AlertHost::showSnack(this, QStringLiteral("تعذر تعديل العملية قبل مزامنتها."));
        co_return;
    }
    LiveGuard self(this);
    ExternalTransferEntryInput input{row, employeeList, allowManage, accountId};
    std::optional<Json> body = co_await ExternalTransferDialog::open(QPointer<QWidget>(this), std::move(input));
    if (!self || !body)
        co_return;
    co_await updateAndReload(textOf(row, "id"), std::move(*body), QStringLiteral("تعذر التعديل"));
}

QCoro::Task<void> ExternalTransferFollowupsScreen::deleteTransfer(Json row)
{
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        const bool yes = co_await confirm(QPointer<QWidget>(this), QStringLiteral("حذف العملية"),
                                          QStringLiteral("هل تريد حذف سجل التحويل الخارجي؟"), QStringLiteral("إلغاء"),
                                          QStringLiteral("حذف"), true);
        if (!self || !yes)
            co_return;
        if (isQueued(row)) {
            if (!accountId)
                co_return;
            co_await ExternalTransferOfflineService().deletePending(textOf(row, "client_ref"), *accountId);
        } else {
            const std::shared_ptr<ApiService> client = api;
            co_await client->deleteExternalTransfer(textOf(row, "id"));
        }
        if (!self)
            co_return;
        co_await load(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        co_await showFailure(failure, QStringLiteral("تعذر الحذف"));
}

QCoro::Task<void> ExternalTransferFollowupsScreen::setReview(Json row, QString status)
{
    if (isArrived(row) && status != QLatin1String("arrived")) {
        AlertHost::showSnack(this, QString::fromUtf8("لا يمكن تغيير حالة حركة بعد تأكيد وصولها."));
        co_return;
    }
    if (isQueued(row)) {
        AlertHost::showSnack(this, QString::fromUtf8("ستتاح مراجعة الحالة بعد مزامنة العملية."));
        co_return;
    }
    Json body = Json::object();
    body["deliveryStatus"] = status.toStdString();
    co_await updateAndReload(textOf(row, "id"), std::move(body), QString::fromUtf8("تعذر التحديث"));
}

QCoro::Task<void> ExternalTransferFollowupsScreen::changeTime(Json row)
{
    if (isQueued(row) || isArrived(row))
        co_return;
    LiveGuard self(this);
    const QDateTime start = createdAt(row).value_or(QDateTime::currentDateTime()).toLocalTime();
    const std::optional<QDate> day = co_await external_transfers::pickDate(QPointer<QWidget>(this), start.date());
    if (!self || !day)
        co_return;
    const std::optional<QTime> time = co_await pickTime(QPointer<QWidget>(this), start.time());
    if (!self || !time)
        co_return;
    const std::optional<DateTime> moment = fromQDateTime(QDateTime(*day, QTime(time->hour(), time->minute(), 0)));
    Json body = Json::object();
    body["createdAt"] = moment ? isoLocal(moment->time) : std::string();
    co_await updateAndReload(textOf(row, "id"), std::move(body), QStringLiteral("تعذر تغيير وقت الحركة"));
}

QCoro::Task<void> ExternalTransferFollowupsScreen::showReport(QString period)
{
    LiveGuard self(this);
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        const Json reply = co_await client->getExternalTransfersReport(reportQuery(period, filter));
        if (!self)
            co_return;
        co_await showLines(QPointer<QWidget>(this), QStringLiteral("reportDialog"),
                           QStringLiteral("تقرير التحويلات الخارجية"), reportLines(reply), 620);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        co_await showFailure(failure, QStringLiteral("تعذر التقرير"));
}

QCoro::Task<void> ExternalTransferFollowupsScreen::exportWorkbook()
{
    LiveGuard self(this);
    // A failed build or save is shown: left to the handler of unexpected errors, the user would
    // never hear of it.
    std::exception_ptr failure;
    std::optional<QString> refused;
    try {
        // The worker shares the rows shown (never changed) and picks, builds and encodes the sheet:
        // the window keeps answering meanwhile.
        const auto make = [rows = shownRows, search = filter.search] {
            return exportSheet(external_transfers::visibleRows(*rows, search)).encode();
        };
        const QByteArray bytes = co_await prepareFileOffThread(QPointer<QWidget>(this), make);
        // Closed meanwhile: no save dialog over another page.
        if (!self)
            co_return;
        const platform::FileSaveResult saved = co_await platform::Platform::fileSaver().saveFile(
            exportFileName(QDate::currentDate()), bytes, QStringLiteral("xlsx"), platform::MimeType::xlsx);
        if (saved.isFailed())
            refused = saved.message();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || (!failure && !refused))
        co_return;
    AppAlertService::ErrorOptions options;
    options.title = QStringLiteral("تعذر التصدير");
    ErrorValue error = failure ? ErrorValue(failure) : ErrorValue(refused.value_or(QString()));
    co_await AppAlertService::showError(QPointer<QWidget>(this), std::move(error), options);
}

QCoro::Task<void> ExternalTransferFollowupsScreen::showAppNotificationSettings()
{
    QStringList lines;
    lines.append(QString::fromUtf8("التقاط إشعارات التطبيقات متاح في تطبيق أندرويد فقط، ولا يعمل من نسخة الويب أو iPhone."));
    co_await showLines(QPointer<QWidget>(this), QStringLiteral("appNotificationSettingsDialog"),
                       QStringLiteral("إشعارات التطبيقات"), std::move(lines), 460);
}

// ---- The frame ----

void ExternalTransferFollowupsScreen::buildFrame()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    page->setTitle(QStringLiteral("التحويلات الخارجية"));
    root->addWidget(page);

    filterToggle = barButton("tune"_icon, QStringLiteral("الفلاتر"), "filterToggle", page->appBar());
    connect(filterToggle, &QToolButton::clicked, this, [this] {
        filtersVisible = !filtersVisible;
        refreshHeader();
    });
    settingsButton = barButton("notifications-active"_icon, QStringLiteral("إعدادات إشعارات التطبيقات"),
                               "appNotificationSettingsButton", page->appBar());
    connect(settingsButton, &QToolButton::clicked, this, [this] { detach(showAppNotificationSettings()); });
    if (auto* bar = qobject_cast<QBoxLayout*>(page->appBar()->layout())) {
        bar->insertWidget(bar->count() - 1, filterToggle);
        bar->insertWidget(bar->count() - 1, settingsButton);
    }

    stack = new QStackedWidget;
    stack->addWidget(new PelveraPageLoadingContent);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* header = new PelveraCard(content);
    header->setObjectName(QStringLiteral("headerCard"));
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(text(QStringLiteral("التحويلات الخارجية"), AppTheme::pageTitle(), header, false), 1);
    QToolButton* reportButton = barButton("analytics"_icon, QStringLiteral("التقرير"), "reportButton", header);
    auto* reportMenu = new QMenu(reportButton);
    reportMenu->setObjectName(QStringLiteral("reportMenu"));
    const QList<QPair<QString, QString>> periods{{QStringLiteral("day"), QStringLiteral("تقرير يومي")},
                                                 {QStringLiteral("week"), QStringLiteral("تقرير أسبوعي")},
                                                 {QStringLiteral("month"), QStringLiteral("تقرير شهري")}};
    for (const auto& [period, label] : periods) {
        QAction* action = reportMenu->addAction(label);
        action->setObjectName(QStringLiteral("report:") + period);
        connect(action, &QAction::triggered, this, [this, period = period] { detach(showReport(period)); });
    }
    connect(reportButton, &QToolButton::clicked, this, [reportButton, reportMenu] {
        reportMenu->popup(reportButton->mapToGlobal(QPoint(0, reportButton->height())));
    });
    titleRow->addWidget(reportButton);
    addButton = new PelveraButton(QStringLiteral("إضافة عملية"), header);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setButtonIcon("library-add"_icon);
    addButton->setButtonHeight(44);
    addButton->setOnPressed([this] { detach(addTransfer()); });
    titleRow->addWidget(addButton);
    exportButton = new PelveraButton(QStringLiteral("تصدير Excel"), header);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setButtonIcon("document"_icon);
    exportButton->setOutlined(true);
    exportButton->setButtonHeight(44);
    titleRow->addWidget(exportButton);
    header->contentLayout()->addLayout(titleRow);

    filterBar = new QWidget(header);
    filterBar->setObjectName(QStringLiteral("filterBar"));
    auto* filters = new QHBoxLayout(filterBar);
    filters->setContentsMargins(0, 12, 0, 0);
    filters->setSpacing(8);
    searchField = new QLineEdit(filterBar);
    searchField->setObjectName(QStringLiteral("searchField"));
    searchField->setPlaceholderText(QStringLiteral("اسم المستفيد أو رقم الجوال"));
    searchField->setToolTip(QStringLiteral("بحث بالاسم"));
    searchField->setAccessibleName(QStringLiteral("بحث بالاسم"));
    searchField->setMaxLength(100);
    searchField->setClearButtonEnabled(true);
    searchField->setMinimumWidth(280);
    connect(searchField, &QLineEdit::textChanged, this, [this](const QString& value) { onNameSearchChanged(value); });
    filters->addWidget(searchField);
    fromButton = textButton(QString(), filterBar);
    fromButton->setObjectName(QStringLiteral("fromButton"));
    connect(fromButton, &QPushButton::clicked, this, [this] { detach(pickDate(true)); });
    filters->addWidget(fromButton);
    toButton = textButton(QString(), filterBar);
    toButton->setObjectName(QStringLiteral("toButton"));
    connect(toButton, &QPushButton::clicked, this, [this] { detach(pickDate(false)); });
    filters->addWidget(toButton);
    clearDatesButton = textButton(QStringLiteral("مسح التاريخ"), filterBar);
    clearDatesButton->setObjectName(QStringLiteral("clearDatesButton"));
    connect(clearDatesButton, &QPushButton::clicked, this, [this] { setDates(std::nullopt, std::nullopt); });
    filters->addWidget(clearDatesButton);
    statusBox = new QComboBox(filterBar);
    statusBox->setObjectName(QStringLiteral("statusFilter"));
    statusBox->addItem(QStringLiteral("كل الحالات"), QStringLiteral("all"));
    for (const QString& status : reviewStatuses())
        statusBox->addItem(reviewChoiceLabel(status), status);
    connect(statusBox, &QComboBox::activated, this, [this] { setStatusFilter(statusBox->currentData().toString()); });
    filters->addWidget(statusBox);
    employeeBox = new QComboBox(filterBar);
    employeeBox->setObjectName(QStringLiteral("employeeFilter"));
    employeeBox->setToolTip(QStringLiteral("التابع / المنفذ"));
    connect(employeeBox, &QComboBox::activated, this, [this] { setEmployeeFilter(employeeBox->currentData().toString()); });
    filters->addWidget(employeeBox);
    filters->addStretch(1);
    header->contentLayout()->addWidget(filterBar);
    column->addWidget(header);

    column->addWidget(buildStats(content));
    emptyCard = new PelveraCard(content);
    emptyCard->setObjectName(QStringLiteral("emptyCard"));
    emptyText = text(QString(), AppTheme::mutedLabel(), emptyCard);
    emptyCard->contentLayout()->addWidget(emptyText);
    column->addWidget(emptyCard);
    list = new RecordList(QStringLiteral("transferList"), content);
    list->setListName(QStringLiteral("التحويلات الخارجية"));
    list->setColumns({{QStringLiteral("المستفيد / الإشعار"), CellKind::Name},
                      {QStringLiteral("القيمة"), CellKind::Amount},
                      {QStringLiteral("الجهة والحساب"), CellKind::Name},
                      {QStringLiteral("الحالة"), CellKind::Chip},
                      {QStringLiteral("التابع / أضيف بواسطة"), CellKind::Name},
                      {QStringLiteral("التاريخ"), CellKind::Line},
                      {QStringLiteral("إجراءات"), CellKind::Action}});
    list->setCardsBelow(1000);
    list->setRowActions([this](const ListRow& row) { return actionsOf(row); });
    // The list takes the page's height and scrolls its own rows; with few it ends at its last one.
    column->addWidget(list, 1);
    column->addStretch(0);
    showEmptyState();

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto* container = new ResponsiveScaffoldContainer(scroll, 1200, QMargins(24, 24, 24, 24), true);
    container->setPaddingInsideScrollArea(true);
    stack->addWidget(container);
    page->setBody(stack);

    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { detach(load(false)); });

    refreshHeader();
}

void ExternalTransferFollowupsScreen::refreshHeader()
{
    filterToggle->setToolTip(filtersVisible ? QStringLiteral("إخفاء الفلاتر") : QStringLiteral("الفلاتر"));
    filterToggle->setIcon(icons().icon(filtersVisible ? "close"_icon : "tune"_icon, AppTheme::ink));
    settingsButton->setVisible(allowManage);
    addButton->setVisible(allowCreate);
    const bool anyVisible = list->shownCount() > 0;
    if (anyVisible)
        exportButton->setOnPressed([this] { detach(exportWorkbook()); });
    else
        exportButton->setOnPressed({});
    filterBar->setVisible(filtersVisible);
    fromButton->setText(filter.from ? dateText(*filter.from) : QStringLiteral("من تاريخ"));
    toButton->setText(filter.to ? dateText(*filter.to) : QStringLiteral("إلى تاريخ"));
    clearDatesButton->setVisible(filter.from || filter.to);
    if (const int chosen = qMax(0, statusBox->findData(filter.status)); statusBox->currentIndex() != chosen)
        statusBox->setCurrentIndex(chosen);

    employeeBox->setVisible(!subUser && employeeList.size() > 1);
    refreshEmployees();
}

void ExternalTransferFollowupsScreen::refreshEmployees()
{
    // Filled again only when the employees changed: a poll that brings the same ones leaves the
    // choice, open or not, alone.
    if (employeeBox->count() == 0 || employeesShown != employeeList) {
        employeesShown = employeeList;
        employeeBox->clear();
        employeeBox->addItem(QStringLiteral("كل التابعين"), QStringLiteral("all"));
        for (const Json& employee : employeeList) {
            const QString name = textOf(employee, "name");
            employeeBox->addItem(name.isEmpty() ? QStringLiteral("مستخدم") : name, textOf(employee, "id"));
        }
    }
    const int chosen = qMax(0, employeeBox->findData(filter.employee));
    if (employeeBox->currentIndex() != chosen)
        employeeBox->setCurrentIndex(chosen);
}

// ---- The list ----

QWidget* ExternalTransferFollowupsScreen::buildStats(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("deliveryStats"));
    statsLayout = new QBoxLayout(QBoxLayout::TopToBottom, box);
    statsLayout->setContentsMargins(0, 0, 0, 0);
    statsLayout->setSpacing(12);
    const auto tile = [&](const char* name, const QString& title, const QString& icon, const QColor& color) {
        auto* card = new PelveraCard(box);
        card->setObjectName(QLatin1String(name));
        auto* row = new QHBoxLayout;
        auto* picture = new QLabel(card);
        picture->setPixmap(icons().pixmap(icon, QSize(28, 28), color, Qt::RightToLeft, card->devicePixelRatioF()));
        row->addWidget(picture, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->addWidget(text(title, {14, 700, color, 0}, card));
        QLabel* figure = text(QString(), AppTheme::sectionTitle(), card);
        figure->setObjectName(QStringLiteral("figure"));
        lines->addWidget(figure);
        row->addLayout(lines, 1);
        card->contentLayout()->addLayout(row);
        statsLayout->addWidget(card, 1);
        return figure;
    };
    arrivedFigure = tile("arrivedTile", QStringLiteral("الحركات التي وصلت"), "check-circle"_icon, AppTheme::success);
    outstandingFigure = tile("outstandingTile", QStringLiteral("الحركات المعلقة أو التي لم تصل"), "clock"_icon, AppTheme::orange);
    return box;
}

namespace {

// A transfer's row of the list: its texts, and the record it came from for its actions.
ListRow transferRow(const Json& row, const Rights& rights, LocalTimes* times)
{
    const ListLine line = listLine(row, rights, times);
    ListRow shown;
    shown.id = line.key;
    const QString who = line.under.isEmpty() ? line.title : line.title + QLatin1Char('\n') + line.under;
    const QString status = statusLabel(line.status);
    const QString waiting = line.queued ? QStringLiteral("بانتظار المزامنة") : QString();
    const QColor color = statusColor(line.status);
    shown.cells = {
        {who, line.title, {}, {}},
        {line.amount, line.notification ? QVariant() : QVariant(amountOf(json::find(row, "amount"))), {}, {}},
        {line.where, {}, {}, {}},
        {status, {}, color, waiting},
        {line.people, {}, {}, {}},
        {line.date, textOf(row, "created_at"), {}, {}},
        {line.actions.isEmpty() ? QString() : QStringLiteral("إجراءات"), {}, AppTheme::ink, {}},
    };
    QStringList lines;
    // A card's lines are single lines: the people side by side, as the cards have always shown them.
    const QString people = line.people == QStringLiteral("—") ? QString() : QString(line.people).replace(QLatin1Char('\n'), QStringLiteral(" • "));
    for (const QString& part : {line.under, line.where, people, line.date, line.notes, waiting})
        if (!part.isEmpty())
            lines.append(part);
    shown.card = ListCard{line.notification ? "notifications-active"_icon : "bank"_icon, line.title, lines, status, color,
                          line.amount, {}, {}};
    QStringList searched;
    for (std::string_view key : {"beneficiary_name", "beneficiary_mobile", "source_app_name"})
        if (const std::optional<QString> value = json::qtext(json::find(row, key)))
            searched.append(*value);
    shown.searchText = searched.join(QLatin1Char(' ')).toLower();
    return shown;
}

} // namespace

ExternalTransferFollowupsScreen::MadeList ExternalTransferFollowupsScreen::madeList(Json reply, const QList<Json>& queued, Shown before)
{
    MadeList made;
    made.reply = ExternalTransferOfflineService::split(std::move(reply), queued);
    made.records = made.reply.records;
    const QList<Json>& records = *made.records;
    const Json& rest = *made.reply.rest;
    const Rights rights{flag(rest, "canManage"), flag(rest, "canReview")};
    // A record that comes back as it was keeps the row it is shown by: a refresh that changed one
    // transfer words one row, and the list, finding the same texts, compares them at a glance.
    QHash<QString, qsizetype> shownAt;
    if (before.rights == rights) {
        shownAt.reserve(before.rows.size());
        for (qsizetype i = 0; i < before.rows.size(); ++i)
            shownAt.insert(before.rows[i].id, i);
    }
    made.rows.resize(records.size());
    ListRow* rows = made.rows.data();
    QList<Delivered> delivered(records.size());
    Delivered* figures = delivered.data();
    const QList<ListRow>& shown = before.rows;
    // Each row refers to its record in the list the screen keeps, which is never changed: no copy.
    runInSlices(std::size_t(records.size()), 256, [&](std::size_t from, std::size_t to) {
        LocalTimes times;
        for (std::size_t i = from; i < to; ++i) {
            const Json& record = records[qsizetype(i)];
            const auto found = shownAt.constFind(rowKey(record));
            if (found != shownAt.constEnd() && shown[*found].data() == record)
                rows[i] = shown[*found];
            else
                rows[i] = transferRow(record, rights, &times);
            rows[i].shared = std::shared_ptr<const Json>(made.records, &record);
            figures[i] = deliveredOf(record);
        }
    });
    const Json* delivery = json::find(rest, "deliveryStats");
    made.counted = deliveryStats(delivered, delivery && delivery->is_object() ? *delivery : Json::object());
    made.statusChanged = before.records && !before.records->isEmpty() && anyStatusChanged(statusById(*before.records), records);
    return made;
}

QList<RowAction> ExternalTransferFollowupsScreen::actionsOf(const ListRow& shown)
{
    if (!shown.shared)
        return {};
    const Json row = shown.data();
    QList<RowAction> actions;
    for (const QString& action : listLine(row, rights()).actions) {
        if (action == QLatin1String("edit"))
            actions.append({QStringLiteral("editButton"), QStringLiteral("تعديل"), [this, row] { detach(editTransfer(row)); }});
        else if (action == QLatin1String("delete"))
            actions.append({QStringLiteral("deleteButton"), QStringLiteral("حذف"), [this, row] { detach(deleteTransfer(row)); }});
        else if (action == QLatin1String("changeTime"))
            actions.append({QStringLiteral("changeTimeButton"), QStringLiteral("تغيير تاريخ ووقت الحركة"),
                            [this, row] { detach(changeTime(row)); }});
        else {
            const QString status = action.mid(action.indexOf(QLatin1Char(':')) + 1);
            actions.append({action, reviewChoiceLabel(status), [this, row, status] { detach(setReview(row, status)); }});
        }
    }
    return actions;
}

void ExternalTransferFollowupsScreen::showRows(const DeliveryStats& figures, QList<ListRow> rows)
{
    const QString arrived = QString::number(figures.arrivedCount) + QStringLiteral(" حركة • ") + money(figures.arrivedAmount);
    const QString outstanding =
        QString::number(figures.outstandingCount) + QStringLiteral(" حركة • ") + money(figures.outstandingAmount);
    if (arrivedFigure->text() != arrived)
        arrivedFigure->setText(arrived);
    if (outstandingFigure->text() != outstanding)
        outstandingFigure->setText(outstanding);
    list->setRows(std::move(rows));
    showEmptyState();
}

void ExternalTransferFollowupsScreen::showEmptyState()
{
    const bool none = shownRows->isEmpty() || list->shownCount() == 0;
    const QString message = shownRows->isEmpty() ? QStringLiteral("لا توجد تحويلات خارجية مسجلة.")
                                                : QStringLiteral("لا توجد نتائج مطابقة للبحث.");
    if (emptyText->text() != message)
        emptyText->setText(message);
    emptyCard->setVisible(none);
    list->setVisible(!none);
}

} // namespace pelvora
