#include "app/shell/root_back_navigation_guard.h"

#include "app/core/dialogs.h"
#include "app/services/app_alert_service.h"
#include "app/services/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace pelvora {

namespace {

bool isBackAction(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        return key->key() == Qt::Key_Back || key->matches(QKeySequence::Back);
    }
    if (event->type() == QEvent::MouseButtonPress)
        return static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
    return false;
}

bool blocksBack(QWidget* page)
{
    if (!page)
        return false;
    if (page->property("blocksBackNavigation").toBool())
        return true;
    const QList<QWidget*> widgets = page->findChildren<QWidget*>();
    return std::any_of(widgets.begin(), widgets.end(), [](QWidget* widget) {
        return widget->property("blocksBackNavigation").toBool() && widget->isVisibleTo(widget->window());
    });
}

} // namespace

RootBackNavigationGuard::RootBackNavigationGuard(QWidget* child, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rootBackNavigationGuard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    qApp->installEventFilter(this);
}

RootBackNavigationGuard::~RootBackNavigationGuard() { qApp->removeEventFilter(this); }

bool RootBackNavigationGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (isBackAction(event) && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window()) {
        // An open dialog holds the keyboard and the clicks: the page beneath it stays, and so does
        // the dialog (the back key is not its Escape).
        if (DialogBarrier::holderOf(window()))
            return QWidget::eventFilter(watched, event);
        // Key presses reach the filter once per widget up the chain: act on the first only.
        event->accept();
        handleBack();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RootBackNavigationGuard::handleBack()
{
    if (busy)
        return;
    busy = true;
    Navigator* navigator = AppAlertService::navigator();
    if (navigator && navigator->canPop() && !blocksBack(navigator->currentPage()))
        navigator->pop();
    busy = false;
}

} // namespace pelvora
