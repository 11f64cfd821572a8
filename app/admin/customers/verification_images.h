#pragma once

#include "app/core/dialogs.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace pelvora {

// The identity and selfie images of a verification request. They are fetched only from the
// address the service's file route gives for the request (never from an address a record
// carries), with the signed-in headers; a redirect to another origin is followed without them.
namespace verification_images {

constexpr qint64 maxBytes = 8 * 1024 * 1024;

// The file's address for the request, or an empty one without an id.
QUrl address(const QString& requestId, const QString& kind);
// The picture, or none when it cannot be fetched or read.
QCoro::Task<std::optional<QImage>> load(QString requestId, QString kind, QMap<QString, QString> headers);

} // namespace verification_images

// The 4:3 area of one image card: the picture scaled to fill and cropped, the text of a failed
// load, or "No image available" without a request id. A press opens the large view.
class VerificationImageArea : public QWidget {
    Q_OBJECT

public:
    // Pictures already fetched for the page, by address: a redraw of the page does not fetch
    // them again.
    using Cache = std::shared_ptr<QHash<QString, QImage>>;

    VerificationImageArea(QString requestId, QString kind, QMap<QString, QString> headers, Cache cache,
                          QString missingText, QString failedText, std::function<void()> onOpen,
                          QWidget* parent = nullptr);

    enum class State { Missing, Loading, Shown, Failed };
    State state() const { return stateValue; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 3 / 4; }
    QSize sizeHint() const override { return {360, 270}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static QCoro::Task<void> fill(QPointer<VerificationImageArea> area, QString requestId, QString kind,
                                  QMap<QString, QString> headers, Cache cache);

    State stateValue = State::Missing;
    QImage picture;
    QString missing;
    QString failed;
    std::function<void()> onOpen;
};

// The large view of one image: the title and a close button over the picture, which can be
// zoomed and panned; the fixed Arabic text when it cannot be loaded. Closed by a press outside.
class VerificationImageDialog : public PelveraDialog {
    Q_OBJECT

public:
    VerificationImageDialog(const QString& title, QString requestId, QString kind, QMap<QString, QString> headers,
                            const QWidget* textContext);
    std::optional<QRect> placementIn(const QRect& area) const override;

private:
    static QCoro::Task<void> fill(QPointer<VerificationImageDialog> dialog, QString requestId, QString kind,
                                  QMap<QString, QString> headers);

    QVBoxLayout* body = nullptr;
    QLabel* status = nullptr;
};

} // namespace pelvora
