#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace pelvora {

// The application's one navigator: a stack of pages in the main window, each opened by route name
// with a map of arguments. The route table (a factory from name and arguments to a page) belongs to
// the shell; a name the factory does not know opens nothing. Removed pages are deleted later, so
// coroutines of a page that went away must check a QPointer to it after every co_await.
class Navigator : public QWidget {
    Q_OBJECT

public:
    using RouteFactory = std::function<QWidget*(const QString& name, const QVariantMap& arguments)>;
    // Kept routes of pushNamedAndRemoveUntil: true keeps the route and every route below it.
    using RoutePredicate = std::function<bool(const QString& name)>;

    struct Route {
        QString name;
        QVariantMap arguments;
        QPointer<QWidget> page;
    };

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    void setRouteFactory(RouteFactory factory);
    bool hasRouteFactory() const { return static_cast<bool>(factory); }

    // Each returns false, changing nothing, when the factory builds no page for the name.
    bool push(const QString& name, const QVariantMap& arguments = {});
    bool pushReplacement(const QString& name, const QVariantMap& arguments = {});
    // Removes routes from the top until `keep` holds for one (none given: removes them all), then
    // pushes the new route.
    bool pushNamedAndRemoveUntil(const QString& name, const QVariantMap& arguments = {}, RoutePredicate keep = {});
    // Removes the top route; the last route stays. False when there was nothing to pop.
    bool pop();
    // Pops until the top route's name is `name` (or one route is left).
    void popUntil(const QString& name);
    bool canPop() const { return routes.size() > 1; }

    QString currentRouteName() const; // empty when no route is open
    QVariantMap currentArguments() const;
    QWidget* currentPage() const;
    QStringList routeNames() const; // bottom to top
    int depth() const { return int(routes.size()); }
    // The name of the route whose page holds `widget` (the page itself or anything inside it).
    std::optional<QString> routeNameOf(const QWidget* widget) const;

signals:
    // After every change of the top route (push, replacement, removal, pop).
    void routeChanged(const QString& current, const QString& previous);

private:
    QWidget* build(const QString& name, const QVariantMap& arguments) const;
    void removeTop();
    void show(const QString& previous);

    RouteFactory factory;
    QStackedLayout* stack;
    QList<Route> routes;
};

} // namespace pelvora
