#pragma once

#include "app/core/choice_dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/language_texts.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace pelvora {

class PelveraDialog;
class PelveraCard;
struct TextStyle;

namespace account {

// An account page: it starts its load the first time it is shown, and runs the tasks its buttons
// start without anyone waiting for them.
class AccountPage : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void showEvent(QShowEvent* event) override;
    virtual QCoro::Task<void> start() = 0;
    static void detach(QCoro::Task<void> task);

private:
    bool started = false;
};

// The error dialog of an action under its title; `report` false for a check the user can mend.
QCoro::Task<void> showFailure(QPointer<QWidget> context, ErrorValue error, QString title, bool report = true);

// The birth-date picker of the account pages: 1 January 2000 first shown, from 1950 to today.
choice_dialogs::DateChoice birthDateChoice();

// A labelled input of the account forms: a disabled one shows a lock and a light fill.
struct Field {
    QWidget* box = nullptr;
    QLineEdit* input = nullptr;
    QLabel* lock = nullptr;
};
Field field(const QString& label, const QString& icon, const char* objectName, QWidget* parent, bool obscure = false);
void setFieldEnabled(const Field& field, bool enabled);

// A card with an icon and a centred text: the no-permission and empty states.
PelveraCard* noticeCard(const QString& icon, const QString& text, const char* objectName, QWidget* parent,
                        const QString& detail = {});
// A heading and its optional line.
QLabel* heading(const QString& text, QWidget* parent, const char* objectName = "sectionTitle");

// The screen's own texts, looked up in the language shown: a key of the tables, or an inline pair.
LanguageTexts::Text words(const QString& key);
LanguageTexts::Text words(const QString& arabic, const QString& english);
// The same parts with their texts following the language (the input keeps what was typed).
Field field(LanguageTexts* texts, LanguageTexts::Text label, const QString& icon, const char* objectName, QWidget* parent,
            bool obscure = false);
PelveraCard* noticeCard(LanguageTexts* texts, const QString& icon, LanguageTexts::Text text, const char* objectName,
                        QWidget* parent, LanguageTexts::Text detail = {});
QLabel* heading(LanguageTexts* texts, LanguageTexts::Text text, QWidget* parent, const char* objectName = "sectionTitle");

} // namespace account
} // namespace pelvora
