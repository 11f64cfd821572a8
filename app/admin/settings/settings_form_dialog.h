#pragma once

#include "app/core/dialogs.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace pelvora {

class PelveraButton;
class ToggleSwitch;

// A modal form of the settings editor (a payment method, a catalogue item): text fields and
// switches, cancel and save. A tap outside does not close it. Without a submit action, save
// closes it as accepted; with one, save runs the action, which closes it when it succeeds.
class SettingsFormDialog : public PelveraDialog {
    Q_OBJECT

public:
    struct Field {
        Field(QString name, QString label, QString initial, QString helper = {}, int minLines = 1, int maxLines = 1)
            : name(std::move(name)), label(std::move(label)), initial(std::move(initial)), helper(std::move(helper)),
              minLines(minLines), maxLines(maxLines) {}
        QString name;
        QString label;
        QString initial;
        QString helper;
        int minLines; // more than one: a multi-line entry
        int maxLines;
    };
    struct Switch {
        QString name;
        QString label;
        bool initial = false;
    };

    SettingsFormDialog(const QString& title, const QList<Field>& fields, const QList<Switch>& switches,
                       const QString& cancelLabel, const QString& saveLabel, const QString& savingLabel,
                       int maxWidth);

    QString value(const QString& name) const;
    bool switchValue(const QString& name) const;
    void setSubmit(std::function<void()> action) { submit = std::move(action); }
    // Disables both buttons and shows the saving label.
    void setSaving(bool saving);
    bool isSaving() const { return savingFlag; }

private:
    QHash<QString, QWidget*> entries;
    QHash<QString, ToggleSwitch*> toggles;
    PelveraButton* saveButton = nullptr;
    QWidget* cancelButton = nullptr;
    QString saveText;
    QString savingText;
    bool savingFlag = false;
    std::function<void()> submit;
};

} // namespace pelvora
