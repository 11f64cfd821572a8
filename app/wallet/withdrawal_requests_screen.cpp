#include "app/wallet/withdrawal_requests_screen.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/auth/transfer_security_service.h"
#include "app/base/async.h"
#include "app/base/iso_time.h"
#include "app/core/app_alert_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/error_message_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/shell/error_hooks.h"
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

QString key(const char* number) { return QStringLiteral("screens_withdrawal_requests_screen.") + QLatin1String(number); }

const QColor kAmber(0xB4, 0x53, 0x09);
const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kRed(0xDC, 0x26, 0x26);

QString textOf(const Json& record, std::string_view name)
{
    return json::qtext(json::find(record, name)).value_or(QString());
}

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
    start();
}

WithdrawalRequestsScreen::~WithdrawalRequestsScreen() = default;

QWidget* WithdrawalRequestsScreen::create(const QVariantMap&) { return new WithdrawalRequestsScreen; }

QCoro::Task<std::optional<Json>> WithdrawalRequestsScreen::fetchPage(int requestedPage, QString query)
{
    LiveGuard self(this);
    AuthService auth;
    const std::optional<SessionUser> user = co_await auth.currentUser();
    if (!self || !AppPermissions::fromUser(user).canReviewWithdrawals())
        co_return std::nullopt;
    static const char* const statuses[] = {nullptr, "pending", "approved", "rejected"};
    std::optional<QString> status;
    if (const char* name = statuses[int(filter)])
        status = QLatin1String(name);
    ApiService client;
    co_return co_await client.getWithdrawalRequests(requestedPage, status, query);
}

void WithdrawalRequestsScreen::chooseFilter(StatusFilter value)
{
    if (value == filter)
        return;
    filter = value;
    refilter();
}

QCoro::Task<void> WithdrawalRequestsScreen::approve(QString id) { return decide(std::move(id), true); }

QCoro::Task<void> WithdrawalRequestsScreen::reject(QString id) { return decide(std::move(id), false); }

QCoro::Task<void> WithdrawalRequestsScreen::decide(QString id, bool approving)
{
    if (busyId || id.isEmpty())
        co_return;
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    busyId = id;
    rebuild();
    ReviewDecisionLook look;
    look.approve = approving;
    look.title = approving ? texts.text(QStringLiteral("اعتماد طلب السحب"), QStringLiteral("Approve withdrawal request"))
                           : texts.text(QStringLiteral("رفض طلب السحب"), QStringLiteral("Reject withdrawal request"));
    look.noteLabel = approving ? texts.text(QStringLiteral("ملاحظة للمستخدم"), QStringLiteral("Note for the user")) : texts.tr(key("022"));
    look.noteHint = texts.tr(key("028"));
    look.attachLabel = texts.text(QStringLiteral("إرفاق صورة"), QStringLiteral("Attach image"));
    look.submitLabel = texts.tr(key(approving ? "014" : "024"));
    if (approving)
        look.imageRequired = texts.tr(key("027"));
    else
        look.noteRequired = texts.text(QStringLiteral("اكتب سبب الرفض قبل المتابعة."), QStringLiteral("Write the rejection reason before continuing."));
    auto result = std::make_shared<std::optional<ReviewDecisionResult>>();
    co_await WalletSubpage::open(new ReviewDecisionPage(look, result, this));
    if (!self)
        co_return;
    if (!*result) {
        busyId.reset();
        rebuild();
        co_return;
    }
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this, options);
    if (!self)
        co_return;
    if (!confirmation.approved) {
        busyId.reset();
        rebuild();
        co_return;
    }
    const MoneyRequestConfirmation proof = confirmation.proof();
    std::exception_ptr failure;
    Json answer;
    try {
        ApiService client;
        const ReviewDecisionResult& decision = **result;
        if (approving)
            answer = co_await client.approvePendingWithdrawalRequest(id, decision.image, decision.note, proof);
        else
            answer = co_await client.rejectPendingWithdrawalRequest(id, decision.note, decision.image, proof);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    busyId.reset();
    if (failure) {
        rebuild();
        co_await showFailure(this, failure, texts.tr(key(approving ? "040" : "042")));
        co_return;
    }
    const std::optional<QString> message = json::qtext(json::find(answer, "message"));
    const QString done = message ? *message : texts.tr(key(approving ? "020" : "025"));
    const QString title = texts.tr(key(approving ? "039" : "041"));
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
    auto* chipRow = new QHBoxLayout;
    const QList<std::pair<StatusFilter, const char*>> filters{
        {StatusFilter::all, "005"}, {StatusFilter::pending, "006"}, {StatusFilter::approved, "007"}, {StatusFilter::rejected, "008"}};
    for (const auto& [value, label] : filters) {
        auto* chip = new WalletChoiceChip(texts.tr(key(label)), value == filter, parent);
        connect(chip, &QAbstractButton::clicked, this,
                [this, value = value] { QTimer::singleShot(0, this, [this, value] { chooseFilter(value); }); });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    panel->addLayout(chipRow);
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

QWidget* WithdrawalRequestsScreen::buildTile(const Json& request, QWidget* parent)
{
    const AppLocalizer texts = loc(this);
    const QString status = textOf(request, "status");
    const QColor color = status == QLatin1String("pending") ? kAmber : status == QLatin1String("approved") ? kGreen : kRed;
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("requestTile"));
    auto* body = new QWidget(card);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QHBoxLayout* head = requestHead(request, color, body);
    column->addLayout(head);
    column->addWidget(infoLine(texts.tr(key("009")), textOf(request, "destinationTypeLabel"), body));
    column->addWidget(infoLine(texts.tr(key("010")), textOf(request, "accountHolderName"), body));
    column->addWidget(infoLine(texts.tr(key("011")), textOf(request, "destinationAccount"), body));
    const QList<std::pair<QString, QString>> optional{
        {texts.tr(key("012")), textOf(request, "bankName")},
        {texts.tr(key("013")), textOf(request, "notes")},
        {texts.text(QStringLiteral("ملاحظة الإدارة"), QStringLiteral("Admin note")), textOf(request, "reviewNotes")}};
    for (const auto& [label, value] : optional)
        if (!value.trimmed().isEmpty())
            column->addWidget(infoLine(label, value, body));
    if (!textOf(request, "approvalReceiptUrl").trimmed().isEmpty())
        column->addWidget(infoLine(texts.text(QStringLiteral("صورة الإدارة"), QStringLiteral("Admin image")),
                                   texts.text(QStringLiteral("مرفقة"), QStringLiteral("Attached")), body));
    auto* foot = new QHBoxLayout;
    const char* badge = status == QLatin1String("approved") ? "016" : status == QLatin1String("rejected") ? "017" : "018";
    const QColor badgeColor = status == QLatin1String("approved") ? kGreen : status == QLatin1String("rejected") ? kRed : kAmber;
    QLabel* statusBadge = tintedPill(texts.tr(key(badge)), badgeColor, body);
    statusBadge->setObjectName(QStringLiteral("statusBadge"));
    foot->addWidget(statusBadge);
    foot->addStretch(1);
    foot->addWidget(AppTheme::label(formatDate(textOf(request, "createdAt")), {12.5, 600, AppTheme::mutedText, 0}, body));
    column->addLayout(foot);
    if (status == QLatin1String("pending")) {
        const QString id = textOf(request, "id");
        const bool busy = busyId && *busyId == id;
        auto* buttons = new QHBoxLayout;
        auto* approveButton = new PelveraButton(texts.tr(key("014")), body);
        approveButton->setObjectName(QStringLiteral("approveButton"));
        auto* rejectButton = new PelveraButton(texts.tr(key("015")), body);
        rejectButton->setObjectName(QStringLiteral("rejectButton"));
        rejectButton->setOutlined(true);
        rejectButton->setDestructive(true);
        if (!busy) {
            approveButton->setOnPressed([this, id] { ErrorHooks::detach(approve(id)); });
            rejectButton->setOnPressed([this, id] { ErrorHooks::detach(reject(id)); });
        }
        buttons->addWidget(approveButton, 1);
        buttons->addWidget(rejectButton, 1);
        column->addLayout(buttons);
    }
    card->setChild(body);
    return card;
}

} // namespace pelvora
