/*
 * Builds a titled form whose rows scroll between a fixed heading and the action buttons, and
 * carries it through its request. The constructor creates an empty scroll body; the add methods
 * then append rows to it, and text entries are also kept in a hash by name, through which value
 * and setValue reach them. One busy flag gates submitting and the extra buttons. sendLocationForm
 * drives that flag around an awaited request, then either accepts the dialog or frees it and shows
 * the failure through showLocationError.
 */
#include "app/locations/location_form_dialog.h"

#include "app/core/widgets/auth_form_widgets.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_button.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace pelvora {

LocationFormDialog::LocationFormDialog(const QString& title, int maxWidth, const QString& cancelLabel,
                                       const QString& submitLabel, const QString& busyLabel, QWidget* textContext)
    : PelveraDialog(false), submitText(submitLabel), busyText(busyLabel)
{
    setObjectName(QStringLiteral("locationFormDialog"));
    // No parent is passed to the dialog here, so direction and locale are taken from the caller's
    // widget. Child widgets inherit both, which covers every row added later.
    setLayoutDirection(loc(textContext).textDirection());
    setLocale(loc(textContext).locale());
    setMaximumDialogWidth(maxWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 20);
    outer->setSpacing(14);
    QLabel* heading = AppTheme::label(title, AppTheme::pageTitle(), this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    outer->addWidget(heading);

    auto* body = new QWidget;
    // The body needs its layout before setWidget takes it, or rows added later would not show.
    rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns background filling on for the widget it takes, so this must
    // stay after that call. With the viewport cleared too, the dialog's own background shows
    // behind the rows.
    body->setAutoFillBackground(false);
    scroll->setMinimumHeight(420);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    cancelButton = new QPushButton(cancelLabel, this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setProperty("role", QStringLiteral("text"));
    cancelButton->setCursor(Qt::PointingHandCursor);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancelButton);
    submitButton = new PelveraButton(submitLabel, this);
    submitButton->setObjectName(QStringLiteral("submitButton"));
    submitButton->setButtonHeight(46);
    // The action is read at press time, so setSubmit can be called after construction; until then
    // a press does nothing.
    submitButton->setOnPressed([this] {
        if (!busyFlag && submit)
            submit();
    });
    actions->addWidget(submitButton);
    outer->addLayout(actions);
}

QWidget* LocationFormDialog::fieldBox(const QString& name, const QString& label, const QString& initial,
                                      Qt::InputMethodHints hints)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(AppTheme::label(label, {13, 700, AppTheme::ink, 0}, box));
    auto* entry = new QLineEdit(initial, box);
    entry->setInputMethodHints(hints);
    column->addWidget(entry);
    // Names must be unique within a form. Inserting a name again replaces the earlier entry, which
    // would stay on screen but could no longer be read through value.
    entries.insert(name, entry);
    return box;
}

void LocationFormDialog::addField(const QString& name, const QString& label, const QString& initial,
                                  Qt::InputMethodHints hints)
{
    rows->addWidget(fieldBox(name, label, initial, hints));
}

// Both boxes get the same stretch, so they share the width equally. The number hint is no
// validator: value can still return text that does not parse, and the caller has to check it.
void LocationFormDialog::addFieldPair(const QString& firstName, const QString& firstLabel, const QString& firstInitial,
                                      const QString& secondName, const QString& secondLabel,
                                      const QString& secondInitial)
{
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    pair->addWidget(fieldBox(firstName, firstLabel, firstInitial, Qt::ImhFormattedNumbersOnly), 1);
    pair->addWidget(fieldBox(secondName, secondLabel, secondInitial, Qt::ImhFormattedNumbersOnly), 1);
    rows->addLayout(pair);
}

// The form remembers one toggle, the latest added, and switchValue answers for that one.
void LocationFormDialog::addSwitch(const QString& title, const QString& subtitle, bool initial)
{
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(AppTheme::label(title, {14, 700, AppTheme::ink, 0}));
    if (!subtitle.isEmpty()) {
        QLabel* line = AppTheme::label(subtitle, {12, 500, AppTheme::mutedText, 0});
        line->setWordWrap(true);
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    toggle = new ToggleSwitch;
    toggle->setObjectName(QStringLiteral("activeSwitch"));
    toggle->setValue(initial);
    connect(toggle, &ToggleSwitch::changeRequested, toggle, &ToggleSwitch::setValue);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    // Adding the row to the body's layout also hands the body its labels and toggle, which were
    // created without a parent.
    rows->addLayout(row);
}

void LocationFormDialog::addButton(const QString& name, const QString& label, const QString& icon,
                                   std::function<void()> action)
{
    auto* button = new PelveraButton(label);
    button->setObjectName(name);
    button->setOutlined(true);
    button->setButtonIcon(icon);
    button->setButtonWidth(PelveraButton::fullWidth);
    // setBusy disables just submit and cancel, so an extra button has to check the flag itself to
    // stay idle during a request.
    button->setOnPressed([this, action = std::move(action)] {
        if (!busyFlag)
            action();
    });
    rows->addWidget(button);
}

void LocationFormDialog::addHint(const QString& text)
{
    QLabel* hint = AppTheme::label(text, {12, 500, AppTheme::mutedText, 0});
    hint->setObjectName(QStringLiteral("formHint"));
    hint->setWordWrap(true);
    rows->addWidget(hint);
}

// An unknown name gives an empty string, the same as a field left blank, so a mistyped name does
// not show up as an error.
QString LocationFormDialog::value(const QString& name) const
{
    const QLineEdit* entry = entries.value(name);
    return entry ? entry->text() : QString();
}

void LocationFormDialog::setValue(const QString& name, const QString& text)
{
    if (QLineEdit* entry = entries.value(name))
        entry->setText(text);
}

// A form without addSwitch has no toggle and answers false.
bool LocationFormDialog::switchValue() const { return toggle && toggle->value(); }

// The original label comes back on release: with "Save" and "Saving", true shows "Saving" and
// false shows "Save" again.
void LocationFormDialog::setBusy(bool busy)
{
    busyFlag = busy;
    submitButton->setLabel(busy && !busyText.isEmpty() ? busyText : submitText);
    submitButton->setEnabled(!busy);
    cancelButton->setEnabled(!busy);
}

QCoro::Task<void> showLocationError(QPointer<QWidget> context, ErrorValue error, QString title, bool report)
{
    AppAlertService::ErrorOptions options;
    options.title = std::move(title);
    options.reportVisibleError = report;
    co_await AppAlertService::showError(std::move(context), std::move(error), std::move(options));
}

QCoro::Task<std::optional<JsonRecords>> sendLocationForm(QPointer<LocationFormDialog> dialog,
                                                         QCoro::Task<JsonRecords> request, QString failureTitle)
{
    // A QCoro task starts running when it is created, so the request may already be under way at
    // this point.
    if (dialog)
        dialog->setBusy(true);
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and shown
    // after the block.
    std::exception_ptr failure;
    JsonRecords answer;
    try {
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // The dialog can be destroyed during the wait, which leaves the QPointer null. This check must
    // come before any use of the dialog, and it drops a failure as well as an answer.
    if (!dialog)
        co_return std::nullopt;
    if (failure) {
        dialog->setBusy(false);
        co_await showLocationError(dialog.data(), failure, std::move(failureTitle));
        co_return std::nullopt;
    }
    // The busy flag is left set on success, so nothing can be submitted again while the dialog
    // closes.
    dialog->accept();
    co_return answer;
}

} // namespace pelvora
