#pragma once

#include "app/wallet/wallet_widgets.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace pelvora {

class PelveraButton;

// The proof image of a review decision: "data:", the type by the file name's extension
// ("image/jpeg" for jpg and jpeg, else "image/png"), ";base64," and the bytes.
QString proofImageDataUri(const QString& fileName, const QByteArray& bytes);

struct ReviewDecisionResult {
    QString note;
    QString image; // empty or a data URI
};

// What a review page asks for and how it reads.
struct ReviewDecisionLook {
    bool approve = true;
    QString title;
    std::optional<QString> noteLabel; // none: no note field
    QString noteHint;
    bool offersImage = true;
    QString attachLabel;
    QString submitLabel;
    // The refusal when the image, or the note, is missing; none: not required.
    std::optional<QString> imageRequired;
    std::optional<QString> noteRequired;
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
    std::optional<QString> errorText() const { return error; }
    QString image() const { return imageUri; }

private:
    void refresh();

    ReviewDecisionLook look;
    Result result;
    QString imageUri;
    std::optional<QString> error;
    QPlainTextEdit* note = nullptr;
    PelveraButton* imageButton = nullptr;
    QLabel* errorLabel = nullptr;
};

} // namespace pelvora
