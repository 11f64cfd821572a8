#include "app/core/widgets/page_scaffold.h"

#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/box_shadow.h"
#include "app/core/widgets/eliding_label.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/window_width_watch.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace pelvora {

namespace {

PageScaffold::ShellChrome& chromeSlot()
{
    static PageScaffold::ShellChrome chrome;
    return chrome;
}

PageScaffold::RouteNameLookup& routeNameSlot()
{
    static PageScaffold::RouteNameLookup lookup;
    return lookup;
}

PageScaffold::BackNavigation& backSlot()
{
    static PageScaffold::BackNavigation navigation;
    return navigation;
}

QString currentRouteName(const QWidget* page)
{
    const PageScaffold::RouteNameLookup& lookup = routeNameSlot();
    return lookup ? lookup(page).value_or(QString()) : QString();
}

// Closes the side menu when the dimmed page behind it is clicked.
class Scrim : public QWidget {
public:
    Scrim(QWidget* parent, std::function<void()> onClick) : QWidget(parent), onClick(std::move(onClick)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::withAlpha(AppTheme::ink, 0.32));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        onClick();
    }

private:
    std::function<void()> onClick;
};

// The look of a back arrow: it points out of the side it stands on, which is the side the page
// starts from (a page laid out right to left in both languages has it on the right in English too).
void paintBackArrow(QToolButton* arrow)
{
    const AppLocalizer texts = loc(arrow);
    arrow->setIcon(icons().icon("arrow-back"_icon, AppTheme::ink, arrow->layoutDirection()));
    arrow->setToolTip(texts.tr(QStringLiteral("shared.back")));
    arrow->setAccessibleName(arrow->toolTip());
}

// The frame's way back for a page with a header of its own: the arrow follows the language in place,
// and Escape that no widget of the page used goes back while the page is shown.
class OwnBackArrow : public QObject {
public:
    OwnBackArrow(QToolButton* arrow, QWidget* page) : QObject(page), watchedArrow(arrow), arrow(arrow), page(page)
    {
        arrow->installEventFilter(this);
        page->installEventFilter(this);
        paintBackArrow(arrow);
        connect(arrow, &QToolButton::clicked, this, [this] { goBack(); });
        watchWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Compared as objects: the arrow may be on its way out (its own destructor sends events).
        if (watched == watchedArrow && (type == QEvent::LocaleChange || type == QEvent::LayoutDirectionChange) && !arrow.isNull())
            paintBackArrow(arrow);
        else if (watched == page && (type == QEvent::Show || type == QEvent::ParentChange))
            watchWindow();
        else if (watched == keys && type == QEvent::KeyPress && page && page->isVisible()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && arrow && arrow->isVisible()) {
                goBack();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watchWindow()
    {
        QWidget* window = page ? page->window() : nullptr;
        if (window == page)
            window = nullptr; // not on a stack yet
        if (keys == window)
            return;
        if (keys)
            keys->removeEventFilter(this);
        keys = window;
        if (keys)
            keys->installEventFilter(this);
    }
    void goBack()
    {
        if (const PageScaffold::BackNavigation& navigation = backSlot(); navigation.goBack && page)
            navigation.goBack(page);
    }

    const QObject* watchedArrow;
    QPointer<QToolButton> arrow;
    QPointer<QWidget> page;
    QPointer<QWidget> keys;
};

} // namespace

void PageScaffold::useAsBackArrow(QToolButton* arrow, QWidget* page) { new OwnBackArrow(arrow, page); }

void PageScaffold::setShellChrome(ShellChrome chrome) { chromeSlot() = std::move(chrome); }

const PageScaffold::ShellChrome& PageScaffold::shellChrome() { return chromeSlot(); }

void PageScaffold::setRouteNameLookup(RouteNameLookup lookup) { routeNameSlot() = std::move(lookup); }

void PageScaffold::setBackNavigation(BackNavigation navigation) { backSlot() = std::move(navigation); }

PageScaffold::PageScaffold(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    ShadowCaster::markExplicitHost(this);
    rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);

    appBarWidget = new QWidget(this);
    appBarWidget->setObjectName(QStringLiteral("appBar"));
    appBarWidget->setFixedHeight(toolbarHeight);
    appBarLayout = new QHBoxLayout(appBarWidget);
    appBarLayout->setContentsMargins(12, 0, 12, 0);
    appBarLayout->setSpacing(4);

    leadingBox = new QWidget(appBarWidget);
    auto* leadingLayout = new QHBoxLayout(leadingBox);
    leadingLayout->setContentsMargins(0, 0, 0, 0);
    backButton = new QToolButton(leadingBox);
    backButton->setObjectName(QStringLiteral("appBarBack"));
    backButton->setIconSize(QSize(22, 22));
    backButton->setAutoRaise(true);
    backButton->setFixedSize(44, 44);
    backButton->setCursor(Qt::PointingHandCursor);
    backButton->hide();
    leadingLayout->addWidget(backButton);
    connect(backButton, &QToolButton::clicked, this, &PageScaffold::goBack);
    menuButton = new QToolButton(leadingBox);
    menuButton->setObjectName(QStringLiteral("drawerButton"));
    menuButton->setIcon(icons().icon("menu"_icon, AppTheme::ink));
    menuButton->setIconSize(QSize(22, 22));
    menuButton->setAutoRaise(true);
    menuButton->setFixedSize(44, 44);
    menuButton->setCursor(Qt::PointingHandCursor);
    menuButton->hide();
    leadingLayout->addWidget(menuButton);
    leadingLayout->addStretch();
    connect(menuButton, &QToolButton::clicked, this, &PageScaffold::openDrawer);

    // A title longer than the bar leaves is shortened at its end, whole in its tooltip.
    titleLabel = new ElidingLabel(appBarWidget);
    AppTheme::styleLabel(titleLabel, {19, 800, AppTheme::ink, 0});
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    actionsBox = new QWidget(appBarWidget);
    auto* actionsLayout = new QHBoxLayout(actionsBox);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(4);

    // The title stays centred: both sides reserve the same room.
    appBarLayout->addWidget(leadingBox);
    appBarLayout->addWidget(titleLabel, 1);
    appBarLayout->addWidget(actionsBox);

    rootLayout->addWidget(appBarWidget);
}

void PageScaffold::installChrome()
{
    if (chromeInstalled || !chromeWanted)
        return;
    chromeInstalled = true;
    const ShellChrome& chrome = shellChrome();
    if (chrome.appBarActions && actionsWanted)
        for (QWidget* action : chrome.appBarActions(appBarWidget))
            if (action) {
                actionsBox->layout()->addWidget(action);
                // The bar is already shown, so Qt would show a new action only a turn later, after
                // the boxes below were measured without it; show it now (unless its maker hid it).
                if (!action->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    action->show();
            }
    if (chrome.drawer) {
        // The side menu comes and goes as the window crosses the width of the pinned one, also
        // while this page waits under another.
        new WindowWidthWatch(this, [this] { followWindowWidth(); });
        followWindowWidth();
    }
    fitSides();
    setChromeShown(chromeShown);
}

void PageScaffold::followWindowWidth()
{
    const ShellChrome& chrome = shellChrome();
    if (!chromeInstalled || !chrome.drawer)
        return;
    const bool wanted = !chrome.drawerWanted || chrome.drawerWanted(this);
    if (wanted == (drawerWidget != nullptr))
        return;
    if (wanted) {
        drawerWidget = chrome.drawer(this, currentRouteName(this));
        if (drawerWidget) {
            drawerWidget->setParent(this);
            drawerWidget->hide();
        }
    } else {
        closeDrawer();
        drawerWidget->deleteLater();
        drawerWidget = nullptr;
    }
    refreshMenuButton();
    // Escape closes the drawer too.
    refreshBackArrow();
}

void PageScaffold::refreshMenuButton() { menuButton->setVisible(chromeShown && drawerOffered && drawerWidget); }

void PageScaffold::setDrawerOffered(bool offered)
{
    drawerOffered = offered;
    if (!offered)
        closeDrawer();
    refreshMenuButton();
}

void PageScaffold::fitSides()
{
    if (!chromeInstalled)
        return;
    // The title stays centred: both sides take the room of the wider one, and never give it back,
    // so the title does not move when a button comes and goes.
    int leading = menuButton->isHidden() ? 0 : menuButton->width();
    if (!backButton->isHidden())
        leading += backButton->width() + (leading ? leadingBox->layout()->spacing() : 0);
    const int side = qMax(qMax(actionsBox->sizeHint().width(), leading), leadingBox->minimumWidth());
    leadingBox->setFixedWidth(side);
    actionsBox->setFixedWidth(side);
}

void PageScaffold::refreshBackArrow()
{
    const BackNavigation& navigation = backSlot();
    QAbstractButton* own = ownLeadingButton();
    bool shown = !own && navigation.canGoBack && navigation.goBack && navigation.canGoBack(this);
    // A frame inside another page's frame leaves the way back to the outer one.
    for (const QWidget* up = parentWidget(); shown && up; up = up->parentWidget())
        if (qobject_cast<const PageScaffold*>(up))
            shown = false;
    if (shown)
        paintBackArrow(backButton);
    backButton->setVisible(shown);
    // Escape goes back too, once no widget of the page has used it: such a key press goes up to the
    // window, where this page catches it while it is the one shown.
    QWidget* keys = shown || own || drawerWidget ? window() : nullptr;
    if (keyWindow != keys) {
        if (keyWindow)
            keyWindow->removeEventFilter(this);
        keyWindow = keys;
        if (keys)
            keys->installEventFilter(this);
    }
    fitSides();
}

QAbstractButton* PageScaffold::ownLeadingButton() const
{
    for (int i = 0; i < appBarLayout->count(); ++i) {
        QWidget* widget = appBarLayout->itemAt(i)->widget();
        if (widget == leadingBox)
            break;
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->isHidden())
            return button;
    }
    return nullptr;
}

void PageScaffold::goBack()
{
    if (const BackNavigation& navigation = backSlot(); navigation.goBack)
        navigation.goBack(this);
}

bool PageScaffold::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == keyWindow && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && isVisible()) {
            if (drawerWidget && drawerWidget->isVisible()) {
                closeDrawer();
                return true;
            }
            if (!backButton->isHidden()) {
                goBack();
                return true;
            }
            if (QAbstractButton* own = ownLeadingButton(); own && own->isVisible() && own->isEnabled()) {
                own->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PageScaffold::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The arrow follows the language in place.
    if ((event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange) && !backButton->isHidden())
        refreshBackArrow();
}

void PageScaffold::setChromeShown(bool shown)
{
    chromeShown = shown;
    if (!shown)
        closeDrawer();
    // The boxes keep their width, so the title does not move when the chrome comes and goes. Only
    // what this hid is shown again: an action its owner hid stays hidden.
    if (shown) {
        for (const QPointer<QWidget>& action : std::exchange(hiddenActions, {}))
            if (action)
                action->show();
    } else {
        for (QWidget* action : actionsBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!action->isHidden()) {
                hiddenActions.append(action);
                action->hide();
            }
    }
    refreshMenuButton();
}

void PageScaffold::addPageAction(QWidget* action)
{
    action->setParent(actionsBox);
    actionsBox->layout()->addWidget(action);
}

void PageScaffold::setTitle(const QString& title) { static_cast<ElidingLabel*>(titleLabel)->setFullText(title); }

QString PageScaffold::title() const { return static_cast<const ElidingLabel*>(titleLabel)->fullText(); }

void PageScaffold::setBody(QWidget* body)
{
    if (bodyWidget == body)
        return;
    QWidget* old = std::exchange(bodyWidget, body);
    if (body) {
        rootLayout->addWidget(body, 1);
        // On a shown page Qt would show the new body only a turn later; until then the bar would
        // stand alone in the layout, centred on the page, under the old body. The new body takes
        // the old one's place at once instead.
        if (isVisible() && !body->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            if (old)
                body->setGeometry(old->geometry());
            body->show();
        }
    }
    retirePage(old);
}

void PageScaffold::openDrawer()
{
    if (!drawerWidget || !chromeShown || !drawerOffered)
        return;
    if (!scrim)
        scrim = new Scrim(this, [this] { closeDrawer(); });
    scrim->setGeometry(rect());
    scrim->show();
    scrim->raise();
    placeDrawer();
    drawerWidget->show();
    drawerWidget->raise();
}

void PageScaffold::closeDrawer()
{
    if (scrim)
        scrim->hide();
    if (drawerWidget)
        drawerWidget->hide();
}

void PageScaffold::placeDrawer()
{
    if (!drawerWidget)
        return;
    // 360 wide from a window of 480; narrower, the standard width of a side drawer, which leaves
    // a strip of the page to close it by.
    const int width = AppTheme::windowWidth(this) >= 480 ? qMin(360, this->width()) : qMax(0, qMin(304, this->width() - 56));
    const int x = layoutDirection() == Qt::RightToLeft ? this->width() - width : 0;
    drawerWidget->setGeometry(x, 0, width, height());
}

void PageScaffold::showEvent(QShowEvent* event)
{
    installChrome();
    // Every time it is shown: a page uncovered again may since have lost or gained a page below it.
    refreshBackArrow();
    QWidget::showEvent(event);
}

void PageScaffold::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (scrim)
        scrim->setGeometry(rect());
    if (drawerWidget && drawerWidget->isVisible())
        placeDrawer();
}

void PageScaffold::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::pageBackground);
    ShadowCaster::paintHostedShadows(this, painter);
}

void useOpenerLanguage(QWidget* page, const QWidget* opener)
{
    if (opener) {
        const AppLocalizer texts = loc(opener);
        page->setLocale(texts.locale());
        page->setLayoutDirection(texts.textDirection());
    }
    QObject::connect(&AppLocaleService::instance(), &AppLocaleService::localeChanged, page, [page] {
        if (!page->parentWidget())
            return;
        page->unsetLocale();
        page->unsetLayoutDirection();
    });
}

} // namespace pelvora
