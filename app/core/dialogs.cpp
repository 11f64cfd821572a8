#include "app/core/dialogs.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/box_shadow.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pelvora {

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
    if (watched == dialogWidget && event->type() == QEvent::LayoutRequest)
        place();
    return false;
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

} // namespace pelvora
