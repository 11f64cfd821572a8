/*
 * Draws and runs the review queue for withdrawal requests on top of ReviewQueueScreen, supplying
 * its page fetch, filters, texts and tiles. The chosen status filter goes into the query that
 * fetchPage sends, and buildTile turns a request's JSON into a card. Cards of pending requests
 * carry the two decision buttons. A decision passes in order through a dialog, a confirmation that
 * yields a proof, and the API call, after which the queue reloads. The coroutines that use the
 * screen after a wait check a LiveGuard first, since the screen may be gone by then.
 */
#include "app/wallet/withdrawal_requests_screen.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/auth/transfer_security_rules.h"
#include "app/base/async.h"
#include "app/base/iso_time.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/error_message_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"
#include "app/wallet/wallet_rules.h"
#include "app/wallet/wallet_widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

namespace pelvora {

namespace {

// Builds a full translation key from its number: key("014") gives
// "screens_withdrawal_requests_screen.014".
QString key(const char* number) { return QStringLiteral("screens_withdrawal_requests_screen.") + QLatin1String(number); }

// Shows an ISO time in the viewer's own time zone, so the day can differ from the one in the text:
// 2024-03-05T21:30:00Z reads "2024/03/06 - 00:30" at UTC+3. Text that does not parse, such as an
// empty one, becomes "-".
QString formatDate(const QString& text)
{
    const std::optional<DateTime> parsed = parseIso(text);
    if (!parsed)
        return QStringLiteral("-");
    return toQDateTime(*parsed).toLocalTime().toString(QStringLiteral("yyyy/MM/dd - HH:mm"));
}

} // namespace

// ---- The queue ----------------------------------------------------------------------------------

WithdrawalRequestsScreen::WithdrawalRequestsScreen(QWidget* parent)
    : ReviewQueueScreen(QStringLiteral("withdrawalRequestsScreen"), parent)
{
    // Called from this constructor's body because, while a base constructor runs, virtual calls do
    // not yet reach this class's overrides.
    start();
}

WithdrawalRequestsScreen::~WithdrawalRequestsScreen() = default;

// The map of arguments is ignored, and no parent is passed, so the caller has to take ownership of
// the widget.
QWidget* WithdrawalRequestsScreen::create(const QVariantMap&) { return new WithdrawalRequestsScreen; }

// Yields nullopt, with no request made, when the screen has gone or the current user may not
// review withdrawals. `query` is taken by value because the coroutine suspends before using it.
QCoro::Task<std::optional<Json>> WithdrawalRequestsScreen::fetchPage(int requestedPage, QString query)
{
    LiveGuard self(this);
    AuthService auth;
    const std::optional<SessionUser> user = co_await auth.currentUser();
    // The guard comes first: `filter`, read below, belongs to the screen and must not be touched
    // once it is destroyed.
    if (!self || !AppPermissions::fromUser(user).canReviewWithdrawals())
        co_return std::nullopt;
    ApiService client;
    co_return co_await client.getWithdrawalRequests(requestedPage, statusQuery(filter), query);
}

// Choosing the current filter again does nothing. Otherwise `filter` is stored before refilter(),
// as fetchPage reads the member and not an argument.
void WithdrawalRequestsScreen::chooseFilter(StatusFilter value)
{
    if (value == filter)
        return;
    filter = value;
    refilter();
}

// Carries one approval or rejection from dialog to result. `id` is held by value so that it
// outlives the tile it came from. Leaving either the decision or the confirmation step without a
// result ends here, before anything is sent.
QCoro::Task<void> WithdrawalRequestsScreen::decide(QString id, bool approving)
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    using Texts = const AppLocalizer&;
    // Each wording is a function of the localizer, not a finished string, so it can be produced
    // again in another language. Approval supplies the message for a missing image, rejection the
    // one for a missing note.
    ReviewDecisionLook look;
    look.approve = approving;
    if (approving) {
        look.title = [](Texts t) { return t.text(QStringLiteral("اعتماد طلب السحب"), QStringLiteral("Approve withdrawal request")); };
        look.noteLabel = [](Texts t) { return t.text(QStringLiteral("ملاحظة للمستخدم"), QStringLiteral("Note for the user")); };
        look.submitLabel = [](Texts t) { return t.tr(key("014")); };
        look.imageRequired = [](Texts t) { return t.tr(key("027")); };
    } else {
        look.title = [](Texts t) { return t.text(QStringLiteral("رفض طلب السحب"), QStringLiteral("Reject withdrawal request")); };
        look.noteLabel = [](Texts t) { return t.tr(key("022")); };
        look.submitLabel = [](Texts t) { return t.tr(key("024")); };
        look.noteRequired = [](Texts t) {
            return t.text(QStringLiteral("اكتب سبب الرفض قبل المتابعة."), QStringLiteral("Write the rejection reason before continuing."));
        };
    }
    look.noteHint = [](Texts t) { return t.tr(key("028")); };
    look.attachLabel = [](Texts t) { return t.text(QStringLiteral("إرفاق صورة"), QStringLiteral("Attach image")); };
    const std::optional<ReviewDecisionResult> decision = co_await askDecision(look);
    if (!self || !decision)
        co_return;
    // Asked only after a decision exists; both API calls below need this proof.
    const std::optional<MoneyRequestConfirmation> proof = co_await confirmDecision();
    if (!self || !proof)
        co_return;
    std::exception_ptr failure;
    Json answer;
    // The two calls take the image and the note in opposite orders, so keep the arguments apart
    // when editing.
    try {
        ApiService client;
        if (approving)
            answer = co_await client.approvePendingWithdrawalRequest(id, decision->image, decision->note, *proof);
        else
            answer = co_await client.rejectPendingWithdrawalRequest(id, decision->note, decision->image, *proof);
    } catch (...) {
        // Kept for later because C++ does not allow co_await inside a catch handler.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    if (failure) {
        co_await failBusyRequest(failure, texts.tr(key(approving ? "040" : "042")));
        co_return;
    }
    // Cleared before the reload, so that tiles built from it are not marked busy.
    busyId.reset();
    const std::optional<QString> message = json::qtext(json::find(answer, "message"));
    // The server's own message wins; without one, an approval shows text 020 under title 039 and a
    // rejection 025 under 041.
    const QString done = message ? *message : texts.tr(key(approving ? "020" : "025"));
    const QString title = texts.tr(key(approving ? "039" : "041"));
    // Started before the alert is awaited, so the refresh does not wait for the user to dismiss
    // it.
    reload(false);
    co_await AppAlertService::showSuccess(this, done, title);
}

// ---- Drawing ------------------------------------------------------------------------------------

QString WithdrawalRequestsScreen::title() const { return loc(this).tr(key("001")); }

QString WithdrawalRequestsScreen::loadFailureTitle() const { return loc(this).tr(key("033")); }

QString WithdrawalRequestsScreen::unavailableText() const
{
    const AppLocalizer texts = loc(this);
    return texts.tr(key("033")) + QStringLiteral("\n") + texts.tr(key("034"));
}

QStringList WithdrawalRequestsScreen::overviewLabels() const
{
    const AppLocalizer texts = loc(this);
    return {texts.tr(key("035")), texts.tr(key("036")), texts.tr(key("037"))};
}

QString WithdrawalRequestsScreen::searchHint() const { return loc(this).tr(key("004")); }

void WithdrawalRequestsScreen::addFilters(QVBoxLayout* panel, QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    // A chip's position is cast straight to StatusFilter, so the labels must stay in the order of
    // the enum's values.
    addChipRow(panel, {texts.tr(key("005")), texts.tr(key("006")), texts.tr(key("007")), texts.tr(key("008"))}, int(filter),
               [this](int chosen) { chooseFilter(StatusFilter(chosen)); }, parent);
}

QWidget* WithdrawalRequestsScreen::emptyView(QWidget* parent)
{
    auto* empty = new PelveraCard(parent);
    empty->setObjectName(QStringLiteral("emptyRequests"));
    auto* emptyBody = new QWidget(empty);
    auto* emptyColumn = new QVBoxLayout(emptyBody);
    emptyColumn->addWidget(tintedIcon("inventory"_icon, AppTheme::primaryTeal, 52, 0.12, emptyBody), 0, Qt::AlignHCenter);
    QLabel* text = AppTheme::label(loc(this).tr(key("019")), {16, 800, AppTheme::ink, 0}, emptyBody);
    text->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(text);
    empty->setChild(emptyBody);
    return empty;
}

// The status text drives the head's colour, the status row and whether decision buttons appear.
// The three destination lines always show, with "-" for an empty value.
QWidget* WithdrawalRequestsScreen::buildTile(const Json& request, QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    const QString status = walletText(request, "status");
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("requestTile"));
    auto* body = new QWidget(card);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QHBoxLayout* head = requestHead(request, statusColor(status), body);
    column->addLayout(head);
    column->addWidget(infoLine(texts.tr(key("009")), walletText(request, "destinationTypeLabel"), body));
    column->addWidget(infoLine(texts.tr(key("010")), walletText(request, "accountHolderName"), body));
    column->addWidget(infoLine(texts.tr(key("011")), walletText(request, "destinationAccount"), body));
    const QList<std::pair<QString, QString>> optional{
        {texts.tr(key("012")), walletText(request, "bankName")},
        {texts.tr(key("013")), walletText(request, "notes")},
        {texts.text(QStringLiteral("ملاحظة الإدارة"), QStringLiteral("Admin note")), walletText(request, "reviewNotes")}};
    // Unlike the lines above, these are left out when blank; a note of only spaces adds no row.
    for (const auto& [label, value] : optional)
        if (!value.trimmed().isEmpty())
            column->addWidget(infoLine(label, value, body));
    // Only the presence of the image is shown, not its address.
    if (!walletText(request, "approvalReceiptUrl").trimmed().isEmpty())
        column->addWidget(infoLine(texts.text(QStringLiteral("صورة الإدارة"), QStringLiteral("Admin image")),
                                   texts.text(QStringLiteral("مرفقة"), QStringLiteral("Attached")), body));
    column->addLayout(statusRow(status, {texts.tr(key("016")), texts.tr(key("017")), texts.tr(key("018"))},
                                formatDate(walletText(request, "createdAt")), body));
    // Exact match: a request with any other status is shown without buttons.
    if (status == QLatin1String("pending")) {
        const QString id = walletText(request, "id");
        // The busy flag is true just for the tile whose id equals busyId, and false when none is
        // set. The handlers copy `id`, since `request` is a reference that may not last until a
        // click, and detach the coroutine because a click handler cannot await it.
        const DecisionButtons buttons = addDecisionButtons(
            column, texts.tr(key("014")), texts.tr(key("015")), busyId && *busyId == id,
            [this, id] { ErrorHooks::detach(approve(id)); }, [this, id] { ErrorHooks::detach(reject(id)); }, body);
        buttons.reject->setDestructive(true);
    }
    card->setChild(body);
    return card;
}

} // namespace pelvora
