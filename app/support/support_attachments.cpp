/*
 * Brings a support ticket's attachment to the user and lets the user pick one to send.
 * presentAttachment() is the main path: it downloads the bytes, then either opens the image viewer
 * or hands them to the platform's file saver. The viewer is a dialog around one painting widget
 * whose whole state is a picture, a scale and a pan offset, and each mouse or wheel event changes
 * that state and asks for a repaint. The waits are coroutines, so widgets may be gone when they
 * resume.
 */
#include "app/support/support_attachments.h"

#include "app/api/api_exception.h"
#include "app/api/api_service.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/platform/file_saver.h"
#include "app/platform/file_selector.h"
#include "app/platform/platform.h"
#include "app/support/support_ticket_records.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace pelvora::support {

QStringList attachmentExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
            QStringLiteral("webp"), QStringLiteral("pdf"), QStringLiteral("txt")};
}

// ---- The image viewer ----

ZoomableImageView::ZoomableImageView(QImage image, QWidget* parent) : QWidget(parent), picture(std::move(image))
{
    setObjectName(QStringLiteral("zoomableImage"));
    setMinimumSize(280, 240);
    setCursor(Qt::OpenHandCursor);
}

void ZoomableImageView::setZoom(qreal zoom)
{
    // At zoom 4.8 another step of 1.15 would give 5.52 and is held at 5.0.
    scale = qBound(minZoom, zoom, maxZoom);
    update();
}

void ZoomableImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (picture.isNull())
        return;
    // A 1000x500 picture in a 520x420 widget is fitted to 520x260. At scale 2 it becomes 1040x520,
    // so its centred corner is (-260, -50) before the pan offset is added.
    QSizeF fitted = QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    fitted *= scale;
    const QPointF topLeft(QPointF(width() - fitted.width(), height() - fitted.height()) / 2 + offset);
    painter.drawImage(QRectF(topLeft, fitted), picture);
}

void ZoomableImageView::wheelEvent(QWheelEvent* event)
{
    // Up and down are reciprocal, so one notch each way returns to the same scale unless a limit
    // was hit between them.
    setZoom(scale * (event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15));
    event->accept();
}

void ZoomableImageView::mousePressEvent(QMouseEvent* event)
{
    // Keeps the grab point relative to the picture, so a second drag continues from the first.
    // With an offset of 30, a press at 100 stores 70, and moving to 110 gives an offset of 40.
    dragFrom = event->position() - offset;
    setCursor(Qt::ClosedHandCursor);
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragFrom)
        return;
    offset = event->position() - *dragFrom;
    update();
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent*)
{
    dragFrom.reset();
    setCursor(Qt::OpenHandCursor);
}

ImageViewerDialog::ImageViewerDialog(QImage image, QWidget* parent) : PelveraDialog(true, parent)
{
    setObjectName(QStringLiteral("imageViewer"));
    setMaximumDialogWidth(900);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    viewer = new ZoomableImageView(std::move(image), this);
    viewer->setMinimumSize(520, 420);
    column->addWidget(viewer, 1);
    auto* close = new PelveraButton(loc(this).text(QStringLiteral("إغلاق"), QStringLiteral("Close")), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setButtonWidth(PelveraButton::fullWidth);
    close->setOnPressed([this] { accept(); });
    column->addWidget(close);
}

QCoro::Task<void> showAttachmentImage(QPointer<QWidget> context, QByteArray bytes)
{
    QImage image;
    // Decoded before the dialog exists, so unreadable bytes throw to the caller and nothing is
    // opened.
    if (!image.loadFromData(bytes))
        throw ApiException::ofKind(QStringLiteral("services_api_service.001"));
    co_await AlertHost::runDialog(context, new ImageViewerDialog(std::move(image)), true);
}

QCoro::Task<bool> saveAttachmentFile(Json attachment, QByteArray bytes)
{
    const SavedName saved = savedNameFor(attachment);
    const platform::FileSaveResult result =
        co_await platform::Platform::fileSaver().saveFile(saved.baseName, bytes, saved.extension, saved.mimeType);
    if (result.isFailed())
        throw ApiException(result.message());
    co_return result.isSaved();
}

QCoro::Task<std::optional<platform::PickedFile>> pickAttachmentFile()
{
    std::optional<platform::PickedFile> file;
    try {
        file = co_await platform::Platform::fileSelector().pickFile(attachmentExtensions());
    } catch (...) {
        file.reset();
    }
    co_return file;
}

QCoro::Task<bool> presentAttachment(QPointer<QWidget> context, std::shared_ptr<ApiService> api, Json attachment,
                                    QString ticketId, QString accessToken)
{
    // `api` is held here: the download reads its client again after each wait.
    const QByteArray bytes = co_await api->downloadSupportTicketAttachment(textOr(attachment, "id"), ticketId, accessToken);
    // The opener can be destroyed during the download; then nothing is shown or saved.
    if (!context)
        co_return false;
    if (isImageAttachment(attachment)) {
        co_await showAttachmentImage(context, bytes);
        co_return false;
    }
    co_return co_await saveAttachmentFile(attachment, bytes);
}

} // namespace pelvora::support
