/*
 * Builds the parts that the wallet screens share: pages opened over a screen, the transaction row
 * with its details page, and the labels, fields and headers of the request queues. A caller awaits
 * WalletSubpage::open, which pushes the page and resumes after it has left the navigator; `close`
 * is what normally takes it off. The row and the details page both draw from presentTransaction,
 * so an entry reads alike in the two. Most helpers take finished texts and must be built anew when
 * the language changes. Search text passes from the field into DebouncedSearch, which signals once
 * the typing rests.
 */
#include "app/wallet/wallet_widgets.h"

#include "app/admin/components/admin_pagination_footer.h"
#include "app/api/currency_formatter.h"
#include "app/base/async.h"
#include "app/core/widgets/scan_widgets.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/services/navigator.h"
#include "app/wallet/wallet_rules.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QApplication>
#include <QBoxLayout>
#include <QChildEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace pelvora {

namespace {

QString ledgerKey(const char* number) { return QStringLiteral("screens_transactions_screen.") + QLatin1String(number); }

// A rounded pill holding a text, tinted with its colour.
class AmountPill : public QLabel {
public:
    AmountPill(const QString& text, const QColor& color, QWidget* parent) : QLabel(text, parent), color(color)
    {
        AppTheme::styleLabel(this, {15, 800, color, 0});
        setContentsMargins(12, 6, 12, 6);
        setAlignment(Qt::AlignCenter);
    }

protected:
    // The tint is painted first and the label's own text over it; the other way round the tint
    // would cover the amount. Half the height as radius makes the ends full half circles: a pill
    // 36 high gets a radius of 18.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withAlpha(color, 0.08));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        QLabel::paintEvent(event);
    }

private:
    QColor color;
};

// The ignored width policy lets the layout make the label narrower than its text, so a long name
// cannot push the amount pill out of the row.
QLabel* elided(const QString& text, const TextStyle& style, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, style, parent);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// One figure of the statement row: a small grey label over the amount, on a light grey tile.
QWidget* figureTile(const TransactionDetailRow& figure, QWidget* parent)
{
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("transactionFigure"));
    // The rule is tied to the tile's object name, so that the labels inside it do not take on the
    // background and the rounded corners too.
    tile->setStyleSheet(QStringLiteral("#transactionFigure { background: #F1F5F9; border-radius: 14px; }"));
    tile->setMinimumWidth(132);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    column->addWidget(AppTheme::label(figure.label, {12, 600, AppTheme::mutedText, 0}, tile));
    column->addWidget(AppTheme::label(figure.value, {14, 800, AppTheme::ink, 0}, tile));
    return tile;
}

} // namespace

// ---- Pages --------------------------------------------------------------------------------------

WalletSubpage::WalletSubpage(const QString& title, const QWidget* opener) : PageScaffold(nullptr)
{
    useReadingOrderFocus(this);
    // Pushed without a route, nothing builds it anew.
    useOpenerLanguage(this, opener);
    setTitle(title);
    back = addScanBackButton(this, loc(this).text(QStringLiteral("رجوع"), QStringLiteral("Back")), [this] { close(); });
    // A page over the screen offers the way back, not the side menu.
    setDrawerOffered(false);
}

// The tooltip is the one text this class sets itself, so it is renewed here. `back` is tested
// because the language may be set while the constructor is still running, before the button is
// made.
void WalletSubpage::changeEvent(QEvent* event)
{
    PageScaffold::changeEvent(event);
    if (event->type() == QEvent::LocaleChange && back)
        back->setToolTip(loc(this).text(QStringLiteral("رجوع"), QStringLiteral("Back")));
}

// Pops only when this page is on top. A second press, or a call while another page lies over this
// one, therefore does nothing instead of removing the wrong page.
void WalletSubpage::close()
{
    Navigator* navigator = AppAlertService::navigator();
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

// Takes over `page`, which must not be null. Without a navigator the page is deleted and the
// caller resumes at once; otherwise the coroutine waits until the page has left the navigator's
// list or has been destroyed. The caller should not use its pointer after the wait.
QCoro::Task<void> WalletSubpage::open(WalletSubpage* page)
{
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator) {
        page->deleteLater();
        co_return;
    }
    // Shared, because both connections below can fire for one closing, and a queued call may still
    // be waiting when the coroutine has ended; its copy keeps the event alive.
    auto left = std::make_shared<detail::Event>();
    // Resumed from the event loop, never inside the navigator's own change.
    const auto fire = [left] { QMetaObject::invokeMethod(qApp, [left] { left->fire(); }, Qt::QueuedConnection); };
    QPointer<WalletSubpage> guard(page);
    // Runs on each change of route, but a page that is merely covered by another is still in the
    // list and does not wake the caller. The guard is tested first, since it turns null once the
    // page is being destroyed.
    QObject::connect(navigator, &Navigator::routeChanged, page, [navigator, guard, fire] {
        if (!guard || !navigator->pages().contains(guard.data()))
            fire();
    });
    // Covers a page that is deleted without a change of route, which would otherwise leave the
    // caller waiting for good.
    QObject::connect(page, &QObject::destroyed, qApp, fire);
    // Pushed after both connections are made, so a page that goes away during the push itself is
    // still noticed.
    navigator->pushPage(page);
    co_await left->wait();
}

// ---- The row ------------------------------------------------------------------------------------

TransactionRow::TransactionRow(const Json& entry, TransactionListing listing, const AppLocalizer& texts,
                               std::function<void()> onTap, QWidget* parent)
    : PelveraCard(parent)
{
    setObjectName(QStringLiteral("transactionRow"));
    setShadowLevel(PelveraShadowLevel::soft);
    // All that the row shows comes from this one reading of the entry, in the language of `texts`.
    // The row does not keep the entry, so another language or a changed entry needs a new row.
    const TransactionPresentation p = presentTransaction(entry, listing, texts);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* badge = new IconBadge(p.icon, p.accent, AppTheme::withAlpha(p.accent, 0.10), 46, 14, body);
    badge->setObjectName(QStringLiteral("transactionIcon"));
    badge->setProperty("iconName", p.icon);
    top->addWidget(badge, 0, Qt::AlignTop);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(3);
    QLabel* label = elided(p.label, {15, 800, AppTheme::ink, 0}, body);
    label->setObjectName(QStringLiteral("transactionLabel"));
    middle->addWidget(label);
    QLabel* time = elided(p.createdAt, {12, 500, AppTheme::mutedText, 0}, body);
    time->setObjectName(QStringLiteral("transactionTime"));
    middle->addWidget(time);
    // Without a trail the label is not created at all, so the row has no empty third line.
    if (p.trailLine) {
        QLabel* trail = elided(*p.trailLine, {12, 500, AppTheme::mutedText, 0}, body);
        trail->setObjectName(QStringLiteral("transactionTrail"));
        middle->addWidget(trail);
    }
    top->addLayout(middle, 1);
    auto* pill = new AmountPill(p.signedAmount, p.accent, body);
    pill->setObjectName(QStringLiteral("transactionAmount"));
    top->addWidget(pill, 0, Qt::AlignVCenter);
    column->addLayout(top);

    // Only the statement listing gets the figure tiles and the closing line; in other listings the
    // row ends after its top part.
    if (listing == TransactionListing::statement) {
        column->addSpacing(14);
        auto* figures = new QWidget(body);
        auto* flow = new FlowLayout(figures, 10, 10);
        for (const TransactionDetailRow& figure : p.figures)
            flow->addWidget(figureTile(figure, figures));
        column->addWidget(figures);
        column->addSpacing(12);
        column->addWidget(walletLabel(texts.tr(ledgerKey("067")), {12, 500, AppTheme::mutedText, 0}, body));
    }
    setChild(body);
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
}

// ---- The details page ---------------------------------------------------------------------------

TransactionDetailsPage::TransactionDetailsPage(const Json& entry, TransactionListing listing, const QWidget* opener)
    : WalletSubpage(QString(), opener), entry(entry), listing(listing)
{
    setObjectName(QStringLiteral("transactionDetailsPage"));
    // The title was passed on empty, because `draw` sets it together with the body. Drawing at
    // once means that the page is complete before it is pushed.
    redraw = new PageRedraw(this, [this] { draw(); });
    redraw->now();
}

// Rebuilds the title and the whole body from the stored entry, in the language of the moment. No
// pointer to the widgets made here is kept, so a later run has nothing to update and can simply
// replace them.
void TransactionDetailsPage::draw()
{
    const AppLocalizer texts = loc(this);
    const TransactionPresentation p = presentTransaction(entry, listing, texts);
    setTitle(p.label);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconBadge(p.icon, p.accent, AppTheme::withAlpha(p.accent, 0.10), 54, 16, content));
    auto* titles = new QVBoxLayout;
    titles->addWidget(AppTheme::label(p.label, {18, 800, AppTheme::ink, 0}, content));
    titles->addWidget(AppTheme::label(p.createdAt, {13, 500, AppTheme::mutedText, 0}, content));
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* panel = new PelveraCard(content);
    panel->setShadowLevel(PelveraShadowLevel::none);
    panel->setColor(AppTheme::softFill);
    auto* rows = new QWidget(panel);
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(10);
    grid->setHorizontalSpacing(12);
    // The values get twice the share of the captions: 300 pixels are split into about 100 and 200.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    int row = 0;
    for (const TransactionDetailRow& detail : p.detailRows) {
        QLabel* label = walletLabel(detail.label, {12, 600, AppTheme::mutedText, 0}, rows);
        label->setObjectName(QStringLiteral("detailLabel"));
        QLabel* value = walletLabel(detail.value, {14, 800, detail.color.value_or(AppTheme::ink), 0}, rows);
        value->setObjectName(QStringLiteral("detailValue"));
        // Leading and trailing follow the layout direction: in Arabic the captions stand on the
        // right and the values on the left, with no separate case for it.
        value->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    panel->setChild(rows);
    column->addWidget(panel);
    // Takes up the spare height, so that a short list stays at the top of the page instead of
    // being spread over it.
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    // The content follows the width of the view, so long values wrap instead of making the page
    // scroll sideways. The scroll area also becomes the owner of `content`, which was made without
    // a parent.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    setBody(new ResponsiveScaffoldContainer(scroll, 1200, AppTheme::pagePadding(this, 18), false));
}

// The entry is taken by value because the coroutine stays suspended while the page is open; a
// reference could outlive the caller's object.
QCoro::Task<void> showTransactionDetails(Json entry, TransactionListing listing, QPointer<QWidget> opener)
{
    co_await WalletSubpage::open(new TransactionDetailsPage(entry, listing, opener.data()));
}

// ---- Small pieces -------------------------------------------------------------------------------

WalletChoiceChip::WalletChoiceChip(const QString& label, bool selected, QWidget* parent)
    : QAbstractButton(parent), selected(selected)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // The weight is taken from `selected` here and not while painting, since sizeHint measures the
    // text with this same font.
    setFont(AppTheme::font(13, selected ? 800 : 600));
}

void WalletChoiceChip::setCompact(bool value)
{
    compact = value;
    // The size hint depends on `compact`, and the layout would keep the old size unless told to
    // ask again.
    updateGeometry();
}

// A text 50 pixels wide gives 82 by 38, or 70 by 32 when compact.
QSize WalletChoiceChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int pad = compact ? 10 : 16;
    return {metrics.horizontalAdvance(text()) + 2 * pad, compact ? 32 : 38};
}

void WalletChoiceChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A line one pixel wide is drawn centred on its path. Moved in by half a pixel it lies wholly
    // inside the widget; on the edge itself its outer half would be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(selected ? AppTheme::primaryTeal : AppTheme::line, 1));
    painter.setBrush(selected ? AppTheme::selectedFill : QColor(Qt::white));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(selected ? AppTheme::primaryTeal : AppTheme::mutedText);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

DialogCloseWatch::DialogCloseWatch(QObject* parent) : QObject(parent) {}

// Moves the watch to another window; null ends it. The early return makes it cheap to call again
// with the same window.
void DialogCloseWatch::watch(QWidget* target)
{
    if (window == target)
        return;
    if (window)
        window->removeEventFilter(this);
    window = target;
    if (target) {
        target->installEventFilter(this);
        // Dialogs that were open before the watch began have already been polished and would not
        // be noticed by the filter on the window, so their barriers are picked up here. Installing
        // the filter twice on one barrier still leaves a single one.
        for (DialogBarrier* open : target->findChildren<DialogBarrier*>(Qt::FindDirectChildrenOnly))
            open->installEventFilter(this);
    }
}

// Only observes: each event goes on to the base class, so neither the window nor the barriers lose
// any.
bool DialogCloseWatch::eventFilter(QObject* watched, QEvent* event)
{
    // A barrier is polished once, as it first shows; from then on its hiding is its dialog closing.
    if (watched == window && event->type() == QEvent::ChildPolished) {
        // The polish event is used rather than the one for an added child, because that one can
        // arrive while the child is still being constructed, when the cast to DialogBarrier would
        // fail.
        if (auto* barrier = qobject_cast<DialogBarrier*>(static_cast<QChildEvent*>(event)->child()))
            barrier->installEventFilter(this);
    } else if (event->type() == QEvent::Hide) {
        // A barrier also receives a hide event when its whole window is hidden. In that case the
        // dialog itself was not hidden explicitly, isHidden() is false, and no closing is
        // reported. A barrier without a dialog counts as closed.
        if (auto* barrier = qobject_cast<DialogBarrier*>(watched); barrier && (!barrier->dialog() || barrier->dialog()->isHidden()))
            emit dialogClosed();
    }
    return QObject::eventFilter(watched, event);
}

// Returns null when there is just one page, so the caller must test the result before adding it to
// a layout.
QWidget* walletPager(int currentPage, int lastPage, std::function<void(int)> onPage, QWidget* parent)
{
    if (lastPage <= 1)
        return nullptr;
    // The page is chosen once the press has returned: the page drawn for it replaces the pressed
    // button's own page. Tied to `parent`, which holds the pager.
    auto* pager = new AdminPaginationFooter(
        currentPage, lastPage,
        [parent, onPage = std::move(onPage)](int page) {
            QTimer::singleShot(0, parent, [onPage, page] { onPage(page); });
        },
        parent);
    pager->setObjectName(QStringLiteral("statementPager"));
    return pager;
}

// `content` passes to the scroll area; `context` serves only to work out the page padding.
QWidget* walletPageBody(QWidget* content, int maxWidth, QWidget* context)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* body = new ResponsiveScaffoldContainer(scroll, maxWidth, AppTheme::pagePadding(context, 18), false);
    body->setPaddingInsideScrollArea(true);
    return body;
}

QPlainTextEdit* addNotesField(QVBoxLayout* column, const QString& caption, QWidget* parent, QLabel** captionLabel)
{
    QLabel* shownCaption = AppTheme::label(caption, {13.5, 700, AppTheme::ink, 0}, parent);
    column->addWidget(shownCaption);
    // The caption is handed out only on request, for a page that must set its text again after a
    // change of language.
    if (captionLabel)
        *captionLabel = shownCaption;
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QStringLiteral("notesField"));
    edit->setFont(AppTheme::font(15, 600));
    const int line = QFontMetrics(edit->font()).lineSpacing();
    // Room for two to three lines of text plus 24 pixels for the frame and margins: a line spacing
    // of 20 gives 64 to 84. Longer notes scroll inside the field.
    edit->setMinimumHeight(2 * line + 24);
    edit->setMaximumHeight(3 * line + 24);
    // Otherwise the Tab key would be typed into the notes and the keyboard could not move on to
    // the next field.
    edit->setTabChangesFocus(true);
    column->addWidget(edit);
    return edit;
}

QLabel* walletErrorLabel(QWidget* parent)
{
    QLabel* label = walletLabel(QString(), {13.5, 700, AppTheme::danger, 0}, parent);
    label->setObjectName(QStringLiteral("errorText"));
    label->hide();
    return label;
}

// An empty text counts as no error. The label is hidden and not merely emptied, so that it takes
// no room in the layout.
void setErrorText(QLabel* label, const std::optional<QString>& text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text && !text->isEmpty());
}

PelveraSpinner* addAppBarSpinner(PageScaffold* page)
{
    auto* spinner = new PelveraSpinner(20, 2.5, page->appBar());
    spinner->setObjectName(QStringLiteral("refreshSpinner"));
    // Goes in just before the last item of the bar: with four items the index is 3, and the old
    // last one moves to 4. In an empty bar the index is -1, which Qt takes as the end.
    if (auto* bar = qobject_cast<QBoxLayout*>(page->appBar()->layout()))
        bar->insertWidget(bar->count() - 1, spinner);
    return spinner;
}

QToolButton* addAppBarTool(PageScaffold* page, const QString& name)
{
    auto* tool = new QToolButton(page->appBar());
    tool->setObjectName(name);
    tool->setAutoRaise(true);
    tool->setFixedSize(44, 44);
    tool->setIconSize(QSize(22, 22));
    tool->setCursor(Qt::PointingHandCursor);
    // Since each tool is put before the same last item, several of them stand in the order in
    // which they were added.
    if (auto* bar = qobject_cast<QBoxLayout*>(page->appBar()->layout()))
        bar->insertWidget(bar->count() - 1, tool);
    return tool;
}

// The notice has no parent, so the caller must hand it to something that owns it. The equal
// stretches above and below the card keep it in the middle of the height.
QWidget* disabledNotice(const QString& name, const QString& text)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->addStretch(1);
    auto* card = new PelveraCard(body);
    card->setObjectName(name);
    QLabel* label = walletLabel(text, {16, 700, AppTheme::ink, 0}, card);
    label->setAlignment(Qt::AlignCenter);
    card->setChild(label);
    card->setMaximumWidth(520);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return body;
}

QWidget* infoLine(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    QLabel* caption = AppTheme::label(label, {12.5, 600, AppTheme::mutedText, 0}, row);
    // The captions of a card share one column; one longer than it ("Transfer destination") takes a
    // second line rather than being cut.
    caption->setFixedWidth(120);
    caption->setWordWrap(true);
    layout->addWidget(caption, 0, Qt::AlignTop);
    // The isolation keeps a value of the other writing direction, such as a Latin name on an
    // Arabic page, from reordering the text around it. An empty value shows a dash, so the row
    // does not look unfinished.
    QLabel* shown = walletLabel(value.isEmpty() ? QStringLiteral("-") : isolate(value), {13.5, 700, AppTheme::ink, 0}, row);
    shown->setObjectName(QStringLiteral("infoValue"));
    layout->addWidget(shown, 1);
    return row;
}

QLabel* tintedPill(const QString& text, const QColor& color, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, {12, 800, color, 0}, parent);
    // The colour is written with its alpha part (#AARRGGBB); the plain form of the name would drop
    // it and give a solid background in the same colour as the text.
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 4px 10px;")
                             .arg(AppTheme::withAlpha(color, 0.12).name(QColor::HexArgb)));
    return label;
}

// The timer and a direct call both end in `submit`, so they share one rule about repeated text.
DebouncedSearch::DebouncedSearch(QObject* parent) : QObject(parent), timer(new ClockTimer(this))
{
    timer->setSingleShot(true);
    timer->setInterval(std::chrono::milliseconds(550));
    connect(timer, &ClockTimer::timeout, this, &DebouncedSearch::submit);
}

// Each edit starts the wait anew. Keys at 0, 300 and 600 ms lead to one submit, at 1150 ms.
void DebouncedSearch::edit(const QString& text)
{
    typed = text;
    timer->stop();
    timer->start();
}

// May be called directly to skip the wait; stopping the timer keeps the same text from being
// handled again afterwards. Outer spaces do not count: after "ali", typing "ali " emits nothing.
void DebouncedSearch::submit()
{
    timer->stop();
    const QString trimmed = typed.trimmed();
    if (trimmed == last)
        return;
    // Stored before the signal, so that a receiver which calls `submit` again finds the text
    // unchanged and does not start a loop.
    last = trimmed;
    emit submitted(trimmed);
}

// The arguments are taken by value, since the coroutine outlives the call that started it. The
// failure is turned into its sanitized message first, and the alert receives that text rather than
// the exception.
QCoro::Task<void> showFailure(QPointer<QWidget> context, std::exception_ptr failure, QString title)
{
    AppAlertService::ErrorOptions options;
    options.title = std::move(title);
    const QString message = ErrorMessageService::sanitize(ErrorValue(failure));
    co_await AppAlertService::showError(context, ErrorValue(message), options);
}

QWidget* queueOverview(const QStringList& labels, int total, int pending, int page, int lastPage,
                       const AppLocalizer& texts, const QList<QWidget*>& tools, QWidget* parent)
{
    auto* overview = new PelveraCard(parent);
    overview->setObjectName(QStringLiteral("overviewCard"));
    auto* body = new QWidget(overview);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(tintedIcon("wallet"_icon, AppTheme::primaryTeal, 36, 0.12, body));
    head->addWidget(walletHeading(texts.text(QStringLiteral("الملخص"), QStringLiteral("Summary")), body), 1);
    for (QWidget* tool : tools) {
        // The tools become children of the card and are deleted along with it; a caller must not
        // go on using one after the card has been replaced.
        tool->setParent(body);
        head->addWidget(tool);
    }
    column->addLayout(head);
    auto* chips = new QHBoxLayout;
    const QString values[] = {QString::number(total), QString::number(pending),
                              QString::number(page) + QStringLiteral(" / ") + QString::number(lastPage)};
    const QColor colors[] = {AppTheme::ink, QColor(0xB4, 0x53, 0x09), AppTheme::primaryTeal};
    // Labels are matched with the values by position: total, pending, then page and last page.
    // With fewer labels the later values are left out, and labels beyond the third are ignored.
    for (int i = 0; i < 3 && i < labels.size(); ++i)
        chips->addWidget(tintedPill(labels[i] + QStringLiteral(": ") + values[i], colors[i], body));
    chips->addStretch(1);
    column->addLayout(chips);
    overview->setChild(body);
    return overview;
}

QLineEdit* queueSearchField(DebouncedSearch* search, const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("requestSearch"));
    field->setMinimumHeight(46);
    field->setPlaceholderText(placeholder);
    field->setText(search->text());
    field->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    // textEdited reports only what the user types, not setText, so filling a newly built field
    // from `search` above does not start another search.
    QObject::connect(field, &QLineEdit::textEdited, search, &DebouncedSearch::edit);
    return field;
}

QWidget* thinProgressBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // An equal minimum and maximum of 0 make Qt show a bar that keeps moving, with no percentage.
    bar->setRange(0, 0);
    bar->setFixedHeight(3);
    bar->setTextVisible(false);
    return bar;
}

// The labels are already children of `parent`, but the returned layout belongs to nobody yet; the
// caller must add it to the layout of that same widget.
QHBoxLayout* requestHead(const Json& request, const QColor& statusColor, QWidget* parent)
{
    const Json* user = json::find(request, "user");
    // A request without a user object is read as an empty one, so the head still appears, with "-"
    // for the name and "@-" for the username.
    const Json owner = user && user->is_object() ? *user : Json::object();
    auto* head = new QHBoxLayout;
    QWidget* avatar = tintedIcon("person"_icon, statusColor, 44, 0.10, parent);
    avatar->setObjectName(QStringLiteral("requestAvatar"));
    avatar->setProperty("statusColor", statusColor);
    head->addWidget(avatar);
    auto* names = new QVBoxLayout;
    names->addWidget(AppTheme::label(isolate(UserDisplayName::fromMap(owner, QStringLiteral("-"))), {15, 800, AppTheme::ink, 0}, parent));
    const QString username = json::qtext(json::find(owner, "username")).value_or(QString());
    // The sign and the username are isolated as one piece; otherwise the @ could end up on the
    // wrong side of the name in a right-to-left line.
    names->addWidget(AppTheme::label(isolate(QLatin1Char('@') + (username.isEmpty() ? QStringLiteral("-") : username)),
                                     {12.5, 600, AppTheme::mutedText, 0}, parent));
    head->addLayout(names, 1);
    head->addWidget(AppTheme::label(CurrencyFormatter::ils(walletNumber(request, "amount")), {20, 900, AppTheme::primaryTeal, 0}, parent));
    return head;
}

// Wraps instead of widening its parent, so a long translation makes the label taller, not the page
// wider.
QLabel* walletLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, style, parent);
    label->setWordWrap(true);
    return label;
}

QLabel* walletHeading(const QString& text, QWidget* parent)
{
    QLabel* label = walletLabel(text, {17, 800, AppTheme::ink, 0}, parent);
    label->setObjectName(QStringLiteral("walletHeading"));
    return label;
}

QWidget* tintedIcon(const QString& icon, const QColor& color, int size, qreal tint, QWidget* parent)
{
    // The backing uses the icon's own colour at the opacity `tint`, and the last measure grows
    // with the badge: a size of 36 gives 12.
    return new IconBadge(icon, color, AppTheme::withAlpha(color, tint), size, size / 3.0, parent);
}

} // namespace pelvora
