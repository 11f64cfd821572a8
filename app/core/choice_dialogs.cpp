/*
 * Builds small modal questions and pickers and awaits their answer. ask, pickDate and pickTime
 * share one course: frame makes the dialog with its heading and column, the caller adds its
 * content, addActions adds the two buttons, and AlertHost runs the dialog. The pickers' confirm
 * callback stores the chosen value just before the dialog is accepted, so leaving any other way
 * yields an empty optional.
 */
#include "app/core/choice_dialogs.h"

#include "app/core/widgets/auth_form_widgets.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/pelvera_button.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <memory>

namespace pelvora::choice_dialogs {

namespace {

// Arabic, or the text of a pair in the language of the page the dialog opens over.
QString pick(const QWidget* context, Texts texts, const QString& arabic, const QString& english)
{
    // With FixedArabic the context is not consulted at all, so the page's language has no
    // influence.
    return texts == Texts::FixedArabic ? arabic : AppLocalizer::of(context).text(arabic, english);
}

} // namespace

// `column` must point to a real pointer: it receives the layout, which the dialog owns, and
// callers append their content below the heading already in it.
PelveraDialog* frame(const QString& objectName, const QString& title, int width, QVBoxLayout** column, Texts texts,
                     const QWidget* context)
{
    auto* dialog = new PelveraDialog(true);
    dialog->setObjectName(objectName);
    // Set on the dialog itself so that child widgets without a direction of their own inherit it.
    dialog->setLayoutDirection(texts == Texts::FixedArabic ? Qt::RightToLeft : AppLocalizer::of(context).textDirection());
    dialog->setMaximumDialogWidth(width);
    *column = new QVBoxLayout(dialog);
    (*column)->setContentsMargins(22, 22, 22, 18);
    (*column)->setSpacing(14);
    QLabel* heading = AppTheme::label(title, AppTheme::sectionTitle(), dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    (*column)->addWidget(heading);
    return dialog;
}

// `onConfirm` decides whether the dialog may close: returning false keeps it open, true accepts
// it, and an empty function accepts at once, as in ask. It runs before accept(), so whatever it
// stores is in place when the awaiting caller resumes.
void addActions(PelveraDialog* dialog, QVBoxLayout* column, const QString& back, const QString& go, bool destructive,
                std::function<bool()> onConfirm)
{
    auto* actions = new WrappingButtonRow(Qt::AlignTrailing, 12, dialog);
    QPushButton* cancel = textButton(back, dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* confirm = new PelveraButton(go, dialog);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setButtonHeight(46);
    confirm->setDestructive(destructive);
    confirm->setOnPressed([dialog, onConfirm = std::move(onConfirm)] {
        if (!onConfirm || onConfirm())
            dialog->accept();
    });
    actions->addButton(cancel);
    actions->addButton(confirm);
    column->addWidget(actions);
}

QCoro::Task<bool> ask(QPointer<QWidget> context, Question question)
{
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = frame(QStringLiteral("confirmDialog"), question.title, question.width, &column, question.texts, context);
    QLabel* body = AppTheme::label(question.text, AppTheme::body(), dialog);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setWordWrap(true);
    column->addWidget(body);
    addActions(dialog, column, question.backLabel, question.goLabel, question.destructive);
    // Only the confirm button's accept counts as yes; every other result code, such as the cancel
    // button's reject, gives false.
    const int answer = co_await AlertHost::runDialog(context, dialog, true);
    co_return answer == QDialog::Accepted;
}

QCoro::Task<std::optional<QDate>> pickDate(QPointer<QWidget> context, DateChoice choice)
{
    const Texts texts = choice.texts;
    QVBoxLayout* column = nullptr;
    const QString title = choice.title.isEmpty() ? pick(context, texts, QStringLiteral("اختر التاريخ"), QStringLiteral("Pick a date")) : choice.title;
    PelveraDialog* dialog = frame(choice.objectName, title, 420, &column, texts, context);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    // Qt holds the selection inside this range: with a last day of 31 May, an initial 3 June opens
    // on 31 May. The range is ignored if either end is an invalid date.
    calendar->setDateRange(choice.first, choice.last);
    calendar->setSelectedDate(choice.initial);
    // Month and day names follow this locale, which is separate from the layout direction set in
    // frame.
    calendar->setLocale(texts == Texts::FixedArabic ? QLocale(QLocale::Arabic) : AppLocalizer::of(context).locale());
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    column->addWidget(calendar);
    // Shared by this coroutine and the confirm callback, so the answer can be read after the
    // dialog has finished without touching the calendar.
    auto result = std::make_shared<std::optional<QDate>>();
    const QString back = choice.backLabel.isEmpty() ? pick(context, texts, QStringLiteral("إلغاء"), QStringLiteral("Cancel")) : choice.backLabel;
    const QString go = choice.goLabel.isEmpty() ? pick(context, texts, QStringLiteral("تم"), QStringLiteral("Done")) : choice.goLabel;
    addActions(dialog, column, back, go, false, [result, calendar] {
        *result = calendar->selectedDate();
        return true;
    });
    // The result code is not needed: the optional is filled on confirm alone.
    co_await AlertHost::runDialog(context, dialog, true);
    co_return *result;
}

QCoro::Task<std::optional<QTime>> pickTime(QPointer<QWidget> context, TimeChoice choice)
{
    const Texts texts = choice.texts;
    QVBoxLayout* column = nullptr;
    const QString title = choice.title.isEmpty() ? pick(context, texts, QStringLiteral("اختر الوقت"), QStringLiteral("Pick a time")) : choice.title;
    PelveraDialog* dialog = frame(choice.objectName, title, 360, &column, texts, context);
    // Seconds are dropped on the way in and again on confirm, so 14:30:45 opens as 14:30 and comes
    // back as 14:30:00 if left unchanged.
    auto* edit = new QTimeEdit(QTime(choice.initial.hour(), choice.initial.minute()), dialog);
    edit->setObjectName(QStringLiteral("timeEdit"));
    // A 24-hour format without an AM/PM part: nine in the evening shows as 21:00.
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    // Digits of a time read left to right in both languages.
    edit->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(edit);
    auto result = std::make_shared<std::optional<QTime>>();
    addActions(dialog, column, pick(context, texts, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
               pick(context, texts, QStringLiteral("تم"), QStringLiteral("Done")), false, [result, edit] {
                   *result = QTime(edit->time().hour(), edit->time().minute());
                   return true;
               });
    // As in pickDate, a cancelled dialog leaves the optional empty, which differs from a chosen
    // midnight, 00:00.
    co_await AlertHost::runDialog(context, dialog, true);
    co_return *result;
}

} // namespace pelvora::choice_dialogs
