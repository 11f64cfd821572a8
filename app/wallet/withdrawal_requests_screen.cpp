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

WithdrawalRequestsScreen::WithdrawalRequestsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("withdrawalRequestsScreen"));
    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    loader = new PelveraPageLoadingScaffold(this);
    stack->addWidget(loader);
    frame = new PageScaffold(this);
    frame->setObjectName(QStringLiteral("withdrawalRequestsScaffold"));
    stack->addWidget(frame);
    filterButton = addAppBarTool(frame, QStringLiteral("filterButton"));
    connect(filterButton, &QToolButton::clicked, this, [this] { setFiltersShown(!filtersShown); });
    search = new DebouncedSearch(this);
    connect(search, &DebouncedSearch::submitted, this, [this] {
        currentPage = 1;
        reload(true);
    });
    connect(&AppLocaleService::instance(), &AppLocaleService::localeChanged, this, [this] { rebuild(); });
    rebuild();
    QTimer::singleShot(0, this, [this] { reload(false); });
}

WithdrawalRequestsScreen::~WithdrawalRequestsScreen() = default;

QWidget* WithdrawalRequestsScreen::create(const QVariantMap&) { return new WithdrawalRequestsScreen; }

void WithdrawalRequestsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        QTimer::singleShot(0, this, [this] { rebuild(); });
}

void WithdrawalRequestsScreen::reload(bool preserveContent) { ErrorHooks::detach(load(preserveContent)); }

QCoro::Task<void> WithdrawalRequestsScreen::load(bool preserveContent)
{
    LiveGuard self(this);
    const int sequence = ++loadSequence;
    const int requestedPage = currentPage;
    if (preserveContent && !rows.isEmpty())
        refreshing = true;
    else
        loading = true;
    rebuild();
    std::exception_ptr failure;
    Json answer;
    bool permitted = false;
    try {
        AuthService auth;
        const std::optional<SessionUser> user = co_await auth.currentUser();
        permitted = AppPermissions::fromUser(user).canReviewWithdrawals();
        if (permitted) {
            static const char* const statuses[] = {nullptr, "pending", "approved", "rejected"};
            std::optional<QString> status;
            if (const char* name = statuses[int(filter)])
                status = QLatin1String(name);
            const QString query = search->text().trimmed();
            ApiService client;
            answer = co_await client.getWithdrawalRequests(requestedPage, status, query);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || sequence != loadSequence)
        co_return;
    if (failure) {
        loading = false;
        refreshing = false;
        rebuild();
        co_await showFailure(this, failure, loc(this).tr(key("033")));
        co_return;
    }
    if (!permitted) {
        reviewer = false;
        loading = false;
        refreshing = false;
        rebuild();
        co_return;
    }
    const QueuePage queue = readQueuePage(answer, requestedPage);
    if (queue.paging.reloadAt) {
        currentPage = *queue.paging.reloadAt;
        co_await load(false);
        co_return;
    }
    rows = queue.rows;
    reviewer = true;
    currentPage = queue.paging.currentPage;
    pageCount = queue.paging.lastPage;
    totalCount = queue.total;
    loading = false;
    refreshing = false;
    rebuild();
}

void WithdrawalRequestsScreen::editSearch(const QString& text) { search->edit(text); }

void WithdrawalRequestsScreen::submitSearch() { search->submit(); }

void WithdrawalRequestsScreen::chooseFilter(StatusFilter value)
{
    if (value == filter)
        return;
    filter = value;
    currentPage = 1;
    reload(true);
}

void WithdrawalRequestsScreen::choosePage(int value)
{
    currentPage = value;
    reload(false);
}

void WithdrawalRequestsScreen::setFiltersShown(bool shown)
{
    filtersShown = shown;
    rebuild();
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
    MoneyRequestConfirmation proof;
    proof.otpCode = confirmation.otpCode;
    proof.securityPin = confirmation.pin;
    proof.localAuthMethod = confirmation.method;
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

void WithdrawalRequestsScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    stack->setCurrentWidget(loading ? loader : frame);
    frame->setTitle(texts.tr(key("001")));
    filterButton->setVisible(reviewer);
    filterButton->setIcon(icons().icon(filtersShown ? "filter-off"_icon : "filter"_icon, AppTheme::ink));
    filterButton->setToolTip(filtersShown ? texts.text(QStringLiteral("إخفاء الفلاتر"), QStringLiteral("Hide filters"))
                                          : texts.text(QStringLiteral("الفلاتر"), QStringLiteral("Filters")));
    if (loading)
        return;
    if (!reviewer) {
        frame->setBody(disabledNotice(QStringLiteral("accessUnavailableCard"),
                                      texts.tr(key("033")) + QStringLiteral("\n") + texts.tr(key("034"))));
        return;
    }
    frame->setBody(buildList());
}

QWidget* WithdrawalRequestsScreen::buildList()
{
    const AppLocalizer texts = loc(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(12);
    if (refreshing)
        column->addWidget(thinProgressBar(content));
    const int pending = int(std::count_if(rows.begin(), rows.end(),
                                           [](const Json& r) { return textOf(r, "status") == QLatin1String("pending"); }));
    column->addWidget(queueOverview({texts.tr(key("035")), texts.tr(key("036")), texts.tr(key("037"))}, totalCount, pending,
                                    currentPage, pageCount, texts, {}, content));

    if (filtersShown) {
        auto* panel = new PelveraCard(content);
        auto* panelBody = new QWidget(panel);
        auto* panelColumn = new QVBoxLayout(panelBody);
        panelColumn->setContentsMargins(0, 0, 0, 0);
        QLineEdit* field = queueSearchField(search, texts.tr(key("004")), panelBody);
        panelColumn->addWidget(field);
        auto* chipRow = new QHBoxLayout;
        const QList<std::pair<StatusFilter, const char*>> filters{
            {StatusFilter::all, "005"}, {StatusFilter::pending, "006"}, {StatusFilter::approved, "007"}, {StatusFilter::rejected, "008"}};
        for (const auto& [value, label] : filters) {
            auto* chip = new WalletChoiceChip(texts.tr(key(label)), value == filter, panelBody);
            connect(chip, &QAbstractButton::clicked, this,
                    [this, value = value] { QTimer::singleShot(0, this, [this, value] { chooseFilter(value); }); });
            chipRow->addWidget(chip);
        }
        chipRow->addStretch(1);
        panelColumn->addLayout(chipRow);
        panel->setChild(panelBody);
        column->addWidget(panel);
    }

    if (rows.isEmpty()) {
        auto* empty = new PelveraCard(content);
        empty->setObjectName(QStringLiteral("emptyRequests"));
        auto* emptyBody = new QWidget(empty);
        auto* emptyColumn = new QVBoxLayout(emptyBody);
        emptyColumn->addWidget(tintedIcon("inventory"_icon, AppTheme::primaryTeal, 52, 0.12, emptyBody), 0, Qt::AlignHCenter);
        QLabel* text = AppTheme::label(texts.tr(key("019")), {16, 800, AppTheme::ink, 0}, emptyBody);
        text->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(text);
        empty->setChild(emptyBody);
        column->addWidget(empty);
    } else {
        for (const Json& request : rows)
            column->addWidget(buildTile(request, content));
        if (QWidget* pager = walletPager(currentPage, pageCount, [this](int chosen) { choosePage(chosen); }, content))
            column->addWidget(pager);
    }
    column->addStretch(1);
    return walletPageBody(content, 1200, this);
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
