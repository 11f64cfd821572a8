#include "app/cards/scan/scan_card_screen_dialogs.h"

#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/services/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace pelvora {

namespace {

AppLocalizer textsFor(const QPointer<QWidget>& context)
{
    return loc(context ? context.data() : static_cast<QWidget*>(AppAlertService::navigator()));
}

QLabel* titleLabel(const QString& text, QWidget* parent)
{
    auto* label = AppTheme::label(text, AppTheme::pageTitle(), parent);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setWordWrap(true);
    return label;
}

class ConfirmDialog : public PelveraDialog {
public:
    ConfirmDialog(const AppLocalizer& texts, const QString& title, const QString& text, const QString& cancelLabel,
                  const QString& confirmLabel, QString confirmIcon)
        : PelveraDialog(true)
    {
        setObjectName(QStringLiteral("scanConfirmDialog"));
        setLocale(texts.locale());
        setLayoutDirection(texts.textDirection());
        setMaximumDialogWidth(460);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(26, 26, 26, 22);
        column->setSpacing(0);
        column->addWidget(titleLabel(title, this));
        column->addSpacing(12);
        auto* body = AppTheme::label(text, {15, 500, AppTheme::mutedText, 1.5}, this);
        body->setObjectName(QStringLiteral("dialogText"));
        body->setWordWrap(true);
        column->addWidget(body);
        column->addSpacing(22);
        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->addStretch(1);
        auto* cancel = new ScanButton(cancelLabel, std::nullopt, this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setStyle(ScanButton::Style::Text);
        cancel->setOnPressed([this] { reject(); });
        auto* confirm = new ScanButton(confirmLabel, confirmIcon, this);
        confirm->setObjectName(QStringLiteral("confirmButton"));
        confirm->setOnPressed([this] { accept(); });
        actions->addWidget(cancel);
        actions->addWidget(confirm);
        column->addLayout(actions);
    }
};

class OwnerNameDialog : public PelveraDialog {
public:
    OwnerNameDialog(const AppLocalizer& texts, std::shared_ptr<QString> result)
        : PelveraDialog(true), result(std::move(result))
    {
        setObjectName(QStringLiteral("offlineOwnerNameDialog"));
        setLocale(texts.locale());
        setLayoutDirection(texts.textDirection());
        setMaximumDialogWidth(460);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(26, 26, 26, 22);
        column->setSpacing(0);
        column->addWidget(titleLabel(texts.tr(QStringLiteral("screens_scan_card_screen.089")), this));
        column->addSpacing(16);
        auto* label = AppTheme::label(texts.tr(QStringLiteral("screens_scan_card_screen.090")),
                                      {13, 700, AppTheme::primaryTeal, 0}, this);
        column->addWidget(label);
        column->addSpacing(6);
        field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("ownerNameField"));
        field->setPlaceholderText(texts.tr(QStringLiteral("screens_scan_card_screen.091")));
        connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
        column->addWidget(field);
        column->addSpacing(20);
        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->addStretch(1);
        auto* cancel = new ScanButton(texts.tr(QStringLiteral("screens_scan_card_screen.050")), std::nullopt, this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setStyle(ScanButton::Style::Text);
        cancel->setOnPressed([this] { reject(); });
        auto* saveButton = new ScanButton(texts.tr(QStringLiteral("screens_scan_card_screen.092")), "check"_icon, this);
        saveButton->setObjectName(QStringLiteral("saveButton"));
        saveButton->setOnPressed([this] { save(); });
        actions->addWidget(cancel);
        actions->addWidget(saveButton);
        column->addLayout(actions);
        QTimer::singleShot(0, field, [field = field] { field->setFocus(); });
    }

private:
    void save()
    {
        const QString name = field->text().trimmed();
        if (name.isEmpty())
            return;
        *result = name;
        accept();
    }

    std::shared_ptr<QString> result;
    QLineEdit* field = nullptr;
};

class ChooserSheet : public PelveraDialog {
public:
    ChooserSheet(const AppLocalizer& texts, const QStringList& candidates, std::shared_ptr<QString> result)
        : PelveraDialog(true), result(std::move(result))
    {
        setObjectName(QStringLiteral("cardNumberChooser"));
        setLocale(texts.locale());
        setLayoutDirection(texts.textDirection());
        setMaximumDialogWidth(480);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(22, 12, 22, 22);
        column->setSpacing(8);
        column->addWidget(new DragHandle(QSize(44, 5), this), 0, Qt::AlignHCenter);
        column->addSpacing(8);
        column->addWidget(titleLabel(texts.text(QStringLiteral("اختر رقم البطاقة"), QStringLiteral("Choose Card Number")), this));
        column->addSpacing(6);
        for (const QString& number : candidates) {
            auto* row = new ScanButton(number, "credit-card"_icon, this);
            row->setObjectName(QStringLiteral("cardNumberOption"));
            row->setProperty("number", number);
            row->setStyle(ScanButton::Style::Tonal);
            row->setFullWidth(true);
            row->setButtonHeight(52);
            // Card numbers read left to right in both languages.
            row->setLayoutDirection(Qt::LeftToRight);
            row->setOnPressed([this, number] {
                *this->result = number;
                accept();
            });
            column->addWidget(row);
        }
    }

private:
    std::shared_ptr<QString> result;
};

} // namespace

QCoro::Task<bool> showScanConfirmDialog(QPointer<QWidget> context, QString title, QString text, QString cancelLabel,
                                        QString confirmLabel, QString confirmIcon)
{
    auto* dialog = new ConfirmDialog(textsFor(context), title, text, cancelLabel, confirmLabel, confirmIcon);
    const int code = co_await AlertHost::runDialog(context, dialog, true);
    co_return code == QDialog::Accepted;
}

QCoro::Task<std::optional<QString>> showOfflineOwnerNamePrompt(QPointer<QWidget> context)
{
    auto result = std::make_shared<QString>();
    auto* dialog = new OwnerNameDialog(textsFor(context), result);
    const int code = co_await AlertHost::runDialog(context, dialog, true);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return QString(*result);
}

QCoro::Task<std::optional<QString>> showCardNumberChooser(QPointer<QWidget> context, QStringList candidates)
{
    auto result = std::make_shared<QString>();
    auto* sheet = new ChooserSheet(textsFor(context), candidates, result);
    const int code = co_await AlertHost::runDialog(context, sheet, true);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return QString(*result);
}

} // namespace pelvora
