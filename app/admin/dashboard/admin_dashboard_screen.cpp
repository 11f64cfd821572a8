/*
 * Shows the admin dashboard as one page in a stack: a loading page, a no-access card or the tabbed
 * dashboard. The first show starts loadUser(), which stores the user and the access flag, redraws,
 * and then starts the report and debt book loads. buildDashboard() creates the frame, the tab bar
 * and an empty slot per tab; the rebuild methods then fill or replace a single slot through
 * replaceTabPage(), leaving the rest of the page alone. Scrolling drives placeTabBar(), which
 * moves the one tab card between its place in the page and a header fixed to the viewport.
 */
#include "app/admin/dashboard/admin_dashboard_screen.h"

#include "app/admin/components/admin_card_frame.h"
#include "app/admin/components/admin_section_header.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/auth/app_permissions.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/services/connectivity_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>

namespace pelvora {

namespace {

using admin_page::pill;

// Makes "003" into screens_admin_dashboard_screen.003, the same key prefix adminEntriesFor() uses
// for its tile texts.
QString dashboardKey(const char* number)
{
    return QStringLiteral("screens_admin_dashboard_screen.") + QLatin1String(number);
}

// A tile as a module card: tappable as a whole.
class ModuleCard : public QWidget {
public:
    // The parameter has the same name as the member and is moved from at once, so the tap handler
    // has to say this->open to reach the stored callback.
    ModuleCard(const AdminEntry& entry, const AppLocalizer& texts, std::function<void()> open)
        : open(std::move(open))
    {
        setObjectName(QStringLiteral("adminModuleCard"));
        // Keeps the route readable on the widget, since the class itself stores only the callback.
        setProperty("route", entry.route);
        setCursor(Qt::PointingHandCursor);
        PelveraCard* card = fillWithCard(this, 12);
        card->setColor(QColor(Qt::white));
        card->setBorderColor(AppTheme::withAlpha(entry.color, 0.25));
        card->setOnTap([this] { this->open(); });
        QVBoxLayout* column = card->contentLayout();

        auto* top = new QHBoxLayout;
        auto* badge = new IconBadge(entry.icon, Qt::white, entry.color, 58, 18, card);
        badge->setIconScale(30.0 / 58);
        top->addWidget(badge);
        top->addStretch(1);
        top->addWidget(pill(entry.badge, entry.color), 0, Qt::AlignTop);
        column->addLayout(top);
        auto* title = new ClampedText(entry.title, {19, 800, entry.color, 0}, 2, card);
        title->setObjectName(QStringLiteral("adminModuleTitle"));
        column->addWidget(title);
        column->addWidget(new ClampedText(entry.subtitle, {14, 500, AppTheme::mutedText, 0}, 2, card));
        column->addStretch(1);
        auto* line = new QWidget(card);
        line->setFixedHeight(1);
        line->setAttribute(Qt::WA_StyledBackground);
        // HexArgb writes the colour as #AARRGGBB; the default name() would drop the alpha and draw
        // the line at full strength.
        line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::withAlpha(entry.color, 0.35).name(QColor::HexArgb)));
        column->addWidget(line);
        auto* openRow = new QHBoxLayout;
        openRow->addWidget(AppTheme::label(texts.tr(dashboardKey("084")), {14, 800, entry.color, 0}, card));
        openRow->addStretch(1);
        // Forward in the reading direction: left in Arabic, right in English.
        auto* arrow = new IconBadge("arrow-forward"_icon, entry.color, Qt::transparent, 22, 0, card);
        arrow->setIconScale(1.0);
        openRow->addWidget(arrow);
        column->addLayout(openRow);
    }

private:
    std::function<void()> open;
};

// A tile as a shortcut of the most used sections.
class ShortcutTile : public QWidget {
public:
    ShortcutTile(const AdminEntry& entry, std::function<void()> open) : open(std::move(open))
    {
        setObjectName(QStringLiteral("adminShortcutTile"));
        setProperty("route", entry.route);
        setCursor(Qt::PointingHandCursor);
        // Three tiles with the two 12-pixel gaps of the shortcuts row therefore need at least 3 *
        // 220 + 2 * 12 = 684 pixels.
        setMinimumWidth(220);
        setAttribute(Qt::WA_StyledBackground);
        // The selector has to match the object name set above. It also keeps the border off the
        // child widgets, which a rule without a selector would reach.
        setStyleSheet(QStringLiteral("#adminShortcutTile { background: white; border: 1px solid %1; border-radius: 18px; }")
                          .arg(AppTheme::withAlpha(entry.color, 0.45).name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        auto* badge = new IconBadge(entry.icon, entry.color, AppTheme::withAlpha(entry.color, 0.12), 38, 12, this);
        badge->setIconScale(20.0 / 38);
        row->addWidget(badge);
        row->addWidget(new ClampedText(entry.title, {14, 800, AppTheme::ink, 0}, 2, this), 1);
        auto* arrow = new IconBadge("arrow-forward"_icon, entry.color, Qt::transparent, 20, 0, this);
        arrow->setIconScale(1.0);
        row->addWidget(arrow);
    }

protected:
    // Qt delivers the release to the widget that was pressed, even when the pointer has left it.
    // The rect test thus lets the user cancel by dragging off the tile before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            open();
    }

private:
    std::function<void()> open;
};

} // namespace

// The map is ignored, and the screen is returned without a parent, so the caller has to give it
// one or delete it.
QWidget* AdminDashboardScreen::create(const QVariantMap&) { return new AdminDashboardScreen; }

AdminDashboardScreen::AdminDashboardScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminDashboardScreen"));
    stack = new QStackedLayout(this);
    // The key reloads the report only while its tab is in front. Before the dashboard exists
    // currentTab() is -1, so nothing is loaded then.
    admin_page::onRefreshKey(this, [this] {
        if (adminAccess && currentTab() == AdminCenterTab)
            ErrorHooks::detach(loadAdminReport(period));
    });
    // stack has to be set before this, because the methods that draw a page add it to the stack
    // without checking the pointer.
    redraw.now();
}

// Qt sends this event again whenever the screen is shown again; started limits the user load to
// the first time. A screen that is created but never shown loads nothing.
void AdminDashboardScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    started = true;
    ErrorHooks::detach(loadUser());
}

// Uses the user already at hand if there is one and waits only otherwise. The screen can be
// destroyed during that wait, so self is tested before any member is touched.
QCoro::Task<void> AdminDashboardScreen::loadUser()
{
    LiveGuard self(this);
    std::optional<Json> found = AuthService::peekCurrentUser();
    if (!found) {
        found = co_await auth.currentUser();
        if (!self)
            co_return;
    }
    const AppPermissions permissions = AppPermissions::fromUser(found);
    // The three members are set before the redraw because rebuild() chooses its page from
    // userLoading and adminAccess. userLoading ends even when no user was found, so the loading
    // page does not stay up.
    user = found;
    adminAccess = permissions.hasAdminWorkspaceAccess();
    userLoading = false;
    redraw.now();
    if (!adminAccess)
        co_return;
    // Neither load is awaited, so the report and the debt book do not hold each other up.
    ErrorHooks::detach(loadInitialAdminReport());
    // id points into the JSON held by user, so it is valid only as long as user is not replaced.
    // It is null without a user, and the debt book load is then not started.
    const Json* id = user ? json::find(*user, "id") : nullptr;
    if (json::hasValue(id) && permissions.canManageDebtBook())
        ErrorHooks::detach(loadInitialDebtBook(json::qtext(*id)));
}

// ---- Permissions and tiles ----------------------------------------------------------------------

QList<AdminEntry> AdminDashboardScreen::entries() const
{
    // Permissions are derived from user on every call instead of being stored, so the tiles cannot
    // lag behind a changed user.
    return adminEntriesFor(AppPermissions::fromUser(user), loc(this));
}

bool AdminDashboardScreen::canManageDebtBook() const { return AppPermissions::fromUser(user).canManageDebtBook(); }

QStringList AdminDashboardScreen::tabLabels() const
{
    QStringList labels;
    if (!tabBar)
        return labels;
    for (int i = 0; i < tabBar->count(); ++i)
        labels.append(tabBar->tabText(i));
    return labels;
}

// -1 stands for a dashboard that has not been built.
int AdminDashboardScreen::currentTab() const { return tabBar ? tabBar->currentIndex() : -1; }

// Without a tab bar the request is dropped, not remembered for later. With one, the currentChanged
// handler set in buildDashboard() switches the visible page.
void AdminDashboardScreen::setCurrentTab(int index)
{
    if (tabBar)
        tabBar->setCurrentIndex(index);
}

// The username is trimmed first, so one made of spaces counts as missing and the translated text
// 003 becomes the fallback handed to fromMap().
QString AdminDashboardScreen::displayName() const
{
    const AppLocalizer texts = loc(this);
    const QString username = user ? json::qtext(json::find(*user, "username")).value_or(QString()).trimmed() : QString();
    const QString fallback = username.isEmpty() ? texts.tr(dashboardKey("003")) : username;
    return UserDisplayName::fromMap(user ? &*user : nullptr, fallback);
}

void AdminDashboardScreen::openTile(const QString& route) { admin_page::openRoute(this, route); }

void AdminDashboardScreen::showHelp()
{
    const AppLocalizer texts = loc(this);
    ErrorHooks::detach(AppAlertService::showInfo(this, texts.tr(dashboardKey("058")), texts.tr(dashboardKey("057"))));
}

// ---- The page -----------------------------------------------------------------------------------

void AdminDashboardScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    QWidget* page = nullptr;
    // Loading is tested first because adminAccess says nothing until loadUser() has finished.
    if (userLoading) {
        page = new PelveraPageLoadingScaffold;
    } else if (!adminAccess) {
        auto* frame = new PageScaffold;
        frame->setObjectName(QStringLiteral("adminDashboardNoAccess"));
        frame->setTitle(texts.text(QStringLiteral("لوحة الإدارة"), QStringLiteral("Admin dashboard")));
        frame->setBody(admin_page::centred(
            admin_page::messageCard("lock"_icon, texts.tr(dashboardKey("020")), AppTheme::hint)));
        page = frame;
    } else {
        // buildDashboard() retires the old page and puts its own into the stack, so the shared
        // swap below must not run as well.
        buildDashboard();
        return;
    }
    retirePage(shownPage);
    shownPage = page;
    stack->addWidget(page);
    stack->setCurrentWidget(page);
}

// Each call makes a new frame and points scroll, tabBar, tabCard, tabAnchor, pinnedHeader and
// tabSlot at its parts. The new bar starts on its first tab, whichever tab was selected before.
void AdminDashboardScreen::buildDashboard()
{
    const AppLocalizer texts = loc(this);
    auto* frame = new PageScaffold;
    frame->setObjectName(QStringLiteral("adminDashboardPage"));
    frame->setTitle(texts.text(QStringLiteral("لوحة الإدارة"), QStringLiteral("Admin dashboard")));
    admin_page::addAppBarButton(frame, "info"_icon, texts.tr(dashboardKey("056")), [this] { showHelp(); });

    QVBoxLayout* column = nullptr;
    QScrollArea* scrollArea = nullptr;
    frame->setBody(admin_page::scrollingBody(&column, &scrollArea));
    scroll = scrollArea;
    column->setSpacing(0);
    column->addWidget(buildHero(displayName(), int(entries().size())));
    column->addSpacing(24);

    auto* barCard = new PelveraCard;
    barCard->setObjectName(QStringLiteral("adminDashboardTabs"));
    barCard->setPadding(QMargins(8, 6, 8, 6));
    tabBar = new QTabBar(barCard);
    tabBar->setObjectName(QStringLiteral("adminDashboardTabBar"));
    tabBar->setExpanding(false);
    tabBar->setDrawBase(false);
    tabBar->setUsesScrollButtons(true);
    tabBar->setIconSize(QSize(20, 20));
    // The first label is the same in both languages.
    tabBar->addTab(icons().icon("analytics"_icon, AppTheme::primaryTeal), QStringLiteral("مركز الإدارة"));
    // Tabs are addressed by index elsewhere, so the order of these calls has to agree with
    // AdminCenterTab, ModulesTab and DebtBookTab. The optional tab goes last, so leaving it out
    // shifts no other index.
    tabBar->addTab(icons().icon("dashboard"_icon, AppTheme::primaryTeal), texts.tr(dashboardKey("050")));
    if (canManageDebtBook())
        tabBar->addTab(icons().icon("book"_icon, AppTheme::primaryTeal), texts.tr(dashboardKey("034")));
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(tabBar);
    barRow->addStretch(1);
    barCard->contentLayout()->addLayout(barRow);
    tabCard = barCard;
    // The bar's place in the page; while the bar is pinned it keeps the bar's height.
    tabAnchor = new QWidget;
    auto* anchorLayout = new QVBoxLayout(tabAnchor);
    anchorLayout->setContentsMargins(0, 0, 0, 0);
    anchorLayout->addWidget(barCard);
    column->addWidget(tabAnchor);
    column->addSpacing(16);
    // A child of the viewport, not of the scrolled content, so it stays put while the page moves
    // beneath it. The filled background hides the content passing under it.
    pinnedHeader = new QWidget(scrollArea->viewport());
    pinnedHeader->setObjectName(QStringLiteral("adminPinnedTabs"));
    pinnedHeader->setAutoFillBackground(true);
    QPalette background = pinnedHeader->palette();
    background.setColor(QPalette::Window, AppTheme::pageBackground);
    pinnedHeader->setPalette(background);
    auto* pinnedLayout = new QVBoxLayout(pinnedHeader);
    pinnedLayout->setContentsMargins(0, 0, 0, 16);
    pinnedHeader->hide();
    connect(scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTabBar(); });

    auto* pages = new QWidget;
    tabSlot = new QVBoxLayout(pages);
    tabSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pages);
    column->addStretch(1);
    // One empty slot per tab: replaceTabPage() refuses an index beyond this list and reads null as
    // a page not yet built.
    tabPages.clear();
    for (int i = 0; i < tabBar->count(); ++i)
        tabPages.append(nullptr);

    // The first addTab() already made its tab current, before this connection existed. The initial
    // visibility therefore comes from replaceTabPage(), and this handler covers later changes.
    connect(tabBar, &QTabBar::currentChanged, this, [this](int index) {
        for (int i = 0; i < tabPages.size(); ++i)
            if (tabPages[i])
                tabPages[i]->setVisible(i == index);
    });

    retirePage(shownPage);
    shownPage = frame;
    stack->addWidget(frame);
    stack->setCurrentWidget(frame);

    // Filling comes last because replaceTabPage() needs tabSlot, tabPages and tabBar from the
    // steps above.
    rebuildAdminCenter();
    rebuildModules();
    if (canManageDebtBook())
        rebuildDebtBook();
}

// Also false while the screen itself is hidden, since isVisible() needs every ancestor to be
// visible.
bool AdminDashboardScreen::isTabBarPinned() const { return pinnedHeader && pinnedHeader->isVisible(); }

// The tab bar stays at the top of the view once the hero has scrolled away.
void AdminDashboardScreen::placeTabBar()
{
    if (!scroll || !tabAnchor || !tabCard || !pinnedHeader)
        return;
    QWidget* viewport = scroll->viewport();
    // The anchor's position within the visible area. If it starts 300 pixels down the page and the
    // page is scrolled by 320, y is -20 and the bar is pinned; at exactly 0 it still sits in the
    // page.
    const QPoint anchor = tabAnchor->mapTo(viewport, QPoint(0, 0));
    const bool pin = anchor.y() < 0;
    if (pin && !pinnedHeader->isVisible()) {
        // The height is frozen while the card is still inside. Without this the emptied anchor
        // would collapse and the content below would jump up by the bar's height.
        tabAnchor->setFixedHeight(tabAnchor->height());
        // Adding the card to the other layout also takes it out of the anchor's, so one tab bar
        // serves both places and keeps its selection.
        pinnedHeader->layout()->addWidget(tabCard);
        pinnedHeader->show();
        pinnedHeader->raise();
    } else if (!pin && pinnedHeader->isVisible()) {
        pinnedHeader->hide();
        tabAnchor->layout()->addWidget(tabCard);
        // setFixedHeight() set both limits, so both are released to let the anchor follow the
        // card's own height again.
        tabAnchor->setMinimumHeight(0);
        tabAnchor->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // Done on each scroll step while pinned, not just on the change, so x and width follow the
    // anchor. The extra 16 is the header's bottom margin: an anchor 52 high gives a header of 68.
    if (pin)
        pinnedHeader->setGeometry(anchor.x(), 0, tabAnchor->width(), tabAnchor->height() + 16);
}

void AdminDashboardScreen::replaceTabPage(int index, QWidget* page)
{
    if (!tabSlot || index >= tabPages.size())
        return;
    QWidget* old = tabPages[index];
    if (old) {
        // The layout hands back the old page's item, which is ours to delete.
        delete tabSlot->replaceWidget(old, page);
        retirePage(old);
    } else {
        // Pages stand in tab order.
        int position = 0;
        // Counts the filled slots before this one, since empty slots have no widget in the layout.
        // With slot 0 filled and slot 1 empty, a page for index 2 is inserted at position 1.
        for (int i = 0; i < index; ++i)
            if (tabPages[i])
                ++position;
        tabSlot->insertWidget(position, page);
    }
    tabPages[index] = page;
    // The pages share one layout, and a hidden one takes no room there. A page rebuilt for a tab
    // in the background therefore stays hidden until its tab is chosen.
    page->setVisible(tabBar->currentIndex() == index);
}

void AdminDashboardScreen::rebuildAdminCenter()
{
    if (adminAccess && tabBar)
        replaceTabPage(AdminCenterTab, buildAdminCenterTab());
}

void AdminDashboardScreen::rebuildModules()
{
    if (adminAccess && tabBar)
        replaceTabPage(ModulesTab, buildModulesTab());
}

void AdminDashboardScreen::rebuildDebtBook()
{
    // The count test keeps out users without the debt book permission, for whom buildDashboard()
    // adds no third tab and no slot.
    if (adminAccess && tabBar && tabBar->count() > DebtBookTab)
        replaceTabPage(DebtBookTab, buildDebtBookTab());
}

// Name and tile count are fixed when the card is made; rebuildModules() does not touch them, so
// only a new dashboard updates the hero.
QWidget* AdminDashboardScreen::buildHero(const QString& name, int tiles)
{
    const AppLocalizer texts = loc(this);
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("adminDashboardHero"));
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setColorAt(0, admin_report::slate);
    gradient.setColorAt(1, admin_report::teal);
    card->setGradient(gradient);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(10);
    auto* badge = new IconBadge("supervised-user"_icon, Qt::white, QColor(255, 255, 255, 40), 56, 18, card);
    column->addWidget(badge);
    column->addWidget(AppTheme::label(texts.tr(dashboardKey("002")), {24, 900, Qt::white, 0}, card));
    auto* nameLabel = AppTheme::label(name, {16, 600, QColor(255, 255, 255, 220), 0}, card);
    nameLabel->setObjectName(QStringLiteral("adminHeroName"));
    column->addWidget(nameLabel);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(pill(name, Qt::white, "supervised-user"_icon));
    auto* count = pill(texts.tr(dashboardKey("053"), {{QStringLiteral("count"), QString::number(tiles)}}), Qt::white,
                       "dashboard"_icon);
    count->setObjectName(QStringLiteral("adminHeroModules"));
    chips->addWidget(count);
    chips->addStretch(1);
    column->addLayout(chips);
    return card;
}

QWidget* AdminDashboardScreen::buildModulesTab()
{
    const AppLocalizer texts = loc(this);
    // Taken once, so the count in the pill, the shortcuts and the grid agree. The shortcuts repeat
    // the first three tiles of the grid, which are those with the smallest priorities.
    const QList<AdminEntry> tiles = entries();
    const QString count = QString::number(tiles.size());
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("adminModulesTab"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* sectionPill = pill(texts.tr(dashboardKey("052"), {{QStringLiteral("count"), count}}), AppTheme::primaryTeal);
    sectionPill->setObjectName(QStringLiteral("adminSectionPill"));
    column->addWidget(new AdminSectionHeader(texts.tr(dashboardKey("050")), texts.tr(dashboardKey("051")),
                                             "dashboard"_icon, sectionPill, nullptr, 640));
    // Without tiles the shortcuts card is left out, while the panel below is still added with an
    // empty grid.
    if (!tiles.isEmpty()) {
        auto* shortcuts = new PelveraCard;
        shortcuts->setObjectName(QStringLiteral("adminShortcuts"));
        shortcuts->setColor(AppTheme::selectedFill);
        QVBoxLayout* inner = shortcuts->contentLayout();
        inner->setSpacing(8);
        inner->addWidget(AppTheme::label(texts.tr(dashboardKey("093")), {17, 800, AppTheme::ink, 0}));
        auto* note = AppTheme::label(texts.tr(dashboardKey("094")), {13, 500, AppTheme::mutedText, 1.5});
        note->setWordWrap(true);
        inner->addWidget(note);
        auto* grid = new QHBoxLayout;
        grid->setSpacing(12);
        for (qsizetype i = 0; i < qMin<qsizetype>(3, tiles.size()); ++i) {
            // Copied for the callback, which runs long after the local tiles list is gone.
            const QString route = tiles[i].route;
            auto* tile = new ShortcutTile(tiles[i], [this, route] { openTile(route); });
            tile->setFixedHeight(72);
            grid->addWidget(tile, 1);
        }
        // Empty stretch stands in for the missing tiles: a single tile gets a stretch of 2 beside
        // it and keeps about a third of the row instead of filling it.
        if (tiles.size() < 3)
            grid->addStretch(3 - int(tiles.size()));
        inner->addSpacing(6);
        inner->addLayout(grid);
        column->addWidget(shortcuts);
    }
    auto* panel = new PelveraCard;
    panel->setObjectName(QStringLiteral("adminModulesPanel"));
    panel->setColor(AppTheme::softFill);
    panel->setShadowLevel(PelveraShadowLevel::none);
    auto* grid = new admin_page::TileGrid(
        [](int width) {
            // Both comparisons are strict: a width of 1120 gives the pair 2 and 320, and a width
            // of 740 gives 1 and 340.
            if (width > 1120)
                return std::pair{3, 300};
            if (width > 740)
                return std::pair{2, 320};
            return std::pair{1, 340};
        },
        14);
    grid->setObjectName(QStringLiteral("adminModulesGrid"));
    for (const AdminEntry& entry : tiles) {
        const QString route = entry.route;
        grid->addTile(new ModuleCard(entry, texts, [this, route] { openTile(route); }));
    }
    panel->contentLayout()->addWidget(grid);
    column->addWidget(panel);
    return page;
}

} // namespace pelvora
