#pragma once

#include "app/core/error_message_service.h"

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

// A dialog of the account pages in the interface's direction, with its title; `column` takes the content.
PelveraDialog* dialogFrame(const QString& objectName, const QString& title, int width, QVBoxLayout** column);
// Cancel and confirm at the end of a dialog. Confirm runs `onConfirm`; it closes the dialog unless
// `onConfirm` answers false.
void addDialogActions(PelveraDialog* dialog, QVBoxLayout* column, const QString& back, const QString& go,
                      bool destructive, std::function<bool()> onConfirm = {});
// A question; true only for the confirm button. Dismissing answers no.
QCoro::Task<bool> confirm(QPointer<QWidget> context, QString title, QString text, QString backLabel,
                          QString goLabel, bool destructive);
// A calendar between `first` and `last`; none when cancelled or dismissed.
QCoro::Task<std::optional<QDate>> pickDate(QPointer<QWidget> context, QDate initial, QDate first, QDate last);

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

} // namespace account
} // namespace pelvora
