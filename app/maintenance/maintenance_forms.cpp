// The maintenance forms: the follow-up of an order, the intake of a device, the part taken from
// stock and the invoice that finalises an order. Each queues its operation through act().

#include "app/maintenance/maintenance_management_screen.h"

#include "app/base/async.h"
#include "app/base/number_text.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/maintenance/maintenance_orders.h"
#include "app/maintenance/maintenance_screen_parts.h"
#include "app/services/app_alert_service.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/store/service/store_local_rules.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>

#include <memory>

namespace pelvora {

using maintenance_screen::grants;
using maintenance_screen::label;
using maintenance_screen::mapOf;
using maintenance_screen::textOf;

namespace {

// The fallback of allowedNextStatuses when a section carries no transitions. Its order is the
// order in which the status picker then lists the codes after the current one.
const QStringList kAllStatuses{QStringLiteral("received"),    QStringLiteral("diagnosing"), QStringLiteral("waiting_customer"),
                               QStringLiteral("waiting_parts"), QStringLiteral("in_progress"), QStringLiteral("completed"),
                               QStringLiteral("delivered"),   QStringLiteral("cancelled")};

// Cancel and the confirming button at the foot of a maintenance dialog.
PelveraButton* dialogButtons(QDialog* dialog, QWidget* parent, QVBoxLayout* column, const QString& confirm, const char* name)
{
    const AppLocalizer l = AppLocalizer::of(parent);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(l.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), parent);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("role", QStringLiteral("text"));
    cancel->setCursor(Qt::PointingHandCursor);
    // Cancel is wired here, the confirming button is not: the caller gives it a handler through
    // setOnPressed and must accept the dialog there, after its own checks.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* button = new PelveraButton(confirm, parent);
    button->setObjectName(QLatin1String(name));
    // The leading stretch takes the free width, so both buttons sit at the trailing edge.
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(button);
    column->addLayout(buttons);
    return button;
}

// The column of a form dialog, in a scroll area that fills the dialog: on a low window the fields
// keep their height and the buttons at its foot stay reachable.
QVBoxLayout* scrolledColumn(QDialog* dialog)
{
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(dialog);
    scroller->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the width of the viewport, so the inputs stretch with the dialog
    // instead of keeping the width of their size hint.
    scroller->setWidgetResizable(true);
    // Created without a parent: setWidget below hands it to the scroll area, which then owns it.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    scroller->setWidget(body);
    outer->addWidget(scroller);
    return column;
}

// A typed amount: surrounding blanks allowed, anything unreadable is 0.
Json amountOf(const QString& text) { return json::parseDouble(text.trimmed()).value_or(0.0); }

} // namespace

// ---- the follow-up dialog ----

QStringList MaintenanceManagementScreen::allowedNextStatuses(const Json& order, const Json& section)
{
    // An order without a status counts as received. The current status goes in first, so the
    // picker starts on it and a save that does not touch the picker keeps it. With transitions
    // {"received": ["diagnosing", "cancelled"]} a received order is offered received, diagnosing,
    // cancelled.
    const QString current = textOf(order, "status").isEmpty() ? QStringLiteral("received") : textOf(order, "status");
    const Json& transitions = mapOf(json::find(section, "statusTransitions"));
    QStringList offered{current};
    // No transitions at all allow any change; without offering them no order could be completed.
    if (transitions.empty()) {
        // From in_progress the list becomes in_progress, received, diagnosing, waiting_customer,
        // waiting_parts, completed, delivered, cancelled: the current code moves to the front and
        // is not repeated.
        for (const QString& status : kAllStatuses)
            if (!offered.contains(status))
                offered.append(status);
        return offered;
    }
    // A status without a list of its own in the transitions is offered alone, so such an order
    // keeps its status while its other fields can still be edited.
    const Json* next = json::find(transitions, current.toStdString());
    if (next && next->is_array())
        for (const Json& status : *next) {
            const QString name = json::qtext(status);
            if (!offered.contains(name))
                offered.append(name);
        }
    return offered;
}

// Turns the raw texts of the form into the data of the update operation. Amounts outside the
// user's rights are left out, not sent as 0. With the sales right but not the profits right,
// labour "150" and an empty discount give laborPrice 150 and discount 0, and there is no otherCost
// key.
Json MaintenanceManagementScreen::updateData(const EditForm& form, const Json& section)
{
    const bool sales = grants(section, "canCreateStoreSales");
    const bool profits = grants(section, "canViewStoreProfits");
    // assignedToUserId is present even without a technician, then as null. The texts go out as
    // typed; blanks around them are not trimmed here.
    Json data{{"status", form.status.toStdString()},
              {"assignedToUserId", form.technician ? Json(form.technician->toStdString()) : Json()},
              {"diagnosis", form.diagnosis.toStdString()},
              {"workNotes", form.workNotes.toStdString()},
              {"location", form.location.toStdString()}};
    if (sales)
        data["laborPrice"] = amountOf(form.laborPrice);
    if (profits)
        data["otherCost"] = amountOf(form.otherCost);
    // The sales right is tested a second time so that otherCost is added between laborPrice and
    // discount; merging the two blocks would change the order in which the keys are added.
    if (sales) {
        data["discount"] = amountOf(form.discount);
        data["paidAmount"] = amountOf(form.paidAmount);
    }
    data["note"] = form.note.toStdString();
    return data;
}

// Builds the dialog from the order, waits for it and queues an "update". The press handler checks
// the inputs and copies them into a shared EditForm, which is turned into data after the dialog
// has closed. The order is taken by value, so it lives in the coroutine frame across the wait.
QCoro::Task<void> MaintenanceManagementScreen::editOrder(Json order)
{
    LiveGuard self(this);
    const AppLocalizer l = AppLocalizer::of(this);
    auto* dialog = new PelveraDialog(true, this);
    dialog->setObjectName(QStringLiteral("editOrderDialog"));
    dialog->setMaximumDialogWidth(600);
    QVBoxLayout* column = scrolledColumn(dialog);
    // The widget inside the scroll area, on which the column is installed. The inputs are made its
    // children so that they scroll with it.
    QWidget* body = column->parentWidget();
    column->addWidget(label(l.text(QStringLiteral("متابعة الصيانة"), QStringLiteral("Update maintenance")), AppTheme::pageTitle(), body));

    // Adds a caption, the input and a hidden error label under it. The label is named after the
    // input plus "Error", and the save handler finds it by that name, so the suffix must stay the
    // same in both places. The caption is returned because its text is set by the caller, and for
    // some fields changes later.
    const auto captioned = [&](QWidget* input, const char* name) -> QLabel* {
        QLabel* caption = label(QString(), AppTheme::mutedLabel(), body);
        column->addWidget(caption);
        input->setObjectName(QLatin1String(name));
        column->addWidget(input);
        QLabel* problem = label(QString(), AppTheme::caption(), body);
        problem->setObjectName(QLatin1String(name) + QStringLiteral("Error"));
        problem->setStyleSheet(QStringLiteral("color: %1").arg(AppTheme::danger.name()));
        problem->hide();
        column->addWidget(problem);
        return caption;
    };
    // The amount as text for an input; a missing or null value shows as "0".
    const auto amountText = [&](const char* key) {
        const Json* value = json::find(order, key);
        return json::hasValue(value) ? json::qtext(*value) : QStringLiteral("0");
    };
    auto* status = new QComboBox(body);
    // The row shows the localised label and carries the code as data. The code below reads the
    // data, so it does not depend on the language.
    for (const QString& code : allowedNextStatuses(order, shown))
        status->addItem(MaintenanceOrders::statusLabel(code), code);
    captioned(status, "statusField")->setText(l.text(QStringLiteral("الحالة"), QStringLiteral("Status")));
    auto* technician = new QComboBox(body);
    // Kept for the save handler as well: it is the fallback when the assigned technician is not
    // among the employees on show.
    const QString assigned = textOf(mapOf(json::find(order, "assignedTo")), "id");
    // The blank row at index 0 stands for "nobody chosen"; its data reads as an empty string.
    technician->addItem(QString(), QVariant());
    for (const Json& employee : StoreLocalRules::list(shown.value("employees", Json())))
        technician->addItem(textOf(employee, "name"), textOf(employee, "id"));
    // findData gives -1 when the assigned id is not in the list, and qMax turns that into the
    // blank row.
    const int known = technician->findData(assigned);
    technician->setCurrentIndex(qMax(0, known));
    QLabel* technicianCaption = captioned(technician, "technicianField");
    auto* diagnosis = new QPlainTextEdit(QString::fromStdString(json::text(order.value("diagnosis", Json()))), body);
    diagnosis->setFixedHeight(64);
    // Without this, Tab would be typed into the text instead of moving to the next field.
    diagnosis->setTabChangesFocus(true);
    QLabel* diagnosisCaption = captioned(diagnosis, "diagnosisField");
    auto* notes = new QPlainTextEdit(textOf(order, "workNotes"), body);
    notes->setFixedHeight(64);
    notes->setTabChangesFocus(true);
    captioned(notes, "workNotesField")->setText(l.text(QStringLiteral("ملاحظات العمل"), QStringLiteral("Work notes")));
    auto* location = new QLineEdit(textOf(order, "location"), body);
    captioned(location, "locationField")->setText(l.text(QStringLiteral("مكان الجهاز *"), QStringLiteral("Device location *")));
    auto* labor = new QLineEdit(amountText("laborPrice"), body);
    // Labour is sent only with the sales right; without it an edit would be dropped and still say saved.
    labor->setReadOnly(!grants(shown, "canCreateStoreSales"));
    captioned(labor, "laborField")->setText(l.text(QStringLiteral("أجرة العمل"), QStringLiteral("Labor")));
    auto* other = new QLineEdit(amountText("otherCost"), body);
    QLabel* otherCaption = captioned(other, "otherCostField");
    otherCaption->setText(l.text(QStringLiteral("تكلفة أخرى"), QStringLiteral("Other cost")));
    other->setVisible(canViewProfits());
    otherCaption->setVisible(canViewProfits());
    auto* discount = new QLineEdit(amountText("discount"), body);
    QLabel* discountCaption = captioned(discount, "discountField");
    discountCaption->setText(l.text(QStringLiteral("الخصم"), QStringLiteral("Discount")));
    auto* paid = new QLineEdit(amountText("paidAmount"), body);
    QLabel* paidCaption = captioned(paid, "paidField");
    paidCaption->setText(l.text(QStringLiteral("المدفوع"), QStringLiteral("Paid")));
    // Without the sales right these are hidden, in line with updateData, which then omits both
    // amounts. They are still created, because the save handler reads them in either case.
    for (QWidget* widget : {static_cast<QWidget*>(discount), static_cast<QWidget*>(discountCaption), static_cast<QWidget*>(paid),
                            static_cast<QWidget*>(paidCaption)})
        widget->setVisible(grants(shown, "canCreateStoreSales"));
    auto* note = new QLineEdit(body);
    captioned(note, "noteField")->setText(l.text(QStringLiteral("ملاحظة للسجل"), QStringLiteral("Log note")));

    // Completed and delivered are the statuses that demand a technician and a diagnosis. The same
    // test drives the stars on the captions and the checks on saving, so the two agree.
    const auto isFinal = [status] {
        const QString code = status->currentData().toString();
        return code == QLatin1String("completed") || code == QLatin1String("delivered");
    };
    const auto relabel = [=] {
        technicianCaption->setText(isFinal() ? l.text(QStringLiteral("الفني المسؤول *"), QStringLiteral("Technician *"))
                                             : l.text(QStringLiteral("الفني المسؤول"), QStringLiteral("Technician")));
        diagnosisCaption->setText(isFinal() ? l.text(QStringLiteral("التشخيص *"), QStringLiteral("Diagnosis *"))
                                            : l.text(QStringLiteral("التشخيص"), QStringLiteral("Diagnosis")));
    };
    // Called once by hand, since the signal comes only with a change: an order opened as completed
    // needs its stars from the start.
    relabel();
    connect(status, &QComboBox::currentIndexChanged, dialog, relabel);

    auto* save = dialogButtons(dialog, body, column, l.text(QStringLiteral("حفظ"), QStringLiteral("Save")), "saveButton");
    const QString required = l.text(QStringLiteral("هذا الحقل مطلوب."), QStringLiteral("This field is required."));
    const QString needTechnician = l.text(QStringLiteral("حدد الفني المسؤول."), QStringLiteral("Select the technician."));
    // Shared by the press handler, which fills it, and by the coroutine, which reads it after the
    // wait. The inputs themselves must not be read by then.
    const auto form = std::make_shared<EditForm>();
    save->setOnPressed([=] {
        // Shows or clears the problem under one field and tells whether the field is in order; an
        // empty text means no problem.
        const auto mark = [dialog](const char* name, const QString& problem) {
            auto* shownProblem = dialog->findChild<QLabel*>(QLatin1String(name) + QStringLiteral("Error"));
            shownProblem->setText(problem);
            shownProblem->setVisible(!problem.isEmpty());
            return problem.isEmpty();
        };
        // An assigned technician who is missing from the list satisfies this check although the
        // picker stands on the blank row, because the id is kept below.
        bool ok = mark("technicianField", isFinal() && technician->currentData().toString().isEmpty() && assigned.isEmpty() ? needTechnician : QString());
        // mark stands before "&& ok" on purpose: the other way round, the first failing field
        // would short-circuit the rest and their messages would stay stale. With diagnosis and
        // location both empty, both messages appear on one press.
        ok = mark("diagnosisField", isFinal() && diagnosis->toPlainText().trimmed().isEmpty() ? required : QString()) && ok;
        ok = mark("locationField", location->text().trimmed().isEmpty() ? required : QString()) && ok;
        if (!ok)
            return;
        form->status = status->currentData().toString();
        // A chosen technician wins, otherwise the assigned one stays, otherwise there is none. If
        // the order is assigned to "u7" and "u7" is not on the list, the form carries "u7". The
        // blank row therefore does not take an assignment away.
        const QString chosen = technician->currentData().toString();
        form->technician = !chosen.isEmpty() ? std::optional<QString>(chosen)
                                             : (assigned.isEmpty() ? std::nullopt : std::optional<QString>(assigned));
        form->diagnosis = diagnosis->toPlainText();
        form->workNotes = notes->toPlainText();
        form->location = location->text();
        // Amounts are kept as typed; updateData parses them and decides which of them are sent.
        form->laborPrice = labor->text();
        form->otherCost = other->text();
        form->discount = discount->text();
        form->paidAmount = paid->text();
        form->note = note->text();
        dialog->accept();
    });

    const int answer = co_await AlertHost::runDialog(QPointer<QWidget>(this), dialog, true);
    // The screen may have been destroyed during the wait, so self is tested before a member is
    // touched.
    if (!self || answer != QDialog::Accepted)
        co_return;
    // The rights are read from shown at this point, not from the moment the dialog opened: after a
    // reload in between, the keys that are sent follow the newer snapshot.
    co_await act(QStringLiteral("update"), updateData(*form, shown), std::move(order), Json());
}

// ---- the intake dialog ----

void MaintenanceManagementScreen::fillTechnicians(QComboBox* picker) const
{
    // Rebuilds the choices from the employees on show and puts the earlier choice back. The choice
    // has to be read before clear(), which drops it together with the rows.
    const QVariant chosen = picker->currentData();
    picker->clear();
    picker->addItem(QString(), QVariant());
    for (const Json& employee : StoreLocalRules::list(shown.value("employees", Json()))) {
        const QString name = textOf(employee, "name");
        const QString phone = textOf(employee, "phone");
        // The phone number tells employees of the same name apart; without one the name stands
        // alone and no separator is left dangling.
        picker->addItem(phone.trimmed().isEmpty() ? name : name + QStringLiteral(" • ") + phone, textOf(employee, "id"));
    }
    // The earlier choice is found by id, not by row, so added employees may shift it. If that
    // employee is gone, or the picker was empty before, the blank row is selected.
    picker->setCurrentIndex(qMax(0, picker->findData(chosen)));
}

// Opens the employee accounts from the intake dialog and refreshes its technician picker
// afterwards. The screen and the picker can vanish independently during the waits: LiveGuard
// watches the first, and the QPointer becomes null when the dialog takes the picker with it.
QCoro::Task<void> MaintenanceManagementScreen::openEmployees(QPointer<QComboBox> picker)
{
    LiveGuard self(this);
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator)
        co_return;
    co_await navigator->pushAndWait(QStringLiteral("/sub-users"));
    // Tested before load(), which is a member and needs a living screen, and again after it,
    // because load() is a wait of its own.
    if (!self)
        co_return;
    // The reload comes before the refill, since fillTechnicians takes the employees from shown.
    co_await load();
    // Employees added meanwhile join the choices; what was typed and chosen stays.
    if (self && picker)
        fillTechnicians(picker);
}

// Builds the intake dialog, waits for it and queues a "create". The required fields stand in the
// open, the optional ones in a section that can be folded away. As in editOrder, the press handler
// copies the inputs into a shared value before the dialog closes.
QCoro::Task<void> MaintenanceManagementScreen::newOrder()
{
    LiveGuard self(this);
    const AppLocalizer l = AppLocalizer::of(this);
    auto* dialog = new PelveraDialog(true, this);
    dialog->setObjectName(QStringLiteral("newOrderDialog"));
    dialog->setMaximumDialogWidth(620);
    QVBoxLayout* column = scrolledColumn(dialog);
    QWidget* body = column->parentWidget();
    column->addWidget(label(l.text(QStringLiteral("استلام جهاز للصيانة"), QStringLiteral("Receive a device")), AppTheme::pageTitle(), body));
    column->addWidget(label(l.text(QStringLiteral("الحقول المميزة بنجمة (*) إلزامية لضمان استلام واضح وقابل للمتابعة."),
                                   QStringLiteral("Fields marked (*) are required for a clear, traceable receipt.")),
                            AppTheme::caption(), body));

    // The inputs the save handler checks for text. It knows two kinds, QLineEdit and
    // QPlainTextEdit, so a widget of another type must not be added as required.
    QList<QWidget*> requiredInputs;
    // Adds a caption, the input and its hidden error label to the given layout, which lets the
    // same helper serve the main column, the folded section and the side-by-side columns. The star
    // in a caption is only text; the required flag is what makes the save handler check the field.
    const auto field = [&](QVBoxLayout* into, QWidget* input, const char* name, const QString& caption, bool required) {
        into->addWidget(label(caption, AppTheme::mutedLabel(), body));
        input->setObjectName(QLatin1String(name));
        into->addWidget(input);
        QLabel* problem = label(QString(), AppTheme::caption(), body);
        problem->setObjectName(QLatin1String(name) + QStringLiteral("Error"));
        problem->setStyleSheet(QStringLiteral("color: %1").arg(AppTheme::danger.name()));
        problem->hide();
        into->addWidget(problem);
        // The space belongs to the field and stays when the error label is hidden, so neighbouring
        // fields do not close up.
        into->addSpacing(10);
        if (required)
            requiredInputs.append(input);
    };
    auto* phone = new QLineEdit(body);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    field(column, phone, "phoneField", l.text(QStringLiteral("رقم الجوال *"), QStringLiteral("Mobile number *")), true);
    auto* name = new QLineEdit(body);
    field(column, name, "nameField", l.text(QStringLiteral("اسم العميل *"), QStringLiteral("Customer name *")), true);
    auto* device = new QLineEdit(body);
    field(column, device, "deviceTypeField", l.text(QStringLiteral("نوع الجهاز *"), QStringLiteral("Device type *")), true);
    auto* issue = new QPlainTextEdit(body);
    issue->setFixedHeight(64);
    issue->setTabChangesFocus(true);
    field(column, issue, "issueField", l.text(QStringLiteral("العطل حسب العميل *"), QStringLiteral("Reported issue *")), true);
    auto* condition = new QLineEdit(body);
    field(column, condition, "conditionField", l.text(QStringLiteral("حالة الجهاز عند الاستلام *"), QStringLiteral("Condition at receipt *")), true);
    auto* location = new QLineEdit(body);
    field(column, location, "locationField", l.text(QStringLiteral("مكان الحفظ *"), QStringLiteral("Storage location *")), true);

    auto* more = new QPushButton(body);
    more->setObjectName(QStringLiteral("moreToggle"));
    more->setProperty("role", QStringLiteral("text"));
    more->setCursor(Qt::PointingHandCursor);
    column->addWidget(more, 0, Qt::AlignLeading);
    // Holds the optional fields. None of them is marked required, and that has to stay so while
    // the section can be folded: a missing value in here would block saving with its message out
    // of sight.
    auto* extra = new QWidget(body);
    auto* extraColumn = new QVBoxLayout(extra);
    extraColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(extra);
    // Both are created whatever the rights are, because the save handler reads them; without the
    // sales right they go out as empty strings.
    auto* brand = new QLineEdit(body);
    auto* model = new QLineEdit(body);
    if (grants(shown, "canCreateStoreSales")) {
        auto* row = new QHBoxLayout;
        auto* brandColumn = new QVBoxLayout;
        auto* modelColumn = new QVBoxLayout;
        field(brandColumn, brand, "brandField", l.text(QStringLiteral("الماركة"), QStringLiteral("Brand")), false);
        field(modelColumn, model, "modelField", l.text(QStringLiteral("الموديل"), QStringLiteral("Model")), false);
        row->addLayout(brandColumn);
        row->addLayout(modelColumn);
        extraColumn->addLayout(row);
    } else {
        // They belong to body but sit in no layout here, so if shown they would be drawn over its
        // top corner.
        brand->hide();
        model->hide();
    }
    auto* serial = new QLineEdit(body);
    field(extraColumn, serial, "serialField", l.text(QStringLiteral("الرقم التسلسلي"), QStringLiteral("Serial number")), false);
    auto* accessories = new QLineEdit(body);
    field(extraColumn, accessories, "accessoriesField", l.text(QStringLiteral("الملحقات المستلمة"), QStringLiteral("Received accessories")), false);
    auto* technicianRow = new QHBoxLayout;
    auto* technicianColumn = new QVBoxLayout;
    auto* technician = new QComboBox(body);
    // The first filling, on an empty picker, ends on the blank row; openEmployees repeats it on
    // the same widget later.
    fillTechnicians(technician);
    field(technicianColumn, technician, "technicianField", l.text(QStringLiteral("الفني أو المسؤول"), QStringLiteral("Technician or assignee")), false);
    technicianRow->addLayout(technicianColumn, 1);
    extraColumn->addLayout(technicianRow);
    // The right to view employee accounts decides whether the button is there. The right to manage
    // them changes its icon and tooltip, while the page it opens is the same.
    if (appPermissions.canViewSubUsers()) {
        const bool manage = appPermissions.canManageSubUsers();
        auto* employees = new QToolButton(body);
        employees->setObjectName(QStringLiteral("employeesButton"));
        employees->setAutoRaise(true);
        employees->setIcon(icons().icon(manage ? "person-add"_icon : "groups"_icon, AppTheme::ink));
        employees->setToolTip(manage ? l.text(QStringLiteral("إضافة فني أو مسؤول"), QStringLiteral("Add technician or assignee"))
                                     : l.text(QStringLiteral("عرض الموظفين"), QStringLiteral("View employees")));
        // A clicked handler cannot wait for a coroutine, so the task is handed to detach. The
        // picker goes along as a QPointer, because the dialog may be closed before the task comes
        // back to it.
        connect(employees, &QToolButton::clicked, this, [this, technician] {
            ErrorHooks::detach(openEmployees(QPointer<QComboBox>(technician)));
        });
        technicianRow->addWidget(employees, 0, Qt::AlignVCenter);
        QLabel* hint = label(l.text(QStringLiteral("يُضاف الفني أو المسؤول من حسابات الموظفين، ثم يظهر هنا مباشرة بعد العودة."),
                                    QStringLiteral("Add technicians or assignees from employee accounts; they appear here after returning.")),
                             AppTheme::caption(), body);
        hint->setObjectName(QStringLiteral("employeesHint"));
        hint->setWordWrap(true);
        extraColumn->addWidget(hint);
    }
    auto* cost = new QLineEdit(body);
    cost->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field(extraColumn, cost, "estimatedCostField", l.text(QStringLiteral("التكلفة التقديرية"), QStringLiteral("Estimated cost")), false);
    // Folding hides the fields but does not empty them: what was typed there is still sent. The
    // toggle's text names what the next press will do.
    const auto showExtra = [=](bool shownNow) {
        extra->setVisible(shownNow);
        more->setText(shownNow ? l.text(QStringLiteral("إخفاء البيانات الإضافية"), QStringLiteral("Hide additional details"))
                               : l.text(QStringLiteral("إضافة بيانات أخرى (اختياري)"), QStringLiteral("Add more details (optional)")));
    };
    showExtra(false);
    // isVisibleTo(body) asks whether the section itself has been hidden, whatever the state of the
    // windows above it, so the toggle relies on what showExtra set last.
    connect(more, &QPushButton::clicked, dialog, [=] { showExtra(!extra->isVisibleTo(body)); });

    auto* save = dialogButtons(dialog, body, column, l.text(QStringLiteral("حفظ الاستلام"), QStringLiteral("Save receipt")), "saveButton");
    const QString requiredText = l.text(QStringLiteral("هذا الحقل مطلوب."), QStringLiteral("This field is required."));
    const auto data = std::make_shared<Json>();
    // Goes through the whole list before giving up, so one press marks the missing fields together
    // and clears the messages of those filled in since. The dialog stays open until none is
    // missing.
    save->setOnPressed([=] {
        bool ok = true;
        for (QWidget* input : requiredInputs) {
            const auto* edit = qobject_cast<QLineEdit*>(input);
            // An input that is not a QLineEdit is taken for a QPlainTextEdit without a further
            // check, which holds for the inputs marked required above.
            const QString text = edit ? edit->text() : static_cast<QPlainTextEdit*>(input)->toPlainText();
            auto* problem = body->findChild<QLabel*>(input->objectName() + QStringLiteral("Error"));
            // Blanks alone count as missing, but the text is sent untrimmed: " A1 " passes and
            // goes out with its blanks.
            const bool missing = text.trimmed().isEmpty();
            problem->setText(missing ? requiredText : QString());
            problem->setVisible(missing);
            ok = ok && !missing;
        }
        if (!ok)
            return;
        // The blank row reads as an empty string and is sent as null, not as an empty id. An empty
        // or unreadable cost becomes 0 through amountOf.
        const QString chosen = technician->currentData().toString();
        *data = Json{{"customerName", name->text().toStdString()},
                     {"customerPhone", phone->text().toStdString()},
                     {"deviceType", device->text().toStdString()},
                     {"brand", brand->text().toStdString()},
                     {"model", model->text().toStdString()},
                     {"serialNumber", serial->text().toStdString()},
                     {"reportedIssue", issue->toPlainText().toStdString()},
                     {"deviceCondition", condition->text().toStdString()},
                     {"accessories", accessories->text().toStdString()},
                     {"location", location->text().toStdString()},
                     {"assignedToUserId", chosen.isEmpty() ? Json() : Json(chosen.toStdString())},
                     {"estimatedCost", amountOf(cost->text())}};
        dialog->accept();
    });
    phone->setFocus();

    const int answer = co_await AlertHost::runDialog(QPointer<QWidget>(this), dialog, true);
    if (!self || answer != QDialog::Accepted)
        co_return;
    // The third argument carries the order in the other dialogs; it is null here, as the order
    // does not exist yet.
    co_await act(QStringLiteral("create"), *data, Json(), Json());
}

// ---- the add-part dialog ----

QCoro::Task<void> MaintenanceManagementScreen::addPart(Json order)
{
    // Builds the part dialog, waits for it and queues an "add_part" for the order. Product and
    // warehouse come from the snapshot on show; the price follows the chosen product and can then
    // be changed by hand.
    LiveGuard self(this);
    const AppLocalizer l = AppLocalizer::of(this);
    auto* dialog = new PelveraDialog(true, this);
    dialog->setObjectName(QStringLiteral("addPartDialog"));
    dialog->setMaximumDialogWidth(520);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(label(l.text(QStringLiteral("سحب قطعة من المخزن"), QStringLiteral("Use inventory part")), AppTheme::pageTitle(), dialog));
    // Like the helper of the intake dialog but without an error label, as this dialog shows no
    // messages under its fields.
    const auto captioned = [&](QVBoxLayout* into, QWidget* input, const char* name, const QString& caption) {
        into->addWidget(label(caption, AppTheme::mutedLabel(), dialog));
        input->setObjectName(QLatin1String(name));
        into->addWidget(input);
        into->addSpacing(10);
    };
    auto* product = new QComboBox(dialog);
    // The blank first row makes the user choose: without it the first product would be preselected
    // and could be withdrawn by a mere press. The warehouse picker starts the same way.
    product->addItem(QString(), QVariant());
    for (const Json& entry : StoreLocalRules::list(shown.value("products", Json())))
        if (entry.is_object())
            product->addItem(textOf(entry, "name"), textOf(entry, "id"));
    captioned(column, product, "productField", l.text(QStringLiteral("الصنف"), QStringLiteral("Product")));
    auto* warehouse = new QComboBox(dialog);
    warehouse->addItem(QString(), QVariant());
    for (const Json& entry : StoreLocalRules::list(shown.value("warehouses", Json())))
        if (entry.is_object())
            warehouse->addItem(textOf(entry, "name"), textOf(entry, "id"));
    captioned(column, warehouse, "warehouseField", l.text(QStringLiteral("المخزن"), QStringLiteral("Warehouse")));
    auto* row = new QHBoxLayout;
    auto* quantityColumn = new QVBoxLayout;
    auto* priceColumn = new QVBoxLayout;
    auto* quantity = new QLineEdit(QStringLiteral("1"), dialog);
    quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    captioned(quantityColumn, quantity, "quantityField", l.text(QStringLiteral("الكمية"), QStringLiteral("Quantity")));
    auto* price = new QLineEdit(dialog);
    price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    captioned(priceColumn, price, "salePriceField", l.text(QStringLiteral("سعر البيع"), QStringLiteral("Sale price")));
    row->addLayout(quantityColumn);
    row->addLayout(priceColumn);
    column->addLayout(row);
    QLabel* available = label(QString(), AppTheme::body(), dialog);
    available->setObjectName(QStringLiteral("availableText"));
    column->addWidget(available);

    // The products and warehouses are read from the snapshot on show at each change: a background
    // reload may have replaced it meanwhile.
    const auto productOf = [this](const QString& id) -> Json {
        // The entry is returned by value, so the handler works on its own copy and holds no
        // reference into shown.
        for (const Json& entry : StoreLocalRules::list(shown.value("products", Json())))
            if (entry.is_object() && textOf(entry, "id") == id)
                return entry;
        // Null covers both an id that matches nothing and a product that a reload has removed from
        // the snapshot.
        return Json();
    };
    // Shows how much of the chosen product the chosen warehouse holds. With stocks of 4 in "w1"
    // and 9 in "w2", choosing "w2" shows 9; a warehouse without a stock row shows 0.
    const auto showAvailable = [=, this] {
        const Json chosen = productOf(product->currentData().toString());
        const QString where = warehouse->currentData().toString();
        // Hidden until both a product and a warehouse are chosen. The id is tested besides the
        // entry, because the blank row's empty id could match an entry whose own id reads as
        // empty.
        available->setVisible(!chosen.is_null() && !product->currentData().toString().isEmpty() && !where.isEmpty());
        QString held = QStringLiteral("0");
        const Json* stocks = json::find(chosen, "stocks");
        // The loop does not stop at a match: if a warehouse appears twice, the later row with a
        // quantity is the one shown, and the quantities are not added up.
        for (const Json& stock : StoreLocalRules::list(stocks ? *stocks : Json()))
            if (textOf(stock, "warehouseId") == where && json::hasValue(json::find(stock, "quantity")))
                held = json::qtext(stock["quantity"]);
        available->setText(l.text(QStringLiteral("المتوفر"), QStringLiteral("Available")) + QStringLiteral(": ") + held);
    };
    // Both pickers stand on their blank rows now, so this first call hides the line.
    showAvailable();
    // A new product replaces the price, including one typed by hand, because the old price
    // belonged to another product. Without a sale price the field shows "0".
    connect(product, &QComboBox::currentIndexChanged, dialog, [=] {
        const Json chosen = productOf(product->currentData().toString());
        const Json* salePrice = json::find(chosen, "salePrice");
        price->setText(json::hasValue(salePrice) ? json::qtext(*salePrice) : QStringLiteral("0"));
        showAvailable();
    });
    // A change of warehouse refreshes the stock alone and leaves a typed price as it is.
    connect(warehouse, &QComboBox::currentIndexChanged, dialog, showAvailable);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(l.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("role", QStringLiteral("text"));
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* use = new PelveraButton(l.text(QStringLiteral("سحب وإضافة"), QStringLiteral("Use part")), dialog);
    use->setObjectName(QStringLiteral("confirmButton"));
    // Read on the press: the dialog and its inputs are gone once it closes.
    const auto data = std::make_shared<Json>();
    use->setOnPressed([=] {
        const QString productId = product->currentData().toString();
        const QString warehouseId = warehouse->currentData().toString();
        // The data is written only when both ids are there; otherwise it stays null, and that null
        // is the sign read after the dialog has closed.
        if (!productId.isEmpty() && !warehouseId.isEmpty())
            *data = Json{{"productId", productId.toStdString()},
                         {"warehouseId", warehouseId.toStdString()},
                         {"quantity", amountOf(quantity->text())},
                         {"unitPrice", amountOf(price->text())}};
        dialog->accept();
    });
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(use);
    column->addLayout(buttons);

    const int answer = co_await AlertHost::runDialog(QPointer<QWidget>(this), dialog, true);
    if (!self || answer != QDialog::Accepted)
        co_return;
    // Accepted without a product or a warehouse: nothing is queued for the order.
    if (data->is_null())
        co_return;
    co_await act(QStringLiteral("add_part"), *data, std::move(order), Json());
}

// ---- finalising ----

Json MaintenanceManagementScreen::finalizeData(const QString& invoiceStatus, double total, const QString& amountText,
                                               const Json& method)
{
    // Works out the payment from the chosen invoice status. For a total of 200, "paid" gives 200,
    // "partial" with "50" gives 50, and "unpaid" gives 0 whatever the amount field still holds. A
    // partial amount that cannot be read counts as 0.
    double paid = 0;
    if (invoiceStatus == QLatin1String("paid"))
        paid = total;
    else if (invoiceStatus == QLatin1String("partial"))
        paid = json::parseDouble(amountText.trimmed()).value_or(0);
    Json data{{"paidAmount", paid}};
    // A method is named only when money changes hands. An unpaid invoice, or a fully paid one with
    // a total of 0, carries paidAmount 0 and none of the three method keys.
    if (paid > 0) {
        // Once there is a payment the three keys are present together, with null for what the
        // method lacks, such as an id. Values that exist are sent as text.
        data["paymentMethodId"] = json::hasValue(json::find(method, "id")) ? Json(json::text(method["id"])) : Json();
        data["paymentMethodClientRef"] = json::hasValue(json::find(method, "clientRef")) ? Json(json::text(method["clientRef"])) : Json();
        data["paymentMethod"] = json::hasValue(json::find(method, "name")) ? Json(json::text(method["name"])) : Json();
    }
    return data;
}

// Builds the invoice dialog, waits for it and queues a "finalize". The confirming button gets its
// handler only while the inputs make a valid payment, so the checks run at each change and not on
// the press.
QCoro::Task<void> MaintenanceManagementScreen::finalize(Json order)
{
    LiveGuard self(this);
    const AppLocalizer l = AppLocalizer::of(this);
    // A missing or unreadable total or earlier payment counts as 0 in the comparisons below.
    const double total = json::toDouble(json::find(order, "total")).value_or(0);
    const double paidBefore = json::toDouble(json::find(order, "paidAmount")).value_or(0);
    // A copy of the usable methods, taken when the dialog opens. The picker and the press handler
    // both work on it, so a reload of shown meanwhile cannot shift one against the other.
    Json methods = Json::array();
    for (const Json& method : StoreLocalRules::list(shown.value("paymentMethods", Json()))) {
        const Json* active = json::find(method, "isActive");
        // Only an explicit false takes a method out; a method without the flag, or with a flag
        // that is not a boolean, is offered.
        if (!(active && active->is_boolean() && !active->get<bool>()))
            methods.push_back(method);
    }
    auto* dialog = new PelveraDialog(true, this);
    dialog->setObjectName(QStringLiteral("finalizeDialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(label(l.text(QStringLiteral("إنشاء فاتورة الصيانة"), QStringLiteral("Create maintenance invoice")), AppTheme::pageTitle(), dialog));
    column->addWidget(label(l.text(QStringLiteral("الإجمالي"), QStringLiteral("Total")) + QStringLiteral(": ")
                                + QString::fromStdString(json::text(order.value("total", Json(0)))), AppTheme::body(), dialog));
    auto* invoiceStatus = new QComboBox(dialog);
    invoiceStatus->setObjectName(QStringLiteral("invoiceStatusField"));
    invoiceStatus->addItem(l.text(QStringLiteral("مدفوعة بالكامل"), QStringLiteral("Paid in full")), QStringLiteral("paid"));
    invoiceStatus->addItem(l.text(QStringLiteral("مدفوعة جزئيًا"), QStringLiteral("Partially paid")), QStringLiteral("partial"));
    invoiceStatus->addItem(l.text(QStringLiteral("غير مدفوعة"), QStringLiteral("Unpaid")), QStringLiteral("unpaid"));
    // Preselects what the order's payments suggest. With a total of 200, 200 paid selects "paid",
    // 50 selects "partial" and 0 selects "unpaid". A total of 0 selects "paid", since 0 >= 0 is
    // tested first.
    invoiceStatus->setCurrentIndex(paidBefore >= total ? 0 : (paidBefore > 0 ? 1 : 2));
    column->addWidget(label(l.text(QStringLiteral("حالة الفاتورة"), QStringLiteral("Invoice status")), AppTheme::mutedLabel(), dialog));
    column->addWidget(invoiceStatus);
    // Starts from the amount already paid, so an order that opens as partially paid has a usable
    // amount at once.
    auto* amount = new QLineEdit(QString::fromStdString(numberText(paidBefore)), dialog);
    amount->setObjectName(QStringLiteral("amountField"));
    // Keeps letters, signs and blanks out, but not a malformed number such as "1.2.3"; whether the
    // text is usable is decided in refresh.
    amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), amount));
    QLabel* amountCaption = label(l.text(QStringLiteral("المبلغ المدفوع"), QStringLiteral("Amount paid")), AppTheme::mutedLabel(), dialog);
    column->addWidget(amountCaption);
    column->addWidget(amount);
    auto* method = new QComboBox(dialog);
    method->setObjectName(QStringLiteral("paymentMethodField"));
    // One row per method, in the order of methods: the row index is used below as the index into
    // the array. Skipping or sorting rows here would send the wrong method.
    for (const Json& entry : methods)
        method->addItem(textOf(entry, "name"), textOf(entry, "id"));
    QLabel* methodCaption = label(l.text(QStringLiteral("طريقة الدفع"), QStringLiteral("Payment method")), AppTheme::mutedLabel(), dialog);
    column->addWidget(methodCaption);
    column->addWidget(method);
    auto* create = dialogButtons(dialog, dialog, column, l.text(QStringLiteral("إنشاء الفاتورة"), QStringLiteral("Create invoice")), "confirmButton");
    const auto form = std::make_shared<Json>();
    // Brings the dialog in line with its inputs: the amount is shown for a partial payment, the
    // method whenever something is paid, and the button is given or loses its handler.
    const auto refresh = [=] {
        const QString state = invoiceStatus->currentData().toString();
        amount->setVisible(state == QLatin1String("partial"));
        amountCaption->setVisible(state == QLatin1String("partial"));
        method->setVisible(state != QLatin1String("unpaid"));
        methodCaption->setVisible(state != QLatin1String("unpaid"));
        const std::optional<double> typed = json::parseDouble(amount->text().trimmed());
        // Unpaid needs nothing more. Otherwise a method must be selected, so without methods only
        // an unpaid invoice can be made. A partial amount must lie strictly between 0 and the
        // total: of 200, 50 is accepted, while 0 and 200 are not, as those are the cases of
        // "unpaid" and "paid".
        const bool enabled = state == QLatin1String("unpaid")
                             || (method->currentIndex() >= 0
                                 && (state == QLatin1String("paid") || (typed && *typed > 0 && *typed < total)));
        if (enabled)
            create->setOnPressed([=] {
                // For an unpaid invoice there may be no method at all; the index is then -1 and
                // must not reach the array, so an empty object takes its place.
                const Json chosen = method->currentIndex() >= 0 ? methods[size_t(method->currentIndex())] : Json::object();
                *form = finalizeData(invoiceStatus->currentData().toString(), total, amount->text(), chosen);
                dialog->accept();
            });
        else
            create->setOnPressed({});
    };
    // The first run sets the fields and the button for the preselected status. It has to be called
    // by hand, because the signals are connected after the pickers were filled.
    refresh();
    connect(invoiceStatus, &QComboBox::currentIndexChanged, dialog, refresh);
    connect(method, &QComboBox::currentIndexChanged, dialog, refresh);
    // Follows the typing, so the button changes with each character and not just when the field
    // loses focus.
    connect(amount, &QLineEdit::textChanged, dialog, refresh);
    const int answer = co_await AlertHost::runDialog(QPointer<QWidget>(this), dialog, true);
    if (!self || answer != QDialog::Accepted)
        co_return;
    // The form was written by the press handler before it accepted the dialog, so it is filled
    // whenever this line is reached through that button.
    co_await act(QStringLiteral("finalize"), *form, std::move(order), Json());
}

} // namespace pelvora
