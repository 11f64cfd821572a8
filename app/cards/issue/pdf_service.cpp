#include "app/cards/issue/pdf_service.h"

#include "app/api/http_client.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/cards/issue/card_print_layout.h"
#include "app/core/print_fonts.h"
#include "app/core/widgets/file_preparation.h"
#include "app/platform/file_saver.h"
#include "app/platform/platform.h"
#include "app/platform/printing.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QNetworkReply>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QThread>

#include <memory>
#include <stdexcept>

namespace pelvora {

namespace {

using namespace std::chrono_literals;

constexpr auto kLogoTimeLimit = 8s;
constexpr int kMaxLogoRedirects = 5;
const QString kNoLogo = QStringLiteral("none");

bool fetchableScheme(const QUrl& url)
{
    // Qt's network layer would also read file:, qrc: and data: addresses; a logo comes only from the web.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// The image at a web address, or a null image for any failure. The body is read only up to the
// cap: an answer announced or arriving larger is dropped there and then, not downloaded whole.
QCoro::Task<QImage> fetchLogo(QUrl url)
{
    for (int hop = 0; hop <= kMaxLogoRedirects; ++hop) {
        if (!fetchableScheme(url))
            co_return QImage();
        HttpRequest request;
        request.url = url;
        request.followRedirects = false;
        std::unique_ptr<QNetworkReply, ReplyDeleter> reply(NetworkClientService::manager().get(toQtRequest(request)));
        auto tooLarge = std::make_shared<bool>(false);
        QNetworkReply* raw = reply.get();
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, tooLarge](qint64 received, qint64 total) {
            if (!*tooLarge && (received > PDFService::kMaxLogoBytes || total > PDFService::kMaxLogoBytes)) {
                *tooLarge = true;
                raw->abort();
            }
        });
        co_await raw;
        if (*tooLarge)
            co_return QImage();
        const HttpResponse response = responseFromReply(*reply, request);
        if (response.statusCode >= 300 && response.statusCode < 400 && !response.header(QStringLiteral("location")).isEmpty()) {
            url = url.resolved(QUrl(response.header(QStringLiteral("location"))));
            continue;
        }
        if (response.statusCode < 200 || response.statusCode > 299 || response.body.size() > PDFService::kMaxLogoBytes)
            co_return QImage();
        co_return QImage::fromData(response.body);
    }
    co_return QImage();
}

struct SheetWriter {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    QPdfWriter writer{&buffer};
    QPainter painter;

    explicit SheetWriter(const QSizeF& pagePoints)
    {
        buffer.open(QIODevice::WriteOnly);
        // One device unit per point, so the layout works in the sheet's own numbers.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setCreator(QStringLiteral("Pelvora"));
        if (!painter.begin(&writer))
            throw std::runtime_error("PDF writer did not start");
    }

    QByteArray finish()
    {
        painter.end();
        buffer.close();
        return bytes;
    }
};

// Sheets are drawn on a worker from a copy of the face and the cards, so a long sheet leaves the
// window answering; `drawnOn` keeps the thread that drew the last one.
template <typename Draw>
QCoro::Task<QByteArray> drawOffThread(QPointer<QWidget> context, std::atomic<QThread*>* drawnOn, Draw draw)
{
    auto drawing = [drawnOn, draw = std::move(draw)] {
        drawnOn->store(QThread::currentThread());
        return draw();
    };
    co_return co_await prepareFileOffThread(std::move(context), std::move(drawing));
}

} // namespace

PDFService& PDFService::instance()
{
    // Lives for the whole run, so its coroutines need no liveness check.
    static PDFService service;
    return service;
}

void PDFService::resetForTesting()
{
    settings = CardDesignSettings();
    remoteLogo = QImage();
    remoteLogoUrl.reset();
}

void PDFService::setDesignSettings(const CardDesignSettings& next)
{
    settings.showLogo = next.showLogo;
    settings.showStamp = next.showStamp;
    settings.logoText = next.logoText;
    settings.printLogoUrl = next.printLogoUrl;
    settings.stampText = next.stampText;
    settings.valueUnitText = CardFace::limitText(next.valueUnitText.value_or(QString()), 10);
    remoteLogoUrl.reset();
}

CardFaceFonts PDFService::faceFonts()
{
    // Amounts, card numbers and the web address are set in the same carried face as the Arabic
    // text: a PDF that names the standard fonts, or that Qt fills from the system's, prints
    // differently on every machine.
    if (!fonts)
        fonts = CardFaceFonts{PrintFonts::family()};
    return *fonts;
}

QCoro::Task<void> PDFService::loadRemoteLogo(QString url)
{
    QImage image;
    try {
        image = co_await withTimeout(fetchLogo(QUrl(url)), kLogoTimeLimit);
    } catch (const std::exception&) {
        image = QImage();
    }
    if (image.isNull()) {
        // The sheet still prints, with the application icon; the next sheet tries again.
        remoteLogo = QImage();
        remoteLogoUrl = kNoLogo;
    } else {
        remoteLogo = image;
        remoteLogoUrl = url;
    }
}

QCoro::Task<void> PDFService::loadAssets()
{
    faceFonts();
    if (appIcon.isNull()) {
        QImage icon(QStringLiteral(":/images/pelvera_app_icon.png"));
        if (icon.isNull())
            throw std::runtime_error("application icon asset unreadable");
        appIcon = icon;
    }
    const QString url = settings.printLogoUrl.value_or(QString()).trimmed();
    if (!url.isEmpty()) {
        if (url == remoteLogoUrl && !remoteLogo.isNull())
            co_return;
        co_await loadRemoteLogo(url);
    } else if (remoteLogoUrl != kNoLogo) {
        remoteLogo = QImage();
        remoteLogoUrl = kNoLogo;
    }
}

CardFace PDFService::face(const QString& issuerName) const
{
    return CardFace(settings, *fonts, remoteLogo.isNull() ? appIcon : remoteLogo, issuerName);
}

QCoro::Task<QByteArray> PDFService::createMultiCardPDF(QList<VirtualCard> cards, QString issuerName,
                                                       QPointer<QWidget> context)
{
    if (cards.isEmpty())
        throw std::invalid_argument("لا توجد بطاقات للطباعة.");
    co_await loadAssets();
    auto draw = [cardFace = face(issuerName), cards = std::move(cards)] {
        SheetWriter sheet({CardPrintLayout::pageWidth, CardPrintLayout::pageHeight});
        const double margin = CardPrintLayout::pageMargin;
        const double inset = CardPrintLayout::cardInset / 2;
        for (qsizetype first = 0; first < cards.size(); first += CardPrintLayout::cardsPerPage) {
            if (first > 0)
                sheet.writer.newPage();
            sheet.painter.fillRect(QRectF(margin, margin, CardPrintLayout::pageWidth - 2 * margin,
                                          CardPrintLayout::pageHeight - 2 * margin),
                                   QColor(0xF8, 0xFA, 0xFC));
            const qsizetype end = std::min(cards.size(), first + CardPrintLayout::cardsPerPage);
            for (qsizetype i = first; i < end; ++i) {
                const int slot = int(i - first);
                const int row = slot / CardPrintLayout::columns;
                // Right to left: the first card of a row sits in its rightmost cell.
                const int column = CardPrintLayout::columns - 1 - slot % CardPrintLayout::columns;
                const QRectF cell(margin + column * CardPrintLayout::cellWidth, margin + row * CardPrintLayout::cellHeight,
                                  CardPrintLayout::cellWidth, CardPrintLayout::cellHeight);
                cardFace.paint(sheet.painter, cell.adjusted(inset, inset, -inset, -inset), cards[i]);
            }
        }
        return sheet.finish();
    };
    co_return co_await drawOffThread(std::move(context), &drawnOn, std::move(draw));
}

QCoro::Task<QByteArray> PDFService::createSmallCardSheetPreviewPDF(VirtualCard card, QString issuerName,
                                                                   QPointer<QWidget> context)
{
    co_await loadAssets();
    auto draw = [cardFace = face(issuerName), card = std::move(card)] {
        SheetWriter sheet({CardPrintLayout::cellWidth, CardPrintLayout::cellHeight});
        const double inset = CardPrintLayout::cardInset / 2;
        cardFace.paint(sheet.painter, QRectF(inset, inset, CardPrintLayout::cardWidth, CardPrintLayout::cardHeight), card);
        return sheet.finish();
    };
    co_return co_await drawOffThread(std::move(context), &drawnOn, std::move(draw));
}

QCoro::Task<bool> PDFService::printCards(QList<VirtualCard> cards, QString issuerName, QPointer<QWidget> context)
{
    const bool forScreen = !context.isNull();
    const QByteArray pdf = co_await createMultiCardPDF(std::move(cards), std::move(issuerName), context);
    // The screen that asked was closed while the sheet was drawn: no print dialog over another page.
    if (forScreen && !context)
        co_return false;
    const bool printed = co_await printPdfBytes(pdf);
    co_return printed;
}

QCoro::Task<bool> PDFService::printPdfBytes(QByteArray pdf)
{
    const bool printed = co_await platform::Platform::printing().printPdf(std::move(pdf));
    co_return printed;
}

QString PDFService::cleanFileName(const QString& suggested)
{
    static const QRegularExpression reserved(QStringLiteral("[\\\\/:*?\"<>|]+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString name = suggested.trimmed();
    name.replace(reserved, QStringLiteral("_"));
    name.replace(blanks, QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("pelvora_cards_") + QString::number(Clock::nowQt().toMSecsSinceEpoch());
    return name;
}

QCoro::Task<PdfSaveResult> PDFService::savePDF(QByteArray pdf, QString suggestedName)
{
    const platform::FileSaveResult saved = co_await platform::Platform::fileSaver().saveFile(
        cleanFileName(suggestedName), std::move(pdf), QStringLiteral("pdf"), platform::MimeType::pdf);
    if (saved.isFailed())
        throw std::runtime_error(saved.message().toStdString());
    if (!saved.isSaved() || saved.path().isEmpty())
        throw PdfSaveCancelled("لم يتم اختيار مكان لحفظ الملف.");
    co_return PdfSaveResult{saved.path()};
}

} // namespace pelvora
