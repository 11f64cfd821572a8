/*
 * Merges redraw asks through the event queue: request() sets `queued` and posts run(), which draws
 * if the flag is still set. The sender helpers serve the debug check in now().
 */
#include "app/core/widgets/page_redraw.h"

#include "app/core/app_locale_service.h"

#include <QLayout>
#include <QMetaObject>
#include <QtGlobal>

namespace pelvora {

namespace {

// QObject::sender() is protected; a member pointer taken through a subclass reaches it legally.
struct SenderAccess : QObject {
    static QObject* of(const QObject* receiver)
    {
        auto sender = &SenderAccess::sender;
        return (receiver->*sender)();
    }
};

} // namespace

QObject* currentSender(const QObject* receiver) { return receiver ? SenderAccess::of(receiver) : nullptr; }

const QObject* signalFromInside(const QWidget* screen, const QWidget* page)
{
    if (!page)
        return nullptr;
    const auto inside = [page](const QObject* sender) {
        return sender && sender->isWidgetType()
               && (sender == page || page->isAncestorOf(static_cast<const QWidget*>(sender)));
    };
    // QObject::sender() answers per receiver, so the screen, the page and then the page's
    // descendants are asked in turn.
    if (const QObject* sender = currentSender(screen); inside(sender))
        return sender;
    if (const QObject* sender = currentSender(page); inside(sender))
        return sender;
    const QList<QWidget*> widgets = page->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        if (const QObject* sender = currentSender(widget); inside(sender))
            return sender;
    }
    return nullptr;
}

void retirePage(QWidget* page)
{
    if (!page)
        return;
    // Hidden and out of the layout at once, so a new page can take its place while this one waits
    // for deletion.
    page->hide();
    if (QWidget* parent = page->parentWidget()) {
        if (QLayout* layout = parent->layout())
            layout->removeWidget(page);
    }
    page->deleteLater();
}

PageRedraw::PageRedraw(QWidget* screen, std::function<void()> draw) : QObject(screen), screen(screen), draw(std::move(draw))
{
    connect(&AppLocaleService::instance(), &AppLocaleService::localeChanged, this, &PageRedraw::request);
}

void PageRedraw::request()
{
    if (queued)
        return;
    queued = true;
    QMetaObject::invokeMethod(this, &PageRedraw::run, Qt::QueuedConnection);
}

void PageRedraw::now(const QWidget* page)
{
#ifndef NDEBUG
    if (const QObject* sender = signalFromInside(screen, page))
        qFatal("PageRedraw::now() from a signal of %s inside the page it redraws; use request()",
               qPrintable(sender->objectName().isEmpty() ? QString::fromLatin1(sender->metaObject()->className())
                                                         : sender->objectName()));
#endif
    // Also cancels a pending request: the run() already posted finds the flag false and returns,
    // so the page is not drawn twice.
    queued = false;
    draw();
}

void PageRedraw::run()
{
    if (!queued)
        return;
    // Cleared before drawing, so a request() made during draw() posts another run instead of being
    // swallowed.
    queued = false;
    draw();
}

} // namespace pelvora
