/*
 * Draws the application's side menu and carries out what its rows do. The whole widget tree is
 * thrown away and built again from the user, the offline state, the language and the current route
 * whenever one of these changes, so no row is updated in place. A tap is checked against the state
 * at that moment, and only then goes to the navigator. The first build uses the user already at
 * hand; a detached task then fetches a newer one and rebuilds if it differs. The logout action,
 * the scroll position and the time of the last user refresh are shared by all sidebars in the
 * process.
 */
#include "app/shell/sidebar/app_sidebar.h"

#include "app/services/offline_session_service.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/core/bidi_text.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_logo.h"
#include "app/services/app_route_observer.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/shell/sidebar/sidebar_menu.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pelvora {

namespace {

// The style sheet in rebuild() writes this colour again as #F4F7FB for the scroll area; change
// both together, or the menu stands out as a block on the panel.
const QColor kPanel(0xF4, 0xF7, 0xFB);
const QColor kDivider(0xEE, 0xF2, 0xF6);
const QColor kMutedGrey(0x9A, 0xA6, 0xB5);
const QColor kLogoutRed(0xDC, 0x26, 0x26);

// The one logout action of the process, created empty on first use. Pinned sidebars and drawers
// read the same slot, so setting it once serves those made before and after.
AppSidebar::LogoutAction& logoutSlot()
{
    static AppSidebar::LogoutAction action;
    return action;
}

// Last scroll offset by storage key. It outlives the widgets, so rebuild() can read an offset from
// it for a sidebar that has no scroll area yet.
QHash<QString, int>& scrollPositions()
{
    static QHash<QString, int> positions;
    return positions;
}

// One line of text cut with an ellipsis where it does not fit.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(QString text, QFont font, QColor color, QWidget* parent = nullptr)
        : QWidget(parent), text(std::move(text)), color(std::move(color))
    {
        setFont(font);
        // Ignored horizontally, so a long name cannot push the header or the drawer wider; the
        // label takes the width it is given and cuts its text to that.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(font).height() + 2);
    }
    const QString& value() const { return text; }

protected:
    // Shortened, it shows the whole name in its tooltip.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        setToolTip(fontMetrics().horizontalAdvance(text) > width() ? text : QString());
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setLayoutDirection(layoutDirection());
        painter.setPen(color);
        painter.setFont(font());
        // A handle or name in Latin letters keeps its own order inside Arabic text ("@name").
        QString shown = fontMetrics().elidedText(text, Qt::ElideRight, width());
        if (!text.isRightToLeft())
            shown = isolateLeftToRight(shown);
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, shown);
    }

private:
    QString text;
    QColor color;
};

// The verification pill of the header.
class BadgePill : public QWidget {
public:
    BadgePill(QString text, QColor tint, QWidget* parent = nullptr)
        : QWidget(parent), text(std::move(text)), tint(std::move(tint))
    {
        setFont(AppTheme::font(12, 700));
        const QFontMetrics metrics(font());
        // Measures the member through this->text, because the parameter of the same name was moved
        // from in the initializer list. The font must be set before this, since the fixed size
        // depends on its metrics.
        setFixedSize(metrics.horizontalAdvance(this->text) + 26, metrics.height() + 10);
    }
    const QString& value() const { return text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setLayoutDirection(layoutDirection());
        painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
        painter.setBrush(tint);
        // The half-pixel inset keeps the whole outline inside the widget: a stroke 1 wide reaches
        // 0.5 to each side of its path and would otherwise be clipped at the edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text);
    }

private:
    QString text;
    QColor tint;
};

// The dark header card with the user.
class SidebarHeader : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        // The gradient runs from the leading top corner to the trailing bottom one, so its ends
        // swap sides in a right-to-left layout.
        if (layoutDirection() == Qt::RightToLeft)
            gradient = QLinearGradient(rect().topRight(), rect().bottomLeft());
        gradient.setColorAt(0, QColor(0x0F, 0x17, 0x2A));
        gradient.setColorAt(1, QColor(0x0F, 0x76, 0x6E));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(rect()), 22, 22);
        // A soft light in the far corner gives the card some depth.
        QRadialGradient glow(layoutDirection() == Qt::RightToLeft ? QPointF(0, height()) : QPointF(width(), height()),
                             width() * 0.7);
        glow.setColorAt(0, QColor(0x14, 0xB8, 0xA6, 70));
        glow.setColorAt(1, QColor(0x14, 0xB8, 0xA6, 0));
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 22, 22);
        // The light is painted as a plain rectangle over the whole card; without this clip it
        // would fill the corners outside the rounding.
        painter.setClipPath(clip);
        painter.setBrush(glow);
        painter.drawRect(rect());
    }
};

// One row of the menu: an icon in a tinted square, the label and a small trailing chevron box.
class SidebarEntry : public QAbstractButton {
public:
    // A row has exactly one look, which decides its colours, label weight and trailing symbol. An
    // unavailable row is only drawn grey: the button stays enabled, so that its tap still reaches
    // openRoute(), which explains why the route does not open.
    enum class Look { normal, current, unavailable, language, logout };

    SidebarEntry(QString label, QString icon, Look look, QWidget* parent = nullptr)
        : QAbstractButton(parent), icon(icon), look(look)
    {
        setText(std::move(label));
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(AppSidebar::itemMinHeight + 4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Focus comes by the Tab key only. paintEvent() fills a focused row like a hovered one, so
        // with click focus a row would stay filled after the mouse had left it.
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint the row when the mouse enters or leaves, which the underMouse() test in
        // paintEvent() relies on.
        setAttribute(Qt::WA_Hover);
        // Reads text() back, since label was moved from above.
        setAccessibleName(text());
    }

    QSize sizeHint() const override { return {240, heightFor(width())}; }

    // The label's room in a row `width` wide: between the icon square and the trailing box.
    static qreal textWidthFor(int width) { return qMax<qreal>(0, width - 12 - 8 - kIconBox - 12 - 10 - kTrail - 8); }
    // Measuring and painting both take the font from here. The current row is bolder and so wider;
    // measured with the normal weight, its label could wrap into more lines than the row has room
    // for.
    QFont labelFont() const { return AppTheme::font(15, look == Look::current ? 800 : 600); }
    // A label longer than its room wraps; the row grows to hold every line.
    int heightFor(int width) const
    {
        // The rectangle is practically unlimited in height, so the result is the full height of
        // the wrapped label at this width.
        const QRect lines = QFontMetrics(labelFont()).boundingRect(QRect(0, 0, int(textWidthFor(width)), QWIDGETSIZE_MAX),
                                                                    Qt::TextWordWrap, text());
        return qMax(AppSidebar::itemMinHeight + 4, lines.height() + 6 + 16);
    }
    // The label does not fit its row (a word wider than the room, or a row kept too low).
    bool textCut() const
    {
        const QFontMetrics metrics(labelFont());
        const int room = int(textWidthFor(width()));
        const QRect lines = metrics.boundingRect(QRect(0, 0, room, QWIDGETSIZE_MAX), Qt::TextWordWrap, text());
        // Compares with the rectangle that paintEvent() really uses: the label's room across, and
        // the row's height less the inset of 3 at top and bottom.
        return lines.width() > room || lines.height() > height() - 6;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        // The height follows the width the menu gives the row.
        const int needed = heightFor(width());
        // Set only on a real change, because a new minimum height makes the parent layout run
        // again. The value can also go down, when a wider row needs fewer lines.
        if (minimumHeight() != needed)
            setMinimumHeight(needed);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setLayoutDirection(layoutDirection());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF area = QRectF(rect()).adjusted(6, 3, -6, -3);
        // The current row's fill comes before the hover test, so pointing at it does not change
        // its background.
        if (look == Look::current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::selectedFill);
            painter.drawRoundedRect(area, 14, 14);
        } else if (underMouse() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xF1, 0xF5, 0xF9));
            painter.drawRoundedRect(area, 14, 14);
        }

        QColor accent = AppTheme::primaryTeal;
        QColor textColor = AppTheme::ink;
        // Unavailable and logout rows colour icon and label alike, while the current row changes
        // only the label, its icon being teal already.
        if (look == Look::unavailable)
            accent = textColor = kMutedGrey;
        else if (look == Look::logout)
            accent = textColor = kLogoutRed;
        else if (look == Look::current)
            textColor = AppTheme::primaryTeal;

        const qreal iconBox = kIconBox;
        const qreal y = area.center().y() - iconBox / 2;
        const qreal startX = rtl ? area.right() - 8 - iconBox : area.left() + 8;
        const QRectF iconRect(startX, y, iconBox, iconBox);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withAlpha(accent, look == Look::current ? 0.16 : 0.09));
        painter.drawRoundedRect(iconRect, 11, 11);
        icons().paint(painter, iconRect.adjusted(7, 7, -7, -7), icon, accent, layoutDirection());

        const qreal trail = kTrail;
        const qreal endX = rtl ? area.left() + 8 : area.right() - 8 - trail;
        const QRectF trailRect(endX, area.center().y() - trail / 2, trail, trail);
        // Language and logout rows act in place instead of leading to a page, so they carry a
        // symbol of their own where the route rows have the chevron box.
        if (look == Look::language || look == Look::logout) {
            icons().paint(painter, trailRect.adjusted(3, 3, -3, -3),
                           look == Look::language ? "translate"_icon : "lock-clock"_icon,
                           look == Look::language ? AppTheme::mutedText : kLogoutRed, layoutDirection());
        } else {
            QColor boxFill = look == Look::current ? AppTheme::withAlpha(AppTheme::primaryTeal, 0.14)
                                                   : QColor(0xF1, 0xF5, 0xF9);
            if (look == Look::unavailable)
                boxFill = QColor(0xF1, 0xF5, 0xF9, 150);
            painter.setBrush(boxFill);
            painter.drawRoundedRect(trailRect, 8, 8);
            const QColor chevron = look == Look::current       ? AppTheme::primaryTeal
                                   : look == Look::unavailable ? QColor(0xC4, 0xCC, 0xD6)
                                                               : AppTheme::hint;
            icons().paint(painter, trailRect.adjusted(6, 6, -6, -6), "chevron-left"_icon, chevron,
                           layoutDirection(), 2.4);
        }

        painter.setFont(labelFont());
        painter.setPen(textColor);
        // These offsets must add up to the fixed parts in textWidthFor(), or the label runs into
        // its neighbours. In a row 303 wide, left to right, the icon square spans 14 to 48, the
        // text starts at 60 with a room of 193 and ends at 253, and the trailing box starts at
        // 263.
        const qreal textStart = rtl ? trailRect.right() + 10 : iconRect.right() + 12;
        const QRectF textRect(textStart, area.top(), textWidthFor(width()), area.height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextWordWrap, text());
    }

private:
    static constexpr qreal kIconBox = 34;
    static constexpr qreal kTrail = 26;

    QString icon;
    Look look;
};

// The white card that holds the rows of one section, with thin dividers between them.
class SectionCard : public QWidget {
public:
    explicit SectionCard(QWidget* parent = nullptr) : QWidget(parent)
    {
        column = new QVBoxLayout(this);
        column->setContentsMargins(4, 4, 4, 4);
        // The spacing of 1 is the gap in which paintEvent() draws the dividers; without it the
        // rows would cover them.
        column->setSpacing(1);
    }
    void addRow(QWidget* row) { column->addWidget(row); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::line, 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        painter.setPen(QPen(kDivider, 1));
        // Starts at the second row, so no line is drawn above the first. With a first row 54 high
        // below the margin of 4, the gap is the pixel from 58 to 59, the second row begins at 59
        // and the line lies at 58.5, the middle of the gap.
        for (int i = 1; i < column->count(); ++i) {
            const QWidget* row = column->itemAt(i)->widget();
            if (!row)
                continue;
            const qreal y = row->geometry().top() - 0.5;
            painter.drawLine(QPointF(18, y), QPointF(width() - 18, y));
        }
    }

private:
    QVBoxLayout* column;
};

QWidget* sectionTitleLabel(const QString& title)
{
    auto* label = AppTheme::label(title, {12.5, 800, AppTheme::mutedText, 0});
    label->setContentsMargins(10, 0, 10, 0);
    return label;
}

} // namespace

// The menu is complete when the constructor returns, built from the user that can be had without
// waiting. loadUser() starts last, because it may rebuild and needs the layout and the first build
// in place.
AppSidebar::AppSidebar(bool persistent, std::optional<QString> currentRouteName, QWidget* parent)
    : QWidget(parent), persistent(persistent), routeOverride(std::move(currentRouteName)),
      user(AuthService::peekCurrentUser())
{
    setObjectName(persistent ? QStringLiteral("appSidebarPinned") : QStringLiteral("appSidebarDrawer"));
    setAttribute(Qt::WA_StyledBackground, false);
    rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(14, 14, persistent ? 15 : 14, 10);
    rootLayout->setSpacing(12);
    connect(&OfflineSessionService::instance(), &OfflineSessionService::offlineModeChanged, this,
            [this](bool) { rebuild(); });
    connect(&AppLocaleService::instance(), &AppLocaleService::localeChanged, this, [this] { rebuild(); });
    rebuild();
    ErrorHooks::detach(loadUser());
}

AppSidebar::~AppSidebar() = default;

bool AppSidebar::usesPersistentNavigation(const QWidget* context)
{
    return usesPersistentNavigation(AppTheme::windowWidth(context));
}

AppSidebar* AppSidebar::drawerFor(QWidget* context, std::optional<QString> currentRouteName)
{
    if (usesPersistentNavigation(context))
        return nullptr;
    // An empty name is no name: the drawer then marks the route of the page that holds it.
    if (currentRouteName && currentRouteName->isEmpty())
        currentRouteName.reset();
    return new AppSidebar(false, std::move(currentRouteName));
}

void AppSidebar::setLogoutAction(LogoutAction action) { logoutSlot() = std::move(action); }

void AppSidebar::resetRefreshClockForTesting() { lastUserRefresh.reset(); }

// An unchanged name returns early, so that repeated reports of the same route do not rebuild the
// menu. Passing nullopt hands the choice back to the navigator's name for the page.
void AppSidebar::setCurrentRouteName(std::optional<QString> name)
{
    if (name == routeOverride)
        return;
    routeOverride = std::move(name);
    rebuild();
}

// A given name wins even when it is empty. Without one, the navigator is asked which route holds
// this widget, and the result is empty when there is no navigator or it knows none.
QString AppSidebar::currentRouteName() const
{
    if (routeOverride)
        return *routeOverride;
    if (Navigator* navigator = AppAlertService::navigator())
        if (const auto name = navigator->routeNameOf(this))
            return *name;
    return QString();
}

QSize AppSidebar::sizeHint() const
{
    // The pinned menu asks for 340 whatever the window. A drawer asks for 360 in a window 800 wide
    // and for 304 in one 400 wide.
    const int width = persistent ? persistentWidth : drawerWidthFor(AppTheme::windowWidth(this));
    return {width, 720};
}

void AppSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kPanel);
    if (persistent) {
        // The line along the edge that faces the page.
        painter.setPen(QPen(AppTheme::line, 1));
        const qreal x = layoutDirection() == Qt::RightToLeft ? 0.5 : width() - 0.5;
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
}

void AppSidebar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Deferred: these arrive while the application changes its language, and from inside it.
    if ((event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange) && !rebuildPending) {
        // The flag folds several such events into one queued rebuild. It is cleared before
        // rebuild() runs, so an event arriving during that run queues another. With this as the
        // context object, Qt drops the call if the sidebar is destroyed first.
        rebuildPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                rebuildPending = false;
                rebuild();
            },
            Qt::QueuedConnection);
    }
}

// Replaces header and menu as a whole. Pointers to rows, such as those in shownItems(),
// languageItem() and logoutItem(), are good only until the next call, and menuRebuilt() is the
// signal to fetch them again.
void AppSidebar::rebuild()
{
    // A call made while a rebuild is under way is dropped, since it would find the header and
    // scroll area half replaced.
    if (rebuilding)
        return;
    rebuilding = true;
    int scrollValue = scrollPositions().value(scrollStorageKey, 0);
    if (header) {
        rootLayout->removeWidget(header);
        // Deleted later and not at once: a rebuild can be set off by a row's own click, such as
        // the language switch, and that button must outlive its signal.
        header->deleteLater();
    }
    if (scroll) {
        // An existing scroll area knows its offset best; the stored one serves only the first
        // build of a sidebar.
        scrollValue = scroll->verticalScrollBar()->value();
        rootLayout->removeWidget(scroll);
        scroll->deleteLater();
    }
    items.clear();
    sectionTitles.clear();
    header = buildHeader();
    rootLayout->addWidget(header);

    scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The selectors go by object name, so the name "sidebarMenu" set in buildMenu() must stay the
    // same here. Naming the widgets also keeps the background off the cards and rows inside them.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#sidebarMenu { background: #F4F7FB; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 0; }"
        "QScrollBar::handle:vertical { background: rgba(15, 23, 42, 46); border-radius: 4px; min-height: 48px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    QWidget* menu = buildMenu();
    menu->setAutoFillBackground(false);
    // The menu comes without a parent and belongs to the scroll area from here on. Its layout is
    // already filled, as QScrollArea needs it to be to size the widget properly.
    scroll->setWidget(menu);
    rootLayout->addWidget(scroll, 1);
    scroll->verticalScrollBar()->setValue(scrollValue);
    // Connected after the value is set, so that restoring the offset does not itself write to the
    // shared positions.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [](int value) { scrollPositions().insert(scrollStorageKey, value); });
    // Cleared before the signal, so a slot of menuRebuilt() may change the route or otherwise
    // cause a new rebuild without it being dropped.
    rebuilding = false;
    emit menuRebuilt();
}

QWidget* AppSidebar::buildHeader()
{
    const AppLocalizer l = loc(this);
    auto* box = new SidebarHeader(this);
    box->setObjectName(QStringLiteral("sidebarHeader"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    // fromRgba() is needed for the alpha byte, which the QColor constructor taking a QRgb ignores.
    // 0x14 is 20 of 255, about 8 percent white, and 0x22 is 34, about 13 percent.
    auto* logo = new PelveraLogo(54, QColor::fromRgba(0x14FFFFFF), QColor::fromRgba(0x22FFFFFF), box);
    row->addWidget(logo, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    const QString name = UserDisplayName::fromMap(user ? &*user : nullptr, l.tr(QStringLiteral("widgets_app_sidebar.001")));
    auto* nameLabel = new ElidedLabel(name, AppTheme::font(17, 800), Qt::white, box);
    nameLabel->setObjectName(QStringLiteral("sidebarName"));
    auto* handle = new ElidedLabel(sidebarHandle(user, l), AppTheme::font(13, 600), QColor(255, 255, 255, 185), box);
    handle->setObjectName(QStringLiteral("sidebarHandle"));
    const SidebarVerificationBadge verification = sidebarVerificationBadge(user, l);
    auto* badge = new BadgePill(verification.text, verification.tint, box);
    badge->setObjectName(QStringLiteral("sidebarBadge"));
    // Kept as plain strings for shownHeaderName(), shownHandle() and shownBadge(), so these give
    // the full texts even where a label is drawn shortened.
    headerTexts = {name, handle->value(), verification.text};
    column->addWidget(nameLabel);
    column->addWidget(handle);
    column->addSpacing(4);
    column->addWidget(badge, 0, Qt::AlignLeading);
    row->addLayout(column, 1);
    return box;
}

// Turns the sections into cards of rows and records each route row in items as it goes. The
// language and logout rows are added after the loop, outside the section data, so they are there
// whatever the user or the mode, and they do not appear in items.
QWidget* AppSidebar::buildMenu()
{
    const AppLocalizer l = loc(this);
    const bool offline = OfflineSessionService::isOfflineMode();
    const QString current = currentRouteName();
    auto* menu = new QWidget;
    menu->setObjectName(QStringLiteral("sidebarMenu"));
    auto* column = new QVBoxLayout(menu);
    column->setContentsMargins(0, 2, 0, 8);
    column->setSpacing(8);

    for (const SidebarSection& section : sidebarSections(user, offline, l)) {
        sectionTitles.append(section.title);
        column->addWidget(sectionTitleLabel(section.title));
        auto* card = new SectionCard(menu);
        for (const SidebarItem& item : section.items) {
            // Marking and availability are judged by the route that would really open in the
            // present mode, not by the one the item names.
            const QString route = sidebarEffectiveRoute(item.route, offline);
            const bool isCurrent = current == route;
            const bool unavailable = !OfflineSessionService::canOpenRoute(route);
            // Unavailable wins over current in the drawing, yet both facts are stored separately
            // in items, so a row can report both.
            const auto look = unavailable ? SidebarEntry::Look::unavailable
                              : isCurrent ? SidebarEntry::Look::current
                                          : SidebarEntry::Look::normal;
            auto* entry = new SidebarEntry(item.label, item.icon, look, card);
            entry->setObjectName(QStringLiteral("sidebarItem:") + item.route);
            // A copy, because item refers into a list that is gone once the loop ends. It is the
            // item's own route, not the mapped one, since the offline mode may have changed by the
            // time of the tap.
            const QString tapped = item.route;
            connect(entry, &QAbstractButton::clicked, this, [this, tapped] { onItemTapped(tapped); });
            card->addRow(entry);
            items.append({item.route, item.label, isCurrent, unavailable, entry});
        }
        column->addWidget(card);
        column->addSpacing(4);
    }

    const QString languageTitle = l.tr(QStringLiteral("widgets_app_sidebar.024"));
    sectionTitles.append(languageTitle);
    column->addWidget(sectionTitleLabel(languageTitle));
    auto* card = new SectionCard(menu);
    auto* language = new SidebarEntry(l.tr(QStringLiteral("widgets_app_sidebar.025")), "language"_icon,
                                      SidebarEntry::Look::language, card);
    language->setObjectName(QStringLiteral("sidebarLanguage"));
    connect(language, &QAbstractButton::clicked, this, [this] { ErrorHooks::detach(toggleLanguage()); });
    auto* logoutEntry = new SidebarEntry(l.tr(QStringLiteral("widgets_app_sidebar.051")), "logout"_icon,
                                         SidebarEntry::Look::logout, card);
    logoutEntry->setObjectName(QStringLiteral("sidebarLogout"));
    connect(logoutEntry, &QAbstractButton::clicked, this, [this] { ErrorHooks::detach(logout()); });
    card->addRow(language);
    card->addRow(logoutEntry);
    languageWidget = language;
    logoutWidget = logoutEntry;
    column->addWidget(card);
    column->addStretch(1);
    return menu;
}

// Works on a copy and measures textCut at the time of the call, because the answer depends on the
// rows' present size and would be stale if stored at build time. The cast is dynamic_cast as
// SidebarEntry has no Q_OBJECT of its own.
QList<AppSidebar::ShownItem> AppSidebar::shownItems() const
{
    QList<ShownItem> shown = items;
    for (ShownItem& item : shown)
        if (const auto* entry = dynamic_cast<const SidebarEntry*>(item.widget))
            item.textCut = entry->textCut();
    return shown;
}

QStringList AppSidebar::shownSectionTitles() const { return sectionTitles; }


// Does nothing for the pinned menu. A drawer asks the nearest PageScaffold above it to close it;
// one that sits in no scaffold just hides itself.
void AppSidebar::closeDrawer()
{
    if (persistent)
        return;
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget())
        if (auto* scaffold = qobject_cast<PageScaffold*>(ancestor)) {
            scaffold->closeDrawer();
            return;
        }
    hide();
}

// A tap on the page already shown only closes the drawer. This comes before any availability
// check, so the current page's row never brings up the explanation, even while it is drawn as
// unavailable.
void AppSidebar::onItemTapped(const QString& route)
{
    const QString effective = sidebarEffectiveRoute(route, OfflineSessionService::isOfflineMode());
    if (currentRouteName() == effective) {
        closeDrawer();
        return;
    }
    ErrorHooks::detach(openRoute(route));
}

// Takes the route by value, because the coroutine can outlive the button whose handler passed it
// in.
QCoro::Task<void> AppSidebar::openRoute(QString route)
{
    route = sidebarEffectiveRoute(route, OfflineSessionService::isOfflineMode());
    // The drawer stays open behind the explanation. No member is used after the await, so it does
    // not matter if the sidebar is destroyed while the message shows.
    if (!OfflineSessionService::canOpenRoute(route)) {
        const AppLocalizer l = loc(this);
        co_await AppAlertService::showInfo(this, l.tr(QStringLiteral("widgets_app_sidebar.036")),
                                           l.tr(QStringLiteral("widgets_app_sidebar.035")));
        co_return;
    }
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator)
        co_return;
    // Read before the drawer closes, so that the comparisons below use the page the tap was made
    // on.
    const QString current = currentRouteName();
    closeDrawer();
    if (current == route)
        co_return;
    // Going home from the shell route ends with the closed drawer and pushes nothing; the opposite
    // way, from "/home" to "/app-shell", is pushed.
    if (current == QLatin1String("/app-shell") && route == QLatin1String("/home"))
        co_return;
    navigator->push(route);
}

QCoro::Task<void> AppSidebar::toggleLanguage()
{
    // The switch can rebuild the menu or end with the sidebar gone, so the guard is asked before
    // this is touched again.
    LiveGuard self(this);
    co_await AppLocaleService::instance().toggleLocale();
    if (!self)
        co_return;
    closeDrawer();
}

QCoro::Task<void> AppSidebar::logout()
{
    closeDrawer();
    // A copy of the action, held until it has finished: replacing the slot meanwhile must not
    // destroy the callable whose coroutine is still running. The QPointer turns null if the
    // sidebar goes away during the logout. With no action set, only the drawer closes.
    if (const LogoutAction action = logoutSlot())
        co_await action(QPointer<QWidget>(this));
}

void AppSidebar::refreshUser() { ErrorHooks::detach(loadUser()); }

// Two steps: at most once a minute the service is asked to refresh the user, then the user it
// holds is read, whether or not that refresh ran or succeeded.
QCoro::Task<void> AppSidebar::loadUser()
{
    LiveGuard self(this);
    // A copy: the sidebar may be gone when the answers arrive.
    AuthService service = auth;
    const MonotonicTime now = Clock::monotonicNow();
    if (!lastUserRefresh || now - *lastUserRefresh >= std::chrono::seconds(userRefreshSeconds)) {
        // Stamped before the wait, so other sidebars made meanwhile do not send a request of their
        // own; a failed attempt counts too. After a refresh at second 0, a sidebar made at second
        // 59 skips it and one at second 60 asks again.
        lastUserRefresh = now;
        try {
            co_await service.tryRefreshCurrentUser();
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    std::optional<Json> fresh = co_await service.currentUser();
    if (!self)
        co_return;
    // Set before the comparison, so hasLoadedUser() turns true even when nothing changed and no
    // rebuild follows.
    userLoaded = true;
    // An equal user leaves the widgets alone, which spares the visible menu a needless rebuild
    // each time a page opens.
    if (!sidebarUserChanged(user, fresh))
        co_return;
    user = std::move(fresh);
    rebuild();
}

} // namespace pelvora
