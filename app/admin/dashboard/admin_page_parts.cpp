/*
 * Holds the shared pieces of the admin pages: widget builders, two readers of record values, the
 * load of a review queue and two self-arranging containers. A queue screen hands loadQueue
 * pointers to its own members and a redraw; the load fills those members, and the redraw builds a
 * page from them with builders such as closedPage and scrollingBody, then swaps it in through
 * replacePage. The coroutines hold the screen by QPointer and look at it again after a wait,
 * because it can be closed meanwhile.
 */
#include "app/admin/dashboard/admin_page_parts.h"

#include "app/admin/components/admin_load_error_card.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"

#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/error_message_service.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>

namespace pelvora::admin_page {

QToolButton* addAppBarButton(PageScaffold* page, const QString& icon, const QString& tooltip,
                             std::function<void()> action)
{
    auto* button = new QToolButton(page->appBar());
    button->setIcon(icons().icon(icon, AppTheme::ink, page->layoutDirection()));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setFixedSize(44, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] { action(); });
    // The button goes in front of the bar's last item: with 3 items it is inserted at index 2. In
    // an empty layout the index is -1, which Qt takes as the end.
    if (auto* bar = qobject_cast<QBoxLayout*>(page->appBar()->layout()))
        bar->insertWidget(bar->count() - 1, button);
    return button;
}

QToolButton* addHelpButton(PageScaffold* page, QWidget* screen, const QString& tooltip, const QString& titleKey,
                           const QString& textKey)
{
    return addAppBarButton(page, "info"_icon, tooltip, [screen, titleKey, textKey] {
        const AppLocalizer texts = loc(screen);
        ErrorHooks::detach(AppAlertService::showInfo(screen, texts.tr(textKey), texts.tr(titleKey)));
    });
}

// Returns the outer container for the page, while the caller adds its rows to the layout handed
// back through column. scrollOut may be null when the scroll area itself is not needed.
QWidget* scrollingBody(QVBoxLayout** column, QScrollArea** scrollOut)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("adminPageContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("adminPageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget, which switches the content's background fill on; without it
    // the content would paint over the page behind.
    content->setAutoFillBackground(false);
    auto* container = new ResponsiveScaffoldContainer(scroll, 1200, QMargins(24, 24, 24, 24));
    container->setPaddingInsideScrollArea(true);
    *column = layout;
    if (scrollOut)
        *scrollOut = scroll;
    return container;
}

QWidget* messageCard(const QString& icon, const QString& text, const QColor& iconColor, int iconSize)
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("adminMessageCard"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(14);
    auto* badge = new IconBadge(icon, iconColor, Qt::transparent, iconSize, 0, card);
    badge->setIconScale(1.0);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    auto* label = AppTheme::label(text, {16, 700, AppTheme::ink, 1.5}, card);
    label->setObjectName(QStringLiteral("adminMessageText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    return card;
}

// Stretches above and below centre the content vertically, and the 1:100:1 row does so
// horizontally. On a box 1048 wide the margins leave 1000: content capped at 620 leaves about 190
// on each side. On a narrow box the factor of 100 gives the content nearly the whole row.
QWidget* centred(QWidget* content, int maxWidth)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    content->setMaximumWidth(maxWidth);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(content, 100);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return box;
}

QWidget* roundedBox(const QString& objectName, const QColor& fill, int radius)
{
    auto* box = new QWidget;
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    // HexArgb writes the alpha along with the colour; the default name() would drop it and make a
    // translucent fill opaque. The id selector keeps the fill and radius off the widgets placed
    // inside the box.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                           .arg(objectName, fill.name(QColor::HexArgb), QString::number(radius)));
    return box;
}

QWidget* pill(const QString& text, const QColor& color, const QString& icon)
{
    QWidget* box = roundedBox(QStringLiteral("adminPill"), AppTheme::withAlpha(color, 0.1), 14);
    // Maximum caps the pill at the width its text and icon ask for, so a layout with room to spare
    // does not stretch it.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    if (!icon.isEmpty()) {
        auto* symbol = new IconBadge(icon, color, Qt::transparent, 16, 0, box);
        symbol->setIconScale(1.0);
        row->addWidget(symbol);
    }
    auto* label = AppTheme::label(text, {13, 700, color, 0}, box);
    label->setObjectName(QStringLiteral("adminPillText"));
    row->addWidget(label);
    return box;
}

void openRoute(QWidget* context, const QString& route)
{
    Navigator* navigator = AppAlertService::navigator();
    // Without a navigator nothing happens. The name comparison also stops a repeated press from
    // stacking the same route twice.
    if (!navigator || navigator->currentRouteName() == route)
        return;
    navigator->push(route);
}

QString textOf(const Json& record, std::string_view key)
{
    const Json* value = json::find(record, key);
    return json::hasValue(value) ? json::qtext(*value) : QString();
}

QString orDash(const Json& record, std::string_view key)
{
    const Json* value = json::find(record, key);
    return json::hasValue(value) ? json::qtext(*value) : QStringLiteral("-");
}

void clearLayout(QLayout* layout)
{
    // takeAt hands over ownership of the item, and the loop ends when it returns null. Only
    // widgets held directly by the layout are handled, so callers add their rows without nesting
    // layouts.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once because deleteLater waits for the event loop; until then the old
            // widget would still be drawn among its replacements.
            widget->hide();
            widget->deleteLater();
        }
        // Deleting the layout item does not delete the widget it pointed to, so the deferred
        // deletion above still has its target.
        delete item;
    }
}

// The texts are taken by value, since the coroutine can still be waiting on a dialog after the
// caller's own strings are gone. A null failure means the action succeeded.
QCoro::Task<void> showResult(QPointer<QWidget> context, std::exception_ptr failure, QString successTitle,
                             QString successMessage, QString errorTitle)
{
    if (!context)
        co_return;
    if (!failure) {
        co_await AppAlertService::showSuccess(context, successMessage, successTitle);
        co_return;
    }
    AppAlertService::ErrorOptions options;
    options.title = errorTitle;
    co_await AppAlertService::showError(context, ErrorMessageService::sanitize(failure), options);
}

void replacePage(QStackedLayout* stack, QPointer<QWidget>& current, QWidget* page)
{
    // The old page must be retired before current is overwritten, or the new page would be the one
    // retired. current is the caller's own pointer, so the next call finds this page there.
    retirePage(current);
    current = page;
    stack->addWidget(page);
    stack->setCurrentWidget(page);
}

PageScaffold* queuePage(const QString& name, const QString& title, const std::optional<ErrorValue>& error,
                        std::function<void()> retry, QVBoxLayout** column)
{
    auto* frame = new PageScaffold;
    frame->setObjectName(name);
    frame->setTitle(title);
    frame->setBody(scrollingBody(column));
    // scrollingBody has already filled column, so the error card lands first and the rows the
    // caller adds later come below it.
    if (error)
        (*column)->addWidget(new AdminLoadErrorCard(ErrorMessageService::sanitize(*error), std::move(retry)));
    return frame;
}

PageScaffold* closedPage(const QString& title, const std::optional<ErrorValue>& error, std::function<void()> retry,
                         const QString& noAccessText)
{
    auto* frame = new PageScaffold;
    frame->setTitle(title);
    // The error goes before the lock: a failed load says nothing about the user's rights, so the
    // no-access text is kept for a load that ended without an error.
    if (error)
        frame->setBody(centred(new AdminLoadErrorCard(ErrorMessageService::sanitize(*error), std::move(retry))));
    else
        frame->setBody(centred(messageCard("lock"_icon, noAccessText, AppTheme::hint)));
    return frame;
}

QCoro::Task<void> loadQueue(QPointer<QWidget> screen, QueueFields fields, std::function<bool(const AppPermissions&)> allowed,
                            std::function<QCoro::Task<QList<Json>>()> fetch, QPointer<PageRedraw> redraw)
{
    // Runs up to the first wait with the screen still there. loading is raised only for an empty
    // list, which is why a reload leaves the present rows on the page instead of a loading view.
    fields.error->reset();
    if (fields.rows->isEmpty())
        *fields.loading = true;
    // A reload asked from the page's own buttons: drawn after their signal.
    redraw->request();
    // The fields point into the screen, so after every co_await the screen is tested before
    // anything is written through them. A screen closed meanwhile ends the load silently, even
    // when the request failed.
    try {
        AuthService auth;
        const std::optional<Json> user = co_await auth.currentUser();
        if (!screen)
            co_return;
        if (!allowed(AppPermissions::fromUser(user))) {
            *fields.permitted = false;
            // Cleared a second time because loads can overlap, for example when F5 is pressed
            // during one: another may have stored its error while this one waited for the user.
            // The rows are left as they were; permitted is what decides whether they show.
            fields.error->reset();
            *fields.loading = false;
            // The cached user comes back at once, still inside the signal that asked.
            redraw->request();
            co_return;
        }
        // fetch is a parameter held in the coroutine's frame, so whatever it captured, such as a
        // shared service, lives until the rows have arrived.
        QList<Json> fetched = co_await fetch();
        if (!screen)
            co_return;
        *fields.rows = std::move(fetched);
        *fields.permitted = true;
        // Fresh rows outdate an error stored by an overlapping load during the fetch.
        fields.error->reset();
    } catch (...) {
        // A failure changes neither rows nor permitted. After an earlier success the old rows can
        // therefore stay under the error, while a first load that fails leaves permitted at its
        // starting value.
        if (!screen)
            co_return;
        *fields.error = ErrorValue(std::current_exception());
    }
    *fields.loading = false;
    if (redraw)
        redraw->now();
}

QWidget* noticeCard(const QString& text)
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("adminNoticeCard"));
    auto* label = AppTheme::label(text, {15, 600, AppTheme::mutedText, 1.5}, card);
    label->setObjectName(QStringLiteral("adminNoticeText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    card->contentLayout()->addWidget(label);
    return card;
}

void onRefreshKey(QWidget* screen, std::function<void()> action)
{
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), screen);
    // The shortcut answers only while the focus is in this screen or its children. With
    // window-wide shortcuts, two screens in one window would both claim F5, and Qt would treat the
    // key as ambiguous.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(refresh, &QShortcut::activated, screen, [action = std::move(action)] { action(); });
}

// ---- TileGrid ---------------------------------------------------------------------------------

TileGrid::TileGrid(Rule rule, int gap, QWidget* parent) : QWidget(parent), rule(std::move(rule)), gap(gap)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TileGrid::addTile(QWidget* tile)
{
    tile->setParent(this);
    tiles.append(tile);
    // setParent hides a widget even when it was visible before, so the tile has to be shown again.
    tile->show();
    updateGeometry();
    place();
}

int TileGrid::heightForWidth(int width) const
{
    if (tiles.isEmpty())
        return 0;
    const auto [columns, height] = rule(width);
    // Rounds up to whole rows: 5 tiles in 2 columns give (5 + 2 - 1) / 2 = 3 rows, and with tiles
    // 100 high and a gap of 12 the height is 3 * 100 + 2 * 12 = 324. The rule must return at least
    // one column, since its result is the divisor.
    const int rows = int((tiles.size() + columns - 1) / columns);
    return rows * height + (rows - 1) * gap;
}

// Before the first layout the width can be 0, so 600 stands in for it when the rule is asked.
QSize TileGrid::sizeHint() const { return {600, heightForWidth(width() > 0 ? width() : 600)}; }

// The height for the width it has: layouts that do not ask for a height for a width still make room.
QSize TileGrid::minimumSizeHint() const { return {0, heightForWidth(width() > 0 ? width() : 600)}; }

void TileGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// Works out all tile positions from the present width. It runs after a tile is added and after
// each resize.
void TileGrid::place()
{
    const auto [columns, height] = rule(width());
    columnCount = columns;
    // The parent layout is told only when the needed height has changed. Telling it on every call
    // would start a new layout pass from each resize, even one that alters nothing.
    if (heightForWidth(width()) != placedHeight) {
        placedHeight = heightForWidth(width());
        updateGeometry();
    }
    const qreal tileWidth = (width() - gap * (columns - 1)) / qreal(columns);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < tiles.size(); ++i) {
        const int column = i % columns;
        const int rowIndex = i / columns;
        // Both edges are rounded from the exact position, not the width alone, so rounding errors
        // do not add up. Width 1000, gap 12 and 3 columns give tiles of 325.33: they start at 0,
        // 337 and 675 with widths 325, 326 and 325, and the last ends exactly at 1000.
        const int x = qRound(column * (tileWidth + gap));
        const int w = qRound((column + 1) * (tileWidth + gap) - gap) - x;
        // Right to left mirrors the position: in the same example the first tile starts at 1000 -
        // 0 - 325 = 675.
        const int left = rightToLeft ? width() - x - w : x;
        tiles[i]->setGeometry(left, rowIndex * (height + gap), w, height);
    }
}

// ---- FlowRow ----------------------------------------------------------------------------------

FlowRow::FlowRow(int gap, QWidget* parent) : QWidget(parent), flow(new FlowLayout(this, gap, gap))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The policy must announce height for width, or a parent layout would not ask how tall the row
    // becomes once its items wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowRow::add(QWidget* item) { flow->addWidget(item); }

// Counts for the width the row has now, so the answer can change with a resize.
int FlowRow::lineCount() const { return flow->lineCount(width()); }

} // namespace pelvora::admin_page
