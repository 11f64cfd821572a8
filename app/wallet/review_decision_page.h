#pragma once

#include "app/wallet/wallet_widgets.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace pelvora {

class AppLocalizer;
class PageRedraw;
class PelveraButton;

// The proof image of a review decision: "data:", the type by the file name's extension
// ("image/jpeg" for jpg and jpeg, else "image/png"), ";base64," and the bytes.
QString proofImageDataUri(const QString& fileName, const QByteArray& bytes);

struct ReviewDecisionResult {
    QString note;
    QString image; // empty or a data URI
};

// What a review page asks for and how it reads. The texts are asked for in the language shown,
// again on each change of language.
struct ReviewDecisionLook {
    using Text = std::function<QString(const AppLocalizer&)>;
    bool approve = true;
    Text title;
    Text noteLabel; // none: no note field
    Text noteHint;
    bool offersImage = true;
    Text attachLabel;
    Text submitLabel;
    // The refusal when the image, or the note, is missing; none: not required.
    Text imageRequired;
    Text noteRequired;
};

// The page on which a reviewer writes the note and attaches the proof image of a decision.
class ReviewDecisionPage : public WalletSubpage {
    Q_OBJECT

public:
    using Result = std::shared_ptr<std::optional<ReviewDecisionResult>>;
    ReviewDecisionPage(ReviewDecisionLook look, Result result, const QWidget* opener);

    QCoro::Task<void> pickImage();
    void submit();
    QPlainTextEdit* noteField() const { return note; }
    std::optional<QString> errorText() const;
    QString image() const { return imageUri; }

private:
    void retranslate();
    void refresh();

    ReviewDecisionLook look;
    Result result;
    QString imageUri;
    ReviewDecisionLook::Text error;
    PageRedraw* redraw = nullptr;
    QLabel* heading = nullptr;
    QLabel* noteCaption = nullptr;
    QPlainTextEdit* note = nullptr;
    PelveraButton* imageButton = nullptr;
    QLabel* errorLabel = nullptr;
    PelveraButton* cancelButton = nullptr;
    PelveraButton* submitButton = nullptr;
};

} // namespace pelvora
