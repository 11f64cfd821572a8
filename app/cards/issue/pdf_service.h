#pragma once

#include "app/api/virtual_card.h"
#include "app/cards/issue/card_face.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include <atomic>
#include <optional>
#include <stdexcept>

class QThread;
class QWidget;

namespace pelvora {

struct PdfSaveResult {
    QString path;
};

// The user closed the save dialog without choosing a place: told like a failure, but no fault to
// report.
class PdfSaveCancelled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Issued cards as A4 sheets of 35 small cut-out cards, printed or saved. One shared instance for
// the whole run: the design set by one screen stays until the next setDesignSettings, and fonts,
// icon and remote logo are loaded once and reused.
class PDFService {
public:
    static PDFService& instance();

    // The sheet as PDF bytes, one page per 35 cards, filled right to left from the top right; drawn
    // on a worker, with the notice of a file being prepared over `context` while it takes long.
    // Throws std::invalid_argument for an empty list.
    QCoro::Task<QByteArray> createMultiCardPDF(QList<VirtualCard> cards, QString issuerName, QPointer<QWidget> context = {});
    // One card on a page of one cell, drawn with the same face as the sheet.
    QCoro::Task<QByteArray> createSmallCardSheetPreviewPDF(VirtualCard card, QString issuerName,
                                                           QPointer<QWidget> context = {});
    // Both say whether the sheet went to the printer: false when the print dialog was cancelled (and
    // from printCards when `context` was closed before the sheet was ready: no dialog opens then).
    QCoro::Task<bool> printCards(QList<VirtualCard> cards, QString issuerName, QPointer<QWidget> context = {});
    // The system print dialog with these bytes; whether the user printed is not reported.
    QCoro::Task<bool> printPdfBytes(QByteArray pdf);
    // Save-as under the cleaned name with the extension "pdf"; a cancelled dialog throws
    // PdfSaveCancelled.
    QCoro::Task<PdfSaveResult> savePDF(QByteArray pdf, QString suggestedName);

    void setDesignSettings(const CardDesignSettings& settings);
    const CardDesignSettings& designSettings() const { return settings; }

    // The name savePDF offers: runs of path and wildcard characters and runs of white space
    // become one "_"; nothing left gives "pelvora_cards_" and the epoch milliseconds.
    static QString cleanFileName(const QString& suggested);

    // The largest logo body read; a bigger answer counts as a failed fetch.
    static constexpr qint64 kMaxLogoBytes = 4 * 1024 * 1024;

    // Tests start from the initial design and empty caches.
    void resetForTesting();
    // The thread that drew the last sheet or preview.
    QThread* drawnOnForTesting() const { return drawnOn.load(); }

private:
    PDFService() = default;

    QCoro::Task<void> loadAssets();
    QCoro::Task<void> loadRemoteLogo(QString url);
    CardFaceFonts faceFonts();
    CardFace face(const QString& issuerName) const;

    CardDesignSettings settings;
    QImage appIcon;
    QImage remoteLogo;
    // The address whose image remoteLogo holds; "none" after a failed fetch or without an address;
    // unset after every design change, so the next sheet fetches again.
    std::optional<QString> remoteLogoUrl;
    std::optional<CardFaceFonts> fonts;
    std::atomic<QThread*> drawnOn{nullptr};
};

} // namespace pelvora
