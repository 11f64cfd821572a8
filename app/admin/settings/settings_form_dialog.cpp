/*
 * Builds a modal form from two lists, text fields and switches, and keeps the input widgets in
 * hashes under the names that came with them, so that value and switchValue can later read the
 * current contents by name. The inputs sit in a scroll area between the heading and the button
 * row. Save runs the submit action if one was set and otherwise accepts the dialog. An action that
 * has to wait brackets its work with setSaving, which swaps the save label and blocks both
 * buttons.
 */
#include "app/admin/settings/settings_form_dialog.h"

#include "app/core/widgets/auth_form_widgets.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_button.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace pelvora {

SettingsFormDialog::SettingsFormDialog(const QString& title, const QList<Field>& fields, const QList<Switch>& switches,
                                       const QString& cancelLabel, const QString& saveLabel,
                                       const QString& savingLabel, int maxWidth)
    : PelveraDialog(false), saveText(saveLabel), savingText(savingLabel)
{
    setObjectName(QStringLiteral("settingsFormDialog"));
    setMaximumDialogWidth(maxWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 20);
    outer->setSpacing(14);
    auto* heading = AppTheme::label(title, AppTheme::pageTitle(), this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    outer->addWidget(heading);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const Field& field : fields) {
        auto* box = new QWidget(body);
        box->setObjectName(field.name);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(6);
        boxColumn->addWidget(AppTheme::label(field.label, {13, 700, AppTheme::ink, 0}, box));
        QWidget* entry = nullptr;
        // maxLines picks the widget, while minLines matters just for the height of a multi-line
        // entry. With minLines 2, maxLines 4 and a line spacing of 16, the entry may be 52 to 84
        // pixels high.
        if (field.maxLines > 1) {
            auto* edit = new QPlainTextEdit(field.initial, box);
            edit->setTabChangesFocus(true);
            const int line = QFontMetrics(edit->font()).lineSpacing();
            edit->setMinimumHeight(field.minLines * line + 20);
            edit->setMaximumHeight(field.maxLines * line + 20);
            entry = edit;
        } else {
            entry = new QLineEdit(field.initial, box);
        }
        boxColumn->addWidget(entry);
        if (!field.helper.isEmpty()) {
            auto* helper = AppTheme::label(field.helper, {12, 500, AppTheme::mutedText, 0}, box);
            helper->setWordWrap(true);
            boxColumn->addWidget(helper);
        }
        entries.insert(field.name, entry);
        column->addWidget(box);
    }
    for (const Switch& item : switches) {
        auto* row = new QHBoxLayout;
        row->addWidget(AppTheme::label(item.label, {14, 600, AppTheme::ink, 0}, body), 1);
        auto* toggle = new ToggleSwitch(body);
        toggle->setObjectName(item.name);
        toggle->setValue(item.initial);
        // The switch takes over the value it asks for at once, so switchValue sees the user's
        // choice when the form is saved.
        connect(toggle, &ToggleSwitch::changeRequested, toggle, &ToggleSwitch::setValue);
        row->addWidget(toggle);
        toggles.insert(item.name, toggle);
        column->addLayout(row);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // Measured after the inputs are in place. A form 300 pixels high gets 300 and shows whole; one
    // of 700 gets 420 and scrolls.
    scroll->setMinimumHeight(qMin(body->sizeHint().height(), 420));
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* cancel = new QPushButton(cancelLabel, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("role", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    cancelButton = cancel;
    actions->addWidget(cancel);
    saveButton = new PelveraButton(saveLabel, this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setButtonHeight(46);
    // submit is looked up at the press, not now, so setSubmit may be called after construction.
    saveButton->setOnPressed([this] {
        if (savingFlag)
            return;
        if (submit)
            submit();
        else
            accept();
    });
    actions->addWidget(saveButton);
    outer->addLayout(actions);
}

QString SettingsFormDialog::value(const QString& name) const
{
    // A name that was not in the field list finds a null pointer, both casts fail and the result
    // is empty, the same as for a blank entry.
    QWidget* entry = entries.value(name);
    if (auto* line = qobject_cast<QLineEdit*>(entry))
        return line->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(entry))
        return text->toPlainText();
    return {};
}

bool SettingsFormDialog::switchValue(const QString& name) const
{
    // An unknown name reads as false, so a caller may ask for a switch this form does not have.
    const ToggleSwitch* toggle = toggles.value(name);
    return toggle && toggle->value();
}

void SettingsFormDialog::setSaving(bool saving)
{
    savingFlag = saving;
    saveButton->setLabel(saving ? savingText : saveText);
    saveButton->setEnabled(!saving);
    cancelButton->setEnabled(!saving);
}

} // namespace pelvora
