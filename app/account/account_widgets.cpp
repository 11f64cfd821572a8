/*
 * Supplies the shared parts of the account pages: the once-only start of a page's load, the
 * failure dialog, the birth-date range, and builders for inputs, notice cards and headings. The
 * builders come in pairs. One takes fixed strings; the other calls it with placeholder text and
 * then hands the labels it made to LanguageTexts along with a function that yields their words.
 * The input and notice card pairs find those labels by object name, so the names set in the first
 * kind are part of how the second kind works.
 */
#include "app/account/account_widgets.h"

#include "app/core/widgets/auth_form_widgets.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"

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
    // Set before start() is called, so a page hidden and shown again while its first load is still
    // running does not begin another.
    started = true;
    detach(start());
}

void AccountPage::detach(QCoro::Task<void> task) { ErrorHooks::detach(std::move(task)); }

// Takes its arguments by value because a coroutine can outlive its caller's variables; the
// QPointer turns null if the widget is destroyed meanwhile.
QCoro::Task<void> showFailure(QPointer<QWidget> context, ErrorValue error, QString title, bool report)
{
    AppAlertService::ErrorOptions options;
    options.title = std::move(title);
    options.reportVisibleError = report;
    co_await AppAlertService::showError(std::move(context), std::move(error), options);
}

choice_dialogs::DateChoice birthDateChoice()
{
    choice_dialogs::DateChoice choice;
    choice.initial = QDate(2000, 1, 1);
    choice.first = QDate(1950, 1, 1);
    // Read at each call, so an app left running past midnight offers the new day too.
    choice.last = QDate::currentDate();
    return choice;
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
    // The language-following overload looks this label up by this name; changing it here alone
    // would make findChild return null there.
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
    // One flag drives the input, the lock and the fill together, so calling again with true takes
    // both marks of a disabled field away.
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

LanguageTexts::Text words(const QString& key)
{
    // The key is captured by value, since the returned function outlives the reference passed in.
    return [key](const AppLocalizer& texts) { return texts.tr(key); };
}

LanguageTexts::Text words(const QString& arabic, const QString& english)
{
    return [arabic, english](const AppLocalizer& texts) { return texts.text(arabic, english); };
}

Field field(LanguageTexts* texts, LanguageTexts::Text label, const QString& icon, const char* objectName, QWidget* parent, bool obscure)
{
    Field made = field(QString(), icon, objectName, parent, obscure);
    // Copying the Field copies three pointers, not the widgets. The accessible name changes along
    // with the visible label, so screen readers hear the language shown, and the typed text is not
    // touched.
    texts->add(made.box, [made, label = std::move(label)](const AppLocalizer& language) {
        const QString shown = label(language);
        made.box->findChild<QLabel*>(QStringLiteral("fieldLabel"))->setText(shown);
        made.input->setAccessibleName(shown);
    });
    return made;
}

PelveraCard* noticeCard(LanguageTexts* texts, const QString& icon, LanguageTexts::Text text, const char* objectName, QWidget* parent, LanguageTexts::Text detail)
{
    // A single space stands in for each text. With an empty detail the fixed-text builder makes no
    // detail label, so the space is what gets the label created for the lookup below.
    PelveraCard* card = noticeCard(icon, QStringLiteral(" "), objectName, parent, detail ? QStringLiteral(" ") : QString());
    texts->text(card->findChild<QLabel*>(QStringLiteral("noticeText")), std::move(text));
    if (detail)
        texts->text(card->findChild<QLabel*>(QStringLiteral("noticeDetail")), std::move(detail));
    return card;
}

QLabel* heading(LanguageTexts* texts, LanguageTexts::Text text, QWidget* parent, const char* objectName)
{
    return texts->text(heading(QString(), parent, objectName), std::move(text));
}

} // namespace pelvora::account
