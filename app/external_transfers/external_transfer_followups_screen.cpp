#include "app/external_transfers/external_transfer_followups_screen.h"

#include "app/api/api_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/auth/session_store.h"
#include "app/base/async.h"
#include "app/base/iso_time.h"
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

QString plainStatusName(const QString& status)
{
    if (status == QLatin1String("arrived"))
        return QStringLiteral("وصلت");
    if (status == QLatin1String("not_arrived"))
        return QStringLiteral("لم تصل");
    return QStringLiteral("قيد المتابعة");
}

const QStringList reviewStatuses{QStringLiteral("pending"), QStringLiteral("arrived"), QStringLiteral("not_arrived")};

QLabel* text(const QString& value, const TextStyle& style, QWidget* parent, bool wrap = true)
{
    QLabel* label = AppTheme::label(value, style, parent);
    label->setWordWrap(wrap);
    return label;
}

QString joined(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(separator);
}

QString forPart(const Json& row)
{
    const QString name = textOf(row, "assigned_to_name").trimmed();
    return name.isEmpty() ? QString() : QStringLiteral("لـ: ") + isolate(name);
}

QString addedByPart(const Json& row)
{
    const QString name = textOf(row, "created_by_name").trimmed();
    return name.isEmpty() ? QString() : QStringLiteral("أضافها: ") + isolate(name);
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
    if ((available >= 1000) != tableMode || (available >= 600) != wideTiles)
        rebuildList();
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

    const QHash<QString, QString> before = statusById(shownRows);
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
    if (reply) {
        // A keyring that does not answer must not cost the user the fresh rows just fetched.
        try {
            co_await offline.saveSnapshot(account, *reply, fullFilter);
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    if (!reply) {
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

    const QList<Json> pending = co_await offline.getPending(account);
    if (!self)
        co_return;
    QList<Json> rowsShown;
    for (const Json& entry : pending) {
        Json row = queuedRow(entry, account, *user);
        if (passesLocalFilter(row, filters, account))
            rowsShown.append(std::move(row));
    }
    rowsShown.append(objectList(*reply, "transfers"));
    apply(*reply, std::move(rowsShown));
    if (silent && loadedOnce && anyStatusChanged(before, shownRows))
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

void ExternalTransferFollowupsScreen::apply(const Json& reply, QList<Json> rowsShown)
{
    shownRows = std::move(rowsShown);
    employeeList = objectList(reply, "employees");
    const Json* delivery = json::find(reply, "deliveryStats");
    stats = delivery && delivery->is_object() ? *delivery : Json::object();
    allowCreate = flag(reply, "canCreate");
    subUser = flag(reply, "isSubUser");
    allowManage = flag(reply, "canManage");
    allowReview = flag(reply, "canReview");
    loading = false;
    refreshHeader();
    rebuildList();
    stack->setCurrentIndex(1);
}

QList<Json> ExternalTransferFollowupsScreen::visibleRows() const
{
    return external_transfers::visibleRows(shownRows, filter.search);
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
    refreshHeader();
    rebuildList();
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
        // The rows are copied for the worker, which builds and encodes the sheet: the window keeps
        // answering meanwhile.
        const auto make = [rows = visibleRows()] { return exportSheet(rows).encode(); };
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
    for (const QString& status : reviewStatuses)
        statusBox->addItem(plainStatusName(status), status);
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

    listSection = new QWidget(content);
    listLayout = new QVBoxLayout(listSection);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    column->addWidget(listSection);
    column->addStretch(1);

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
    const bool anyVisible = !visibleRows().isEmpty();
    if (anyVisible)
        exportButton->setOnPressed([this] { detach(exportWorkbook()); });
    else
        exportButton->setOnPressed({});
    filterBar->setVisible(filtersVisible);
    fromButton->setText(filter.from ? dateText(*filter.from) : QStringLiteral("من تاريخ"));
    toButton->setText(filter.to ? dateText(*filter.to) : QStringLiteral("إلى تاريخ"));
    clearDatesButton->setVisible(filter.from || filter.to);
    statusBox->setCurrentIndex(qMax(0, statusBox->findData(filter.status)));

    const bool showEmployees = !subUser && employeeList.size() > 1;
    employeeBox->setVisible(showEmployees);
    employeeBox->clear();
    employeeBox->addItem(QStringLiteral("كل التابعين"), QStringLiteral("all"));
    for (const Json& employee : employeeList) {
        const QString name = textOf(employee, "name");
        employeeBox->addItem(name.isEmpty() ? QStringLiteral("مستخدم") : name, textOf(employee, "id"));
    }
    employeeBox->setCurrentIndex(qMax(0, employeeBox->findData(filter.employee)));
}

// ---- The list ----

void ExternalTransferFollowupsScreen::rebuildList()
{
    const int available = qMin(width(), 1200) - 48;
    tableMode = available >= 1000;
    wideTiles = available >= 600;
    while (QLayoutItem* item = listLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    listLayout->addWidget(statsTiles(listSection));
    const QList<Json> rows = visibleRows();
    if (shownRows.isEmpty() || rows.isEmpty()) {
        auto* empty = new PelveraCard(listSection);
        empty->setObjectName(QStringLiteral("emptyCard"));
        empty->contentLayout()->addWidget(text(shownRows.isEmpty() ? QStringLiteral("لا توجد تحويلات خارجية مسجلة.")
                                                                   : QStringLiteral("لا توجد نتائج مطابقة للبحث."),
                                               AppTheme::mutedLabel(), empty));
        listLayout->addWidget(empty);
        return;
    }
    if (tableMode) {
        listLayout->addWidget(rowTable(rows, listSection));
        return;
    }
    for (const Json& row : rows)
        listLayout->addWidget(rowCard(row, listSection));
}

QWidget* ExternalTransferFollowupsScreen::statsTiles(QWidget* parent)
{
    const DeliveryStats figures = deliveryStats(shownRows, stats);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("deliveryStats"));
    auto* layout = new QBoxLayout(wideTiles ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const auto tile = [&](const char* name, const QString& title, qint64 count, double amount, const QString& icon,
                          const QColor& color) {
        auto* card = new PelveraCard(box);
        card->setObjectName(QLatin1String(name));
        auto* row = new QHBoxLayout;
        auto* picture = new QLabel(card);
        picture->setPixmap(icons().pixmap(icon, QSize(28, 28), color, Qt::RightToLeft, card->devicePixelRatioF()));
        row->addWidget(picture, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->addWidget(text(title, {14, 700, color, 0}, card));
        QLabel* figure = text(QString::number(count) + QStringLiteral(" حركة • ") + money(amount), AppTheme::sectionTitle(), card);
        figure->setObjectName(QStringLiteral("figure"));
        lines->addWidget(figure);
        row->addLayout(lines, 1);
        card->contentLayout()->addLayout(row);
        layout->addWidget(card, 1);
    };
    tile("arrivedTile", QStringLiteral("الحركات التي وصلت"), figures.arrivedCount, figures.arrivedAmount,
         "check-circle"_icon, AppTheme::success);
    tile("outstandingTile", QStringLiteral("الحركات المعلقة أو التي لم تصل"), figures.outstandingCount,
         figures.outstandingAmount, "clock"_icon, AppTheme::orange);
    return box;
}

bool ExternalTransferFollowupsScreen::reviewable(const Json& row) const
{
    return allowReview && !isQueued(row) && !isArrived(row);
}

QWidget* ExternalTransferFollowupsScreen::statusControl(const Json& row, QWidget* parent)
{
    const QString status = deliveryStatus(row);
    if (!reviewable(row))
        return statusBadge(status, parent);
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(statusBadge(status, box));
    auto* more = new QToolButton(box);
    more->setObjectName(QStringLiteral("statusMenuButton"));
    more->setToolTip(QStringLiteral("تغيير الحالة"));
    more->setIcon(icons().icon("chevron-up"_icon, AppTheme::mutedText));
    more->setAutoRaise(true);
    auto* menu = new QMenu(more);
    for (const QString& choice : reviewStatuses) {
        QAction* action = menu->addAction(plainStatusName(choice));
        action->setObjectName(QStringLiteral("status:") + choice);
        connect(action, &QAction::triggered, this, [this, row, choice] { detach(setReview(row, choice)); });
    }
    connect(more, &QToolButton::clicked, this, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    layout->addWidget(more);
    layout->addStretch(1);
    return box;
}

QWidget* ExternalTransferFollowupsScreen::actionButtons(const Json& row, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const auto button = [&](const QString& label, const char* name, std::function<QCoro::Task<void>()> run) {
        QPushButton* b = textButton(label, box);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, [this, run] { detach(run()); });
        layout->addWidget(b);
    };
    if (allowManage && !isNotification(row))
        button(QStringLiteral("تعديل"), "editButton", [this, row] { return editTransfer(row); });
    if (allowManage)
        button(QStringLiteral("حذف"), "deleteButton", [this, row] { return deleteTransfer(row); });
    if (reviewable(row))
        button(QStringLiteral("تغيير تاريخ ووقت الحركة"), "changeTimeButton", [this, row] { return changeTime(row); });
    layout->addStretch(1);
    return box;
}

QWidget* ExternalTransferFollowupsScreen::rowTable(const QList<Json>& rows, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("rowTable"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    const QStringList heads{QStringLiteral("المستفيد / الإشعار"), QStringLiteral("القيمة"),  QStringLiteral("الجهة والحساب"),
                            QStringLiteral("الحالة"),             QStringLiteral("التابع / أضيف بواسطة"),
                            QStringLiteral("التاريخ"),             QStringLiteral("إجراءات")};
    for (int c = 0; c < heads.size(); ++c)
        grid->addWidget(text(heads[c], {13, 800, AppTheme::mutedText, 0}, card, false), 0, c);
    int line = 1;
    for (const Json& row : rows) {
        const bool notice = isNotification(row);
        auto* who = new QWidget(card);
        who->setObjectName(QStringLiteral("transferRow"));
        auto* whoLines = new QVBoxLayout(who);
        whoLines->setContentsMargins(0, 0, 0, 0);
        whoLines->setSpacing(2);
        QString title = textOf(row, "beneficiary_name");
        QString under = textOf(row, "beneficiary_mobile");
        if (notice) {
            title = textOf(row, "source_app_name");
            if (title.isEmpty())
                title = textOf(row, "beneficiary_name");
            if (title.isEmpty())
                title = QStringLiteral("إشعار تطبيق");
            under = textOf(row, "source_notification_title");
            if (under.isEmpty())
                under = textOf(row, "source_notification_message");
            if (under.isEmpty())
                under = textOf(row, "notes");
        }
        QLabel* titleLabel = text(title, {14, 700, AppTheme::ink, 0}, who);
        titleLabel->setObjectName(QStringLiteral("rowTitle"));
        whoLines->addWidget(titleLabel);
        if (!under.isEmpty())
            whoLines->addWidget(text(under, AppTheme::mutedLabel(), who));
        grid->addWidget(who, line, 0);
        grid->addWidget(text(notice ? QStringLiteral("—") : amountText(row) + QStringLiteral(" ₪"), AppTheme::body(), card, false),
                        line, 1);
        const QString where = notice ? QStringLiteral("إشعار: ") + isolate(textOf(row, "source_app_name"))
                                     : joined({destinationLabel(textOf(row, "destination_type")),
                                               textOf(row, "destination_name").trimmed(),
                                               textOf(row, "destination_account").trimmed()},
                                              QStringLiteral(" • "));
        grid->addWidget(text(where, AppTheme::body(), card), line, 2);
        grid->addWidget(statusControl(row, card), line, 3);
        const QString people = joined({forPart(row), addedByPart(row)}, QStringLiteral("\n"));
        grid->addWidget(text(people.isEmpty() ? QStringLiteral("—") : people, AppTheme::body(), card), line, 4);
        grid->addWidget(text(isolate(displayCreatedAt(row)), AppTheme::body(), card, false), line, 5);
        grid->addWidget(actionButtons(row, card), line, 6);
        ++line;
    }
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(4, 2);
    card->contentLayout()->addLayout(grid);
    return card;
}

QWidget* ExternalTransferFollowupsScreen::rowCard(const Json& row, QWidget* parent)
{
    const bool notice = isNotification(row);
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("transferRow"));
    auto* column = card->contentLayout();
    column->setSpacing(8);

    auto* first = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    QString title = textOf(row, "beneficiary_name");
    if (notice) {
        const QString app = textOf(row, "source_app_name");
        title = !app.isEmpty() ? QStringLiteral("إشعار تطبيق: ") + isolate(app) : textOf(row, "beneficiary_name");
    }
    QLabel* titleLabel = text(title, AppTheme::sectionTitle(), card);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    names->addWidget(titleLabel);
    if (!notice && !textOf(row, "beneficiary_mobile").isEmpty())
        names->addWidget(text(textOf(row, "beneficiary_mobile"), AppTheme::mutedLabel(), card));
    first->addLayout(names, 1);
    first->addWidget(text(notice ? QStringLiteral("—") : amountText(row) + QStringLiteral(" ₪"),
                          {16, 800, AppTheme::primaryTeal, 0}, card, false),
                     0, Qt::AlignTop);
    column->addLayout(first);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(statusBadge(deliveryStatus(row), card));
    if (isQueued(row)) {
        QWidget* waiting = chip(QStringLiteral("بانتظار المزامنة"), "cloud-sync"_icon, AppTheme::amber, card);
        waiting->setObjectName(QStringLiteral("awaitingSyncChip"));
        chips->addWidget(waiting);
    }
    std::optional<QDateTime> when = createdAt(row);
    if (notice) {
        if (const std::optional<DateTime> at = parseIso(textOf(row, "source_notification_at")))
            when = toQDateTime(*at);
    } else {
        chips->addWidget(chip(destinationLabel(textOf(row, "destination_type")), "bank"_icon, AppTheme::mutedText, card));
        if (when)
            chips->addWidget(chip(isolate(displayDateTime(*when)), "calendar"_icon, AppTheme::mutedText, card));
    }
    chips->addWidget(actionButtons(row, card), 1);
    column->addLayout(chips);

    if (notice) {
        if (const QString heading = textOf(row, "source_notification_title"); !heading.isEmpty())
            column->addWidget(text(heading, {14, 700, AppTheme::ink, 0}, card));
        QString message = textOf(row, "source_notification_message");
        if (message.isEmpty())
            message = textOf(row, "notes");
        QLabel* body = text(message, AppTheme::body(), card);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(body);
        const QString by = textOf(row, "created_by_name");
        column->addWidget(text(joined({by.isEmpty() ? QString() : QStringLiteral("من ") + isolate(by),
                                       when ? isolate(displayDateTime(*when)) : QString()},
                                      QStringLiteral(" • ")),
                               AppTheme::mutedLabel(), card));
    } else {
        const QString where = joined({textOf(row, "destination_name").trimmed(), textOf(row, "destination_account").trimmed()},
                                     QStringLiteral(" • "));
        if (!where.isEmpty())
            column->addWidget(text(where, AppTheme::body(), card));
        const QString people = joined({forPart(row), addedByPart(row)}, QStringLiteral(" • "));
        if (!people.isEmpty())
            column->addWidget(text(people, AppTheme::mutedLabel(), card));
        if (const QString notes = shownNotes(row); !notes.isEmpty()) {
            QLabel* label = text(notes, AppTheme::mutedLabel(), card);
            label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 4);
            column->addWidget(label);
        }
    }

    if (reviewable(row)) {
        auto* divider = new QFrame(card);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::line.name()));
        column->addWidget(divider);
        auto* choices = new QHBoxLayout;
        choices->setSpacing(6);
        const QString current = deliveryStatus(row);
        for (const QString& choice : reviewStatuses) {
            auto* b = new QPushButton(plainStatusName(choice), card);
            b->setObjectName(QStringLiteral("reviewChip:") + choice);
            b->setCheckable(true);
            b->setChecked(choice == current);
            b->setCursor(Qt::PointingHandCursor);
            connect(b, &QPushButton::clicked, this, [this, row, choice] { detach(setReview(row, choice)); });
            choices->addWidget(b);
        }
        choices->addStretch(1);
        column->addLayout(choices);
    }
    return card;
}

} // namespace pelvora
