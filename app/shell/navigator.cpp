#include "app/shell/navigator.h"

#include <QStackedLayout>

namespace pelvora {

Navigator::Navigator(QWidget* parent) : QWidget(parent), stack(new QStackedLayout(this))
{
    stack->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator() = default;

void Navigator::setRouteFactory(RouteFactory value) { factory = std::move(value); }

QWidget* Navigator::build(const QString& name, const QVariantMap& arguments) const
{
    if (!factory) {
        qWarning("Navigator: no route table, cannot open %s", qPrintable(name));
        return nullptr;
    }
    QWidget* page = factory(name, arguments);
    if (!page)
        qWarning("Navigator: no route named %s", qPrintable(name));
    return page;
}

void Navigator::removeTop()
{
    Route route = routes.takeLast();
    if (route.page) {
        stack->removeWidget(route.page);
        route.page->hide();
        route.page->deleteLater();
    }
}

void Navigator::show(const QString& previous)
{
    if (QWidget* page = currentPage()) {
        stack->setCurrentWidget(page);
        page->setFocus();
    }
    emit routeChanged(currentRouteName(), previous);
}

bool Navigator::push(const QString& name, const QVariantMap& arguments)
{
    QWidget* page = build(name, arguments);
    if (!page)
        return false;
    const QString previous = currentRouteName();
    routes.append({name, arguments, page});
    stack->addWidget(page);
    show(previous);
    return true;
}

bool Navigator::pushReplacement(const QString& name, const QVariantMap& arguments)
{
    QWidget* page = build(name, arguments);
    if (!page)
        return false;
    const QString previous = currentRouteName();
    if (!routes.isEmpty())
        removeTop();
    routes.append({name, arguments, page});
    stack->addWidget(page);
    show(previous);
    return true;
}

bool Navigator::pushNamedAndRemoveUntil(const QString& name, const QVariantMap& arguments, RoutePredicate keep)
{
    // Build first: a name that opens nothing leaves the stack as it was.
    QWidget* page = build(name, arguments);
    if (!page)
        return false;
    const QString previous = currentRouteName();
    while (!routes.isEmpty() && !(keep && keep(routes.last().name)))
        removeTop();
    routes.append({name, arguments, page});
    stack->addWidget(page);
    show(previous);
    return true;
}

bool Navigator::pop()
{
    if (!canPop())
        return false;
    const QString previous = currentRouteName();
    removeTop();
    show(previous);
    return true;
}

void Navigator::popUntil(const QString& name)
{
    if (!canPop() || currentRouteName() == name)
        return;
    const QString previous = currentRouteName();
    while (canPop() && currentRouteName() != name)
        removeTop();
    show(previous);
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

std::optional<QString> Navigator::routeNameOf(const QWidget* widget) const
{
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        for (const Route& route : routes)
            if (route.page == current)
                return route.name;
        if (current == this)
            break;
    }
    return std::nullopt;
}

} // namespace pelvora
