/*
 * Collects one external transfer, new or edited, in a modal dialog and hands back the request
 * body. ExternalTransferForm holds the values and the rules without any widgets;
 * ExternalTransferDialog builds its controls from that state. The two combo boxes write into the
 * state when their selection changes, while the text fields are copied over only on save.
 * payload() then decides whether the entry is complete, and its body reaches the awaiting open()
 * through a shared result that stays empty on cancel.
 */
#include "app/external_transfers/external_transfer_dialog.h"

#include "app/core/widgets/auth_form_widgets.h"
#include "app/core/alert_host.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/external_transfers/external_transfer_rows.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace pelvora {

namespace {

// Goes through the text form, so an id may arrive as a number or as a string: 7 and " 7 " both
// give 7. Missing or unparsable values give no number, which callers must keep apart from 0.
std::optional<qint64> wholeNumber(const Json* value)
{
    const std::optional<QString> text = json::qtext(value);
    if (!text)
        return std::nullopt;
    const std::optional<std::int64_t> number = json::parseInt(text->trimmed().toStdString());
    return number ? std::optional<qint64>(*number) : std::nullopt;
}

} // namespace

ExternalTransferForm::ExternalTransferForm(ExternalTransferEntryInput given) : input(std::move(given))
{
    static const Json none = Json::object();
    // Reads from the member, since the parameter has been moved from. The static empty object lets
    // a new entry run through the same lookups, and the reference avoids copying the transfer.
    const Json& transfer = input.transfer ? *input.transfer : none;
    account = wholeNumber(json::find(transfer, "assigned_user_id"));
    // The account passed in by the caller counts only when the transfer names none. It is wrapped
    // as JSON so that it is parsed by the same rule.
    if (!account && input.accountId) {
        const Json id = input.accountId->toStdString();
        account = wholeNumber(&id);
    }
    bool known = false;
    for (const Json& employee : input.employees)
        if (account && json::qtext(json::find(employee, "id")) == QString::number(*account))
            known = true;
    // An account outside the employee list falls back to the first employee: account 7 with
    // employees 3 and 5 becomes 3. With an empty list no account remains, and payload() refuses
    // the entry.
    if (!known)
        account = input.employees.isEmpty() ? std::nullopt : wholeNumber(json::find(input.employees.first(), "id"));
    if (!isEdit())
        return;
    using external_transfers::textOf;
    beneficiaryName = textOf(transfer, "beneficiary_name");
    beneficiaryMobile = textOf(transfer, "beneficiary_mobile");
    amount = textOf(transfer, "amount");
    destinationName = textOf(transfer, "destination_name");
    destinationAccount = textOf(transfer, "destination_account");
    notes = textOf(transfer, "notes");
    // Only a missing type becomes "bank"; a type that is present is kept as it stands, even one
    // that destinations() does not offer.
    const std::optional<QString> type = json::qtext(json::find(transfer, "destination_type"));
    destinationType = type.value_or(QStringLiteral("bank"));
}

bool ExternalTransferForm::showsPicker() const
{
    // A single employee leaves nothing to choose. With several, a new entry shows the picker in
    // any case, an edit only when the caller allows it.
    return input.employees.size() > 1 && (input.pickerAllowed || !isEdit());
}

QList<QPair<QString, QString>> ExternalTransferForm::destinations() const
{
    QList<QPair<QString, QString>> list{{QStringLiteral("bank"), QStringLiteral("بنك")}};
    // The old wallet type is offered only while editing a transfer that already has it, so new
    // entries cannot pick it. isEdit() must be tested first because the transfer is dereferenced
    // after it.
    if (isEdit() && external_transfers::textOf(*input.transfer, "destination_type") == QLatin1String("wallet"))
        list.append({QStringLiteral("wallet"), QStringLiteral("محفظة (سابقاً)")});
    list.append({{QStringLiteral("jawwal_pay"), QStringLiteral("جوال باي")},
                 {QStringLiteral("palpay"), QStringLiteral("بال باي")},
                 {QStringLiteral("cash"), QStringLiteral("كاش")},
                 {QStringLiteral("other"), QStringLiteral("أخرى")}});
    return list;
}

QList<QPair<qint64, QString>> ExternalTransferForm::employeeChoices() const
{
    QList<QPair<qint64, QString>> list;
    for (const Json& employee : input.employees) {
        // An employee without a usable id is left out, as there would be nothing to assign the
        // transfer to; one without a name stays, under a generic label.
        const std::optional<qint64> id = wholeNumber(json::find(employee, "id"));
        if (!id)
            continue;
        const QString name = external_transfers::textOf(employee, "name");
        list.append({*id, name.isEmpty() ? QStringLiteral("تابع") : name});
    }
    return list;
}

// Builds the request body, or nothing when the trimmed name or mobile is empty, the amount is
// unparsable or zero, or no account is set. Negative amounts pass on purpose: -50 reverses a
// movement of 50.
std::optional<Json> ExternalTransferForm::payload() const
{
    const QString name = beneficiaryName.trimmed();
    const QString mobile = beneficiaryMobile.trimmed();
    const std::optional<double> value = json::parseDouble(amount);
    if (name.isEmpty() || mobile.isEmpty() || !value || *value == 0 || !account)
        return std::nullopt;
    QString assignedName;
    // Stops at the first non-empty name, so a nameless duplicate of the same id does not hide a
    // later named one. If none has a name, an empty one is sent.
    for (const Json& employee : input.employees) {
        if (json::qtext(json::find(employee, "id")) != QString::number(*account))
            continue;
        assignedName = external_transfers::textOf(employee, "name");
        if (!assignedName.isEmpty())
            break;
    }
    return Json{{"beneficiaryName", name.toStdString()},
                {"beneficiaryMobile", mobile.toStdString()},
                {"amount", *value},
                {"assignedUserId", *account},
                {"assignedToName", assignedName.toStdString()},
                {"destinationType", destinationType.toStdString()},
                {"destinationName", destinationName.trimmed().toStdString()},
                {"destinationAccount", destinationAccount.trimmed().toStdString()},
                {"notes", notes.trimmed().toStdString()},
                {"profitMode", "rate"},
                {"profitRate", 0},
                {"profitFlat", 0}};
}

// ---- The dialog ----

QCoro::Task<std::optional<Json>> ExternalTransferDialog::open(QPointer<QWidget> context, ExternalTransferEntryInput input)
{
    // Shared by this coroutine and the dialog, so the answer can still be read after the wait,
    // whatever has become of the dialog by then.
    auto result = std::make_shared<std::optional<Json>>();
    auto* dialog = new ExternalTransferDialog(std::move(input), AppTheme::windowWidth(context), result);
    co_await AlertHost::runDialog(context, dialog, true);
    co_return *result;
}

// Inside the body `result` means the parameter, which has already been moved from; the member of
// that name is usable from the other methods, such as save().
ExternalTransferDialog::ExternalTransferDialog(ExternalTransferEntryInput input, int windowWidth,
                                               std::shared_ptr<std::optional<Json>> result)
    : PelveraDialog(true), state(std::move(input)), result(std::move(result))
{
    setObjectName(QStringLiteral("externalTransferDialog"));
    setLayoutDirection(Qt::RightToLeft);
    const bool wide = windowWidth >= 760;
    // 720 is the minimum width of the scroll area below, and 48 the left and right margins of 24
    // each.
    setMaximumDialogWidth(wide ? 720 + 48 : 560);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 22, 24, 18);
    root->setSpacing(14);
    QLabel* title = AppTheme::label(state.isEdit() ? QStringLiteral("تعديل تحويل خارجي") : QStringLiteral("إضافة تحويل خارجي"),
                                    AppTheme::pageTitle(), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    root->addWidget(title);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(wide ? 12 : 8);
    const auto pair = [&](QWidget* first, QWidget* second) {
        // Wide windows put the two fields side by side with equal shares, narrow ones stack them.
        // Under the dialog's right-to-left direction Qt mirrors the row, so the first field sits
        // on the right.
        auto* row = new QBoxLayout(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        row->setSpacing(wide ? 12 : 8);
        row->addWidget(first, 1);
        row->addWidget(second, 1);
        column->addLayout(row);
    };
    const auto caption = [&](const QString& text) {
        QLabel* label = AppTheme::label(text, AppTheme::mutedLabel(), content);
        return label;
    };

    if (state.showsPicker()) {
        column->addWidget(caption(QStringLiteral("تُسجل على حساب")));
        employeeBox = new QComboBox(content);
        employeeBox->setObjectName(QStringLiteral("employeeBox"));
        for (const auto& [id, name] : state.employeeChoices())
            employeeBox->addItem(name, QVariant::fromValue(id));
        if (state.account)
            employeeBox->setCurrentIndex(employeeBox->findData(QVariant::fromValue(*state.account)));
        // Connected only after filling and preselecting. Adding the first item to an empty box
        // already changes its index, so an earlier connection would overwrite account 5 with 3 for
        // employees 3 and 5.
        connect(employeeBox, &QComboBox::currentIndexChanged, this,
                [this] { state.account = employeeBox->currentData().toLongLong(); });
        column->addWidget(employeeBox);
    }

    const auto field = [&](const QString& label, const QString& icon, const char* name, const QString& text) {
        auto* f = new FormField(label, icon, content);
        f->setObjectName(QLatin1String(name));
        f->setText(text);
        return f;
    };
    nameField = field(QStringLiteral("اسم المستفيد *"), "person"_icon, "nameField", state.beneficiaryName);
    mobileField = field(QStringLiteral("رقم الجوال *"), "phone"_icon, "mobileField", state.beneficiaryMobile);
    pair(nameField, mobileField);

    amountField = field(QStringLiteral("القيمة *"), "payments"_icon, "amountField", state.amount);
    amountField->setHelperText(QStringLiteral("أدخل قيمة سالبة لعكس الحركة وخصمها من الإجمالي."));
    // Only a hint for on-screen keyboards; the text is not checked until payload() parses it.
    amountField->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* destination = new QWidget(content);
    auto* destinationColumn = new QVBoxLayout(destination);
    destinationColumn->setContentsMargins(0, 0, 0, 0);
    destinationColumn->addWidget(caption(QStringLiteral("الجهة *")));
    destinationBox = new QComboBox(destination);
    destinationBox->setObjectName(QStringLiteral("destinationBox"));
    for (const auto& [value, label] : state.destinations())
        destinationBox->addItem(label, value);
    // findData gives -1 for a type that is not in the list; the clamp then shows the first entry
    // instead of a blank box.
    destinationBox->setCurrentIndex(qMax(0, destinationBox->findData(state.destinationType)));
    connect(destinationBox, &QComboBox::currentIndexChanged, this, [this] {
        const QString value = destinationBox->currentData().toString();
        state.destinationType = value.isEmpty() ? QStringLiteral("bank") : value;
    });
    destinationColumn->addWidget(destinationBox);
    destinationColumn->addStretch(1);
    pair(amountField, destination);

    destinationNameField = field(QStringLiteral("اسم البنك أو المحفظة (اختياري)"), "bank"_icon, "destinationNameField",
                                 state.destinationName);
    destinationAccountField = field(QStringLiteral("رقم الحساب / المحفظة (اختياري)"), "credit-card"_icon,
                                    "destinationAccountField", state.destinationAccount);
    pair(destinationNameField, destinationAccountField);
    notesField = field(QStringLiteral("ملاحظات (اختياري)"), "document"_icon, "notesField", state.notes);
    column->addWidget(notesField);
    column->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // Measured once all fields are in the column, since the size hint depends on them. Short
    // content sets its own minimum height; taller content is capped at 520 and scrolls.
    scroll->setMinimumHeight(qMin(content->sizeHint().height(), 520));
    if (wide)
        scroll->setMinimumWidth(720);
    root->addWidget(scroll, 1);

    auto* actions = new WrappingButtonRow(Qt::AlignTrailing, 12, this);
    QPushButton* cancel = textButton(QStringLiteral("إلغاء"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* saveButton = new PelveraButton(QStringLiteral("حفظ"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setButtonHeight(46);
    saveButton->setOnPressed([this] { save(); });
    actions->addButton(cancel);
    actions->addButton(saveButton);
    root->addWidget(actions);
}

// Runs on the save button. A refused payload leaves the dialog open with the typed text intact, so
// the user can complete it.
void ExternalTransferDialog::save()
{
    state.beneficiaryName = nameField->text();
    state.beneficiaryMobile = mobileField->text();
    state.amount = amountField->text();
    state.destinationName = destinationNameField->text();
    state.destinationAccount = destinationAccountField->text();
    state.notes = notesField->text();
    std::optional<Json> body = state.payload();
    if (!body)
        return;
    *result = std::move(body);
    // Comes after the result is stored, because closing the dialog is what lets open() go on and
    // read it.
    accept();
}

} // namespace pelvora
