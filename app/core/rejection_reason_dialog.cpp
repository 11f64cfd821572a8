/*
 * Shows a dialog with a reason field and awaits its outcome in a coroutine. The dialog and the
 * coroutine share one string: confirmReason() writes the reason there before it accepts, and the
 * coroutine reads it once runDialog() has delivered the result code. The code decides between a
 * reason and none, so an empty reason remains distinct from a cancelled dialog.
 */
#include "app/core/rejection_reason_dialog.h"

#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/pelvera_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace pelvora {

namespace {

class RejectionReasonDialog : public PelveraDialog {
public:
    RejectionReasonDialog(const AppLocalizer& texts, const QString& confirmLabel, const QString& title,
                          bool requireReason, std::shared_ptr<QString> result)
        : PelveraDialog(true), texts(texts), requireReason(requireReason), result(std::move(result))
    {
        setObjectName(QStringLiteral("rejectionReasonDialog"));
        setLayoutDirection(texts.textDirection());
        setMaximumDialogWidth(480);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(26, 26, 26, 22);
        column->setSpacing(0);
        auto* heading = AppTheme::label(title, AppTheme::pageTitle(), this);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        heading->setWordWrap(true);
        column->addWidget(heading);
        column->addSpacing(18);

        auto* fieldLabel = AppTheme::label(texts.tr(QStringLiteral("shared.rejection_reason_label")),
                                           {13, 700, AppTheme::primaryTeal, 0}, this);
        column->addWidget(fieldLabel);
        column->addSpacing(6);
        field = new QPlainTextEdit(this);
        field->setObjectName(QStringLiteral("reasonField"));
        field->setPlaceholderText(texts.tr(QStringLiteral("shared.rejection_reason_hint")));
        field->setMaximumWidth(420);
        // Without this, Tab would type a tab character into the reason instead of moving on to the
        // buttons.
        field->setTabChangesFocus(true);
        const int line = QFontMetrics(field->font()).lineSpacing();
        // Room for three lines, growing to five, plus 24 pixels: with a line spacing of 16 the
        // field is between 72 and 104 pixels high.
        field->setMinimumHeight(3 * line + 24);
        field->setMaximumHeight(5 * line + 24);
        column->addWidget(field);
        errorLabel = AppTheme::label(QString(), {13, 600, AppTheme::danger, 0}, this);
        errorLabel->setObjectName(QStringLiteral("reasonError"));
        errorLabel->setWordWrap(true);
        errorLabel->hide();
        column->addSpacing(6);
        column->addWidget(errorLabel);
        column->addSpacing(16);

        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->addStretch(1);
        auto* cancel = new QPushButton(texts.tr(QStringLiteral("shared.cancel")), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setProperty("role", QStringLiteral("text"));
        cancel->setCursor(Qt::PointingHandCursor);
        // Rejecting leaves the shared string untouched, and the coroutine yields none.
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        actions->addWidget(cancel);
        auto* confirm = new PelveraButton(confirmLabel, this);
        confirm->setObjectName(QStringLiteral("confirmButton"));
        confirm->setButtonHeight(46);
        confirm->setOnPressed([this] { confirmReason(); });
        actions->addWidget(confirm);
        column->addLayout(actions);
        // Focused at once.
        setInitialFocus(field);
    }

private:
    void confirmReason()
    {
        const QString reason = field->toPlainText().trimmed();
        // White space alone counts as no reason: "  " is refused when one is required and
        // otherwise accepted as the empty text.
        if (!requireReason || !reason.isEmpty()) {
            *result = reason;
            accept();
            return;
        }
        errorLabel->setText(texts.tr(QStringLiteral("shared.rejection_reason_required")));
        errorLabel->show();
        field->setProperty("error", true);
        // A style sheet rule that depends on a property is not evaluated again when the property
        // changes; unpolishing and polishing makes the style apply anew.
        field->style()->unpolish(field);
        field->style()->polish(field);
    }

    // Held by value, since confirmReason() needs the texts long after the constructor's reference
    // has ended.
    AppLocalizer texts;
    bool requireReason;
    std::shared_ptr<QString> result;
    QPlainTextEdit* field = nullptr;
    QLabel* errorLabel = nullptr;
};

} // namespace

// The parameters are taken by value because the coroutine suspends while the dialog is open, when
// a caller's references could already be gone. The QPointer becomes null if its widget is
// destroyed.
QCoro::Task<std::optional<QString>> showRejectionReasonDialog(QPointer<QWidget> context, QString confirmLabel,
                                                              QString title, bool requireReason)
{
    // Shared ownership keeps the text readable here after the wait, whether or not the dialog
    // still exists.
    auto result = std::make_shared<QString>();
    auto* dialog = new RejectionReasonDialog(loc(context ? context.data() : AlertHost::fallbackContext()), confirmLabel,
                                             title, requireReason, result);
    const int code = co_await AlertHost::runDialog(context, dialog, true);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return QString(*result);
}

} // namespace pelvora
