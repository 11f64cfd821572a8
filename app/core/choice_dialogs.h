#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class QVBoxLayout;
class QWidget;

namespace pelvora {

class PelveraDialog;

// The small dialogs every subsystem asks the same way: a question, a date, a time. They are opened
// through AlertHost::runDialog and awaited; dismissing one answers no or none.
namespace choice_dialogs {

// The texts of a subsystem that speaks only Arabic: the dialog reads right to left and its calendar
// is Arabic whatever the interface language.
enum class Texts { ByLanguage, FixedArabic };

// A dismissible dialog with its title at the top; `column` receives the layout to fill. By language,
// it reads in the direction of the page it opens over (`context`; none: the interface's).
PelveraDialog* frame(const QString& objectName, const QString& title, int width, QVBoxLayout** column,
                     Texts texts = Texts::ByLanguage, const QWidget* context = nullptr);
// Cancel and confirm at the end of a dialog. Confirm runs `onConfirm`; it closes the dialog unless
// that answers false.
void addActions(PelveraDialog* dialog, QVBoxLayout* column, const QString& back, const QString& go,
                bool destructive = false, std::function<bool()> onConfirm = {});

struct Question {
    QString title;
    QString text;
    QString backLabel;
    QString goLabel;
    bool destructive = false;
    Texts texts = Texts::ByLanguage;
    int width = 480;
};
// True only for the confirm button.
QCoro::Task<bool> ask(QPointer<QWidget> context, Question question);

struct DateChoice {
    QDate initial;
    QDate first;
    QDate last;
    // Empty: "Pick a date" and the shared cancel and done texts.
    QString title;
    QString backLabel;
    QString goLabel;
    QString objectName = QStringLiteral("datePicker");
    Texts texts = Texts::ByLanguage;
};
QCoro::Task<std::optional<QDate>> pickDate(QPointer<QWidget> context, DateChoice choice);

struct TimeChoice {
    QTime initial;
    QString title;
    QString objectName = QStringLiteral("timePicker");
    Texts texts = Texts::ByLanguage;
};
// Hours and minutes, seconds dropped.
QCoro::Task<std::optional<QTime>> pickTime(QPointer<QWidget> context, TimeChoice choice);

} // namespace choice_dialogs

} // namespace pelvora
