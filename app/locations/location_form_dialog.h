#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <QHash>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pelvora {

class PelveraButton;
class ToggleSwitch;

// The form of a location (a merchant's submission and display settings, an administrator's
// branch): titled text fields, coordinates side by side, an optional switch and extra buttons,
// then cancel and submit. A tap outside does not close it. Submit runs the caller's action, which
// closes the dialog when it succeeds; while it runs (busy) both buttons are disabled.
class LocationFormDialog : public PelveraDialog {
    Q_OBJECT

public:
    // `busyLabel` empty: the submit button keeps its label while busy.
    LocationFormDialog(const QString& title, int maxWidth, const QString& cancelLabel, const QString& submitLabel,
                       const QString& busyLabel, QWidget* textContext);

    // Rows, in the order added. A field is a box named `name` holding its label and its entry.
    void addField(const QString& name, const QString& label, const QString& initial,
                  Qt::InputMethodHints hints = Qt::ImhNone);
    // Latitude and longitude (or any two number fields) side by side.
    void addFieldPair(const QString& firstName, const QString& firstLabel, const QString& firstInitial,
                      const QString& secondName, const QString& secondLabel, const QString& secondInitial);
    void addSwitch(const QString& title, const QString& subtitle, bool initial);
    void addButton(const QString& name, const QString& label, const QString& icon, std::function<void()> action);
    void addHint(const QString& text);

    QString value(const QString& name) const;
    void setValue(const QString& name, const QString& text);
    bool switchValue() const;

    void setSubmit(std::function<void()> action) { submit = std::move(action); }
    void setBusy(bool busy);
    bool isBusy() const { return busyFlag; }

private:
    QWidget* fieldBox(const QString& name, const QString& label, const QString& initial, Qt::InputMethodHints hints);

    QVBoxLayout* rows = nullptr;
    QHash<QString, QLineEdit*> entries;
    ToggleSwitch* toggle = nullptr;
    PelveraButton* submitButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QString submitText;
    QString busyText;
    bool busyFlag = false;
    std::function<void()> submit;
};

// An error dialog over `context` under a title of the form's own; the error's text is cleaned
// the usual way. `report`: false for the form's own checks, which are no fault.
QCoro::Task<void> showLocationError(QPointer<QWidget> context, ErrorValue error, QString title, bool report = true);

// Waits for the form's request with the dialog busy. Success closes the dialog and gives the
// answer; a failure frees the dialog and shows the error under `failureTitle`, the values kept.
// A dialog closed meanwhile gives none, without a word.
QCoro::Task<std::optional<JsonRecords>> sendLocationForm(QPointer<LocationFormDialog> dialog,
                                                         QCoro::Task<JsonRecords> request, QString failureTitle);

} // namespace pelvora
