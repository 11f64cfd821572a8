/*
 * Builds a form dialog and runs it to a yes or no. The constructor lays out the heading, an empty
 * layout for fields and the two buttons; the caller then fills that layout, may set a check, and
 * hands the dialog to the coroutine below, which waits for it to close.
 */
#include "app/admin/dashboard/admin_dialogs.h"

#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelvora {

AdminFormDialog::AdminFormDialog(const QString& title, const QString& text, const QString& cancelLabel,
                                 const QString& confirmLabel, QWidget* textContext)
    : PelveraDialog(true)
{
    setObjectName(QStringLiteral("adminFormDialog"));
    // The base class is given no parent here, so reading direction and locale are set by hand from
    // textContext.
    setLayoutDirection(loc(textContext).textDirection());
    setLocale(loc(textContext).locale());
    setMaximumDialogWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 22);
    column->setSpacing(12);
    auto* heading = AppTheme::label(title, AppTheme::pageTitle(), this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (!text.isEmpty()) {
        auto* explanation = AppTheme::label(text, {14, 500, AppTheme::mutedText, 1.5}, this);
        explanation->setObjectName(QStringLiteral("dialogText"));
        explanation->setWordWrap(true);
        column->addWidget(explanation);
    }
    contentLayout = new QVBoxLayout;
    contentLayout->setSpacing(8);
    column->addLayout(contentLayout);
    column->addSpacing(6);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* cancel = new QPushButton(cancelLabel, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("role", QStringLiteral("text"));
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    confirm = new PelveraButton(confirmLabel, this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setButtonHeight(46);
    // The check is looked up at the press, so it can be set after construction. A false leaves the
    // dialog open with its fields as typed; with no check set, the press accepts at once.
    confirm->setOnPressed([this] {
        if (!checkValue || checkValue())
            accept();
    });
    actions->addWidget(confirm);
    column->addLayout(actions);
}

void AdminFormDialog::setConfirmIcon(const QString& icon) { confirm->setButtonIcon(icon); }

QCoro::Task<bool> runAdminFormDialog(QPointer<QWidget> context, AdminFormDialog* dialog, bool barrierDismissible)
{
    const int code = co_await AlertHost::runDialog(context, dialog, barrierDismissible);
    // Accepted is the one code that means yes; whatever else closes the dialog comes back as
    // false.
    co_return code == QDialog::Accepted;
}

} // namespace pelvora
