/*
 * Draws one support ticket as a chat for either a customer or a staff member, and keeps that page
 * on the navigator's stack while it is open. The page owns no ticket data: rebuild() reads
 * everything from its host, and taps, typed text and sends go straight back to the host. Words are
 * handled apart from state, by retranslate(), so a change of language leaves the timeline's
 * widgets in place. SupportChatRoute opens the page, ticks a refresh timer while it is shown, and
 * reports when it has left the stack. Small rules at the middle of the file decide sides, widths
 * and labels for the two viewers.
 */
#include "app/support/support_chat_page.h"

#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/shown_screen_timer.h"
#include "app/services/realtime_notification_service.h"
#include "app/support/support_ticket_records.h"
#include "app/support/support_widgets.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>

namespace pelvora::support {

namespace {

// A tappable row; it takes no tap while disabled.
class TapRow : public QFrame {
public:
    TapRow(std::function<void()> onTap, QWidget* parent) : QFrame(parent), tap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the row is no tap, so a press can be called off by dragging away.
        if (isEnabled() && rect().contains(event->position().toPoint()) && tap)
            tap();
        // The row is still used after the tap has run, so a tap must not delete it directly. A tap
        // may lead to a rebuilt timeline, which is why the old one is retired there.
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> tap;
};

// A message's text: as wide as its longest line, as tall as it wraps at the width it is given. (A
// wrapped label's own size hint guesses a short, wide shape, which left a bubble narrower than it
// may be.)
class MessageText : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        // Measured in a practically unlimited rectangle, so lines break only where the text itself
        // has a line break. The bubble's maximum width does the narrowing later, and the label
        // then wraps.
        const int lines = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::TextExpandTabs, text()).width();
        // One spare pixel keeps the longest line from wrapping at its own width: a line of 200
        // with no margins asks for 201.
        const int width = lines + margins.left() + margins.right() + 2 * margin() + 1;
        return {width, heightForWidth(width)};
    }
};

// The row of one bubble, held at the right or the left edge in both languages. The bubble is laid
// out beside a stretch rather than by alignment: an aligned item is asked its height for the whole
// row's width, so a bubble narrower than the row got the height of fewer lines than it wraps to.
class BubbleRow : public QWidget {
public:
    BubbleRow(bool atRight, QWidget* bubble, QWidget* parent) : QWidget(parent), right(atRight)
    {
        row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        // The stretch comes first, so the bubble sits at the end of the box's direction, and
        // turning the direction round moves it to the other edge.
        row->addStretch(1);
        row->addWidget(bubble);
        placeBubble();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // A change of language can mirror the row after it was built; without this the bubble
        // would change sides.
        if (event->type() == QEvent::LayoutDirectionChange)
            placeBubble();
        QWidget::changeEvent(event);
    }

private:
    // A horizontal box runs mirrored in a right-to-left widget.
    void placeBubble() { row->setDirection(right != isRightToLeft() ? QBoxLayout::LeftToRight : QBoxLayout::RightToLeft); }

    // The physical edge, not the reading side. For a bubble at the right, a left-to-right row runs
    // LeftToRight; a right-to-left row is set to RightToLeft, which Qt mirrors back, so the bubble
    // stays at the right.
    bool right;
    QHBoxLayout* row = nullptr;
};

// The ignored horizontal policy lets the layout make the label narrower than its text, so a long
// title or file name cannot widen its row.
QLabel* elided(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = AppTheme::label(text, style, parent);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setWordWrap(false);
    return label;
}

// The label itself holds only the cut text. The full one stays in a property, from which the
// header cuts it again when its width changes.
void setElidedText(QLabel* label, const QString& text)
{
    label->setToolTip(text);
    label->setProperty("fullText", text);
    // A label narrower than 40 pixels is cut as if it had 40, so a few letters remain.
    const int width = qMax(40, label->width());
    label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, width));
}

} // namespace

// The viewer is read from the host once, here, because it decides which widgets are built at all.
// The page starts without a parent; the route hands it to the navigator.
SupportChatPage::SupportChatPage(SupportChatHost* chatHost, QWidget* context)
    : QWidget(nullptr), host(chatHost), viewer(chatHost->chatViewer())
{
    useReadingOrderFocus(this);
    useOpenerLanguage(this, context);
    setObjectName(QStringLiteral("supportChatPage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::pageBackground);
    setPalette(palette);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(8);
    header = buildHeader();
    column->addWidget(header);

    // The strip exists for the customer only. rebuild() shows it while the host reports a new
    // message, and a tap on it asks the host for a refresh.
    if (viewer == SupportChatHost::Viewer::customer) {
        auto* strip = new TapRow([this] { host->chatRefresh(); }, body);
        strip->setObjectName(QStringLiteral("newMessageStrip"));
        strip->setStyleSheet(QStringLiteral("#newMessageStrip{background:%1;border-radius:14px;}")
                                 .arg(AppTheme::selectedFill.name()));
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(14, 10, 14, 10);
        auto* icon = new QLabel(strip);
        icon->setPixmap(icons().pixmap("mark-chat-unread"_icon, QSize(20, 20), AppTheme::primaryTeal));
        row->addWidget(icon);
        newMessageLabel = AppTheme::label(QString(), {14, 700, AppTheme::primaryTeal, 0}, strip);
        row->addWidget(newMessageLabel, 1);
        newMessageStrip = strip;
        column->addWidget(strip);
    }

    auto* panel = new PelveraCard(body);
    panel->setObjectName(QStringLiteral("timelinePanel"));
    panel->setPadding(QMargins(8, 8, 8, 8));
    timelineArea = new QScrollArea(panel);
    timelineArea->setObjectName(QStringLiteral("timeline"));
    timelineArea->setWidgetResizable(true);
    timelineArea->setFrameShape(QFrame::NoFrame);
    timelineArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    timelineArea->viewport()->setAutoFillBackground(false);
    panel->contentLayout()->addWidget(timelineArea);
    column->addWidget(panel, 1);
    column->addWidget(buildComposer());

    auto* outer = new QVBoxLayout(this);
    if (viewer == SupportChatHost::Viewer::customer) {
        outer->setContentsMargins(8, 8, 8, 6);
        column->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(body);
    } else {
        outer->setContentsMargins(0, 0, 0, 0);
        column->setContentsMargins(0, 0, 0, 0);
        auto* container = new ResponsiveScaffoldContainer(body, 1000, QMargins(0, 8, 0, 8), false, this);
        outer->addWidget(container);
    }
    // State first, words after: rebuild() fills the header, the composer and the timeline from the
    // host, then the redraw gives the tips and placeholders that the builders left empty.
    rebuild();
    redraw = new PageRedraw(this, [this] { retranslate(); });
    redraw->now();
}

// Sets texts and directions only, so it can run any number of times without touching the ticket,
// the draft or the scroll position. Widgets that one viewer does not have are null and are
// skipped.
void SupportChatPage::retranslate()
{
    const AppLocalizer texts = loc(this);
    const bool staff = viewer == SupportChatHost::Viewer::staff;
    if (refreshButton)
        refreshButton->setTip(texts.text(QStringLiteral("تحديث"), QStringLiteral("Refresh")));
    // Called for both viewers; for a customer both pointers are null.
    host->retranslateChatActions(wideActions, narrowActions);
    if (newMessageLabel)
        newMessageLabel->setText(texts.text(QStringLiteral("وصلت رسالة جديدة"), QStringLiteral("New message received")));
    if (replyAsChoice) {
        replyAsChoice->button(QStringLiteral("support"))->setText(texts.text(QStringLiteral("الدعم"), QStringLiteral("Support")));
        replyAsChoice->button(QStringLiteral("admin"))->setText(texts.text(QStringLiteral("الإدارة"), QStringLiteral("Admin")));
    }
    attachButton->setTip(texts.text(QStringLiteral("إرفاق ملف"), QStringLiteral("Attach file")));
    composer->setPlaceholderText(staff ? texts.text(QStringLiteral("اكتب ردك..."), QStringLiteral("Write your reply..."))
                                       : texts.text(QStringLiteral("اكتب رسالة..."), QStringLiteral("Write a message...")));
    // The text direction is set on the document so that the field follows the page's language and
    // not the first letter typed.
    QTextOption option = composer->document()->defaultTextOption();
    option.setTextDirection(layoutDirection());
    composer->document()->setDefaultTextOption(option);
    sendButton->setTip(staff ? texts.text(QStringLiteral("إرسال الرد"), QStringLiteral("Send reply"))
                             : texts.text(QStringLiteral("إرسال"), QStringLiteral("Send")));
    // The timeline's own words; the messages themselves are the service's and stay as they are.
    for (const auto& [label, text] : timelineTexts)
        if (label)
            label->setText(text(texts));
}

// Words a timeline label now and remembers how, so retranslate() can word it again.
// rebuildTimeline() empties that list, so only labels inside the timeline belong here. The
// function is kept for later and must capture its record by value.
QLabel* SupportChatPage::translated(QLabel* label, std::function<QString(const AppLocalizer&)> text)
{
    label->setText(text(loc(this)));
    timelineTexts.append({label, std::move(text)});
    return label;
}

QWidget* SupportChatPage::buildHeader()
{
    auto* card = new PelveraCard(this);
    card->setObjectName(QStringLiteral("chatHeader"));
    card->setPadding(QMargins(10, 8, 10, 8));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // The way back of every page: the frame's arrow, Escape and the platform's back key.
    backButton = new QToolButton(card);
    backButton->setObjectName(QStringLiteral("chatBackButton"));
    backButton->setAutoRaise(true);
    backButton->setCursor(Qt::PointingHandCursor);
    backButton->setFixedSize(42, 42);
    backButton->setIconSize(QSize(22, 22));
    PageScaffold::useAsBackArrow(backButton, this);
    row->addWidget(backButton);
    row->addWidget(new IconBadge("support-agent"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 44, 22, card));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    titleLine = elided(QString(), {16, 800, AppTheme::ink, 0}, card);
    titleLine->setObjectName(QStringLiteral("chatTitle"));
    subtitleLine = elided(QString(), {13, 600, AppTheme::mutedText, 0}, card);
    subtitleLine->setObjectName(QStringLiteral("chatSubtitle"));
    lines->addWidget(titleLine);
    lines->addWidget(subtitleLine);
    row->addLayout(lines, 1);
    // The customer has one refresh button, while the staff's actions come from the host, which may
    // return null for either form. Both forms go into the row and placeHeaderActions() shows one
    // of them.
    if (viewer == SupportChatHost::Viewer::customer) {
        refreshButton = new IconActionButton("sync"_icon, QString(), card);
        refreshButton->setObjectName(QStringLiteral("chatRefreshButton"));
        connect(refreshButton, &QToolButton::clicked, this, [this] { host->chatRefresh(); });
        row->addWidget(refreshButton);
    } else {
        wideActions = host->chatWideActions(card);
        narrowActions = host->chatNarrowActions(card);
        if (wideActions)
            row->addWidget(wideActions);
        if (narrowActions)
            row->addWidget(narrowActions);
    }
    card->contentLayout()->addLayout(row);
    // The header's own resizes are watched, because its width decides both the form of the actions
    // and where the two lines are cut.
    card->installEventFilter(this);
    return card;
}

QWidget* SupportChatPage::buildComposer()
{
    const bool staff = viewer == SupportChatHost::Viewer::staff;
    auto* card = new PelveraCard(this);
    card->setObjectName(QStringLiteral("chatComposer"));
    card->setPadding(QMargins(10, 8, 10, 8));
    if (staff) {
        // The segments start without words; retranslate() finds them by the same two values,
        // "support" and "admin", which are also what the host is given.
        replyAsChoice = new SegmentedChoice({{QStringLiteral("support"), QString()}, {QStringLiteral("admin"), QString()}},
                                            host->chatReplyAs(), card);
        replyAsChoice->setObjectName(QStringLiteral("replyAsChoice"));
        connect(replyAsChoice, &SegmentedChoice::chosen, this, [this](const QString& value) { host->setChatReplyAs(value); });
        card->contentLayout()->addWidget(replyAsChoice);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    attachButton = new IconActionButton("attach-file"_icon, QString(), card);
    attachButton->setObjectName(QStringLiteral("attachButton"));
    connect(attachButton, &QToolButton::clicked, this, [this] { host->chatUpload(); });
    row->addWidget(attachButton, 0, Qt::AlignBottom);

    composer = new QPlainTextEdit(card);
    composer->setObjectName(QStringLiteral("composerField"));
    // Tab goes on to the send button, as from a line.
    composer->setTabChangesFocus(true);
    composer->setStyleSheet(QStringLiteral("QPlainTextEdit{border:1px solid %1;border-radius:14px;background:%2;padding:6px 8px;}")
                                .arg(AppTheme::line.name(), AppTheme::inputFill.name()));
    // Filled before textChanged is connected, so the host's draft is not written back to it while
    // the page is being built.
    composer->setPlainText(host->chatComposerText());
    // One to four lines, growing with the text.
    auto fit = [this] {
        // QPlainTextEdit's document reports its height in lines, not pixels. With a line spacing
        // of 18, two lines give 18 * 2 + 24 = 60; ten lines count as four and give 96, and the
        // rest scrolls.
        const int lineHeight = QFontMetrics(composer->font()).lineSpacing();
        const int count = qBound(1, int(composer->document()->size().height()), 4);
        composer->setFixedHeight(lineHeight * count + 24);
    };
    // The height follows every change of text, also one made by rebuild(); only the report to the
    // host is left out then.
    connect(composer, &QPlainTextEdit::textChanged, this, [this, fit] {
        fit();
        if (settingText)
            return;
        host->setChatComposerText(composer->toPlainText());
    });
    fit();
    row->addWidget(composer, 1);

    sendButton = new IconActionButton("send"_icon, QString(), card);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    // No text is passed along: the host sends the draft it holds, which the handler above updates
    // on each edit.
    connect(sendButton, &QToolButton::clicked, this, [this] { host->chatSend(); });
    row->addWidget(sendButton, 0, Qt::AlignBottom);
    card->contentLayout()->addLayout(row);
    return card;
}

// Brings the page in line with the host and can be called after any change, as it rewrites the
// composer and the timeline only when they differ.
void SupportChatPage::rebuild()
{
    const Json ticket = host->chatTicket();
    const bool busy = host->chatBusy();
    const Json none = Json::object();
    // A missing ticket is read as an empty object, so the lookups below need no test of their own.
    const Json& shown = ticket.is_object() ? ticket : none;
    setElidedText(titleLine, textOr(shown, "title"));
    const std::optional<QString> label = textOf(shown, "statusLabel");
    // The status label falls back to the raw status: id 12 with status "open" and no label reads
    // "#12 - open".
    setElidedText(subtitleLine, QStringLiteral("#") + textOr(shown, "id") + QStringLiteral(" - ") +
                                    label.value_or(textOr(shown, "status")));
    if (refreshButton)
        refreshButton->setEnabled(!busy);
    if (wideActions)
        wideActions->setEnabled(!busy);
    if (narrowActions)
        narrowActions->setEnabled(!busy);
    placeHeaderActions();
    if (newMessageStrip)
        newMessageStrip->setVisible(host->chatHasNewMessage());
    if (replyAsChoice)
        replyAsChoice->setSelected(host->chatReplyAs());

    const QString text = host->chatComposerText();
    // Setting equal text again would throw the cursor to the start and clear the undo history
    // while the user types.
    if (composer->toPlainText() != text) {
        // setPlainText emits textChanged at once; the flag stops the handler from handing the host
        // its own text back in the middle of a rebuild.
        settingText = true;
        composer->setPlainText(text);
        settingText = false;
    }
    attachButton->setEnabled(!busy);
    // Staff can write only in a ticket that has an id; the customer's button does not depend on
    // one.
    const bool hasTicket = !textOr(shown, "id").isEmpty() || viewer == SupportChatHost::Viewer::customer;
    // A draft of blanks alone cannot be sent. Typing does not change this button directly: it
    // follows the host's draft at the next rebuild().
    sendButton->setEnabled(!busy && hasTicket && !text.trimmed().isEmpty());
    sendButton->setSpinning(busy);

    const bool loading = host->chatTicketLoading();
    // The timeline is compared by value and kept when nothing in it changed, since building it
    // anew drops a text selection and scrolls to the end.
    if (!timelineBuilt || shown != builtTicket || loading != builtLoading) {
        builtTicket = shown;
        builtLoading = loading;
        rebuildTimeline();
    }
    // Being busy is no reason to rebuild the timeline, so the tiles that are already there are
    // switched here.
    for (const QPointer<QWidget>& tile : attachmentTiles)
        if (tile)
            tile->setEnabled(!busy);
}

// Replaces the whole timeline with one built from builtTicket and builtLoading, which rebuild()
// must have set before.
void SupportChatPage::rebuildTimeline()
{
    timelineBuilt = true;
    // These lists describe the old timeline's widgets. They are emptied before the new entries are
    // built, because the builders below add to them.
    attachmentTiles.clear();
    bubbles.clear();
    timelineTexts.clear();
    const JsonRecords entries = chatTimeline(builtTicket);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("timelineContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(8);
    if (entries.isEmpty()) {
        // The loading line appears only while there is nothing else to show; a ticket that already
        // has entries keeps them during a reload.
        if (builtLoading) {
            QWidget* loading = loadingText(QString(), content);
            if (auto* line = loading->findChild<QLabel*>())
                translated(line, [](const AppLocalizer& texts) {
                    return texts.text(QStringLiteral("يتم تحميل المحادثة..."), QStringLiteral("Loading chat..."));
                });
            column->addWidget(loading);
        } else {
            QLabel* empty = translated(AppTheme::label(QString(), {15, 600, AppTheme::mutedText, 0}, content), [](const AppLocalizer& texts) {
                return texts.text(QStringLiteral("لا توجد رسائل في هذه التذكرة بعد."), QStringLiteral("There are no messages in this ticket yet."));
            });
            empty->setObjectName(QStringLiteral("timelineNotice"));
            empty->setAlignment(Qt::AlignCenter);
            column->addWidget(empty, 1);
        }
    } else {
        // Takes up the free height above, so a short conversation rests at the bottom.
        column->addStretch(1);
        // The newest entry at the bottom.
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            const Json& entry = entries[i];
            const QString kind = textOr(entry, "_timelineKind");
            // An entry of any kind other than status or attachment is drawn as a message.
            QWidget* item = kind == QLatin1String("status")       ? statusEventTile(entry, content)
                            : kind == QLatin1String("attachment") ? attachmentBubble(entry, content)
                                                                  : messageBubble(entry, content);
            item->setProperty("timelineKind", kind);
            column->addWidget(item);
        }
    }
    // setWidget would delete the old timeline at once, and a tile in it may be the sender.
    retirePage(timelineArea->takeWidget());
    timelineArea->setWidget(content);
    timelineContent = content;
    timelineLayout = column;
    // The new content has not been laid out yet, so the scroll bar's maximum is still out of date.
    // Waiting for the next turn of the event loop gives the real end; the area may be gone by
    // then.
    QTimer::singleShot(0, timelineArea, [area = QPointer<QScrollArea>(timelineArea)] {
        if (area)
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    });
}

// Shows one form of the actions by the header's width, the limit itself counting as wide. It runs
// on each rebuild and each resize of the header.
void SupportChatPage::placeHeaderActions()
{
    if (!wideActions && !narrowActions)
        return;
    const bool wide = header->width() >= wideHeaderWidth;
    if (wideActions)
        wideActions->setVisible(wide);
    if (narrowActions)
        narrowActions->setVisible(!wide);
}

void SupportChatPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bubbles' limits follow the window's width, not the page's, the same measure as when they
    // are built.
    const int windowWidth = window()->width();
    for (const QPointer<QWidget>& bubble : bubbles) {
        if (!bubble)
            continue;
        // The kind was stored on the bubble when it was made, since attachments and messages have
        // different limits.
        const bool attachment = bubble->property("bubbleKind").toString() == QLatin1String("attachment");
        bubble->setMaximumWidth(attachment ? attachmentBubbleWidth(viewer, windowWidth) : messageBubbleWidth(viewer, windowWidth));
    }
}

bool SupportChatPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header && event->type() == QEvent::Resize) {
        placeHeaderActions();
        // Cut again from the stored full text: starting from the shown text, a line shortened once
        // could never grow back.
        for (QLabel* label : {titleLine, subtitleLine})
            setElidedText(label, label->property("fullText").toString());
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Rules ----

int SupportChatPage::messageBubbleWidth(SupportChatHost::Viewer viewer, int windowWidth)
{
    // For a customer a window of 700 allows 620 and one of 699 only 300; for staff the step is at
    // 900, from 300 to 560.
    if (viewer == SupportChatHost::Viewer::customer)
        return windowWidth >= 700 ? 620 : 300;
    return windowWidth >= 900 ? 560 : 300;
}

int SupportChatPage::attachmentBubbleWidth(SupportChatHost::Viewer viewer, int windowWidth)
{
    // The step is at the same window width as for messages, but both viewers get the same two
    // limits. The smaller, 330, still holds a tile's minimum of 260 and the bubble's side margins
    // of 16.
    const int wideFrom = viewer == SupportChatHost::Viewer::customer ? 700 : 900;
    return windowWidth >= wideFrom ? 620 : 330;
}

// For staff, whatever is not the customer's counts as own, whichever colleague wrote it. The two
// viewers go through different tests, so a change to one does not reach the other.
bool SupportChatPage::isOwnMessage(const Json& message, SupportChatHost::Viewer viewer)
{
    return viewer == SupportChatHost::Viewer::customer ? isCustomerMessageExact(message) : !isCustomerMessageFolded(message);
}

// Own when the author's side and the viewer's side agree: a customer's file for the customer, any
// other file for staff.
bool SupportChatPage::isOwnAttachment(const Json& attachment, SupportChatHost::Viewer viewer)
{
    return isCustomerAttachment(attachment) == (viewer == SupportChatHost::Viewer::customer);
}

// Customers see "You" on their own messages whatever name is stored. Staff see the stored name on
// both sides, with "Support" or "Customer" standing in when there is none.
QString SupportChatPage::senderName(const Json& message, SupportChatHost::Viewer viewer, const AppLocalizer& texts)
{
    const bool own = isOwnMessage(message, viewer);
    const QString support = texts.text(QStringLiteral("الدعم"), QStringLiteral("Support"));
    if (viewer == SupportChatHost::Viewer::customer)
        return own ? texts.text(QStringLiteral("أنت"), QStringLiteral("You")) : textOr(message, "displayName", support);
    return textOr(message, "displayName", own ? support : texts.text(QStringLiteral("العميل"), QStringLiteral("Customer")));
}

// Only the viewer's own messages tell how far they got; the other party's show their creation time
// as the service sent it.
QString SupportChatPage::messageStatusLabel(const Json& message, bool own, const AppLocalizer& texts)
{
    if (!own)
        return textOr(message, "createdAt");
    switch (deliveryOf(message)) {
    case Delivery::read:
        return texts.text(QStringLiteral("تمت القراءة"), QStringLiteral("Read"));
    case Delivery::delivered:
        return texts.text(QStringLiteral("وصلت"), QStringLiteral("Delivered"));
    // Leaves the switch for the shared last return, so every path yields a label.
    case Delivery::sent:
        break;
    }
    return texts.text(QStringLiteral("تم الإرسال"), QStringLiteral("Sent"));
}

QString SupportChatPage::statusEventText(const Json& event, SupportChatHost::Viewer viewer, const AppLocalizer& texts)
{
    // Names and labels may be written in the other direction than the sentence around them;
    // isolating them keeps the word order intact.
    const QString to = isolate(textOr(event, "toStatusLabel"));
    QString text;
    if (viewer == SupportChatHost::Viewer::customer) {
        const QString actor = isolate(textOr(event, "actorDisplayName"));
        text = texts.text(QStringLiteral("تم تغيير الحالة إلى ") + to + QStringLiteral(" من ") + actor,
                          QStringLiteral("Status changed to ") + to + QStringLiteral(" by ") + actor);
    } else {
        // Only staff get to see the staff member's name, with the actor's display name as the
        // fallback. The customer's wording above uses the display name alone.
        const QString staffName = textOr(event, "staffName");
        const QString actor = isolate(staffName.isEmpty() ? textOr(event, "actorDisplayName") : staffName);
        text = texts.text(QStringLiteral("تغيير الحالة إلى ") + to + QStringLiteral(" بواسطة ") + actor,
                          QStringLiteral("Status changed to ") + to + QStringLiteral(" by ") + actor);
    }
    // A note goes on a line of its own; without one the text stays a single sentence such as
    // "Status changed to Closed by Support".
    const QString note = textOr(event, "note");
    if (!note.isEmpty())
        text += QLatin1Char('\n') + note;
    return text;
}

// ---- Entries ----

QWidget* SupportChatPage::messageBubble(const Json& message, QWidget* parent)
{
    const bool own = isOwnMessage(message, viewer);
    auto* bubble = new QFrame;
    bubble->setObjectName(QStringLiteral("bubble"));
    bubble->setStyleSheet(own ? QStringLiteral("#bubble{background:%1;border-radius:18px;}").arg(AppTheme::primaryTeal.name())
                              : QStringLiteral("#bubble{background:white;border:1px solid %1;border-radius:18px;}")
                                    .arg(AppTheme::line.name()));
    // During the first build the page has no parent, so window() is the page itself and this width
    // is provisional; resizeEvent() sets it again for the real window.
    bubble->setMaximumWidth(messageBubbleWidth(viewer, window()->width()));
    bubble->setProperty("bubbleKind", QStringLiteral("message"));
    bubbles.append(bubble);
    const QColor ink = own ? QColor(Qt::white) : AppTheme::ink;
    const QColor muted = own ? AppTheme::withAlpha(Qt::white, 0.8) : AppTheme::mutedText;
    auto* column = new QVBoxLayout(bubble);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    // The message is copied into the function, which is called again at every change of language,
    // long after this reference has ended.
    QLabel* sender = translated(AppTheme::label(QString(), {13, 800, muted, 0}, bubble),
                                [message, viewer = viewer](const AppLocalizer& texts) { return senderName(message, viewer, texts); });
    sender->setObjectName(QStringLiteral("messageSender"));
    column->addWidget(sender);
    auto* body = new MessageText(textOr(message, "body"), bubble);
    // Message bodies are shown letter for letter. Left to itself, QLabel would guess the format
    // and render a text that looks like markup.
    body->setTextFormat(Qt::PlainText);
    AppTheme::styleLabel(body, {15, 500, ink, 0});
    AppTheme::keepToStart(body);
    body->setObjectName(QStringLiteral("messageBody"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(body);
    // Files sent with a message sit inside its bubble, while the timeline's separate attachment
    // entries get a bubble of their own.
    for (const Json& attachment : recordsOf(message, "attachments"))
        column->addWidget(attachmentTile(attachment, bubble));
    auto* status = new QHBoxLayout;
    status->setSpacing(4);
    // Delivered and read share the double tick; for own messages the label beside it tells the two
    // apart.
    const bool ticked = deliveryOf(message) != Delivery::sent;
    auto* tick = new QLabel(bubble);
    tick->setObjectName(ticked ? QStringLiteral("doubleTick") : QStringLiteral("singleTick"));
    tick->setPixmap(icons().pixmap(ticked ? "done-all"_icon : "check"_icon, QSize(16, 16), muted));
    QLabel* statusLabel = translated(AppTheme::label(QString(), {12, 600, muted, 0}, bubble),
                                     [message, own](const AppLocalizer& texts) { return messageStatusLabel(message, own, texts); });
    statusLabel->setObjectName(QStringLiteral("messageStatus"));
    status->addWidget(tick);
    status->addWidget(statusLabel);
    status->addStretch(1);
    column->addLayout(status);
    // Own messages at the right edge, the other party's at the left, in both languages.
    auto* holder = new BubbleRow(own, bubble, parent);
    holder->setObjectName(own ? QStringLiteral("ownMessage") : QStringLiteral("otherMessage"));
    return holder;
}

QWidget* SupportChatPage::statusEventTile(const Json& event, QWidget* parent)
{
    QLabel* note = translated(AppTheme::label(QString(), {13, 600, AppTheme::linkTeal, 0}, parent),
                              [event, viewer = viewer](const AppLocalizer& texts) { return statusEventText(event, viewer, texts); });
    note->setObjectName(QStringLiteral("statusEvent"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note->setContentsMargins(12, 8, 12, 8);
    // The colour is written with its alpha part, which the plain name() would drop, giving a solid
    // fill.
    note->setStyleSheet(QStringLiteral("#statusEvent{background:%1;border-radius:12px;}")
                            .arg(AppTheme::withAlpha(AppTheme::primaryTeal, 0.07).name(QColor::HexArgb)));
    return note;
}

QWidget* SupportChatPage::attachmentBubble(const Json& attachment, QWidget* parent)
{
    const bool own = isOwnAttachment(attachment, viewer);
    auto* holder = new QWidget(parent);
    holder->setObjectName(own ? QStringLiteral("ownAttachment") : QStringLiteral("otherAttachment"));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* bubble = new QFrame(holder);
    bubble->setObjectName(QStringLiteral("bubble"));
    bubble->setStyleSheet(own ? QStringLiteral("#bubble{background:%1;border-radius:18px;}").arg(AppTheme::selectedFill.name())
                              : QStringLiteral("#bubble{background:white;border:1px solid %1;border-radius:18px;}")
                                    .arg(AppTheme::line.name()));
    bubble->setMaximumWidth(attachmentBubbleWidth(viewer, window()->width()));
    bubble->setProperty("bubbleKind", QStringLiteral("attachment"));
    bubbles.append(bubble);
    auto* column = new QVBoxLayout(bubble);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(attachmentTile(attachment, bubble));
    // AlignAbsolute stops Qt from swapping left and right in a right-to-left layout, so own files
    // stay at the right edge in both languages.
    row->addWidget(bubble, 0, (own ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
    return holder;
}

// The row for one file, used by message bubbles and attachment bubbles alike. Every tile is
// entered in attachmentTiles, so that rebuild() can switch it while the host is busy.
QWidget* SupportChatPage::attachmentTile(const Json& attachment, QWidget* parent)
{
    const bool image = isImageAttachment(attachment);
    // Holds its own copy of the record, so a tap does not depend on the ticket the timeline was
    // built from.
    auto* tile = new TapRow([this, attachment] { host->chatOpenAttachment(attachment); }, parent);
    tile->setObjectName(QStringLiteral("attachmentTile"));
    tile->setMinimumWidth(260);
    tile->setStyleSheet(QStringLiteral("#attachmentTile{background:%1;border-radius:12px;}")
                            .arg(AppTheme::withAlpha(Qt::white, 0.9).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    auto* kind = new QLabel(tile);
    kind->setPixmap(icons().pixmap(image ? "image"_icon : "document"_icon, QSize(22, 22), AppTheme::primaryTeal));
    row->addWidget(kind);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* name = elided(QString(), {14, 700, AppTheme::ink, 0}, tile);
    name->setObjectName(QStringLiteral("attachmentName"));
    translated(name, [attachment](const AppLocalizer& texts) {
        return textOr(attachment, "name", texts.text(QStringLiteral("مرفق"), QStringLiteral("Attachment")));
    });
    const QString size = formatBytes(attachment);
    QLabel* detail = translated(AppTheme::label(QString(), {12, 600, AppTheme::mutedText, 0}, tile), [image, size](const AppLocalizer& texts) {
        return image ? texts.text(QStringLiteral("عرض الصورة مباشرة - "), QStringLiteral("View image directly - ")) + isolate(size)
                     : texts.text(QStringLiteral("فتح أو تحميل - "), QStringLiteral("Open or download - ")) + isolate(size);
    });
    detail->setObjectName(QStringLiteral("attachmentDetail"));
    lines->addWidget(name);
    lines->addWidget(detail);
    row->addLayout(lines, 1);
    auto* action = new QLabel(tile);
    action->setPixmap(icons().pixmap(image ? "eye"_icon : "download"_icon, QSize(20, 20), AppTheme::primaryTeal));
    row->addWidget(action);
    // A tile built while the host is busy starts disabled; TapRow then ignores taps until a later
    // rebuild() enables it.
    tile->setEnabled(!host->chatBusy());
    attachmentTiles.append(tile);
    return tile;
}

// ---- The route ----

SupportChatRoute::SupportChatRoute(SupportChatHost* chatHost, QWidget* owner, std::chrono::milliseconds interval)
    : host(chatHost), screen(owner)
{
    // The time between two ticks; the page must be open and watched for them to matter.
    timer.setInterval(interval);
    shownTimer = tickWhileShown(timer, nullptr, [this] { tick(); });
}

void SupportChatRoute::show()
{
    Navigator* navigator = AppAlertService::navigator();
    // With a chat already open this only refreshes it, so calling show() twice never stacks two
    // pages. Nothing is opened either without a navigator, an owner or a ticket.
    if (open || !navigator || !screen || host->chatTicket().is_null()) {
        rebuild();
        return;
    }
    open = true;
    // Restarted, so the first tick comes a full interval after opening: 60 seconds for the staff's
    // screen.
    timer.stop();
    timer.start();
    chat = new SupportChatPage(host, screen);
    shownTimer->watch(chat);
    navigator->pushPage(chat);
    // Started after the push, because it waits for the page to leave the stack. It runs on its own
    // and does the clearing up, however the page was closed.
    ErrorHooks::detach(watch(navigator, chat.data()));
}

// Does nothing while no chat is open, so it can be called after every change of the host's state.
void SupportChatRoute::rebuild()
{
    if (chat)
        chat->rebuild();
}

void SupportChatRoute::close()
{
    Navigator* navigator = AppAlertService::navigator();
    // pop() removes whatever is on top, so it is called only when that is the chat; a page opened
    // above it would be closed instead. The state is reset in watch(), not here.
    if (open && navigator && chat && navigator->currentPage() == chat)
        navigator->pop();
}

QCoro::Task<void> SupportChatRoute::watch(QPointer<Navigator> navigator, QPointer<QWidget> page)
{
    // Taken before the wait, as the route can be destroyed along with its screen while this is
    // suspended; after that no member may be touched.
    LiveGuard self(this);
    co_await waitUntilPageLeaves(navigator, page);
    if (!self)
        co_return;
    timer.stop();
    // The state is cleared before the signal goes out, so a receiver of closed() finds the route
    // ready to open another chat.
    open = false;
    chat = nullptr;
    emit closed();
}

platform::Subscription listenToTicketNotices(QWidget* screen, std::function<void(const Json& notice)> handle)
{
    // The handler usually belongs to the screen, so a notice that arrives after the screen is gone
    // is dropped before the handler is called.
    const QPointer<QWidget> guard(screen);
    return RealtimeNotificationService::notificationsStream().listen([guard, handle](const Json& notice) {
        if (guard && concernsSupportTickets(notice))
            handle(notice);
    });
}

} // namespace pelvora::support
