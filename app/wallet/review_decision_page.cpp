/*
 * Builds the page on which a decision is written down, and encodes its proof image as a data URI.
 * The constructor makes the note field and the image button only if the look asks for them, and
 * leaves the texts empty; retranslate() fills them in and ends in refresh(), which shows what
 * depends on the image and the error. The answer travels through the shared result: submit()
 * writes it and then closes the page, while the cancel button closes without writing, so an empty
 * optional tells the opener that no decision was made.
 */
#include "app/wallet/review_decision_page.h"

#include "app/base/async.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/platform/file_selector.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

namespace pelvora {

QString proofImageDataUri(const QString& fileName, const QByteArray& bytes)
{
    // Only the name decides the type; the bytes are not looked at. "scan.final.JPG" gives "jpg"
    // and so image/jpeg. A name without a dot is taken whole, so a file called just "jpeg" counts
    // as image/jpeg too.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    const QString type = extension == QLatin1String("jpg") || extension == QLatin1String("jpeg") ? QStringLiteral("image/jpeg")
                                                                                                : QStringLiteral("image/png");
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

// ---- The review page ----------------------------------------------------------------------------

ReviewDecisionPage::ReviewDecisionPage(ReviewDecisionLook givenLook, Result result, const QWidget* opener)
    : WalletSubpage(QString(), opener), look(std::move(givenLook)), result(std::move(result))
{
    setObjectName(QStringLiteral("reviewDecisionPage"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(14);
    auto* card = new PelveraCard(content);
    auto* body = new QWidget(card);
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(12);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(tintedIcon(look.approve ? "check-circle"_icon : "cancel-circle"_icon,
                                     look.approve ? AppTheme::success : AppTheme::danger, 44, 0.12, body));
    heading = walletHeading(QString(), body);
    headingRow->addWidget(heading, 1);
    inner->addLayout(headingRow);
    if (look.noteLabel) {
        note = addNotesField(inner, QString(), body, &noteCaption);
        // The field is four to six text lines high plus 24 pixels: a line spacing of 18 gives 96
        // to 132.
        const int line = QFontMetrics(note->font()).lineSpacing();
        note->setMinimumHeight(4 * line + 24);
        note->setMaximumHeight(6 * line + 24);
        // A rejection starts in the note. The focus waits for the event loop because the page is
        // not shown yet here, and with the note as context the call is dropped if the field is
        // destroyed first.
        if (!look.approve)
            QTimer::singleShot(0, note, [field = note] { field->setFocus(); });
    }
    if (look.offersImage) {
        imageButton = new PelveraButton(QString(), body);
        imageButton->setObjectName(QStringLiteral("imageButton"));
        imageButton->setOutlined(true);
        imageButton->setOnPressed([this] { ErrorHooks::detach(pickImage()); });
        inner->addWidget(imageButton);
    }
    errorLabel = walletErrorLabel(body);
    inner->addWidget(errorLabel);
    auto* buttons = new QHBoxLayout;
    cancelButton = new PelveraButton(QString(), body);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setOutlined(true);
    cancelButton->setButtonWidth(PelveraButton::fullWidth);
    cancelButton->setOnPressed([this] { close(); });
    submitButton = new PelveraButton(QString(), body);
    submitButton->setObjectName(QStringLiteral("submitButton"));
    submitButton->setButtonIcon(look.approve ? "check"_icon : "close"_icon);
    submitButton->setButtonWidth(PelveraButton::fullWidth);
    submitButton->setDestructive(!look.approve);
    submitButton->setOnPressed([this] { submit(); });
    buttons->addWidget(cancelButton, 1);
    buttons->addWidget(submitButton, 1);
    inner->addLayout(buttons);
    card->setChild(body);
    column->addWidget(card);
    column->addStretch(1);
    setBody(walletPageBody(content, 720, this));
    // Pushed without a route while the queue awaits it: it gives its texts again on a change of
    // language, the note and the image staying as they are.
    redraw = new PageRedraw(this, [this] { retranslate(); });
    redraw->now();
}

void ReviewDecisionPage::retranslate()
{
    const AppLocalizer texts = loc(this);
    setTitle(look.title(texts));
    heading->setText(look.title(texts));
    // The caption is made together with the note, so one test covers both. The hint may be unset,
    // and calling an empty std::function throws; title and submitLabel are called untested, so
    // each look must set them.
    if (note) {
        noteCaption->setText(look.noteLabel(texts));
        note->setPlaceholderText(look.noteHint ? look.noteHint(texts) : QString());
    }
    cancelButton->setLabel(texts.tr(QStringLiteral("shared.cancel")));
    submitButton->setLabel(look.submitLabel(texts));
    refresh();
}

std::optional<QString> ReviewDecisionPage::errorText() const
{
    // The error is kept as a function, not as a string, so that it can be given again in another
    // language.
    return error ? std::optional<QString>(error(loc(this))) : std::nullopt;
}

void ReviewDecisionPage::refresh()
{
    const AppLocalizer texts = loc(this);
    if (imageButton) {
        const bool held = !imageUri.isEmpty();
        imageButton->setLabel(held ? texts.text(QStringLiteral("تم إرفاق الصورة"), QStringLiteral("Image attached")) : look.attachLabel(texts));
        imageButton->setButtonIcon(held ? "check-circle"_icon : "camera"_icon);
    }
    setErrorText(errorLabel, errorText());
}

QCoro::Task<void> ReviewDecisionPage::pickImage()
{
    LiveGuard self(this);
    const std::optional<platform::PickedFile> file =
        co_await platform::Platform::fileSelector().pickFile(platform::imageFileExtensions());
    // The page may be gone after the wait, so self is tested before any member is touched. A
    // cancelled pick or an empty file keeps the image and the error as they were.
    if (!self || !file || file->bytes.isEmpty())
        co_return;
    // A new pick replaces the former image. It clears the error even when that was about the note,
    // which submit() checks again.
    imageUri = proofImageDataUri(file->name, file->bytes);
    error = nullptr;
    refresh();
}

void ReviewDecisionPage::submit()
{
    const QString text = note ? note->toPlainText().trimmed() : QString();
    // With both missing, the image's text is the one shown. Each text is also the switch for its
    // check: unset, the check passes. The note was trimmed above, so one of blanks alone counts as
    // missing.
    if (look.imageRequired && imageUri.isEmpty()) {
        error = look.imageRequired;
    } else if (look.noteRequired && text.isEmpty()) {
        error = look.noteRequired;
    } else {
        *result = ReviewDecisionResult{text, imageUri};
        // The result has to be written before this, because the opener reads it once the page is
        // closed.
        close();
        return;
    }
    refresh();
}

} // namespace pelvora
