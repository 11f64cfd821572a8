#include "app/core/dialogs.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/box_shadow.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace pelvora {

namespace {

// The barriers holding their windows' input, in the order their dialogs opened.
QList<DialogBarrier*>& holders()
{
    static QList<DialogBarrier*> list;
    return list;
}

bool isPlainEnter(const QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool takesTabFocus(const QWidget* widget, const QWidget* dialog)
{
    return widget->isEnabled() && widget->isVisibleTo(dialog) && (widget->focusPolicy() & Qt::TabFocus)
        && !widget->focusProxy();
}

bool isField(const QWidget* widget)
{
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(widget))
        return !rich->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// The widget an input event is meant for: the receiver, or for a shortcut or an action the
// widget it belongs to.
QWidget* owningWidget(QObject* receiver)
{
    for (QObject* object = receiver; object; object = object->parent()) {
        if (object->isWidgetType())
            return static_cast<QWidget*>(object);
    }
    return nullptr;
}

} // namespace

// Sees every input event of the application while a dialog is open, and drops those meant for a
// widget of that window outside the dialog. Keys sent to a widget directly, shortcuts of the page
// and clicks that get past the barrier all end here.
class DialogInputGuard : public QObject {
public:
    static void ensureInstalled()
    {
        static QPointer<DialogInputGuard> guard;
        if (!guard && qApp) {
            guard = new DialogInputGuard(qApp);
            qApp->installEventFilter(guard);
        }
    }

    // The key that closed a dialog: while it is held down, its repeats do not reach the widget that
    // gets the focus back (a held Enter must not repeat the action the dialog was about).
    static void holdRepeatsOf(int key) { repeatedKey() = key; }
    static int lastKeyPressed() { return lastKey(); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (repeatedKey() != 0) {
                if (key->isAutoRepeat() && key->key() == repeatedKey())
                    return true;
                if (!key->isAutoRepeat())
                    repeatedKey() = 0;
            }
            if (event->type() == QEvent::KeyPress)
                lastKey() = key->key();
            break;
        }
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::FocusIn:
            break;
        default:
            return false;
        }
        if (holders().isEmpty())
            return false;
        QWidget* widget = owningWidget(receiver);
        if (!widget)
            return false;
        DialogBarrier* holder = DialogBarrier::holderOf(widget->window());
        if (!holder)
            return false;
        const bool inside = widget == holder || holder->isAncestorOf(widget);
        if (event->type() == QEvent::FocusIn) {
            if (inside) {
                holder->lastFocusInside = widget;
                return false;
            }
            // Something below took the focus (a page that focuses its field when it refreshes): it
            // goes straight back into the dialog, so no key can reach the widget below meanwhile.
            holder->focusIntoDialog();
            return true;
        }
        return !inside;
    }

private:
    using QObject::QObject;
    static int& repeatedKey()
    {
        static int key = 0;
        return key;
    }
    static int& lastKey()
    {
        static int key = 0;
        return key;
    }
};

PelveraDialog::PelveraDialog(bool barrierDismissible, QWidget* parent) : QDialog(parent), dismissible(barrierDismissible)
{
    setAttribute(Qt::WA_StyledBackground, false);
    // Dialogs carry the shadows of their buttons.
    ShadowCaster::markExplicitHost(this);
}

void PelveraDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, Qt::white);
    ShadowCaster::paintHostedShadows(this, painter);
}

DragHandle::DragHandle(QSize size, QWidget* parent) : QWidget(parent) { setFixedSize(size); }

void DragHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::line);
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

void PelveraDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !dismissible) {
        event->accept();
        return;
    }
    if (isPlainEnter(event) && !event->isAutoRepeat()) {
        // A check box or switch keeps Enter for the dialog, as Qt's own dialogs do.
        auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        if (button && !button->isCheckable() && isAncestorOf(button)) {
            event->accept();
            if (button->isEnabled())
                button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

DialogBarrier::DialogBarrier(QWidget* window, QDialog* dialog, bool dismissible)
    : QWidget(window), dialogWidget(dialog), dismissible(dismissible)
{
    setObjectName(QStringLiteral("dialogBarrier"));
    setAttribute(Qt::WA_NoMousePropagation);
    dialog->setParent(this, Qt::Widget);
    window->installEventFilter(this);
    dialog->installEventFilter(this);
    setGeometry(window->rect());
    place();
}

DialogBarrier::~DialogBarrier()
{
    // The window may be going too: no focus is moved from here.
    holding = false;
    holders().removeAll(this);
}

DialogBarrier* DialogBarrier::holderOf(const QWidget* window)
{
    const QList<DialogBarrier*>& list = holders();
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if ((*it)->parentWidget() == window)
            return *it;
    }
    return nullptr;
}

void DialogBarrier::hold()
{
    if (holding || !dialogWidget)
        return;
    holding = true;
    QWidget* focused = window()->focusWidget();
    // Shown again after a hide without closing: the focus to go back to stays the first one.
    if (!focused || !isAncestorOf(focused))
        focusBefore = focused;
    holders().append(this);
    DialogInputGuard::ensureInstalled();
    focusIntoDialog();
}

void DialogBarrier::release()
{
    if (!holding)
        return;
    holding = false;
    holders().removeAll(this);
    DialogInputGuard::holdRepeatsOf(DialogInputGuard::lastKeyPressed());
    QWidget* back = focusBefore.data();
    if (back && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
}

void DialogBarrier::focusIntoDialog()
{
    if (!holding || !dialogWidget)
        return;
    QWidget* current = window()->focusWidget();
    if (current && dialogWidget->isAncestorOf(current))
        return;
    if (QWidget* target = focusTarget())
        target->setFocus(Qt::OtherFocusReason);
}

QWidget* DialogBarrier::focusTarget() const
{
    QDialog* dialog = dialogWidget.data();
    const auto usable = [dialog](QWidget* widget) {
        return widget && dialog->isAncestorOf(widget) && widget->isEnabled() && widget->isVisibleTo(dialog);
    };
    if (usable(lastFocusInside.data()))
        return lastFocusInside.data();
    if (auto* pelvera = qobject_cast<PelveraDialog*>(dialog); pelvera && usable(pelvera->initialFocus()))
        return pelvera->initialFocus();
    const QList<QWidget*> chain = tabChain();
    for (QWidget* widget : chain) {
        if (isField(widget))
            return widget;
    }
    return chain.isEmpty() ? dialog : chain.first();
}

QList<QWidget*> DialogBarrier::tabChain() const
{
    QDialog* dialog = dialogWidget.data();
    if (!dialog)
        return {};
    // A dialog is read as a form: line by line from the reading side, its fixed buttons after what
    // scrolls above them.
    if (dialog->isVisible())
        return readingOrderStops(dialog);
    QList<QWidget*> chain;
    // Not laid out yet: the part of the window's focus chain (a ring) inside the dialog.
    QWidget* widget = dialog->nextInFocusChain();
    for (int guard = 0; widget && widget != dialog && guard < 100000; ++guard, widget = widget->nextInFocusChain()) {
        if (dialog->isAncestorOf(widget) && takesTabFocus(widget, dialog))
            chain.append(widget);
    }
    return chain;
}

bool DialogBarrier::focusNextPrevChild(bool next)
{
    if (!holding || !dialogWidget)
        return QWidget::focusNextPrevChild(next);
    focusInReadingOrder(dialogWidget.data(), next);
    return true;
}

void DialogBarrier::place()
{
    if (!dialogWidget)
        return;
    setGeometry(parentWidget()->rect());
    if (auto* pelvera = qobject_cast<PelveraDialog*>(dialogWidget.data())) {
        if (const std::optional<QRect> placed = pelvera->placementIn(rect())) {
            dialogWidget->setGeometry(*placed);
            update();
            return;
        }
    }
    const int margin = width() < 500 ? 16 : 24;
    int maxWidth = width() - 2 * margin;
    if (auto* pelvera = qobject_cast<PelveraDialog*>(dialogWidget.data()))
        maxWidth = qMin(maxWidth, pelvera->maximumDialogWidth());
    const int dialogWidth = qMax(0, maxWidth);
    const int wanted = dialogWidget->hasHeightForWidth() ? dialogWidget->heightForWidth(dialogWidth)
                                                          : dialogWidget->sizeHint().height();
    const int dialogHeight = qMin(qMax(wanted, dialogWidget->minimumSizeHint().height()), height() - 2 * margin);
    dialogWidget->setGeometry((width() - dialogWidth) / 2, (height() - dialogHeight) / 2, dialogWidth, dialogHeight);
    update();
}

bool DialogBarrier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    if (watched == dialogWidget) {
        if (event->type() == QEvent::LayoutRequest)
            place();
        else if (event->type() == QEvent::Show)
            hold();
        else if (event->type() == QEvent::Hide)
            release();
    }
    return false;
}

DraggableSheet::DraggableSheet(qreal minimum, qreal open, qreal maximum, QWidget* parent)
    : PelveraDialog(true, parent), minShare(minimum), share(open), maxShare(maximum)
{
}

std::optional<QRect> DraggableSheet::placementIn(const QRect& area) const
{
    areaHeight = area.height();
    const int height = int(area.height() * share);
    const int width = qMin(area.width(), maximumDialogWidth());
    return QRect(area.x() + (area.width() - width) / 2, area.bottom() - height + 1, width, height);
}

void DraggableSheet::dragBy(int dy)
{
    if (areaHeight <= 0)
        return;
    share = std::clamp(share - qreal(dy) / areaHeight, minShare, maxShare);
    if (auto* barrier = qobject_cast<DialogBarrier*>(parentWidget()))
        barrier->place();
}

void DraggableSheet::mousePressEvent(QMouseEvent* event)
{
    // The band of the drag handle.
    if (event->button() == Qt::LeftButton && event->position().y() < 28) {
        dragFrom = int(event->globalPosition().y());
        event->accept();
        return;
    }
    PelveraDialog::mousePressEvent(event);
}

void DraggableSheet::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragFrom)
        return PelveraDialog::mouseMoveEvent(event);
    const int y = int(event->globalPosition().y());
    dragBy(y - *dragFrom);
    dragFrom = y;
}

void DraggableSheet::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragFrom)
        return PelveraDialog::mouseReleaseEvent(event);
    dragFrom.reset();
}

void DialogBarrier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::withAlpha(AppTheme::ink, 0.45));
    if (dialogWidget)
        paintBoxShadows(painter, dialogWidget->geometry(), PelveraDialog::cornerRadius, AppTheme::mediumShadow());
}

void DialogBarrier::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (dismissible && dialogWidget && !dialogWidget->geometry().contains(event->position().toPoint()))
        dialogWidget->reject();
}

void DialogBarrier::keyPressEvent(QKeyEvent* event) { event->accept(); }

void DialogBarrier::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

} // namespace pelvora
