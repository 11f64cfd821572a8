/*
 * Builds what the user sees of a notification: small chips, the row in the list and the details
 * sheet. The row and the sheet keep their own item, take its labels, icons and colours from
 * NotificationPresentation and lay everything out in their constructors. Chips and rows also keep
 * their full texts, because every resize cuts the visible text anew to the width at hand. The
 * sheet's buttons copy an error report, open the destination through NotificationNavigationService
 * or close the sheet.
 */
#include "app/notifications/notification_widgets.h"

#include "app/core/alert_host.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/notifications/notification_list.h"
#include "app/notifications/notification_navigation_service.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <algorithm>

namespace pelvora {

namespace {

const QColor unreadTitle(0x0D, 0x63, 0x5C);
const QColor unreadGround(0xE6, 0xFF, 0xFB);
const QColor dotRed(0xDC, 0x26, 0x26);

QString key(const char* number) { return QStringLiteral("screens_notifications_screen.") + QLatin1String(number); }

// The pixmap is drawn once, for the direction and pixel ratio the parent has at this moment. The
// parent is dereferenced, so it must not be null.
QLabel* iconLabel(const QString& icon, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(icons().pixmap(icon, QSize(size, size), color, parent->layoutDirection(), parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// A plain coloured dot: the unread mark and the status mark of a row.
QWidget* dot(const QColor& color, int size, const QString& name, QWidget* parent)
{
    auto* mark = new QWidget(parent);
    mark->setObjectName(name);
    mark->setFixedSize(size, size);
    // A radius of half the size turns the square into a circle: size 10 gives 5px.
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(color.name()).arg(size / 2));
    return mark;
}

QLabel* wrapped(const QString& text, const TextStyle& style, const QString& name, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, style, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    AppTheme::keepToStart(label);
    return label;
}

} // namespace

// ---- Chip ----

NotificationChipView::NotificationChipView(const NotificationChip& chip, QWidget* parent) : QFrame(parent), value(chip)
{
    setObjectName(QStringLiteral("notificationChip"));
    setStyleSheet(QStringLiteral("#notificationChip { background: #F1F5F9; border-radius: 14px; }"));
    auto* row = new QHBoxLayout(this);
    // These margins, the spacing and the icon size of 15 are repeated as numbers in resizeEvent
    // and must change together with it.
    row->setContentsMargins(10, 5, 12, 5);
    row->setSpacing(6);
    row->addWidget(iconLabel(chip.icon, chip.color, 15, this));
    text = AppTheme::label(chip.label, {12.5, 700, AppTheme::ink, 0}, this);
    text->setObjectName(QStringLiteral("chipLabel"));
    row->addWidget(text);
}

// Cuts from value.label, not from the text on display, so a chip that grows again gets its lost
// letters back. In a window 400 wide the limit is 336, which leaves 336 - 43 = 293 for the text.
void NotificationChipView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Never wider than the window less 64; a longer label ends in an ellipsis.
    const int limit = qMax(80, window()->width() - 64);
    // Set before width() is read below, so that a chip the limit has just narrowed measures its
    // text by the new width.
    setMaximumWidth(limit);
    const int room = qMax(20, width() - 10 - 12 - 15 - 6);
    text->setText(text->fontMetrics().elidedText(value.label, Qt::ElideRight, room));
}

// ---- Row ----

namespace {

// The text in at most `lines` lines of `width`, the last one cut with an ellipsis when it goes on.
QString elidedLines(const QString& text, const QFontMetrics& metrics, int width, int lines)
{
    QStringList kept;
    QString rest = text.simplified();
    // Only the lines before the last are broken here; with two lines the loop runs at most once.
    // Text that already fits goes straight to the final append.
    while (!rest.isEmpty() && kept.size() < lines - 1) {
        if (metrics.horizontalAdvance(rest) <= width)
            break;
        // The longest start that fits, broken at a space where there is one.
        qsizetype fits = rest.size();
        // Stops at one character even if that is too wide, so each round takes something off the
        // rest and the loop ends.
        while (fits > 1 && metrics.horizontalAdvance(rest.left(fits)) > width)
            --fits;
        // Looks one character past the fit, so a word ending exactly at the edge stays whole: in
        // "alpha beta gamma" with 10 characters fitting, the space at index 10 is found and "alpha
        // beta" is kept, not just "alpha". With no space the word itself is cut.
        const qsizetype space = rest.left(fits + 1).lastIndexOf(QLatin1Char(' '));
        const qsizetype cut = space > 0 ? space : fits;
        kept.append(rest.left(cut));
        rest = rest.mid(cut).trimmed();
    }
    if (!rest.isEmpty())
        kept.append(metrics.elidedText(rest, Qt::ElideRight, width));
    return kept.join(QLatin1Char('\n'));
}

} // namespace

// The item is moved into itemValue, so everything below must read the member and no longer the
// parameter. The labels start with their full texts; elide() shortens them once the row has a
// width.
NotificationCard::NotificationCard(Json item, std::function<void()> onTap, QWidget* parent)
    : PelveraCard(parent), itemValue(std::move(item))
{
    const AppLocalizer texts = loc(parent ? parent : this);
    const bool unread = !NotificationList::isRead(itemValue);
    const NotificationKind kind = NotificationPresentation::kind(itemValue);
    const QColor color = NotificationPresentation::rowColor(kind);
    setObjectName(unread ? QStringLiteral("unreadNotification") : QStringLiteral("readNotification"));
    setColor(unread ? unreadGround : QColor(Qt::white));
    setShadowLevel(unread ? PelveraShadowLevel::medium : PelveraShadowLevel::soft);
    setBorderRadius(20);
    setPadding(QMargins(14, 12, 14, 12));
    setOnTap(std::move(onTap));

    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // A copy is made faint for the tile's ground, so the icon itself keeps the full colour.
    QColor tint = color;
    tint.setAlphaF(0.12);
    auto* tile = new IconBadge(NotificationPresentation::visualIcon(itemValue), color, tint, 48, 14, content);
    tile->setObjectName(QStringLiteral("notificationIcon"));
    row->addWidget(tile, 0, Qt::AlignTop);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    fullTitle = NotificationPresentation::listTitle(itemValue).trimmed();
    // A blank title is replaced by the category's name, so the row has a heading to show and to
    // offer as its tooltip.
    if (fullTitle.isEmpty())
        fullTitle = NotificationPresentation::categoryLabel(kind, texts);
    titleLabel = AppTheme::label(fullTitle, {15, 800, unread ? unreadTitle : AppTheme::ink, 0}, content);
    titleLabel->setObjectName(QStringLiteral("notificationTitle"));
    titleLabel->setToolTip(fullTitle);
    titleLabel->setMinimumWidth(40);
    AppTheme::keepToStart(titleLabel);
    titleRow->addWidget(titleLabel);
    if (unread)
        titleRow->addWidget(dot(dotRed, 10, QStringLiteral("unreadDot"), content), 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    lines->addLayout(titleRow);

    fullDetails = NotificationPresentation::rowDetailsLine(itemValue);
    // Without details no label is made and the row is shorter; elide() therefore tests the
    // pointer.
    if (!fullDetails.isEmpty()) {
        detailsLabel = AppTheme::label(fullDetails, {13, 500, AppTheme::mutedText, 0}, content);
        detailsLabel->setObjectName(QStringLiteral("notificationDetails"));
        detailsLabel->setMinimumWidth(40);
        // With the Ignored policy a long details text does not push the row wider than the list;
        // the layout decides the width and elide() fits the text to it.
        detailsLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        AppTheme::keepToStart(detailsLabel);
        lines->addWidget(detailsLabel);
    }

    auto* meta = new QHBoxLayout;
    meta->setSpacing(6);
    meta->addWidget(iconLabel(NotificationPresentation::kindIcon(kind), color, 14, content));
    QLabel* typeLabel = AppTheme::label(NotificationPresentation::typeLabel(itemValue, texts), {12, 800, AppTheme::mutedText, 0}, content);
    typeLabel->setObjectName(QStringLiteral("notificationType"));
    meta->addWidget(typeLabel);
    QString rest = QStringLiteral(" • ") + NotificationPresentation::categoryLabel(kind, texts);
    // The time is shown as the text the item carries, without being parsed as a date.
    if (const QString created = json::qtext(json::find(itemValue, "createdAt")).value_or(QString()); !created.trimmed().isEmpty())
        rest += QStringLiteral(" • ") + isolate(created);
    QLabel* restLabel = AppTheme::label(rest, {12, 500, AppTheme::mutedText, 0}, content);
    restLabel->setObjectName(QStringLiteral("notificationMeta"));
    meta->addWidget(restLabel);
    // A status that has no label for the user gets no dot either.
    if (const std::optional<QString> status = NotificationPresentation::statusValue(itemValue);
        status && NotificationPresentation::statusLabel(*status, texts))
        meta->addWidget(dot(NotificationPresentation::statusColor(*status), 8, QStringLiteral("statusDot"), content), 0, Qt::AlignVCenter);
    meta->addStretch(1);
    lines->addLayout(meta);
    row->addLayout(lines, 1);
    row->addWidget(iconLabel("chevron-forward"_icon, AppTheme::hint, 20, content), 0, Qt::AlignVCenter);
    setChild(content);
}

void NotificationCard::resizeEvent(QResizeEvent* event)
{
    PelveraCard::resizeEvent(event);
    elide();
}

// The numbers under the minimum of 40 mirror the constructor: two paddings of 14, the icon of 48,
// the chevron of 20 and two gaps of 12, 120 in all. An unread row also gives up 18 for its dot of
// 10 and the gap of 8. A row 400 wide thus leaves 280 when read and 262 when unread, for title and
// details alike.
void NotificationCard::elide()
{
    // The title keeps to one line and the details to two, each cut with an ellipsis.
    const int room = qMax(40, width() - 14 - 14 - 48 - 12 - 20 - 12 - (NotificationList::isRead(itemValue) ? 0 : 18));
    titleLabel->setMaximumWidth(room);
    // Only the title's first line is shown; the tooltip set in the constructor still holds all of
    // it.
    titleLabel->setText(titleLabel->fontMetrics().elidedText(fullTitle.section(QLatin1Char('\n'), 0, 0), Qt::ElideRight, room));
    if (detailsLabel)
        detailsLabel->setText(elidedLines(fullDetails, detailsLabel->fontMetrics(), room, 2));
}

// ---- Details sheet ----

NotificationDetailsSheet::NotificationDetailsSheet(Json item, QWidget* parent)
    : NotificationSheet(0.42, 0.78, 0.94, parent), itemValue(std::move(item))
{
    setObjectName(QStringLiteral("notificationDetailsSheet"));
    setMaximumDialogWidth(900);
    const AppLocalizer texts = loc(parent ? parent : this);
    // A reference to the item's data, taken from the member because the parameter has been moved
    // from. It serves only this constructor; the button handlers do not capture it.
    const Json& data = NotificationPresentation::dataOf(itemValue);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 10, 0, 0);
    outer->addWidget(new DragHandle(QSize(44, 5), this), 0, Qt::AlignHCenter);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Needs no parent here, since setWidget() hands it to the scroll area, which then owns it.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 8, 22, 22);
    column->setSpacing(12);

    column->addWidget(wrapped(json::qtext(json::find(itemValue, "title")).value_or(QString()), {20, 800, AppTheme::ink, 0},
                              QStringLiteral("sheetTitle"), content));
    column->addWidget(wrapped(json::qtext(json::find(itemValue, "body")).value_or(QString()), {14.5, 500, AppTheme::ink, 1.4},
                              QStringLiteral("sheetBody"), content));

    auto* chips = new QWidget(content);
    chips->setObjectName(QStringLiteral("sheetChips"));
    auto* flow = new FlowLayout(chips, 8, 8);
    for (const NotificationChip& chip : NotificationPresentation::sheetChips(itemValue, texts))
        flow->addWidget(new NotificationChipView(chip, chips));
    column->addWidget(chips);

    if (const QString description = json::qtext(json::find(data, "description")).value_or(QString()); !description.isEmpty())
        column->addWidget(wrapped(description, {14, 500, AppTheme::mutedText, 0}, QStringLiteral("sheetDescription"), content));
    if (const QString details = json::qtext(json::find(data, "details")).value_or(QString()).trimmed(); !details.isEmpty())
        column->addWidget(wrapped(details, {14, 500, AppTheme::mutedText, 0}, QStringLiteral("sheetDetails"), content));

    if (const std::optional<QString> trace = NotificationPresentation::stackTrace(itemValue)) {
        column->addWidget(AppTheme::label(texts.tr(key("090")), {15, 800, AppTheme::ink, 0}, content));
        auto* block = new QPlainTextEdit(*trace, content);
        block->setObjectName(QStringLiteral("stackTrace"));
        block->setReadOnly(true);
        block->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // A trace is left-to-right text, so the block keeps that direction even when the
        // application runs right to left.
        block->setLayoutDirection(Qt::LeftToRight);
        block->setMinimumHeight(120);
        column->addWidget(block);
    }

    if (const std::optional<QString> report = NotificationPresentation::copyableErrorReport(itemValue)) {
        copy = new PelveraButton(texts.tr(key("091")), content);
        copy->setObjectName(QStringLiteral("copyErrorReport"));
        copy->setButtonIcon("copy"_icon);
        copy->setOutlined(true);
        copy->setButtonWidth(PelveraButton::fullWidth);
        // The handler runs long after the constructor has returned, so it carries its own copy of
        // the report text.
        copy->setOnPressed([this, text = *report] {
            platform::Platform::clipboard().setText(text);
            AlertHost::showSnack(this, loc(this).tr(key("092")), std::chrono::seconds(3), AppAlertType::success);
        });
        column->addWidget(copy);
    }

    const QString actionRoute = json::qtext(json::find(data, "actionRoute")).value_or(QString()).trimmed();
    // Either an "actionRoute" in the data or a route found by the rules brings up the button. The
    // rules run without permissions here, so this says that there is a destination, not which one
    // the user will reach.
    if (!actionRoute.isEmpty() || NotificationNavigationService::actionRouteForNotificationItem(itemValue)) {
        QString label = json::qtext(json::find(data, "actionLabel")).value_or(QString()).trimmed();
        // A missing or blank "actionLabel" falls back to the general wording.
        if (label.isEmpty())
            label = texts.tr(key("059"));
        open = new PelveraButton(label, content);
        open->setObjectName(QStringLiteral("openNotificationDestination"));
        open->setButtonIcon("open-in-new"_icon);
        open->setButtonWidth(PelveraButton::fullWidth);
        // The item is copied before accept() closes the sheet, so the call that follows reads
        // nothing from the sheet's members. The sheet closes first and the destination opens after
        // it.
        open->setOnPressed([this] {
            const Json chosen = itemValue;
            accept();
            ErrorHooks::detach(NotificationNavigationService::openFromNotificationItem(chosen));
        });
        column->addWidget(open);
    }

    // The wording is shared with another screen's texts, hence the full key instead of key().
    // Closing uses reject(), which keeps it distinct from the accept() of the open button.
    auto* close = new PelveraButton(texts.tr(QStringLiteral("screens_admin_customers_screen.046")), content);
    close->setObjectName(QStringLiteral("closeNotificationSheet"));
    close->setOutlined(true);
    close->setButtonWidth(PelveraButton::fullWidth);
    close->setOnPressed([this] { reject(); });
    column->addWidget(close);
    // Takes up spare height below the buttons, so a short notification stays together at the top.
    column->addStretch(1);
}

} // namespace pelvora
