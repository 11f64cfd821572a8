/*
 * Builds the form pages and the send question that an administrator fills in over a customer
 * screen, and carries the answers back to whoever opened them. A form puts its fields into the
 * base page's column, adds its two buttons last and then creates the redraw that gives the empty
 * captions their texts. The balance and card forms copy their entries into shared storage before
 * finish() records yes and pops the page, and open() returns that answer once the page has left
 * the stack. The create-user page instead sends its own request while it stays open, and calls
 * back after a success.
 */
#include "app/admin/customers/customer_forms.h"

#include "app/admin/customers/balance_adjustment_rules.h"
#include "app/admin/customers/customer_list_rules.h"
#include "app/admin/dashboard/admin_dialogs.h"
#include "app/api/api_service.h"
#include "app/auth/phone_number_service.h"
#include "app/core/country_selector.h"
#include "app/core/error_message_service.h"
#include "app/services/error_hooks.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/reading_order_focus.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/services/navigator.h"
#include "app/support/support_widgets.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

namespace pelvora {

CustomerFormPage::CustomerFormPage(const QWidget* opener) : PageScaffold(nullptr)
{
    setObjectName(QStringLiteral("customerFormPage"));
    // Its form gives its texts again once a change of language has reached it (the form's redraw is
    // queued).
    useOpenerLanguage(this, opener);
    // A page over the screen: the frame's way back (which answers no), not the side menu.
    setShellChromeEnabled(false);

    auto* content = new QWidget;
    columnLayout = new QVBoxLayout(content);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(14);
    auto* holder = new QWidget;
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content);
    // The stretch takes the spare height, so a short form stays at the top instead of spreading
    // over a tall window.
    outer->addStretch(1);
    auto* scroll = new QScrollArea;
    // Without this the scroll area would keep the form at its own size rather than fitting it to
    // the window's width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new ResponsiveScaffoldContainer(holder, 620, QMargins(20, 20, 20, 20)));
    setBody(scroll);
}

void CustomerFormPage::setFrameTexts(const QString& title)
{
    setTitle(title);
}

// The answer is written before the pop, because leaving the stack is what lets open() go on and
// read it. When the page is not the current one, the answer is recorded but nothing is popped.
void CustomerFormPage::finish(bool yes)
{
    *answerValue = yes;
    Navigator* navigator = AppAlertService::navigator();
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

QCoro::Task<bool> CustomerFormPage::open(CustomerFormPage* page)
{
    // Taken before the wait, since the page may be gone once it has left the stack; the shared
    // bool outlives it. It starts as false, so a page that leaves without finish() answers no.
    const std::shared_ptr<bool> answer = page->answerValue;
    QPointer<Navigator> navigator = AppAlertService::navigator();
    if (!navigator) {
        // The page was built without a parent and has not been pushed, so it has to be released
        // here. The deletion is deferred, which lets a caller that still holds the pointer finish
        // its current step.
        page->deleteLater();
        co_return false;
    }
    navigator->pushPage(page);
    co_await support::waitUntilPageLeaves(navigator, page);
    co_return *answer;
}

// Appends to the column, so the order of calls is the order on screen. The caption starts empty
// and is handed back through the reference, because the form must set its text now and after each
// change of language.
QLineEdit* CustomerFormPage::addLineField(QLabel*& caption, const QString& icon, const QString& name)
{
    caption = AppTheme::label(QString(), {13, 700, AppTheme::mutedText, 0});
    columnLayout->addWidget(caption);
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMinimumHeight(44);
    if (!icon.isEmpty())
        edit->addAction(icons().icon(icon, AppTheme::primaryTeal), QLineEdit::LeadingPosition);
    columnLayout->addWidget(edit);
    return edit;
}

// Call this after the last field, as the row goes to the end of the column. It also sets what
// cancelButton() returns, which is null until then, so it has to run before a form's first
// retranslate().
PelveraButton* CustomerFormPage::addButtons(const QString& confirmIcon, std::function<void()> onConfirm)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    cancelValue = new PelveraButton(QString());
    cancelValue->setObjectName(QStringLiteral("formCancel"));
    cancelValue->setOutlined(true);
    cancelValue->setButtonWidth(PelveraButton::fullWidth);
    cancelValue->setOnPressed([this] { finish(false); });
    row->addWidget(cancelValue, 1);
    auto* confirm = new PelveraButton(QString());
    confirm->setObjectName(QStringLiteral("formConfirm"));
    confirm->setButtonWidth(PelveraButton::fullWidth);
    if (!confirmIcon.isEmpty())
        confirm->setButtonIcon(confirmIcon);
    confirm->setOnPressed(std::move(onConfirm));
    row->addWidget(confirm, 1);
    columnLayout->addSpacing(6);
    columnLayout->addLayout(row);
    return confirm;
}

// The base class gets its turn when the reading-order step reports that it did not move the focus.
bool CustomerFormPage::focusNextPrevChild(bool next)
{
    return focusInReadingOrder(this, next) || PageScaffold::focusNextPrevChild(next);
}

// ---- The channel choice -------------------------------------------------------------------------

DeliveryMethodSelector::DeliveryMethodSelector(const QWidget* textContext, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("deliveryMethod"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* group = new QButtonGroup(this);
    // Exclusive means that checking one button unchecks the other, so a change of channel fires
    // toggled() on both.
    group->setExclusive(true);
    const std::tuple<const char*, const char*, const char*> choices[] = {
        {"whatsapp", "shared.delivery_whatsapp", "chat"}, {"sms", "shared.delivery_sms", "sms"}};
    for (const auto& [value, label, icon] : choices) {
        // The design system's button keeps its icon beside its caption, the two centred together.
        auto* part = new PelveraButton(QString(), this);
        // The text key is kept beside its button so that setTexts() can label it again without
        // touching the choice.
        segments.append({part, QString::fromLatin1(label)});
        const QString method = QString::fromLatin1(value);
        part->setObjectName(QStringLiteral("delivery:") + method);
        part->setButtonIcon(QString::fromLatin1(icon));
        part->setButtonWidth(PelveraButton::fullWidth);
        part->setButtonHeight(42);
        part->setCheckable(true);
        // Set before toggled() is connected, so the preset channel emits no changed(). For the
        // same reason the outline has to be set by hand on the next line.
        part->setChecked(method == chosen);
        part->setOutlined(method != chosen);
        // The group checks the pressed one; a press enables the button, nothing more.
        part->setOnPressed([] {});
        connect(part, &QAbstractButton::toggled, this, [this, part, method](bool on) {
            part->setOutlined(!on);
            // With "whatsapp" chosen, a press on "sms" turns "sms" on, which stores it and emits
            // changed() once; "whatsapp" turning off merely becomes outlined and stops here.
            if (!on || method == chosen)
                return;
            chosen = method;
            emit changed(method);
        });
        group->addButton(part);
        row->addWidget(part, 1);
    }
    setTexts(loc(textContext));
}

void DeliveryMethodSelector::setTexts(const AppLocalizer& texts)
{
    for (const auto& [part, label] : segments)
        part->setLabel(texts.tr(label));
}

QCoro::Task<std::optional<QString>> askToSend(QPointer<QWidget> context, SendQuestion question)
{
    auto* dialog = new AdminFormDialog(question.title, question.text, question.cancelLabel, question.confirmLabel, context);
    dialog->setObjectName(QStringLiteral("sendQuestion"));
    dialog->setConfirmIcon("send"_icon);
    if (question.largeConfirm)
        dialog->confirmButton()->setFixedSize(120, 54);
    // Shared between the dialog's signal and this coroutine, so the choice can still be read when
    // the dialog is gone. It is seeded from the selector below, because the preset channel is
    // never announced by changed(); without that, confirming untouched would return an empty
    // channel.
    auto channel = std::make_shared<QString>();
    if (question.withChannel) {
        auto* selector = new DeliveryMethodSelector(context, dialog);
        *channel = selector->method();
        QObject::connect(selector, &DeliveryMethodSelector::changed, dialog, [channel](const QString& method) { *channel = method; });
        dialog->content()->addWidget(selector);
    }
    const bool yes = co_await runAdminFormDialog(context, dialog);
    if (!yes)
        co_return std::nullopt;
    co_return *channel;
}

// ---- Balance ------------------------------------------------------------------------------------

BalanceFormPage::BalanceFormPage(bool adding, const QString& username, const QWidget* opener)
    : CustomerFormPage(opener), adding(adding)
{
    // Replaces the object name that the base constructor gave, so each form can be found by its
    // own.
    setObjectName(QStringLiteral("balanceFormPage"));
    QVBoxLayout* form = column();
    auto* name = AppTheme::label(username, AppTheme::sectionTitle());
    name->setObjectName(QStringLiteral("formCustomer"));
    form->addWidget(name);

    // Which step will be asked for once the form is accepted.
    const QColor tint = adding ? AppTheme::primaryTeal : AppTheme::amber;
    auto* hint = new QFrame;
    hint->setObjectName(QStringLiteral("securityHint"));
    // The id selector keeps the fill and border on this frame; a bare rule would also reach the
    // labels inside. HexArgb is needed because the default colour name leaves out the alpha.
    hint->setStyleSheet(QStringLiteral("#securityHint { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(AppTheme::withAlpha(tint, 0.08).name(QColor::HexArgb), AppTheme::withAlpha(tint, 0.35).name(QColor::HexArgb)));
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(12, 10, 12, 10);
    auto* shield = new QLabel;
    shield->setPixmap(icons().icon("shield"_icon, tint).pixmap(22, 22));
    hintRow->addWidget(shield, 0, Qt::AlignTop);
    hintText = AppTheme::label(QString(), {13, 600, AppTheme::ink, 1.4});
    hintText->setWordWrap(true);
    hintRow->addWidget(hintText, 1);
    form->addWidget(hint);

    amountField = addLineField(amountCaption, "payments"_icon, QStringLiteral("amountField"));
    amountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountError = AppTheme::label(QString(), {12, 600, AppTheme::danger, 0});
    amountError->setObjectName(QStringLiteral("amountError"));
    // Stays hidden until confirm() meets an amount it does not accept.
    amountError->hide();
    form->addWidget(amountError);

    notesCaption = AppTheme::label(QString(), {13, 700, AppTheme::mutedText, 0});
    form->addWidget(notesCaption);
    notesField = new QPlainTextEdit;
    notesField->setObjectName(QStringLiteral("notesField"));
    // A plain text edit would otherwise put a tab character into the note and hold the focus
    // there.
    notesField->setTabChangesFocus(true);
    // Room for three lines plus 18 for the frame and margins: a line spacing of 17 gives 69.
    notesField->setFixedHeight(notesField->fontMetrics().lineSpacing() * 3 + 18);
    connect(notesField, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = notesField->toPlainText();
        // QPlainTextEdit has no maximum length, so the excess is cut after the fact. Pasting up to
        // 260 characters leaves the first 250; setPlainText() fires textChanged again, and that
        // nested run finds 250 and does nothing. Replacing the text resets the cursor, hence the
        // move to the end.
        if (text.size() > notesLimit) {
            notesField->setPlainText(text.left(notesLimit));
            notesField->moveCursor(QTextCursor::End);
        }
    });
    form->addWidget(notesField);

    // The label exists in the deduct form alone, so retranslate() tests the pointer before using
    // it.
    if (!adding) {
        deductWarning = AppTheme::label(QString(), {13, 600, AppTheme::amber, 1.4});
        deductWarning->setObjectName(QStringLiteral("deductWarning"));
        deductWarning->setWordWrap(true);
        form->addWidget(deductWarning);
    }
    confirmButton = addButtons(adding ? "add-card"_icon : "remove-circle"_icon, [this] { confirm(); });
    // Comes last because retranslate() uses the captions and both buttons without checking them; a
    // widget added to it must be created above this line.
    redraw = new PageRedraw(this, [this] { retranslate(); });
    redraw->now();
}

void BalanceFormPage::retranslate()
{
    const AppLocalizer texts = loc(this);
    const auto key = [&texts](const char* number) {
        return texts.tr(QStringLiteral("screens_admin_customer_screen.") + QLatin1String(number));
    };
    setFrameTexts(key(adding ? "083" : "084"));
    hintText->setText(texts.text(QStringLiteral("بعد المتابعة سيطلب النظام وسيلة تحقق واحدة فقط: البصمة، ثم PIN، ثم OTP عند الحاجة."),
                                 QStringLiteral("One verification method will be requested: biometric, then PIN, then OTP only if needed.")));
    amountCaption->setText(key("085"));
    amountError->setText(key("086"));
    notesCaption->setText(key("087"));
    // The note the form wrote in is the form's text while the user has not changed it.
    const QString notes = key(adding ? "081" : "082");
    // On the first run the field and givenNotes are both empty, so the note is written in. Later
    // the field is replaced only while it still holds the previous note exactly; a note the user
    // edited or cleared differs and stays.
    if (notesField->toPlainText() == givenNotes && notes != givenNotes) {
        const int at = notesField->textCursor().position();
        notesField->setPlainText(notes);
        QTextCursor cursor = notesField->textCursor();
        // The other language's note may be shorter, and a position past its end is invalid: a
        // cursor at 30 in a new text of 22 goes to 22.
        cursor.setPosition(std::min(at, int(notes.size())));
        notesField->setTextCursor(cursor);
    }
    // Moves on even when the user's own text was kept, so the next comparison is with the note of
    // the language now shown.
    givenNotes = notes;
    if (deductWarning)
        deductWarning->setText(key("088"));
    cancelButton()->setLabel(key("089"));
    confirmButton->setLabel(key(adding ? "090" : "091"));
}

void BalanceFormPage::confirm()
{
    // Checked when confirmed, never while typing.
    if (!balance_adjustment::validAmount(amountField->text())) {
        // The page stays open with everything typed, and no answer is recorded.
        amountError->show();
        return;
    }
    amountError->hide();
    // The entries keep the text as typed, not the number just checked. They must be filled before
    // finish(), since the opener may read them as soon as the page has left the stack.
    entries->amount = amountField->text();
    entries->notes = notesField->toPlainText();
    finish(true);
}

// ---- Prepaid card -------------------------------------------------------------------------------

PrepaidCardFormPage::PrepaidCardFormPage(const QString& customerName, const QWidget* opener) : CustomerFormPage(opener)
{
    setObjectName(QStringLiteral("prepaidCardFormPage"));
    QVBoxLayout* form = column();
    auto* name = AppTheme::label(customerName, AppTheme::sectionTitle());
    name->setObjectName(QStringLiteral("formCustomer"));
    form->addWidget(name);
    nameField = addLineField(nameCaption, "badge"_icon, QStringLiteral("cardNameField"));
    amountField = addLineField(amountCaption, "payments"_icon, QStringLiteral("cardAmountField"));
    amountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    pinField = addLineField(pinCaption, "password"_icon, QStringLiteral("cardPinField"));
    pinField->setEchoMode(QLineEdit::Password);
    // The limit holds for typing and pasting, but a shorter entry is accepted here. The input hint
    // on the next line merely suggests a keyboard and does not filter characters.
    pinField->setMaxLength(3);
    pinField->setInputMethodHints(Qt::ImhDigitsOnly);
    validityCaption = AppTheme::label(QString(), {13, 700, AppTheme::mutedText, 0});
    form->addWidget(validityCaption);
    // Each entry carries its number of years as item data, so the third one shows an Arabic text
    // but yields 3. A reworded entry therefore leaves the captured value unchanged.
    validityField = new QComboBox;
    validityField->setObjectName(QStringLiteral("cardValidityField"));
    validityField->setMinimumHeight(44);
    // The same Arabic names of the durations in both languages.
    for (int years = 1; years <= 5; ++years)
        validityField->addItem(years == 1 ? QStringLiteral("سنة واحدة") : QString::number(years) + QStringLiteral(" سنوات"), years);
    form->addWidget(validityField);
    confirmButton = addButtons("add-card"_icon, [this] {
        // Copied before the page closes, because the opener reads the entries and not the fields.
        capture();
        finish(true);
    });
    redraw = new PageRedraw(this, [this] { retranslate(); });
    redraw->now();
}

void PrepaidCardFormPage::retranslate()
{
    const AppLocalizer texts = loc(this);
    setFrameTexts(texts.text(QStringLiteral("إنشاء بطاقة دفع مسبق للمستخدم"), QStringLiteral("Create prepaid card for user")));
    nameCaption->setText(texts.text(QStringLiteral("اسم البطاقة"), QStringLiteral("Card name")));
    amountCaption->setText(texts.text(QStringLiteral("مبلغ البطاقة"), QStringLiteral("Card amount")));
    pinCaption->setText(texts.text(QStringLiteral("رمز البطاقة"), QStringLiteral("Card PIN")));
    validityCaption->setText(texts.text(QStringLiteral("مدة البطاقة"), QStringLiteral("Card validity")));
    cancelButton()->setLabel(texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")));
    confirmButton->setLabel(texts.text(QStringLiteral("إنشاء البطاقة"), QStringLiteral("Create card")));
}

void PrepaidCardFormPage::capture()
{
    entries->name = nameField->text();
    entries->amount = amountField->text();
    entries->pin = pinField->text();
    // The combo box selects its first entry as soon as it is filled, so an untouched field gives
    // 1.
    entries->validityYears = validityField->currentData().toInt();
}

// ---- A new user ---------------------------------------------------------------------------------

CreateCustomerPage::CreateCustomerPage(const QWidget* opener, std::function<void(QString message)> onCreated)
    : CustomerFormPage(opener), onCreated(std::move(onCreated))
{
    setObjectName(QStringLiteral("createCustomerPage"));
    QVBoxLayout* form = column();
    usernameField = addLineField(usernameCaption, "person"_icon, QStringLiteral("usernameField"));
    fullNameField = addLineField(fullNameCaption, "badge"_icon, QStringLiteral("fullNameField"));

    countryField = new CountrySelectorField(countryCode, QString(), true);
    countryField->setObjectName(QStringLiteral("countryField"));
    // The page holds the selected code and hands it back to the field for display. submit() reads
    // countryCode, so a selection that skipped this handler would not be sent.
    connect(countryField, &CountrySelectorField::changed, this, [this](const QString& code) {
        countryCode = code;
        countryField->setSelectedDialCode(code);
    });
    auto* phoneBox = new QWidget;
    auto* phoneColumn = new QVBoxLayout(phoneBox);
    phoneColumn->setContentsMargins(0, 0, 0, 0);
    phoneColumn->setSpacing(4);
    phoneCaption = AppTheme::label(QString(), {13, 700, AppTheme::mutedText, 0});
    phoneColumn->addWidget(phoneCaption);
    phoneField = new QLineEdit;
    phoneField->setObjectName(QStringLiteral("phoneField"));
    phoneField->setMinimumHeight(44);
    phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phoneField->addAction(icons().icon("phone"_icon, AppTheme::primaryTeal), QLineEdit::LeadingPosition);
    phoneColumn->addWidget(phoneField);
    phoneRow = new QBoxLayout(QBoxLayout::LeftToRight);
    phoneRow->setSpacing(12);
    // Bottom alignment puts the selector level with the phone entry, which sits under its own
    // caption.
    phoneRow->addWidget(countryField, 0, Qt::AlignBottom);
    phoneRow->addWidget(phoneBox, 1);
    form->addLayout(phoneRow);

    note = AppTheme::label(QString(), {13, 500, AppTheme::mutedText, 1.4});
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    form->addWidget(note);
    deliveryCaption = AppTheme::label(QString(), {13, 700, AppTheme::mutedText, 0});
    form->addWidget(deliveryCaption);
    delivery = new DeliveryMethodSelector(this);
    form->addWidget(delivery);
    // A button press cannot await the coroutine, so it is handed to detach() to run on its own.
    createButton = addButtons("person-add"_icon, [this] { ErrorHooks::detach(submit()); });
    redraw = new PageRedraw(this, [this] { retranslate(); });
    redraw->now();
}

void CreateCustomerPage::retranslate()
{
    const AppLocalizer texts = loc(this);
    setFrameTexts(key("005"));
    usernameCaption->setText(key("006"));
    fullNameCaption->setText(key("007"));
    countryField->setLabel(key("008"));
    phoneCaption->setText(key("009"));
    note->setText(key("026"));
    deliveryCaption->setText(texts.tr(QStringLiteral("shared.password_delivery_method")));
    delivery->setTexts(texts);
    cancelButton()->setLabel(key("010"));
    // Chosen by the busy flag, so a change of language during the request keeps the busy wording.
    createButton->setLabel(key(busy ? "011" : "012"));
}

QString CreateCustomerPage::key(const char* number) const
{
    return loc(this).tr(QStringLiteral("screens_admin_customers_screen.") + QLatin1String(number));
}

void CreateCustomerPage::resizeEvent(QResizeEvent* event)
{
    CustomerFormPage::resizeEvent(event);
    // Side by side while the row has 380 to spare, the selector 130 wide; else one above the other.
    const int rowWidth = column()->geometry().width() > 0 ? column()->geometry().width() : width() - 40;
    // Before the column has a geometry, the page's width less its two side margins of 20 stands
    // in: a page 420 wide gives 380 and goes side by side, one of 410 gives 370 and is stacked.
    const bool wide = rowWidth >= 380;
    phoneRow->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    countryField->setMinimumWidth(wide ? 130 : 0);
    // Stacking has to lift the cap of 130 again, or the selector would stay narrow after the page
    // was once wide.
    countryField->setMaximumWidth(wide ? 130 : QWIDGETSIZE_MAX);
}

// Keeps the label and both buttons in step with the flag. Disabling cancel does not stop the page
// from leaving by other ways, which is why submit() checks again after its wait.
void CreateCustomerPage::setBusy(bool value)
{
    busy = value;
    createButton->setLabel(key(busy ? "011" : "012"));
    createButton->setEnabled(!busy);
    cancelButton()->setEnabled(!busy);
}

QCoro::Task<void> CreateCustomerPage::submit()
{
    // The disabled button already blocks a second press, but submit() is public, so the flag also
    // refuses a direct call while a request is running.
    if (busy)
        co_return;
    // Tells after the wait whether the page still exists; a member must not be touched before that
    // has been checked.
    QPointer<CreateCustomerPage> self(this);
    // " Ali " is checked and sent as "ali", while the full name goes out exactly as typed.
    const QString username = usernameField->text().trimmed().toLower();
    const QString phone = PhoneNumberService::normalize(countryCode, phoneField->text().trimmed());
    // A problem is the number of a text, which key() looks up. This check runs before setBusy(),
    // so a refused entry leaves the form usable and sends nothing.
    if (const std::optional<QString> problem = customer_list::creationProblem(username, phone)) {
        AppAlertService::ErrorOptions options;
        options.title = key("002");
        options.reportVisibleError = false;
        const QString message = key(problem->toLatin1().constData());
        co_await AppAlertService::showError(this, message, options);
        co_return;
    }
    // Set before the request is awaited, because the event loop keeps running during the wait and
    // further presses can arrive.
    setBusy(true);
    ApiService api;
    // C++ does not allow co_await inside a catch block, so the exception is stored and the alert
    // is shown after it.
    std::exception_ptr failure;
    Json reply;
    try {
        reply = co_await api.createAdminUser(username, phone, fullNameField->text(), countryCode, delivery->method());
    } catch (...) {
        failure = std::current_exception();
    }
    // A page closed meanwhile shows nothing of the outcome.
    Navigator* navigator = AppAlertService::navigator();
    // The pointer is tested first, then the stack, since a popped page may not be deleted yet.
    // Leaving here also skips onCreated, even when the user was created.
    if (!self || !navigator || !navigator->pages().contains(self.data()))
        co_return;
    if (failure) {
        // Released before the alert, so the same entries can be corrected and sent again.
        setBusy(false);
        AppAlertService::ErrorOptions options;
        options.title = key("004");
        const QString message = ErrorMessageService::sanitize(failure);
        co_await AppAlertService::showError(this, message, options);
        co_return;
    }
    // A reply without a readable message still counts as a success, and the callback then receives
    // an empty string.
    const QString message = json::qtext(json::find(reply, "message")).value_or(QString());
    finish(true);
    if (onCreated)
        onCreated(message);
}

} // namespace pelvora
