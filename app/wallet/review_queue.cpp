/*
 * Runs a paged, searchable queue of requests, each of which can be approved or rejected. load()
 * fetches a page and turns the answer into rows and page numbers; draw() then builds the whole
 * body anew from the members, so a change of state shows only after rebuild() or requestRebuild().
 * The constructor loads nothing: start() has to be called for the first draw and load. A decision
 * takes busyId in startDecision() and holds it until askDecision() or confirmDecision() comes back
 * empty or failBusyRequest() reports an error.
 */
#include "app/wallet/review_queue.h"

#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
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
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

namespace pelvora {

ReviewQueueScreen::ReviewQueueScreen(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    loader = new PelveraPageLoadingScaffold(this);
    stack->addWidget(loader);
    frame = new PageScaffold(this);
    // The scaffold's name follows the screen's: "payoutScreen" gives "payoutScaffold". The
    // replacement is made on a copy, since replace() changes the string it is called on.
    frame->setObjectName(QString(objectName).replace(QStringLiteral("Screen"), QStringLiteral("Scaffold")));
    stack->addWidget(frame);
    filterButton = addAppBarTool(frame, QStringLiteral("filterButton"));
    connect(filterButton, &QToolButton::clicked, this, [this] { setFiltersShown(!filtersShown); });
    search = new DebouncedSearch(this);
    connect(search, &DebouncedSearch::submitted, this, [this] {
        // A narrower search may have fewer pages than the one now shown, so it starts again at the
        // first.
        currentPage = 1;
        reload(true);
    });
    redraw = new PageRedraw(this, [this] { draw(); });
}

void ReviewQueueScreen::start()
{
    rebuild();
    // The load waits for the event loop, so whatever the caller sets right after start() is in
    // place before the first fetch.
    QTimer::singleShot(0, this, [this] { reload(false); });
}

void ReviewQueueScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Also sent while the screen is being made, before it can draw.
    if (redraw && (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange))
        redraw->request();
}

void ReviewQueueScreen::reload(bool preserveContent) { ErrorHooks::detach(load(preserveContent)); }

QCoro::Task<void> ReviewQueueScreen::load(bool preserveContent)
{
    LiveGuard self(this);
    // Each load takes a new number, and after the wait it goes on only if that number is still the
    // latest. If loads 5 and 6 overlap, the answer of 5 is dropped whichever arrives first, and 6
    // alone sets the rows and clears the flags.
    const int sequence = ++loadSequence;
    // Copied because the pager or a filter may change currentPage during the wait.
    const int requestedPage = currentPage;
    // With no rows there is nothing to keep on show, so the full loader is used even if the caller
    // asked to preserve the content.
    if (preserveContent && !rows.isEmpty())
        refreshing = true;
    else
        loading = true;
    // A load may start inside a signal of the page (the pager, Enter in the search).
    requestRebuild();
    // C++ does not allow co_await inside a catch block, so the exception is kept here and shown
    // after it.
    std::exception_ptr failure;
    std::optional<Json> answer;
    try {
        answer = co_await fetchPage(requestedPage, search->text().trimmed());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || sequence != loadSequence)
        co_return;
    if (failure) {
        // Both flags are cleared at each end of a load, since an overtaken load may have set the
        // other one. The rows stay, so an earlier list is shown again behind the message.
        loading = false;
        refreshing = false;
        rebuild();
        co_await showFailure(this, failure, loadFailureTitle());
        co_return;
    }
    // An answer of none means that the user has no access: draw() then shows the notice and hides
    // the filter button.
    if (!answer) {
        reviewer = false;
        loading = false;
        refreshing = false;
        rebuild();
        co_return;
    }
    const QueuePage queue = readQueuePage(*answer, requestedPage);
    // The answer may point to another page to load. Nothing of this answer is kept then, and the
    // flags are left to the second load, which takes a number of its own.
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

void ReviewQueueScreen::editSearch(const QString& text) { search->edit(text); }

void ReviewQueueScreen::submitSearch() { search->submit(); }

void ReviewQueueScreen::refilter()
{
    currentPage = 1;
    reload(true);
}

void ReviewQueueScreen::choosePage(int value)
{
    currentPage = value;
    // Unlike a new filter or search, another page hides the old rows behind the loader.
    reload(false);
}

void ReviewQueueScreen::setFiltersShown(bool shown)
{
    filtersShown = shown;
    rebuild();
}

QList<QWidget*> ReviewQueueScreen::overviewTools(QWidget*) { return {}; }

QCoro::Task<void> ReviewQueueScreen::approve(QString id) { return startDecision(std::move(id), true); }

QCoro::Task<void> ReviewQueueScreen::reject(QString id) { return startDecision(std::move(id), false); }

QCoro::Task<void> ReviewQueueScreen::startDecision(QString id, bool approving)
{
    // One decision runs at a time. busyId is set before the first wait, so a second press finds it
    // taken and does nothing.
    if (busyId || id.isEmpty())
        co_return;
    busyId = id;
    // Started by the tile's own button: its page is drawn after the press.
    requestRebuild();
    co_await decide(std::move(id), approving);
}

std::optional<QString> ReviewQueueScreen::statusQuery(StatusFilter filter)
{
    // The entries stand in the order of StatusFilter, and null means no status in the query: value
    // 2 gives "approved". A new filter value needs its entry at the same place, or the index runs
    // past the end.
    static const char* const statuses[] = {nullptr, "pending", "approved", "rejected"};
    if (const char* name = statuses[int(filter)])
        return QString(QLatin1String(name));
    return std::nullopt;
}

void ReviewQueueScreen::addChipRow(QVBoxLayout* panel, const QStringList& labels, int current, std::function<void(int)> choose,
                                   QWidget* parent)
{
    auto* row = new QHBoxLayout;
    for (int index = 0; index < labels.size(); ++index) {
        auto* chip = new WalletChoiceChip(labels[index], index == current, parent);
        // The choice runs after the click signal has ended, because it may redraw the body and
        // with it delete this chip. The index and the function are copied for that reason, and the
        // call is dropped if the screen is gone.
        connect(chip, &QAbstractButton::clicked, this,
                [this, index, choose] { QTimer::singleShot(0, this, [index, choose] { choose(index); }); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    panel->addLayout(row);
}

QCoro::Task<std::optional<ReviewDecisionResult>> ReviewQueueScreen::askDecision(ReviewDecisionLook look)
{
    LiveGuard self(this);
    // Shared with the page, so that the answer can still be read after the page is gone.
    auto result = std::make_shared<std::optional<ReviewDecisionResult>>();
    co_await WalletSubpage::open(new ReviewDecisionPage(look, result, this));
    if (!self)
        co_return std::nullopt;
    // Closed without an answer: the request is free again. With an answer busyId stays taken, as
    // the decision is still to be sent.
    if (!*result) {
        busyId.reset();
        rebuild();
    }
    co_return *result;
}

QCoro::Task<std::optional<MoneyRequestConfirmation>> ReviewQueueScreen::confirmDecision()
{
    LiveGuard self(this);
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    std::optional<MoneyRequestConfirmation> proof = co_await TransferSecurityService::approvedProof(this, options);
    if (!self)
        co_return std::nullopt;
    // Without a proof the decision ends here and the request is freed; with one, busyId stays
    // taken for the caller.
    if (!proof) {
        busyId.reset();
        rebuild();
    }
    co_return proof;
}

QCoro::Task<void> ReviewQueueScreen::failBusyRequest(std::exception_ptr failure, QString title)
{
    // Freed and redrawn before the message is awaited, so the tiles do not stay busy while it is
    // open.
    busyId.reset();
    rebuild();
    co_await showFailure(this, failure, title);
}

QColor ReviewQueueScreen::statusColor(const QString& status)
{
    if (status == QLatin1String("pending"))
        return kWalletAmber;
    return status == QLatin1String("approved") ? AppTheme::success : AppTheme::danger;
}

QHBoxLayout* ReviewQueueScreen::statusRow(const QString& status, const QStringList& badgeLabels, const QString& date,
                                          QWidget* parent)
{
    // badgeLabels must come in the order approved, rejected, pending. Any other status is shown as
    // pending here, whereas statusColor() gives it the danger colour. A list that is too short
    // gives an empty badge, because value() checks the index.
    const int which = status == QLatin1String("approved") ? 0 : status == QLatin1String("rejected") ? 1 : 2;
    const QColor colors[] = {AppTheme::success, AppTheme::danger, kWalletAmber};
    auto* row = new QHBoxLayout;
    QLabel* badge = tintedPill(badgeLabels.value(which), colors[which], parent);
    badge->setObjectName(QStringLiteral("statusBadge"));
    row->addWidget(badge);
    row->addStretch(1);
    row->addWidget(AppTheme::label(date, {12.5, 600, AppTheme::mutedText, 0}, parent));
    return row;
}

ReviewQueueScreen::DecisionButtons ReviewQueueScreen::addDecisionButtons(QVBoxLayout* column, const QString& approveLabel,
                                                                        const QString& rejectLabel, bool busy,
                                                                        std::function<void()> onApprove,
                                                                        std::function<void()> onReject, QWidget* parent)
{
    auto* buttons = new QHBoxLayout;
    auto* approveButton = new PelveraButton(approveLabel, parent);
    approveButton->setObjectName(QStringLiteral("approveButton"));
    auto* rejectButton = new PelveraButton(rejectLabel, parent);
    rejectButton->setObjectName(QStringLiteral("rejectButton"));
    rejectButton->setOutlined(true);
    // While busy, the buttons are given no handlers, so a press starts nothing.
    if (!busy) {
        approveButton->setOnPressed(std::move(onApprove));
        rejectButton->setOnPressed(std::move(onReject));
    }
    buttons->addWidget(approveButton, 1);
    buttons->addWidget(rejectButton, 1);
    column->addLayout(buttons);
    return {approveButton, rejectButton};
}

// Draws at once and replaces the body. A handler of a widget inside the body should use
// requestRebuild(), or that widget may be deleted during its own signal.
void ReviewQueueScreen::rebuild() { redraw->now(frame->body()); }

void ReviewQueueScreen::requestRebuild() { redraw->request(); }

void ReviewQueueScreen::draw()
{
    const AppLocalizer texts = loc(this);
    stack->setCurrentWidget(loading ? loader : frame);
    frame->setTitle(title());
    filterButton->setVisible(reviewer);
    filterButton->setIcon(icons().icon(filtersShown ? "filter-off"_icon : "filter"_icon, AppTheme::ink));
    filterButton->setToolTip(filtersShown ? texts.text(QStringLiteral("إخفاء الفلاتر"), QStringLiteral("Hide filters"))
                                          : texts.text(QStringLiteral("الفلاتر"), QStringLiteral("Filters")));
    // The title and the filter button are already up to date; the body behind the loader is left
    // until the load ends.
    if (loading)
        return;
    if (!reviewer) {
        frame->setBody(disabledNotice(QStringLiteral("accessUnavailableCard"), unavailableText()));
        return;
    }
    frame->setBody(buildList());
}

QWidget* ReviewQueueScreen::buildList()
{
    const AppLocalizer texts = loc(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(12);
    if (refreshing)
        column->addWidget(thinProgressBar(content));
    // Counts the rows of the shown page only, while totalCount comes from the answer: with 3
    // pending among 20 loaded rows it is 3, whatever the other pages hold. A row without a status
    // text is not counted.
    const int pending = int(std::count_if(rows.begin(), rows.end(), [](const Json& r) {
        return json::qtext(json::find(r, "status")).value_or(QString()) == QLatin1String("pending");
    }));
    column->addWidget(queueOverview(overviewLabels(), totalCount, pending, currentPage, pageCount, texts,
                                    overviewTools(content), content));
    if (filtersShown) {
        auto* panel = new PelveraCard(content);
        auto* panelBody = new QWidget(panel);
        auto* panelColumn = new QVBoxLayout(panelBody);
        panelColumn->setContentsMargins(0, 0, 0, 0);
        // The field is made anew on each draw, but search belongs to the screen, so the text
        // load() reads outlives the panel.
        panelColumn->addWidget(queueSearchField(search, searchHint(), panelBody));
        addFilters(panelColumn, panelBody);
        panel->setChild(panelBody);
        column->addWidget(panel);
    }
    if (rows.isEmpty()) {
        column->addWidget(emptyView(content));
    } else {
        for (const Json& request : rows)
            column->addWidget(buildTile(request, content));
        // walletPager() may return null, and then no pager is added.
        if (QWidget* pager = walletPager(currentPage, pageCount, [this](int chosen) { choosePage(chosen); }, content))
            column->addWidget(pager);
    }
    column->addStretch(1);
    return walletPageBody(content, 1200, this);
}

} // namespace pelvora
