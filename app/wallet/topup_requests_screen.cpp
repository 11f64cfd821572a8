/*
 * Runs the staff queue of top-up requests on top of ReviewQueueScreen: the base loads, pages and
 * redraws, and the overrides here say what the service is asked for and how one request looks.
 * fetchPage() settles the user's rights before asking for rows, and buildTile() turns each row
 * into a card whose controls start the actions by request id. The actions on a request share
 * `busyId`, which is held while the service works and released before the last redraw. Follow-up
 * and accounting changes are written into the loaded row, while decisions and deletions load the
 * page again. The transfer report stands apart from the rows: one answer feeds either the dialog
 * or a CSV file.
 */
#include "app/wallet/topup_requests_screen.h"

#include "app/api/api_service.h"
#include "app/api/csv_export.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/auth/transfer_security_rules.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/base/number_text.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/pelvera_check_box.h"
#include "app/services/error_hooks.h"
#include "app/wallet/wallet_rules.h"
#include "app/wallet/wallet_widgets.h"
#include "app/wallet/review_decision_page.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

namespace pelvora {

namespace {

// Joins the screen's prefix and a number into a full text key: key("014") gives
// "screens_topup_requests_screen.014". It only builds the key; the caller still has to pass it to
// tr().
QString key(const char* number) { return QStringLiteral("screens_topup_requests_screen.") + QLatin1String(number); }


// Words a service time for the tile, in local time and on a twelve-hour clock: 14:05 local time
// ends in "02:05 PM". The English locale is fixed so that digits and AM/PM do not change with the
// language of the screen.
QString formatDate(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("-");
    const std::optional<DateTime> parsed = parseIso(text);
    // A time that cannot be parsed is shown as it came, so the reader still sees what the service
    // sent.
    if (!parsed)
        return text;
    return QLocale(QLocale::English).toString(toQDateTime(*parsed).toLocalTime(), QStringLiteral("yyyy/MM/dd - hh:mm AP"));
}

// The delivery status with "unknown" in place of an empty one. That is also the value of the last
// entry in the tile's arrival menu, so a request without a status has that entry ticked, and a
// follow-up call sends a status by name.
QString deliveryOf(const Json& request)
{
    const QString delivery = walletText(request, "deliveryStatus");
    return delivery.isEmpty() ? QStringLiteral("unknown") : delivery;
}

// True only when the field is there and equals true; a request without it counts as not yet
// checked.
bool isChecked(const Json& request)
{
    const Json* checked = json::find(request, "followUpChecked");
    return checked && *checked == true;
}

// A yes-or-no question; true only for "delete".
QCoro::Task<bool> askToDelete(QPointer<QWidget> context)
{
    auto* dialog = new PelveraDialog(true);
    dialog->setObjectName(QStringLiteral("deleteTopupDialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 22, 22, 18);
    column->setSpacing(12);
    QLabel* title = walletLabel(QStringLiteral("حذف سجل التحويل؟"), {18, 800, AppTheme::ink, 0}, dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title);
    QLabel* text = walletLabel(QStringLiteral("سيتم حذف السجل غير المعتمد نهائيًا."), {14, 500, AppTheme::mutedText, 0}, dialog);
    text->setObjectName(QStringLiteral("dialogText"));
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new PelveraButton(QStringLiteral("إلغاء"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOutlined(true);
    cancel->setOnPressed([dialog] { dialog->reject(); });
    auto* remove = new PelveraButton(QStringLiteral("حذف"), dialog);
    remove->setObjectName(QStringLiteral("confirmButton"));
    remove->setDestructive(true);
    remove->setOnPressed([dialog] { dialog->accept(); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(remove, 1);
    column->addLayout(buttons);
    // Leaving the dialog with any result but Accepted counts as a refusal, so the only way to true
    // is the button that calls accept().
    co_return co_await AlertHost::runDialog(context, dialog, true) == QDialog::Accepted;
}

// One figure of the report: its label above, its value below in its colour.
QWidget* reportMetric(const QString& label, const QString& value, const QColor& color, QWidget* parent)
{
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("reportMetric"));
    tile->setStyleSheet(QStringLiteral("#reportMetric { background: %1; border-radius: 14px; }")
                            .arg(AppTheme::withAlpha(color, 0.10).name(QColor::HexArgb)));
    // One width for every tile lets the flow layout wrap them into even columns.
    tile->setFixedWidth(145);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 10, 12, 10);
    column->addWidget(AppTheme::label(label, {12, 600, AppTheme::mutedText, 0}, tile));
    QLabel* shown = AppTheme::label(value, {15, 800, color, 0}, tile);
    shown->setObjectName(QStringLiteral("metricValue"));
    // The value does not ask for width of its own: inside the fixed 145 pixels the margins of 12
    // on both sides leave it 121, and a long amount cannot push the tile wider.
    shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(shown);
    return tile;
}

// The report dialog: the period and the five figures of the last answer.
class TransferReportDialog : public PelveraDialog {
public:
    // Builds the frame of the dialog once and fills in the figures last, since show() needs
    // `metrics` and its layout to be in place. Choosing another period later replaces only the
    // figures.
    explicit TransferReportDialog(const Json& answer) : PelveraDialog(true)
    {
        setObjectName(QStringLiteral("transferReportDialog"));
        setMaximumDialogWidth(520);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(22, 22, 22, 18);
        column->setSpacing(12);
        auto* head = new QHBoxLayout;
        head->addWidget(tintedIcon("analytics"_icon, AppTheme::primaryTeal, 40, 0.12, this));
        QLabel* title = walletLabel(QStringLiteral("تقرير التحويلات والمحاسبة"), {17, 800, AppTheme::ink, 0}, this);
        title->setObjectName(QStringLiteral("dialogTitle"));
        head->addWidget(title, 1);
        column->addLayout(head);
        column->addWidget(AppTheme::label(QStringLiteral("نوع التقرير"), {13, 700, AppTheme::ink, 0}, this));
        // The text of an entry is for the reader, its data is the period sent to the service. A
        // new period needs both, and the data must be a name the service knows.
        periods = new QComboBox(this);
        periods->setObjectName(QStringLiteral("periodPicker"));
        periods->addItem(QStringLiteral("يومي"), QStringLiteral("day"));
        periods->addItem(QStringLiteral("أسبوعي"), QStringLiteral("week"));
        periods->addItem(QStringLiteral("شهري"), QStringLiteral("month"));
        column->addWidget(periods);
        metrics = new QWidget(this);
        new FlowLayout(metrics, 10, 10);
        column->addWidget(metrics);
        auto* close = new PelveraButton(QStringLiteral("إغلاق"), this);
        close->setObjectName(QStringLiteral("closeButton"));
        close->setButtonWidth(PelveraButton::fullWidth);
        close->setOnPressed([this] { reject(); });
        column->addWidget(close);
        show(answer);
    }

    QComboBox* periodPicker() const { return periods; }

    // Replaces all figures with those of `answer`, for the first fill as well as for each later
    // period. The name hides QWidget::show() for callers that hold this type; a call through a
    // QWidget or QDialog pointer still reaches the original.
    void show(const Json& answer)
    {
        QLayout* flow = metrics->layout();
        // takeAt() hands over the layout item only, while its widget stays a child of `metrics`.
        // Both have to be released, or the old tiles would remain in the dialog beneath the new
        // ones.
        while (QLayoutItem* item = flow->takeAt(0)) {
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        // An answer without a `totals` object is read as an empty one, so the lookups below need
        // no check of their own and a missing count shows as "0".
        const Json* found = json::find(answer, "totals");
        const Json totals = found && found->is_object() ? *found : Json::object();
        const auto count = [&totals](std::string_view name) {
            return json::qtext(json::find(totals, name)).value_or(QStringLiteral("0"));
        };
        const QColor teal = AppTheme::primaryTeal;
        flow->addWidget(reportMetric(QStringLiteral("التحويلات"), count("transfers"), teal, metrics));
        flow->addWidget(reportMetric(QStringLiteral("القيم"), CurrencyFormatter::ils(walletNumber(totals, "amount")), teal, metrics));
        flow->addWidget(reportMetric(QStringLiteral("الأرباح"), CurrencyFormatter::ils(walletNumber(totals, "profit")),
                                     AppTheme::success, metrics));
        flow->addWidget(reportMetric(QStringLiteral("غير مراجعة"), count("unreviewed"), kWalletAmber, metrics));
        flow->addWidget(reportMetric(QStringLiteral("تمت المحاسبة"), count("settled"), AppTheme::success, metrics));
    }

private:
    QComboBox* periods = nullptr;
    // Holds the figure tiles; its layout is emptied and filled again by show().
    QWidget* metrics = nullptr;
};

// A period chosen in the dialog: its figures replace the shown ones; a failure keeps them.
QCoro::Task<void> showReportPeriod(QPointer<TransferReportDialog> dialog, QString period)
{
    try {
        ApiService client;
        const Json answer = co_await client.getTopupRequestsReport(period);
        if (dialog)
            dialog->show(answer);
    } catch (...) {
        // The previous figures stay.
    }
}

} // namespace

// Writes the header and then one line for each entry of `rows`. A report whose `rows` is missing
// or not an array still gives a valid file with the header alone.
QByteArray topupReportCsv(const Json& report)
{
    CsvWriter writer(QStringLiteral("الفترة,الموظف,عدد التحويلات,إجمالي القيم,إجمالي الأرباح,غير مراجعة,تمت المحاسبة"));
    if (const Json* rows = json::find(report, "rows"); rows && rows->is_array())
        for (const Json& row : *rows) {
            QList<CsvWriter::Cell> cells;
            // These seven names stand in the order of the seven header columns above. A column
            // added, removed or moved in one place must change in the other, or values land under
            // the wrong heading.
            for (std::string_view name : {"period", "employeeName", "transfers", "totalAmount", "totalProfit", "unreviewed", "settled"})
                cells.append({csv::valueText(json::find(row, name)), true});
            writer.addRow(cells);
        }
    return writer.bytes();
}

// Names the file after today's date by the app's clock, with no extension. Two exports on one day
// get the same name.
QString topupReportFileName()
{
    return QStringLiteral("pelvera_transfer_report_") + Clock::nowQt().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// start() draws the page and begins loading, which calls the virtual functions of this class. It
// therefore belongs in this constructor's body: during the base constructor the overrides are not
// yet in effect.
TopupRequestsScreen::TopupRequestsScreen(QWidget* parent) : ReviewQueueScreen(QStringLiteral("topupRequestsScreen"), parent)
{
    start();
}

TopupRequestsScreen::~TopupRequestsScreen() = default;

// The arguments are ignored. The screen is returned without a parent, so the caller has to take
// ownership of it.
QWidget* TopupRequestsScreen::create(const QVariantMap&) { return new TopupRequestsScreen; }

// Answers in three steps: refresh the user, work out the rights, then ask for the page with the
// current filters. None means the user may not review, or that the screen went away during a wait;
// a failure of the request itself passes on to the caller.
QCoro::Task<std::optional<Json>> TopupRequestsScreen::fetchPage(int requestedPage, QString query)
{
    LiveGuard self(this);
    AuthService auth;
    try {
        co_await auth.tryRefreshCurrentUser();
    } catch (...) {
        // The stored user decides.
    }
    // The screen can be destroyed during any wait. `self` is tested before the members are touched
    // again, here and after each later wait that is followed by their use.
    if (!self)
        co_return std::nullopt;
    const std::optional<SessionUser> user = co_await auth.currentUser();
    if (!self)
        co_return std::nullopt;
    // Set on every load and before the permission check, so the tiles built from this answer
    // follow the present role. The comparison ignores case: "Admin" counts, while no user or no
    // role gives false.
    administrator = json::qtext(json::find(user.value_or(Json::object()), "role")).value_or(QString()).toLower()
        == QLatin1String("admin");
    if (!AppPermissions::fromUser(user).canReviewTopups())
        co_return std::nullopt;
    // Indexed by the accounting filter, so the entries must keep the order of its enumerators and
    // of the chips in addFilters(). The null first entry sends no accounting filter: index 0 asks
    // for everything, index 2 for "settled".
    static const char* const accountings[] = {nullptr, "unreviewed", "settled"};
    std::optional<QString> accountingValue;
    if (const char* name = accountings[int(accounting)])
        accountingValue = QLatin1String(name);
    ApiService client;
    co_return co_await client.getTopupRequests(requestedPage, statusQuery(status), accountingValue, query);
}

void TopupRequestsScreen::chooseStatus(StatusFilter value)
{
    // Tapping the chosen status again does nothing and costs no request, unlike the accounting
    // chips below.
    if (value == status)
        return;
    status = value;
    refilter();
}

void TopupRequestsScreen::chooseAccounting(AccountingFilter value)
{
    // The chosen chip again reloads from the first page too.
    accounting = value;
    refilter();
}

// Finds a loaded row by id, or null when it is not on the current page. The pointer leads into
// `rows` and must not be kept across a wait, because a load may replace the list; the actions look
// the row up again afterwards.
Json* TopupRequestsScreen::requestById(const QString& id)
{
    for (Json& request : rows)
        if (walletText(request, "id") == id)
            return &request;
    return nullptr;
}

// ---- Actions ------------------------------------------------------------------------------------

QCoro::Task<void> TopupRequestsScreen::decide(QString id, bool approving)
{
    LiveGuard self(this);
    using Texts = const AppLocalizer&;
    ReviewDecisionLook look;
    look.approve = approving;
    if (approving) {
        look.title = [](Texts t) { return t.tr(key("014")); };
        look.submitLabel = [](Texts t) { return t.tr(key("014")); };
        look.imageRequired = [](Texts t) { return t.tr(key("029")); };
    } else {
        look.title = [](Texts t) { return t.tr(key("020")); };
        look.noteLabel = [](Texts t) { return t.tr(key("021")); };
        look.submitLabel = [](Texts t) { return t.tr(key("023")); };
        look.noteRequired = [](Texts t) { return t.tr(key("031")); };
    }
    look.noteHint = [](Texts t) { return t.tr(key("031")); };
    // The two decisions carry different evidence: an approval sends the attached image, a
    // rejection sends the note. The matching fields are read from the result when the service is
    // called below.
    look.offersImage = approving;
    look.attachLabel = [](Texts t) { return t.text(QStringLiteral("إرفاق صورة الاعتماد"), QStringLiteral("Attach approval image")); };
    const std::optional<ReviewDecisionResult> decision = co_await askDecision(look);
    // Without a decision there is nothing to undo here, since askDecision() has already released
    // the request.
    if (!self || !decision)
        co_return;
    // Only an approval moves money, so only it asks for the device's confirmation.
    MoneyRequestConfirmation proof;
    if (approving) {
        const std::optional<MoneyRequestConfirmation> confirmed = co_await confirmDecision();
        if (!self || !confirmed)
            co_return;
        proof = *confirmed;
    }
    // The failure is kept for later because co_await is not allowed inside a catch block, and
    // showing it has to be awaited.
    std::exception_ptr failure;
    Json answer;
    try {
        ApiService client;
        if (approving)
            answer = co_await client.approvePendingTopupRequest(id, decision->image, proof);
        else
            answer = co_await client.rejectPendingTopupRequest(id, decision->note);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Worded when shown, in the language the screen has when the answer comes.
    const AppLocalizer texts = loc(this);
    if (failure) {
        co_await failBusyRequest(failure, texts.tr(key(approving ? "043" : "045")));
        co_return;
    }
    // The service's own message comes first; the screen's text stands in only when the answer has
    // none.
    const std::optional<QString> message = json::qtext(json::find(answer, "message"));
    const QString done = message ? *message : texts.tr(key(approving ? "030" : "024"));
    // The success dialog is not waited for; the list loads at once.
    ErrorHooks::detach(AppAlertService::showSuccess(this, done, texts.tr(key(approving ? "042" : "044"))));
    // The request stays busy during the reload, so it cannot be decided a second time from the old
    // row. Tiles drawn meanwhile still see it as busy, which is why the release below is followed
    // by another redraw.
    co_await load(false);
    if (!self)
        co_return;
    busyId.reset();
    rebuild();
}

// Saves the tick and the delivery status together, whichever of the two was changed; the control
// that was used passes the other value as its tile showed it. The row changes only after the
// service has accepted, so after a failure the redraw puts the old tick back.
QCoro::Task<void> TopupRequestsScreen::updateFollowUp(QString id, bool checked, QString deliveryStatus)
{
    if (busyId || id.isEmpty())
        co_return;
    LiveGuard self(this);
    busyId = id;
    // Up to the first wait this still runs inside the click of a widget on the page, where drawing
    // at once would delete that widget during its own signal. The deferred redraw avoids this.
    requestRebuild();
    std::exception_ptr failure;
    try {
        ApiService client;
        co_await client.updateTopupFollowUp(id, deliveryStatus, checked);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    busyId.reset();
    // Looked up only now, as the list may have been replaced during the wait. If the request is no
    // longer on the page, there is no row to change and the saved update still counts as a
    // success.
    if (Json* request = requestById(id); request && !failure) {
        (*request)["followUpChecked"] = checked;
        (*request)["deliveryStatus"] = deliveryStatus.toStdString();
    }
    rebuild();
    if (failure) {
        co_await showFailure(this, failure, QStringLiteral("تعذر التحديث"));
        co_return;
    }
    co_await AppAlertService::showSuccess(this, QStringLiteral("تم حفظ متابعة وصول التحويل."), QStringLiteral("تم التحديث"));
}

// Marks the employee's share of a request as settled. The service is sent the rate and profit
// along with the follow-up values the row already has, and on success the row takes over the
// status and the profit.
QCoro::Task<void> TopupRequestsScreen::settleAccounting(QString id)
{
    const Json* found = requestById(id);
    if (busyId || id.isEmpty() || !found)
        co_return;
    // A copy, because `found` points into `rows` and the values are needed while the service call
    // is under way.
    const Json request = *found;
    LiveGuard self(this);
    busyId = id;
    requestRebuild();
    const double amount = walletNumber(request, "amount");
    const double rate = walletNumber(request, "profitRate");
    const Json* given = json::find(request, "profitAmount");
    // A profit given by the service wins, even when it is zero; otherwise it comes from the rate
    // in percent. An amount of 200 at a rate of 2.5 gives 200 * 2.5 / 100 = 5.
    const double profit = json::hasValue(given) ? walletNumber(given) : amount * rate / 100.0;
    std::exception_ptr failure;
    try {
        ApiService client;
        co_await client.updateTopupFollowUp(id, deliveryOf(request), isChecked(request), QStringLiteral("settled"), rate, profit);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    busyId.reset();
    if (Json* shown = requestById(id); shown && !failure) {
        (*shown)["accountingStatus"] = "settled";
        (*shown)["profitAmount"] = profit;
    }
    rebuild();
    if (failure) {
        co_await showFailure(this, failure, QStringLiteral("تعذر الحفظ"));
        co_return;
    }
    co_await AppAlertService::showSuccess(this, QStringLiteral("تم اعتماد مستحقات الموظف."), QStringLiteral("تمت المحاسبة"));
}

QCoro::Task<void> TopupRequestsScreen::deleteRequest(QString id)
{
    // Only administrators delete, and never an approved request.
    const Json* request = requestById(id);
    if (id.isEmpty() || !administrator || (request && walletText(*request, "status") == QLatin1String("approved")))
        co_return;
    LiveGuard self(this);
    const bool confirmed = co_await askToDelete(this);
    // Nothing is marked busy while the question is open, so another action may have begun by the
    // time it is answered. The test for `busyId` has to come after the dialog; the deletion is
    // then dropped.
    if (!self || !confirmed || busyId)
        co_return;
    busyId = id;
    // Drawing at once is allowed here: the wait for the dialog has ended the click that started
    // this, so no signal of a page widget is still running.
    rebuild();
    std::exception_ptr failure;
    try {
        ApiService client;
        co_await client.deleteTopupRequest(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await failBusyRequest(failure, QStringLiteral("تعذر الحذف"));
        co_return;
    }
    ErrorHooks::detach(AppAlertService::showSuccess(this, QStringLiteral("تم حذف السجل."), QStringLiteral("تم الحذف")));
    // As with a decision, the row stays busy until the fresh list has arrived, so its delete
    // button cannot be used again meanwhile.
    co_await load(false);
    if (!self)
        co_return;
    busyId.reset();
    rebuild();
}

// Fetches the first figures before the dialog exists, so a failure shows only the message and
// never an empty report. Later periods are loaded by showReportPeriod() while the dialog is open.
QCoro::Task<void> TopupRequestsScreen::showTransferReport()
{
    LiveGuard self(this);
    std::exception_ptr failure;
    Json answer;
    try {
        ApiService client;
        answer = co_await client.getTopupRequestsReport(std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await showFailure(this, failure, QStringLiteral("تعذر تحميل التقرير"));
        co_return;
    }
    auto* dialog = new TransferReportDialog(answer);
    QPointer<TransferReportDialog> guard(dialog);
    // `activated` comes from the user's choice alone, not from changes made in code, and also when
    // the same entry is chosen again, which makes it a way to refresh. With the dialog as context,
    // the connection ends together with it.
    connect(dialog->periodPicker(), &QComboBox::activated, dialog, [guard](int index) {
        if (guard)
            ErrorHooks::detach(showReportPeriod(guard, guard->periodPicker()->itemData(index).toString()));
    });
    co_await AlertHost::runDialog(this, dialog, true);
}

// Exports the daily report, whatever period was last viewed in the dialog. Fetching and saving
// share one try block, so both kinds of failure end in the same message.
QCoro::Task<void> TopupRequestsScreen::exportTransferReport()
{
    LiveGuard self(this);
    std::exception_ptr failure;
    bool saved = false;
    try {
        ApiService client;
        const Json answer = co_await client.getTopupRequestsReport(QStringLiteral("day"));
        const platform::FileSaveResult result = co_await csv::save(topupReportFileName(), topupReportCsv(answer));
        // A failed save is reported as a result, not thrown. Throwing it here brings it onto the
        // path that already handles a failed request.
        if (result.isFailed())
            throw std::runtime_error(result.message().toStdString());
        saved = result.isSaved();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await showFailure(this, failure, QStringLiteral("تعذر التصدير"));
        co_return;
    }
    // A save that neither failed nor wrote a file ends without any message, since there is nothing
    // to confirm.
    if (saved)
        co_await AppAlertService::showSuccess(this, QStringLiteral("تم حفظ تقرير التحويلات بصيغة CSV."), QStringLiteral("تم التصدير"));
}

// ---- Drawing ------------------------------------------------------------------------------------

QString TopupRequestsScreen::title() const { return loc(this).tr(key(reviewer ? "002" : "001")); }

QString TopupRequestsScreen::loadFailureTitle() const { return loc(this).tr(key("036")); }

// Two lines, of which the first is the same text as loadFailureTitle(); changing that key changes
// both places.
QString TopupRequestsScreen::unavailableText() const
{
    const AppLocalizer texts = loc(this);
    return texts.tr(key("036")) + QStringLiteral("\n") + texts.tr(key("037"));
}

QWidget* TopupRequestsScreen::emptyView(QWidget*) { return disabledNotice(QStringLiteral("emptyRequests"), loc(this).tr(key("019"))); }

QStringList TopupRequestsScreen::overviewLabels() const
{
    const AppLocalizer texts = loc(this);
    return {texts.tr(key("038")), texts.tr(key("039")), texts.tr(key("040"))};
}

// Builds the buttons from a small table of object name, icon, tooltip and the member to run.
// Another tool needs only one more row, as long as its function takes no arguments and returns a
// task.
QList<QWidget*> TopupRequestsScreen::overviewTools(QWidget* parent)
{
    QList<QWidget*> tools;
    for (const auto& [name, icon, tip, run] :
         QList<std::tuple<QString, QString, QString, QCoro::Task<void> (TopupRequestsScreen::*)()>>{
             {QStringLiteral("reportButton"), "analytics"_icon, QStringLiteral("تقارير التحويلات"), &TopupRequestsScreen::showTransferReport},
             {QStringLiteral("exportButton"), "download"_icon, QStringLiteral("تصدير التقرير"), &TopupRequestsScreen::exportTransferReport}}) {
        auto* button = new QToolButton(parent);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setIcon(icons().icon(icon, AppTheme::primaryTeal));
        button->setToolTip(tip);
        // `run` is copied into the lambda because the table is a temporary that is gone after the
        // loop. The task is detached since a signal handler cannot wait for it.
        connect(button, &QToolButton::clicked, this, [this, run = run] { ErrorHooks::detach((this->*run)()); });
        tools.append(button);
    }
    return tools;
}

QString TopupRequestsScreen::searchHint() const { return loc(this).tr(key("028")); }

void TopupRequestsScreen::addFilters(QVBoxLayout* panel, QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    // The index of a chip is cast straight to the filter, so the labels must follow the order of
    // StatusFilter: all, pending, approved, rejected.
    addChipRow(panel, {texts.tr(key("004")), texts.tr(key("005")), texts.tr(key("006")), texts.tr(key("007"))}, int(status),
               [this](int chosen) { chooseStatus(StatusFilter(chosen)); }, parent);
    // Here the index also selects the entry of `accountings` in fetchPage(): the second chip is
    // index 1 and asks for "unreviewed".
    addChipRow(panel, {QStringLiteral("كل المحاسبة"), QStringLiteral("غير مراجعة"), QStringLiteral("تمت المحاسبة")}, int(accounting),
               [this](int chosen) { chooseAccounting(AccountingFilter(chosen)); }, parent);
}

// Builds the card from the row as it is now; any change to the request shows only after a redraw.
// The handlers capture the id and plain values, never the row itself, because `rows` may be
// replaced while the card is still on screen.
QWidget* TopupRequestsScreen::buildTile(const Json& request, QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    const QString state = walletText(request, "status");
    const QString id = walletText(request, "id");
    // Compared by id, so an action on one request leaves the controls of the other tiles enabled.
    const bool busy = busyId && *busyId == id;
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("requestTile"));
    auto* body = new QWidget(card);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QHBoxLayout* head = requestHead(request, statusColor(state), body);
    // Shows the button under the same conditions that deleteRequest() checks, so an approved
    // request or a user who is no administrator gets none.
    if (administrator && state != QLatin1String("approved")) {
        auto* remove = new QToolButton(body);
        remove->setObjectName(QStringLiteral("deleteButton"));
        remove->setAutoRaise(true);
        remove->setIcon(icons().icon("delete"_icon, AppTheme::danger));
        remove->setToolTip(QStringLiteral("حذف السجل"));
        remove->setEnabled(!busy);
        connect(remove, &QToolButton::clicked, this, [this, id] { ErrorHooks::detach(deleteRequest(id)); });
        head->addWidget(remove);
    }
    column->addLayout(head);
    // Empty sender details read as "-"; an empty method title or number stays empty.
    const auto orDash = [](const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    column->addWidget(infoLine(texts.tr(key("008")), walletText(request, "paymentMethodTitle"), body));
    column->addWidget(infoLine(texts.tr(key("009")), walletText(request, "paymentMethodNumber"), body));
    column->addWidget(infoLine(texts.tr(key("010")), orDash(walletText(request, "senderName")), body));
    column->addWidget(infoLine(texts.tr(key("011")), orDash(walletText(request, "senderPhone")), body));
    column->addWidget(infoLine(texts.tr(key("012")), orDash(walletText(request, "transferReference")), body));
    if (!walletText(request, "notes").isEmpty())
        column->addWidget(infoLine(texts.tr(key("013")), walletText(request, "notes"), body));
    // The labels go in the order statusRow() expects: approved, rejected, then the one for any
    // other status.
    column->addLayout(statusRow(state, {texts.tr(key("016")), texts.tr(key("017")), texts.tr(key("018"))},
                                formatDate(walletText(request, "createdAt")), body));

    // Follow-up of the transfer's arrival, for every status.
    auto* followUp = new QHBoxLayout;
    auto* check = new QCheckBox(QStringLiteral("تمت مراجعة وصول التحويل"), body);
    check->setObjectName(QStringLiteral("followUpCheck"));
    check->setChecked(isChecked(request));
    check->setEnabled(!busy);
    const QString delivery = deliveryOf(request);
    // `clicked` reports only the user's own clicks, so setting the box from the row never triggers
    // a save. The delivery status goes along unchanged.
    connect(check, &QCheckBox::clicked, this,
            [this, id, delivery](bool ticked) { ErrorHooks::detach(updateFollowUp(id, ticked, delivery)); });
    followUp->addWidget(check, 1);
    // Only the two definite answers name themselves on the button; "unknown" and any other value
    // show the general caption.
    auto* arrival = new QPushButton(delivery == QLatin1String("received")       ? QStringLiteral("وصلت")
                                    : delivery == QLatin1String("not_received") ? QStringLiteral("لم تصل")
                                                                                : QStringLiteral("حالة الوصول"),
                                    body);
    arrival->setObjectName(QStringLiteral("arrivalMenu"));
    // Being a child of the button, the menu is deleted with it when the page is drawn again.
    auto* menu = new QMenu(arrival);
    const bool ticked = isChecked(request);
    for (const auto& [label, value] : QList<std::pair<QString, QString>>{{QStringLiteral("وصلت"), QStringLiteral("received")},
                                                                         {QStringLiteral("لم تصل"), QStringLiteral("not_received")},
                                                                         {QStringLiteral("غير محدد"), QStringLiteral("unknown")}}) {
        QAction* action = menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(value == delivery);
        // Sends the chosen status with the tick the row had when the tile was built. `value` is
        // copied, as the list of entries does not outlive the loop.
        connect(action, &QAction::triggered, this,
                [this, id, ticked, value = value] { ErrorHooks::detach(updateFollowUp(id, ticked, value)); });
    }
    arrival->setMenu(menu);
    followUp->addWidget(arrival);
    column->addLayout(followUp);

    if (administrator) {
        auto* accountingRow = new QHBoxLayout;
        // A given rate has two decimals, so 2.5 reads "2.50"; a request without one reads plain
        // "0".
        const QString rate = json::hasValue(json::find(request, "profitRate"))
                                 ? QString::fromStdString(fixedDecimals(walletNumber(request, "profitRate"), 2))
                                 : QStringLiteral("0");
        // The rate is isolated so that its brackets, digits and percent sign stay together in
        // order inside the right-to-left line.
        QLabel* profit = AppTheme::label(QStringLiteral("الربح: ") + CurrencyFormatter::ils(walletNumber(request, "profitAmount"))
                                             + QLatin1Char(' ') + isolate(QStringLiteral("(") + rate + QStringLiteral("%)")),
                                         {13, 700, AppTheme::ink, 0}, body);
        profit->setObjectName(QStringLiteral("profitLine"));
        accountingRow->addWidget(profit, 1);
        const bool settled = walletText(request, "accountingStatus") == QLatin1String("settled");
        auto* settle = new QPushButton(icons().icon("rule"_icon, AppTheme::primaryTeal),
                                       settled ? QStringLiteral("تمت المحاسبة") : QStringLiteral("تأكيد المحاسبة"), body);
        settle->setObjectName(QStringLiteral("settleButton"));
        settle->setFlat(true);
        // Settling is offered once: a settled request keeps the button as a disabled label, and a
        // busy one gets it back after the redraw.
        settle->setEnabled(!settled && !busy);
        connect(settle, &QPushButton::clicked, this, [this, id] { ErrorHooks::detach(settleAccounting(id)); });
        accountingRow->addWidget(settle);
        column->addLayout(accountingRow);
    }
    // Only a pending request can be decided. Any other status leaves the tile with its follow-up
    // row and, for an administrator, the accounting row.
    if (state == QLatin1String("pending")) {
        const DecisionButtons buttons = addDecisionButtons(
            column, texts.tr(key("014")), texts.tr(key("015")), busy, [this, id] { ErrorHooks::detach(approve(id)); },
            [this, id] { ErrorHooks::detach(reject(id)); }, body);
        buttons.approve->setButtonIcon("check"_icon);
        buttons.reject->setButtonIcon("close"_icon);
    }
    card->setChild(body);
    return card;
}

} // namespace pelvora
