/*
 * Keeps a stack of route pages in one widget and changes its top by route name or with a ready
 * page. A change reads the old name and takes a picture of the old page, edits the route list and
 * the layout together, lets showTop switch pages and emit routeChanged, and then plays a
 * PageTransition over pages that have already switched. Each route entry carries an event that
 * fires after the entry has left, and the waiting coroutines resume on it. Static initialization
 * also connects PageScaffold's back arrow to this stack.
 */
#include "app/services/navigator.h"

#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/widgets/page_scaffold.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <stdexcept>

namespace pelvora {

// Paints a route change over the stack for its short duration: the page that was on top stays
// still underneath while the new page fades and slides in, or the popped page fades and slides
// out over the revealed one. It works on pictures of the pages, so the live pages below are laid
// out and usable at once; it never takes input.
class PageTransition : public QWidget {
public:
    // The parent must not be null: the overlay watches its resize events and copies its size,
    // since no layout manages the overlay.
    explicit PageTransition(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Whatever is not painted stays see-through. A reverse run depends on this, because the
        // revealed page under the fading picture is the live one.
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
        animation.setStartValue(0.0);
        animation.setEndValue(1.0);
        QObject::connect(&animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
        QObject::connect(&animation, &QVariantAnimation::finished, this, [this] { finish(); });
        parent->installEventFilter(this);
    }

    // `under` is the page that was on top before the change (may be null), `over` the page that
    // moves: the new top page forward, the popped page in reverse.
    void start(QPixmap under, QPixmap over, bool forwardDirection)
    {
        // A change made while the last transition still plays cuts it short, and the new pictures
        // replace the old ones.
        animation.stop();
        below = std::move(under);
        moving = std::move(over);
        forward = forwardDirection;
        animation.setDuration(forward ? Navigator::forwardTransitionMs : Navigator::reverseTransitionMs);
        setGeometry(parentWidget()->rect());
        show();
        // Pages are added to the navigator after this overlay was created, so without raising it
        // they would cover it.
        raise();
        animation.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // The base class returns false, so the parent still handles its own resize.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        const double progress = animation.currentValue().toDouble();
        // Forward runs 0 to 1 eased out; reverse runs 1 to 0 eased in.
        const double eased = forward ? QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress)
                                     : QEasingCurve(QEasingCurve::InCubic).valueForProgress(1.0 - progress);
        QPainter painter(this);
        // Drawn at full opacity, before setOpacity, to hide the live new page, which is already
        // current underneath. Otherwise that page would show through its own fading picture.
        if (forward && !below.isNull())
            painter.drawPixmap(0, 0, below);
        painter.setOpacity(eased);
        const double offset = (1.0 - eased) * Navigator::transitionOffset * width();
        painter.drawPixmap(QPointF(offset, 0), moving);
    }

private:
    void finish()
    {
        // Hiding is also what ends the state that isInTransition reports. Dropping the pictures
        // frees memory the size of two pages.
        hide();
        below = QPixmap();
        moving = QPixmap();
    }

    QVariantAnimation animation;
    QPixmap below;
    QPixmap moving;
    bool forward = true;
};

// Asks whether the overlay was explicitly hidden, not whether it can be seen, so the answer does
// not depend on the window being on screen.
bool Navigator::isInTransition() const { return !transition->isHidden(); }

Navigator::Navigator(QWidget* parent)
    : QWidget(parent), stack(new QStackedLayout(this)), transition(new PageTransition(this))
{
    stack->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator()
{
    // Whoever waits for a route hears that it is gone with the navigator.
    for (Route& route : routes)
        announceLeft(route.left);
}

void Navigator::setRouteBuilder(RouteBuilder value) { builder = std::move(value); }

void Navigator::setRouteFactory(RouteFactory factory)
{
    // Wrapping an empty factory would give a builder that looks set to hasRouteFactory and throws
    // when called, so an empty one clears the builder instead.
    if (!factory) {
        builder = nullptr;
        return;
    }
    builder = [factory = std::move(factory)](const QString& name, const QVariantMap& arguments) {
        return BuiltRoute{name, factory(name, arguments)};
    };
}

// Both failures, no builder and no page, end in an empty result before the stack is touched, so
// callers need one check to leave everything as it was.
std::optional<Navigator::BuiltRoute> Navigator::build(const QString& name, const QVariantMap& arguments) const
{
    if (!builder) {
        qWarning("Navigator: no route table, cannot open %s", qPrintable(name));
        return std::nullopt;
    }
    BuiltRoute built = builder(name, arguments);
    if (!built.page) {
        qWarning("Navigator: no route named %s", qPrintable(name));
        return std::nullopt;
    }
    return built;
}

// The lambda holds its own share of the event, so it can still fire after the route entry, or the
// navigator itself, is gone.
void Navigator::announceLeft(std::shared_ptr<detail::Event> left)
{
    // Later, so that nobody resumes inside a change of the stack.
    if (left)
        QTimer::singleShot(0, [left] { left->fire(); });
}

void Navigator::removeTop()
{
    // The entry leaves the list before its page is hidden, so code reached by the hide event
    // already sees the shorter stack.
    Route route = routes.takeLast();
    // Null when the page was deleted elsewhere; the entry must still go and its waiters must still
    // be told.
    if (route.page) {
        stack->removeWidget(route.page);
        route.page->hide();
        // Not deleted at once, because the pop may come from a click handler of a button inside
        // this very page.
        route.page->deleteLater();
    }
    announceLeft(route.left);
}

void Navigator::append(BuiltRoute route, const QVariantMap& arguments)
{
    routes.append({route.name, arguments, route.page, std::make_shared<detail::Event>()});
    // The layout makes the page a child of the navigator, which from then on owns it.
    stack->addWidget(route.page);
}

namespace {

// The page frame's back arrow: only the navigator knows whether the page holding it has one below
// it to go back to.
[[maybe_unused]] const bool backNavigationInstalled = [] {
    PageScaffold::setBackNavigation(
        {[](const QWidget* widget) {
             Navigator* navigator = navigatorOf(widget);
             QWidget* page = navigator ? navigator->pageOf(widget) : nullptr;
             // Index 0 is the bottom page. The question is about the page that holds the widget,
             // not the top one, so a covered page gets its own answer.
             return page && navigator->pages().indexOf(page) > 0;
         },
         [](const QWidget* widget) {
             Navigator* navigator = navigatorOf(widget);
             // Acts for the page on top and no other. After a first click has popped a page, a
             // second click from it finds no route holding the widget and does nothing.
             if (navigator && navigator->canPop() && navigator->pageOf(widget) == navigator->currentPage())
                 navigator->pop();
         }});
    return true;
}();

QPixmap snapshot(QWidget* page, const QWidget* navigator)
{
    // A null picture means there is nothing to show, as with an empty stack or a hidden navigator;
    // the transition code checks for it.
    if (!page || !navigator->isVisible() || navigator->width() <= 0)
        return QPixmap();
    return page->grab();
}

} // namespace

// Runs after the route list has changed, so currentRouteName is already the new name and the
// caller must have read the previous one beforehand.
void Navigator::showTop(const QString& previous)
{
    if (QWidget* page = currentPage()) {
        stack->setCurrentWidget(page);
        page->setFocus();
    }
    emit routeChanged(currentRouteName(), previous);
}

void Navigator::animateForward(const QPixmap& before)
{
    QWidget* page = currentPage();
    if (!page || !isVisible() || width() <= 0)
        return;
    // The layout may not have sized the new page yet, and grab would then take a picture of the
    // wrong size.
    page->setGeometry(rect());
    transition->start(before, page->grab(), true);
}

void Navigator::animateReverse(const QPixmap& before)
{
    if (!before.isNull() && isVisible())
        transition->start(QPixmap(), before, false);
}

void Navigator::place(BuiltRoute route, const QVariantMap& arguments, bool replaceTop)
{
    const QString previous = currentRouteName();
    const QPixmap before = snapshot(currentPage(), this);
    // On an empty stack a replacement is a plain push.
    if (replaceTop && !routes.isEmpty())
        removeTop();
    append(std::move(route), arguments);
    showTop(previous);
    animateForward(before);
}

bool Navigator::push(const QString& name, const QVariantMap& arguments)
{
    std::optional<BuiltRoute> built = build(name, arguments);
    if (!built)
        return false;
    place(*built, arguments, false);
    return true;
}

bool Navigator::pushReplacement(const QString& name, const QVariantMap& arguments)
{
    std::optional<BuiltRoute> built = build(name, arguments);
    if (!built)
        return false;
    place(*built, arguments, true);
    return true;
}

void Navigator::pushPage(QWidget* page) { place({QString(), page}, {}, false); }

void Navigator::pushReplacementPage(QWidget* page) { place({QString(), page}, {}, true); }

bool Navigator::pushNamedAndRemoveUntil(const QString& name, const QVariantMap& arguments, RoutePredicate keep)
{
    // Build first: a name that opens nothing leaves the stack as it was.
    std::optional<BuiltRoute> built = build(name, arguments);
    if (!built)
        return false;
    const QString previous = currentRouteName();
    const QPixmap before = snapshot(currentPage(), this);
    // With /home, /a and /b open, a predicate that accepts "/home" removes /b and then /a. Pages
    // opened by pushPage are offered to it with an empty name.
    while (!routes.isEmpty() && !(keep && keep(routes.last().name)))
        removeTop();
    append(*built, arguments);
    showTop(previous);
    animateForward(before);
    return true;
}

QCoro::Task<void> Navigator::pushAndWait(QString name, QVariantMap arguments)
{
    if (!push(name, arguments))
        throw std::runtime_error("Navigator: no route named " + name.toStdString());
    // Held here: the route entry may be gone by the time it fires.
    const std::shared_ptr<detail::Event> left = routes.last().left;
    co_await left->wait();
}

QCoro::Task<void> Navigator::pushPageAndWait(QWidget* page)
{
    // Unlike a named push this has no lookup that can fail, so there is always an entry to wait
    // for.
    pushPage(page);
    const std::shared_ptr<detail::Event> left = routes.last().left;
    co_await left->wait();
}

bool Navigator::pop()
{
    if (!canPop())
        return false;
    const QString previous = currentRouteName();
    const QPixmap before = snapshot(currentPage(), this);
    removeTop();
    showTop(previous);
    animateReverse(before);
    return true;
}

void Navigator::popUntil(const QString& name)
{
    // Already being there must not emit routeChanged or start a transition.
    if (!canPop() || currentRouteName() == name)
        return;
    const QString previous = currentRouteName();
    const QPixmap before = snapshot(currentPage(), this);
    // A name that is not on the stack pops down to the bottom route: /home, /a, /b with "/x"
    // leaves /home. Several removals still give one signal and one transition.
    while (canPop() && currentRouteName() != name)
        removeTop();
    showTop(previous);
    animateReverse(before);
}

QString Navigator::currentRouteName() const { return routes.isEmpty() ? QString() : routes.last().name; }

QVariantMap Navigator::currentArguments() const { return routes.isEmpty() ? QVariantMap() : routes.last().arguments; }

QWidget* Navigator::currentPage() const { return routes.isEmpty() ? nullptr : routes.last().page.data(); }

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const Route& route : routes)
        names.append(route.name);
    return names;
}

QList<QWidget*> Navigator::pages() const
{
    QList<QWidget*> list;
    for (const Route& route : routes)
        list.append(route.page.data());
    return list;
}

// Climbs from the widget through its parents until one is a route page, and goes no higher than
// this navigator. A page already removed but not yet deleted is still a child widget, yet it gives
// null because its entry is gone.
QWidget* Navigator::pageOf(const QWidget* widget) const
{
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        for (const Route& route : routes)
            if (route.page == current)
                return route.page.data();
        if (current == this)
            break;
    }
    return nullptr;
}

// No value means the widget is in no route page; an empty name means it is in a page opened
// without a route.
std::optional<QString> Navigator::routeNameOf(const QWidget* widget) const
{
    const QWidget* page = pageOf(widget);
    if (!page)
        return std::nullopt;
    for (const Route& route : routes)
        if (route.page == page)
            return route.name;
    return std::nullopt;
}

Navigator* navigatorOf(const QWidget* widget)
{
    // Starts at the parent, so a navigator passed in does not find itself. A widget outside any
    // navigator falls through to the application's.
    for (QWidget* current = widget ? widget->parentWidget() : nullptr; current; current = current->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(current))
            return navigator;
    return AppAlertService::navigator();
}

// ---- Route arguments ----

bool route_args::flag(const QVariantMap& arguments, const QString& key)
{
    const QVariant value = arguments.value(key);
    // The type is checked because toBool would also accept the text "true" or the number 1.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<QString> route_args::text(const QVariantMap& arguments, const QString& key)
{
    // A missing key and a null value read the same, as no text.
    const auto it = arguments.constFind(key);
    if (it == arguments.constEnd() || it->isNull())
        return std::nullopt;
    return it->toString();
}

} // namespace pelvora
