#include "app/account/account_widgets.h"

#include "app/auth/screens/auth_form_widgets.h"
#include "app/core/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/shell/error_hooks.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace pelvora::account {

void AccountPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    started = true;
    detach(start());
}

void AccountPage::detach(QCoro::Task<void> task) { ErrorHooks::detach(std::move(task)); }

QCoro::Task<void> showFailure(QPointer<QWidget> context, ErrorValue error, QString title, bool report)
{
    AppAlertService::ErrorOptions options;
    options.title = std::move(title);
    options.reportVisibleError = report;
    co_await AppAlertService::showError(std::move(context), std::move(error), options);
}

PelveraDialog* dialogFrame(const QString& objectName, const QString& title, int width, QVBoxLayout** column)
{
    auto* dialog = new PelveraDialog(true);
    dialog->setObjectName(objectName);
    dialog->setLayoutDirection(AppLocalizer::current().textDirection());
    dialog->setMaximumDialogWidth(width);
    *column = new QVBoxLayout(dialog);
    (*column)->setContentsMargins(22, 22, 22, 18);
    (*column)->setSpacing(14);
    QLabel* title_ = AppTheme::label(title, AppTheme::sectionTitle(), dialog);
    title_->setObjectName(QStringLiteral("dialogTitle"));
    title_->setWordWrap(true);
    (*column)->addWidget(title_);
    return dialog;
}

void addDialogActions(PelveraDialog* dialog, QVBoxLayout* column, const QString& back, const QString& go,
                      bool destructive, std::function<bool()> onConfirm)
{
    auto* actions = new WrappingButtonRow(Qt::AlignTrailing, 12, dialog);
    QPushButton* cancel = textButton(back, dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* go_ = new PelveraButton(go, dialog);
    go_->setObjectName(QStringLiteral("confirmButton"));
    go_->setButtonHeight(46);
    go_->setDestructive(destructive);
    go_->setOnPressed([dialog, onConfirm = std::move(onConfirm)] {
        if (!onConfirm || onConfirm())
            dialog->accept();
    });
    actions->addButton(cancel);
    actions->addButton(go_);
    column->addWidget(actions);
}

QCoro::Task<bool> confirm(QPointer<QWidget> context, QString title, QString text, QString backLabel, QString goLabel,
                          bool destructive)
{
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = dialogFrame(QStringLiteral("confirmDialog"), title, 480, &column);
    QLabel* body = AppTheme::label(text, AppTheme::body(), dialog);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setWordWrap(true);
    column->addWidget(body);
    addDialogActions(dialog, column, backLabel, goLabel, destructive);
    const int answer = co_await AppAlertService::runDialog(context, dialog, true);
    co_return answer == QDialog::Accepted;
}

QCoro::Task<std::optional<QDate>> pickDate(QPointer<QWidget> context, QDate initial, QDate first, QDate last)
{
    const AppLocalizer texts = AppLocalizer::current();
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = dialogFrame(QStringLiteral("datePicker"), texts.text(QStringLiteral("اختر التاريخ"), QStringLiteral("Pick a date")), 420, &column);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    calendar->setSelectedDate(initial);
    calendar->setLocale(texts.locale());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    column->addWidget(calendar);
    auto result = std::make_shared<std::optional<QDate>>();
    addDialogActions(dialog, column, texts.tr(QStringLiteral("shared.cancel")), texts.text(QStringLiteral("تم"), QStringLiteral("Done")), false,
                     [result, calendar] {
                         *result = calendar->selectedDate();
                         return true;
                     });
    co_await AppAlertService::runDialog(context, dialog, true);
    co_return *result;
}

Field field(const QString& label, const QString& icon, const char* objectName, QWidget* parent, bool obscure)
{
    Field made;
    made.box = new QWidget(parent);
    auto* column = new QVBoxLayout(made.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(new IconTile(icon, 22, AppTheme::primaryTeal, made.box));
    QLabel* title = AppTheme::label(label, AppTheme::mutedLabel(), made.box);
    title->setObjectName(QStringLiteral("fieldLabel"));
    top->addWidget(title, 1);
    made.lock = new QLabel(made.box);
    made.lock->setObjectName(QStringLiteral("fieldLock"));
    made.lock->setPixmap(icons().pixmap("lock"_icon, QSize(16, 16), AppTheme::mutedText));
    made.lock->hide();
    top->addWidget(made.lock);
    column->addLayout(top);
    made.input = new QLineEdit(made.box);
    made.input->setObjectName(QLatin1String(objectName));
    made.input->setAccessibleName(label);
    made.input->setMinimumHeight(44);
    if (obscure) {
        made.input->setEchoMode(QLineEdit::Password);
        made.input->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    }
    column->addWidget(made.input);
    return made;
}

void setFieldEnabled(const Field& field, bool enabled)
{
    field.input->setEnabled(enabled);
    field.lock->setVisible(!enabled);
    field.input->setStyleSheet(enabled ? QString() : QStringLiteral("QLineEdit { background: %1; }").arg(AppTheme::softFill.name()));
}

PelveraCard* noticeCard(const QString& icon, const QString& text, const char* objectName, QWidget* parent, const QString& detail)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QLatin1String(objectName));
    card->setPadding(QMargins(24, 24, 24, 24));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(10);
    column->addWidget(new IconTile(icon, 56, AppTheme::primaryTeal, card), 0, Qt::AlignHCenter);
    QLabel* title = wrappedLabel(text, AppTheme::sectionTitle(), Qt::AlignCenter, card);
    title->setObjectName(QStringLiteral("noticeText"));
    column->addWidget(title);
    if (!detail.isEmpty()) {
        QLabel* line = wrappedLabel(detail, AppTheme::body(), Qt::AlignCenter, card);
        line->setObjectName(QStringLiteral("noticeDetail"));
        column->addWidget(line);
    }
    return card;
}

QLabel* heading(const QString& text, QWidget* parent, const char* objectName)
{
    QLabel* label = AppTheme::label(text, AppTheme::sectionTitle(), parent);
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    return label;
}

} // namespace pelvora::account
