/*
 * Fetches a verification picture over HTTP and shows it in two ways, as a cropped card area and in
 * a large zoomable dialog. Both views start a detached coroutine from their constructor, and that
 * coroutine waits for the shared loader, which turns failed requests and unreadable pictures into
 * an empty result. The card area also reads and fills a cache passed in by its creator; the dialog
 * fetches again whenever it is built. A view may be deleted while its picture is on the way, so
 * its coroutine holds a QPointer and checks it before touching the widget.
 */
#include "app/admin/customers/verification_images.h"

#include "app/api/api_service.h"
#include "app/api/http_client.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"
#include "app/support/support_attachments.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace pelvora {

namespace verification_images {

QUrl address(const QString& requestId, const QString& kind)
{
    if (requestId.isEmpty())
        return {};
    return ApiService::adminVerificationFileUri(requestId, kind);
}

// The arguments are taken by value because the coroutine can outlive the call that starts it, and
// its frame must own them across the awaits.
QCoro::Task<std::optional<QImage>> load(QString requestId, QString kind, QMap<QString, QString> headers)
{
    const QUrl origin = address(requestId, kind);
    if (origin.isEmpty())
        co_return std::nullopt;
    HttpRequest request;
    request.url = origin;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.headers.set(it.key(), it.value());
    // Redirects are followed here, so that the signed-in headers never leave the service's origin.
    request.followRedirects = false;
    HttpResponse response;
    try {
        // Hops 0 to 4 may each follow one redirect; a sixth redirect, at hop 5, gives up with no
        // picture. A redirect without a location ends the loop too, and its answer is judged by
        // the checks after the loop.
        for (int hop = 0;; ++hop) {
            response = co_await NetworkClientService::client().send(request);
            const QString location = response.header(QStringLiteral("location"));
            if (!response.isRedirect || location.isEmpty())
                break;
            // A relative location such as "/b" keeps the scheme and host of the address just
            // asked.
            const QUrl target = request.url.resolved(QUrl(location));
            const QString scheme = target.scheme().toLower();
            if (hop >= 5 || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
                co_return std::nullopt;
            // Compared with the first address, not the previous hop. Once dropped, the headers are
            // not put back, even when a later redirect returns to the first origin.
            if (!sameOrigin(origin, target))
                request.headers = HttpHeaders();
            request.url = target;
        }
    } catch (...) {
        co_return std::nullopt;
    }
    // The limit is inclusive: 8388608 bytes pass and one more does not. An empty body fails even
    // with a status of 200.
    if (response.statusCode >= 400 || response.body.isEmpty() || response.body.size() > maxBytes)
        co_return std::nullopt;
    QImage image;
    if (!image.loadFromData(response.body) || image.isNull())
        co_return std::nullopt;
    co_return image;
}

} // namespace verification_images

// ---- The image area -----------------------------------------------------------------------------

VerificationImageArea::VerificationImageArea(QString requestId, QString kind, QMap<QString, QString> headers,
                                             Cache cache, QString missingText, QString failedText,
                                             std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), missing(std::move(missingText)), failed(std::move(failedText)), onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("verificationImage:") + kind);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Below a width of 160 the 4:3 height would drop under this minimum, since 160 * 3 / 4 is 120.
    setMinimumHeight(120);
    // Without an id the state stays Missing, so no fetch starts, the hand cursor is not set and
    // presses are ignored.
    if (requestId.isEmpty())
        return;
    setCursor(Qt::PointingHandCursor);
    const QString address = verification_images::address(requestId, kind).toString();
    if (cache && cache->contains(address)) {
        stateValue = State::Shown;
        picture = cache->value(address);
        return;
    }
    // Set before fill starts: a QCoro task runs at once up to its first real wait, so setting this
    // afterwards could overwrite the final state.
    stateValue = State::Loading;
    ErrorHooks::detach(fill(this, std::move(requestId), std::move(kind), std::move(headers), std::move(cache)));
}

QCoro::Task<void> VerificationImageArea::fill(QPointer<VerificationImageArea> area, QString requestId, QString kind,
                                              QMap<QString, QString> headers, Cache cache)
{
    const std::optional<QImage> image = co_await verification_images::load(requestId, kind, headers);
    // Stored before the area is checked, so a picture that arrives after its area was deleted
    // still serves the next one. Failures are not stored, so a later area tries again.
    if (image && cache)
        cache->insert(verification_images::address(requestId, kind).toString(), *image);
    if (!area)
        co_return;
    area->stateValue = image ? State::Shown : State::Failed;
    if (image)
        area->picture = *image;
    area->update();
}

void VerificationImageArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 18, 18);
    painter.fillPath(clip, AppTheme::softFill);
    if (stateValue == State::Shown) {
        // Filled and cropped, centred.
        painter.setClipPath(clip);
        // A 1000 by 500 picture in a 360 by 270 area is scaled to 540 by 270 and drawn from x =
        // (360 - 540) / 2 = -90, so 90 is cut off on each side.
        const QSize scaled = picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        painter.drawImage(target, picture);
        return;
    }
    // While loading, the rounded fill alone is the placeholder.
    if (stateValue == State::Loading)
        return;
    painter.setPen(AppTheme::mutedText);
    painter.setFont(AppTheme::font(14, 600));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, stateValue == State::Missing ? missing : failed);
}

void VerificationImageArea::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // The position test lets a user cancel by dragging out before the release. Loading and Failed
    // still open the large view, which makes its own attempt.
    if (event->button() == Qt::LeftButton && stateValue != State::Missing && rect().contains(event->position().toPoint()) && onOpen)
        onOpen();
}

// ---- The large view -----------------------------------------------------------------------------

VerificationImageDialog::VerificationImageDialog(const QString& title, QString requestId, QString kind,
                                                 QMap<QString, QString> headers, const QWidget* textContext)
    : PelveraDialog(true)
{
    setObjectName(QStringLiteral("verificationImageDialog"));
    const AppLocalizer texts = loc(textContext);
    setLayoutDirection(texts.textDirection());
    setLocale(texts.locale());
    setMaximumDialogWidth(900);
    body = new QVBoxLayout(this);
    body->setContentsMargins(18, 16, 18, 18);
    body->setSpacing(12);
    auto* header = new QHBoxLayout;
    QLabel* heading = AppTheme::label(title, AppTheme::sectionTitle(), this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    header->addWidget(heading, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(icons().icon("close"_icon, AppTheme::ink));
    close->setIconSize(QSize(22, 22));
    close->setAutoRaise(true);
    close->setToolTip(texts.text(QStringLiteral("إغلاق"), QStringLiteral("Close")));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    body->addLayout(header);
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("imageStatus"));
    status->setAlignment(Qt::AlignCenter);
    status->setMinimumSize(320, 240);
    body->addWidget(status, 1);
    // Comes last because, without an id, the loader answers without waiting and fill then uses
    // body and status straight away.
    ErrorHooks::detach(fill(this, std::move(requestId), std::move(kind), std::move(headers)));
}

std::optional<QRect> VerificationImageDialog::placementIn(const QRect& area) const
{
    // 16 from the window's edges, at most 900 by 720.
    const QRect inner = area.adjusted(16, 16, -16, -16);
    // An area of 1200 by 700 at the origin leaves 1168 by 668 inside the margins, so the dialog is
    // 900 by 668, placed at x = 16 + (1168 - 900) / 2 = 150 and y = 16.
    const int width = std::min(inner.width(), 900);
    const int height = std::min(inner.height(), 720);
    return QRect(inner.left() + (inner.width() - width) / 2, inner.top() + (inner.height() - height) / 2, width, height);
}

QCoro::Task<void> VerificationImageDialog::fill(QPointer<VerificationImageDialog> dialog, QString requestId, QString kind,
                                                QMap<QString, QString> headers)
{
    const std::optional<QImage> image = co_await verification_images::load(requestId, kind, headers);
    if (!dialog)
        co_return;
    if (!image) {
        AppTheme::styleLabel(dialog->status, {15, 600, AppTheme::mutedText, 0});
        dialog->status->setText(QStringLiteral("تعذر تحميل الصورة"));
        co_return;
    }
    dialog->status->hide();
    // The dialog owns the viewer, which takes the place of the hidden status label.
    auto* viewer = new support::ZoomableImageView(*image, dialog);
    viewer->setObjectName(QStringLiteral("imageViewer"));
    dialog->body->addWidget(viewer, 1);
}

} // namespace pelvora
