#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPixmap;
class QStackedLayout;

namespace pelvora {

namespace detail {
class Event;
}
class PageTransition;

// The application's one navigator: a stack of pages in the main window, each opened by route name
// with a map of arguments. The route table (a builder from name and arguments to a named page)
// belongs to the shell; a name the builder gives no page for opens nothing. Removed pages are
// deleted later, so coroutines of a page that went away must check a QPointer to it after every
// co_await. While the navigator is shown, a new page fades in sliding from the right in 170 ms
// and a popped one fades out the same way in 130 ms; the page underneath does not move.
class Navigator : public QWidget {
    Q_OBJECT

public:
    // What the route table makes of a request: the route's own name (which may differ from the
    // requested one) and its page; no page opens nothing.
    struct BuiltRoute {
        QString name;
        QWidget* page = nullptr;
    };
    using RouteBuilder = std::function<BuiltRoute(const QString& name, const QVariantMap& arguments)>;
    // A plain factory: the route keeps the requested name.
    using RouteFactory = std::function<QWidget*(const QString& name, const QVariantMap& arguments)>;
    // Kept routes of pushNamedAndRemoveUntil: true keeps the route and every route below it.
    using RoutePredicate = std::function<bool(const QString& name)>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    void setRouteBuilder(RouteBuilder builder);
    void setRouteFactory(RouteFactory factory);
    bool hasRouteFactory() const { return static_cast<bool>(builder); }

    // Each returns false, changing nothing, when the builder gives no page for the name.
    bool push(const QString& name, const QVariantMap& arguments = {});
    bool pushReplacement(const QString& name, const QVariantMap& arguments = {});
    // Removes routes from the top until `keep` holds for one (none given: removes them all), then
    // pushes the new route.
    bool pushNamedAndRemoveUntil(const QString& name, const QVariantMap& arguments = {}, RoutePredicate keep = {});
    // A page its opener built itself, outside the route table and its guards. It has no route
    // name and no arguments, so nothing it was given is kept with the stack or seen by observers.
    void pushPage(QWidget* page);
    void pushReplacementPage(QWidget* page);
    // Pushes and completes once that route has left the stack (popped, replaced or removed);
    // throws std::runtime_error when nothing could be opened.
    QCoro::Task<void> pushAndWait(QString name, QVariantMap arguments = {});
    // pushPage, completing once that page has left the stack.
    QCoro::Task<void> pushPageAndWait(QWidget* page);
    // Removes the top route; the last route stays. False when there was nothing to pop.
    bool pop();
    // Pops until the top route's name is `name` (or one route is left).
    void popUntil(const QString& name);
    bool canPop() const { return routes.size() > 1; }

    QString currentRouteName() const; // empty when no route is open
    QVariantMap currentArguments() const;
    QWidget* currentPage() const;
    QStringList routeNames() const; // bottom to top
    QList<QWidget*> pages() const;  // bottom to top
    int depth() const { return int(routes.size()); }
    // The name of the route whose page holds `widget` (the page itself or anything inside it).
    std::optional<QString> routeNameOf(const QWidget* widget) const;
    // The route page that holds `widget`, or null.
    QWidget* pageOf(const QWidget* widget) const;

    // While the fade between two pages runs (it ends on its own; tests wait for it before a picture).
    bool isInTransition() const;
    static constexpr int forwardTransitionMs = 170;
    static constexpr int reverseTransitionMs = 130;
    // The share of the width a page slides over.
    static constexpr double transitionOffset = 0.025;

signals:
    // After every change of the top route (push, replacement, removal, pop).
    void routeChanged(const QString& current, const QString& previous);

private:
    struct Route {
        QString name;
        QVariantMap arguments;
        QPointer<QWidget> page;
        std::shared_ptr<detail::Event> left;
    };

    std::optional<BuiltRoute> build(const QString& name, const QVariantMap& arguments) const;
    void removeTop();
    void append(BuiltRoute route, const QVariantMap& arguments);
    void place(BuiltRoute route, const QVariantMap& arguments, bool replaceTop);
    void showTop(const QString& previous);
    void animateForward(const QPixmap& before);
    void animateReverse(const QPixmap& before);
    static void announceLeft(std::shared_ptr<detail::Event> left);

    RouteBuilder builder;
    QStackedLayout* stack;
    QList<Route> routes;
    PageTransition* transition;
};

// The navigator that holds `widget`, else the application's.
Navigator* navigatorOf(const QWidget* widget);

// How every builder reads its route arguments: a flag is on only when its value is the boolean
// true; a text is the text form of a present, non-null value (a number gives its decimal text).
namespace route_args {
bool flag(const QVariantMap& arguments, const QString& key);
std::optional<QString> text(const QVariantMap& arguments, const QString& key);
} // namespace route_args

} // namespace pelvora
