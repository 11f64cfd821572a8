#pragma once

#include "app/base/json.h"
#include "app/core/dialogs.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace pelvora {
class ApiService;
namespace platform {
struct PickedFile;
}
} // namespace pelvora

namespace pelvora::support {

// What the attach button offers in the file picker.
QStringList attachmentExtensions();

// An image fitted into the dialog that can be zoomed (wheel or buttons) between half and five
// times its fitted size and panned by dragging.
class ZoomableImageView : public QWidget {
    Q_OBJECT

public:
    explicit ZoomableImageView(QImage image, QWidget* parent = nullptr);

    qreal zoom() const { return scale; }
    void setZoom(qreal zoom);
    static constexpr qreal minZoom = 0.5;
    static constexpr qreal maxZoom = 5.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture;
    qreal scale = 1.0;
    QPointF offset;
    std::optional<QPointF> dragFrom;
};

class ImageViewerDialog : public PelveraDialog {
    Q_OBJECT

public:
    ImageViewerDialog(QImage image, QWidget* parent = nullptr);
    ZoomableImageView* view() const { return viewer; }

private:
    ZoomableImageView* viewer = nullptr;
};

// The file picker for one attachment; a picker that fails counts as cancelled.
QCoro::Task<std::optional<platform::PickedFile>> pickAttachmentFile();
// Downloads an attachment of a ticket and shows it (an image, until the viewer is closed) or
// hands it to the file saver; true when a file was saved. `accessToken` is the guest's, if any.
QCoro::Task<bool> presentAttachment(QPointer<QWidget> context, std::shared_ptr<ApiService> api, Json attachment,
                                    QString ticketId, QString accessToken);
// Shows an attachment's bytes as an image and waits until the viewer is closed; a picture that
// cannot be read fails.
QCoro::Task<void> showAttachmentImage(QPointer<QWidget> context, QByteArray bytes);
// Hands the bytes to the file saver under the attachment's clean name; true when saved, false
// when the user cancelled; a failure of the saver throws.
QCoro::Task<bool> saveAttachmentFile(Json attachment, QByteArray bytes);

} // namespace pelvora::support
