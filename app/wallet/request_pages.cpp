/*
 * Builds the wallet's two request pages, for a top-up and for a withdrawal, out of the service's
 * answer and the user's data. For each page an options type first reads the JSON, then the
 * constructor lays out widgets with mostly empty texts, and retranslate() words them in the
 * current language and ends in refresh(), which brings the parts that depend on input up to date.
 * The top-up page checks and posts its request itself and has to allow for being destroyed while
 * it waits. The withdrawal page posts nothing: it copies its fields into a WithdrawalForm, which
 * does the checks and sums, and leaves the outcome in a result it shares with its opener. Both
 * keep a refusal in a form that can be worded again, not as finished text.
 */
#include "app/wallet/request_pages.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/phone_number_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/number_text.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/choice_dialogs.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"
#include "app/wallet/wallet_rules.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace pelvora {

namespace {

// The page texts are numbered under one prefix: key("069") gives "screens_balance_screen.069".
QString key(const char* number) { return QStringLiteral("screens_balance_screen.") + QLatin1String(number); }

// A missing key or a value that is no array gives an empty list, and entries that are not objects
// are dropped, so callers can look up keys in each record without testing its type. For example
// [{"id": 1}, null, "x"] gives one record.
QList<Json> recordsOf(const Json& answer, std::string_view name)
{
    QList<Json> records;
    if (const Json* list = json::find(answer, name); list && list->is_array())
        for (const Json& entry : *list)
            if (entry.is_object())
                records.append(entry);
    return records;
}

// Anything but an object becomes an empty one, so a lookup in the result simply finds nothing and
// the caller needs no branch for an absent section.
Json objectOf(const Json& answer, std::string_view name)
{
    const Json* value = json::find(answer, name);
    return value && value->is_object() ? *value : Json::object();
}

// Blankness is judged on the trimmed text, but the text itself comes back untouched: "  " gives
// "-", while " a " stays " a ".
QString orDash(const QString& text) { return text.trimmed().isEmpty() ? QStringLiteral("-") : text; }

// A card with a heading over its content; the content goes into the column. The texts are given
// by the page, again on each change of language.
struct HeadedCard {
    QLabel* heading = nullptr;
    // Its parentWidget() is the body inside the card; the pages use that as the parent of whatever
    // they add to the column.
    QVBoxLayout* column = nullptr;
};

HeadedCard headedCard(QVBoxLayout* page, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    auto* body = new QWidget(card);
    // Installed on the body itself, not nested in another layout, which is what makes
    // column->parentWidget() answer the body.
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Made empty; the page's retranslate() gives the heading its text.
    QLabel* heading = walletHeading(QString(), body);
    column->addWidget(heading);
    card->setChild(body);
    page->addWidget(card);
    return {heading, column};
}

// The title and the text of the card at the top of a request page.
std::pair<QLabel*, QLabel*> addHeaderCard(QVBoxLayout* page, const QString& icon, const QColor& color, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    auto* body = new QWidget(card);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(tintedIcon(icon, color, 48, 0.12, body), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    QLabel* title = walletLabel(QString(), {18, 800, AppTheme::ink, 0}, body);
    lines->addWidget(title);
    QLabel* detail = walletLabel(QString(), {13, 500, AppTheme::mutedText, 0}, body);
    detail->setObjectName(QStringLiteral("headerText"));
    lines->addWidget(detail);
    // The stretch hands the texts all the width that the fixed icon leaves.
    row->addLayout(lines, 1);
    card->setChild(body);
    page->addWidget(card);
    return {title, detail};
}

// A small teal icon beside a text on a light teal box, added to the page; answers the text.
QLabel* addInfoBox(QVBoxLayout* page, const QString& icon, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("topupInfoBox"));
    // The rule selects by object name, so the background and the corners stay on the box and are
    // not passed on to the icon and the label inside. The name set above and the one in the rule
    // have to stay the same.
    box->setStyleSheet(QStringLiteral("#topupInfoBox { background: #E6FFFB; border-radius: 14px; }"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(tintedIcon(icon, AppTheme::primaryTeal, 28, 0.0, box), 0, Qt::AlignTop);
    QLabel* text = walletLabel(QString(), {13, 600, AppTheme::linkTeal, 0}, box);
    row->addWidget(text, 1);
    page->addWidget(box);
    return text;
}

// A choice under its caption; the caption goes into `caption`.
QComboBox* picker(QLabel*& caption, QVBoxLayout* column, QWidget* parent)
{
    caption = AppTheme::label(QString(), {13.5, 700, AppTheme::ink, 0}, parent);
    column->addWidget(caption);
    auto* box = new QComboBox(parent);
    box->setMinimumHeight(48);
    box->setFont(AppTheme::font(15, 600));
    column->addWidget(box);
    return box;
}

// The label and the box are separate widgets, so the caption is also set as the box's accessible
// name; a screen reader would otherwise have no name for the choice. Changing both here keeps them
// the same in each language.
void setPickerCaption(QLabel* caption, QComboBox* box, const QString& text)
{
    caption->setText(text);
    box->setAccessibleName(text);
}

// The row of Cancel and the submit button at the bottom of a request page.
std::pair<PelveraButton*, PelveraButton*> addButtons(QVBoxLayout* page, const AppLocalizer& texts, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // No action is connected here: each page sets its own, since the top-up page takes them away
    // while it is sending.
    auto* cancel = new PelveraButton(texts.tr(key("069")), parent);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOutlined(true);
    cancel->setButtonWidth(PelveraButton::fullWidth);
    auto* submit = new PelveraButton(texts.tr(key("071")), parent);
    submit->setObjectName(QStringLiteral("submitButton"));
    submit->setButtonWidth(PelveraButton::fullWidth);
    // Equal stretch factors give the two buttons the same share of the row.
    row->addWidget(cancel, 1);
    row->addWidget(submit, 1);
    page->addLayout(row);
    return {cancel, submit};
}

} // namespace

// ---- Top-up request -----------------------------------------------------------------------------

TopupRequestOptions TopupRequestOptions::read(const Json& answer)
{
    TopupRequestOptions options;
    const Json request = objectOf(answer, "topupRequest");
    const Json* enabled = json::find(request, "enabled");
    // Needs the JSON value true: a missing key, or the text "true", leaves the request disabled.
    options.enabled = enabled && *enabled == true;
    // Stays unset when the service sends no value, which makes the header fall back to the page's
    // own text.
    if (const Json* instructions = json::find(request, "instructions"); json::hasValue(instructions))
        options.instructions = json::qtext(*instructions);
    // A bound of zero or less counts as no limit when submit() checks the amount.
    options.minAmount = walletNumber(request, "minAmount");
    options.maxAmount = walletNumber(request, "maxAmount");
    // The percent and the methods stand at the top level of the answer, beside "topupRequest" and
    // not inside it.
    options.feePercent = walletNumber(answer, "feePercent");
    options.methods = recordsOf(answer, "methods");
    return options;
}

// The base class is initialised before the members, so workspace.data() is read before the
// parameter is moved into the member of the same name.
TopupRequestPage::TopupRequestPage(TopupRequestOptions givenOptions, const Json& workspaceUser,
                                   QPointer<QWidget> workspace)
    : WalletSubpage(QString(), workspace.data()), options(std::move(givenOptions)), workspace(std::move(workspace)),
      when(Clock::nowQt())
{
    setObjectName(QStringLiteral("topupRequestPage"));
    const AppLocalizer texts = loc(this);
    // The first method starts out chosen. With no methods there is nothing to choose, and submit()
    // refuses as long as methodId is unset.
    if (!options.methods.isEmpty())
        methodId = json::qtext(json::find(options.methods.first(), "id"));

    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 24);
    page->setSpacing(14);
    std::tie(headerTitle, headerText) = addHeaderCard(page, "add-card"_icon, AppTheme::primaryTeal, content);
    reviewNote = addInfoBox(page, "verified-user"_icon, content);
    waitNote = addInfoBox(page, "hourglass"_icon, content);
    feeNote = addInfoBox(page, "info"_icon, content);

    const HeadedCard methodCard = headedCard(page, content);
    methodHeading = methodCard.heading;
    QVBoxLayout* methodColumn = methodCard.column;
    QWidget* methodParent = methodColumn->parentWidget();
    methodPicker = picker(methodCaption, methodColumn, methodParent);
    methodPicker->setObjectName(QStringLiteral("methodPicker"));
    // Each entry carries its method's id as item data, so a choice is passed on by id and not by
    // position. A method without a readable id carries an empty text.
    for (const Json& method : options.methods)
        methodPicker->addItem(icons().icon("wallet"_icon, AppTheme::mutedText), orDash(walletText(method, "title")),
                              json::qtext(json::find(method, "id")).value_or(QString()));
    // activated comes only from the user's own choice, not from setCurrentIndex(), so
    // refreshMethodBox() can move the picker without ending up back in chooseMethod().
    connect(methodPicker, &QComboBox::activated, this,
            [this](int index) { chooseMethod(methodPicker->itemData(index).toString()); });
    auto* methodBox = new QFrame(methodParent);
    methodBox->setObjectName(QStringLiteral("methodBox"));
    methodBox->setStyleSheet(QStringLiteral("#methodBox { background: #F1F5F9; border-radius: 14px; }"));
    auto* boxColumn = new QVBoxLayout(methodBox);
    boxColumn->setContentsMargins(14, 12, 14, 12);
    methodTitle = walletLabel(QString(), {15, 800, AppTheme::ink, 0}, methodBox);
    methodNumber = walletLabel(QString(), {14, 700, AppTheme::primaryTeal, 0}, methodBox);
    methodNumber->setObjectName(QStringLiteral("methodNumber"));
    // Lets the user mark the number with the mouse and copy it.
    methodNumber->setTextInteractionFlags(Qt::TextSelectableByMouse);
    methodDescription = walletLabel(QString(), {13, 500, AppTheme::mutedText, 0}, methodBox);
    boxColumn->addWidget(methodTitle);
    boxColumn->addWidget(methodNumber);
    boxColumn->addWidget(methodDescription);
    methodColumn->addWidget(methodBox);

    const HeadedCard detailsCard = headedCard(page, content);
    detailsHeading = detailsCard.heading;
    QVBoxLayout* details = detailsCard.column;
    QWidget* detailsParent = details->parentWidget();
    amountInput = new FormField(QString(), "payments"_icon, detailsParent);
    amountInput->setObjectName(QStringLiteral("amountField"));
    senderNameInput = new FormField(QString(), "person"_icon, detailsParent);
    senderNameInput->setObjectName(QStringLiteral("senderNameField"));
    // The name and the phone below are only suggestions from the user's data; both fields stay
    // editable, and what stands in them at submit() is sent.
    senderNameInput->setText(UserDisplayName::fromMap(workspaceUser));
    senderPhoneInput = new FormField(QString(), "phone"_icon, detailsParent);
    senderPhoneInput->setObjectName(QStringLiteral("senderPhoneField"));
    senderPhoneInput->setText(PhoneNumberService::localDisplay(json::qtext(json::find(workspaceUser, "whatsapp"))));
    referenceInput = new FormField(QString(), "receipt"_icon, detailsParent);
    referenceInput->setObjectName(QStringLiteral("referenceField"));
    timeInput = new FormField(QString(), "clock"_icon, detailsParent);
    timeInput->setObjectName(QStringLiteral("timeField"));
    timeInput->setHelperText(QString());
    // The field cannot be typed in: its text comes from setTransferTime(), which keeps it in step
    // with `when`. The two trailing icons are the way to change it.
    timeInput->lineEdit()->setReadOnly(true);
    calendarAction = timeInput->lineEdit()->addAction(icons().icon("calendar"_icon, AppTheme::primaryTeal),
                                                      QLineEdit::TrailingPosition);
    // A signal handler cannot await, so the picker's coroutine is started and detached; the same
    // goes for the time picker below.
    connect(calendarAction, &QAction::triggered, this, [this] { ErrorHooks::detach(pickTransferDate()); });
    clockAction = timeInput->lineEdit()->addAction(icons().icon("clock"_icon, AppTheme::primaryTeal),
                                                   QLineEdit::TrailingPosition);
    connect(clockAction, &QAction::triggered, this, [this] { ErrorHooks::detach(pickTransferTime()); });
    for (FormField* field : {amountInput, senderNameInput, senderPhoneInput, referenceInput, timeInput})
        details->addWidget(field);
    notesInput = addNotesField(details, QString(), detailsParent, &notesCaption);

    errorLabel = walletErrorLabel(content);
    page->addWidget(errorLabel);
    std::tie(cancelButton, submitButton) = addButtons(page, texts, content);
    page->addStretch(1);
    setBody(walletPageBody(content, 720, this));
    // Needs timeInput to exist already; it puts the moment the page was opened into the field as
    // the starting value.
    setTransferTime(when);
    // Pushed without a route: it gives its texts again on a change of language, what was typed and
    // chosen staying as it is.
    redraw = new PageRedraw(this, [this] { retranslate(); });
    // Comes last because retranslate() writes to the widgets made above, down to the buttons,
    // through pointers that have to be set by then.
    redraw->now();
}

// Touches captions, labels and tooltips but not the text of the input fields, so what was typed
// survives a change of language. The submit button and the error get their wording from refresh()
// at the end.
void TopupRequestPage::retranslate()
{
    const AppLocalizer texts = loc(this);
    setTitle(texts.tr(key("029")));
    headerTitle->setText(texts.tr(key("029")));
    // The service's instructions are shown as sent, in whatever language they came; only the
    // page's own text follows the language setting.
    headerText->setText(options.instructions ? *options.instructions : texts.tr(key("059")));
    reviewNote->setText(texts.tr(key("124")));
    waitNote->setText(texts.tr(key("125")));
    feeNote->setText(feeSummaryText(QStringLiteral("الشحن"), options.feePercent, texts, options.minAmount, options.maxAmount));
    methodHeading->setText(texts.text(QStringLiteral("طريقة الدفع"), QStringLiteral("Payment method")));
    setPickerCaption(methodCaption, methodPicker, texts.tr(key("060")));
    detailsHeading->setText(texts.text(QStringLiteral("تفاصيل التحويل"), QStringLiteral("Transfer details")));
    amountInput->setCaption(texts.tr(key("062")));
    senderNameInput->setCaption(texts.tr(key("063")));
    senderPhoneInput->setCaption(texts.tr(key("064")));
    referenceInput->setCaption(texts.tr(key("065")));
    timeInput->setCaption(texts.tr(key("066")));
    timeInput->setHelperText(isolateDateTimes(texts.tr(key("067"))));
    calendarAction->setToolTip(texts.tr(key("126")));
    clockAction->setToolTip(texts.tr(key("127")));
    notesCaption->setText(texts.tr(key("068")));
    cancelButton->setLabel(texts.tr(key("069")));
    refreshMethodBox();
    refresh();
}

// The refusal is a function from the texts to a message, so each call words it in the language of
// the moment. An empty function means there is no error to show.
std::optional<QString> TopupRequestPage::errorText() const
{
    return refusal ? std::optional<QString>(refusal(loc(this))) : std::nullopt;
}

// Sets `when` and the field together. Both pickers go through here, since they start from `when`
// while submit() posts the field's text; changing only one would let the two drift apart.
void TopupRequestPage::setTransferTime(const QDateTime& time)
{
    when = time;
    timeInput->setText(topupRequestTimeText(when));
}

void TopupRequestPage::chooseMethod(const QString& id)
{
    methodId = id;
    refreshMethodBox();
}

void TopupRequestPage::refreshMethodBox()
{
    // Starts from the first method and gives way to the one whose id is chosen. With no methods
    // the empty object leaves a dash for the title and for the number, and no description.
    Json shown = options.methods.isEmpty() ? Json::object() : options.methods.first();
    for (const Json& method : options.methods)
        if (methodId && json::qtext(json::find(method, "id")) == *methodId)
            shown = method;
    // findData() answers -1 for an id that is not in the list, and an index of -1 leaves the
    // picker with nothing selected.
    const int index = methodId ? methodPicker->findData(*methodId) : -1;
    methodPicker->setCurrentIndex(index);
    const AppLocalizer texts = loc(this);
    methodTitle->setText(orDash(walletText(shown, "title")));
    methodNumber->setText(texts.tr(key("061"), {{QStringLiteral("number"), orDash(walletText(shown, "accountNumber"))}}));
    const QString description = walletText(shown, "description");
    methodDescription->setText(description);
    // A blank description is hidden, so it leaves no empty line in the box.
    methodDescription->setVisible(!description.trimmed().isEmpty());
}

void TopupRequestPage::refresh()
{
    const AppLocalizer texts = loc(this);
    setErrorText(errorLabel, errorText());
    // While the request is under way both buttons get an empty action, so neither Cancel nor a
    // second press can interfere with it; the next refresh() after `sending` is cleared gives the
    // actions back.
    cancelButton->setOnPressed(sending ? std::function<void()>() : [this] { close(); });
    submitButton->setLoading(sending);
    submitButton->setLabel(texts.tr(key(sending ? "070" : "071")));
    submitButton->setOnPressed(sending ? std::function<void()>() : [this] { ErrorHooks::detach(submit()); });
}

QCoro::Task<void> TopupRequestPage::pickTransferDate()
{
    const QDateTime now = Clock::nowQt();
    choice_dialogs::DateChoice choice;
    choice.initial = when.date();
    // The choice runs from 365 days back (31536000 / 86400) to 30 days ahead (2592000 / 86400),
    // counted from now and not from the date already chosen.
    choice.first = now.addSecs(-31536000).date();
    choice.last = now.addSecs(2592000).date();
    choice.objectName = QStringLiteral("transferDatePicker");
    // Taken before the wait: the page can be destroyed while the dialog is open, and the guard
    // then reads false, so the coroutine ends before it touches a member. A dismissed dialog ends
    // it as well and leaves the time as it was.
    LiveGuard self(this);
    const std::optional<QDate> picked = co_await choice_dialogs::pickDate(QPointer<QWidget>(this), choice);
    if (!self || !picked)
        co_return;
    // Only the day changes; the hour and the minute are kept and the seconds dropped, so 14:35:20
    // becomes 14:35:00 on the picked day.
    setTransferTime(QDateTime(*picked, QTime(when.time().hour(), when.time().minute())));
}

QCoro::Task<void> TopupRequestPage::pickTransferTime()
{
    choice_dialogs::TimeChoice choice;
    choice.initial = when.time();
    choice.objectName = QStringLiteral("transferTimePicker");
    LiveGuard self(this);
    const std::optional<QTime> picked = co_await choice_dialogs::pickTime(QPointer<QWidget>(this), choice);
    if (!self || !picked)
        co_return;
    // The counterpart of the date picker: the day stays and the time is replaced.
    setTransferTime(QDateTime(when.date(), *picked));
}

// Refuses locally first, in the order amount and method, lower bound, upper bound, and shows only
// the first reason. After that it posts the request, and the page closes only when that succeeds;
// a failure leaves it open with its input kept.
QCoro::Task<void> TopupRequestPage::submit()
{
    const double amount = typedAmount(amountInput->text());
    // Written as a negation so that NaN is refused along with zero and negative amounts; amount <=
    // 0 would let NaN through.
    if (!(amount > 0) || !methodId) {
        refusal = [](const AppLocalizer& texts) { return texts.tr(key("056")); };
        refresh();
        co_return;
    }
    // Makes a refusal that outlives this call: the bound is captured by value and `which` points
    // at a string literal, so errorText() can word it again long after submit() has returned.
    const auto limit = [](const char* which, double bound) {
        return [which, bound](const AppLocalizer& texts) {
            return texts.tr(key(which), {{QStringLiteral("amount"), CurrencyFormatter::formatAmount(bound)}});
        };
    };
    // The bounds themselves are allowed. With a minimum of 10 and a maximum of 500, both 10 and
    // 500 pass, while 9.99 and 500.01 are refused.
    if (options.minAmount > 0 && amount < options.minAmount) {
        refusal = limit("145", options.minAmount);
        refresh();
        co_return;
    }
    if (options.maxAmount > 0 && amount > options.maxAmount) {
        refusal = limit("146", options.maxAmount);
        refresh();
        co_return;
    }
    // Set and shown before the first wait, so the buttons have already lost their actions when the
    // event loop runs again. The old refusal goes at the same time.
    sending = true;
    refusal = nullptr;
    refresh();
    LiveGuard self(this);
    // Copied out of the member, because the page and its members may be gone by the time the
    // success message is shown.
    const QPointer<QWidget> screen = workspace;
    std::exception_ptr failure;
    Json answer;
    try {
        ApiService client;
        // The method id goes out as JSON text. The field texts are sent as they stand, without the
        // trimming that WithdrawalForm::result() does.
        answer = co_await client.requestTopup(amount, Json(methodId->toStdString()), senderNameInput->text(),
                                              senderPhoneInput->text(), referenceInput->text(),
                                              notesInput->toPlainText(), timeInput->text());
    } catch (...) {
        // Only kept here; it is dealt with further down, after the check that the page still
        // exists, since showing it writes to members and widgets.
        failure = std::current_exception();
    }
    // If the page was destroyed during the request, neither a success nor a failure is shown.
    if (!self)
        co_return;
    if (failure) {
        // Cleared before refresh(), which then gives the buttons their actions back so the user
        // can try again.
        sending = false;
        // The service's refusal is shown as it came.
        refusal = [text = ErrorMessageService::sanitize(ErrorValue(failure))](const AppLocalizer&) { return text; };
        refresh();
        co_return;
    }
    close();
    // The page is gone from here on; only the screen below it is told.
    if (!screen)
        co_return;
    // Worded now, in the language the screen has when the answer comes.
    const AppLocalizer shownTexts = loc(screen);
    // A message from the service takes precedence over the page's own success text.
    const std::optional<QString> message = json::qtext(json::find(answer, "message"));
    const QString done = message ? *message : shownTexts.tr(key("058"));
    co_await AppAlertService::showSuccess(screen, done, shownTexts.tr(key("057")));
}

// ---- Withdrawal request -------------------------------------------------------------------------

WithdrawalOptions WithdrawalOptions::read(const Json& answer)
{
    WithdrawalOptions options;
    // As with the top-up, the methods and the percent come from the top level of the answer; the
    // instructions and the bounds come from "withdrawalRequest".
    options.methods = recordsOf(answer, "methods");
    const Json request = objectOf(answer, "withdrawalRequest");
    options.instructions = walletText(request, "instructions");
    options.minAmount = walletNumber(request, "minAmount");
    options.maxAmount = walletNumber(request, "maxAmount");
    options.feePercent = walletNumber(answer, "feePercent");
    return options;
}

// Holds the form as plain values without widgets, so the page can copy it whole and check the copy
// again later.
WithdrawalForm::WithdrawalForm(WithdrawalOptions givenOptions, const Json& workspaceUser)
    : options(std::move(givenOptions)),
      accountHolderName(UserDisplayName::fromMap(workspaceUser, walletText(workspaceUser, "username").trimmed())),
      selectedCode(QStringLiteral("bank_transfer"))
{
    // "bank_transfer" stays selected when there are no methods or the first one has no readable
    // code.
    if (!options.methods.isEmpty())
        if (std::optional<QString> code = json::qtext(json::find(options.methods.first(), "code")))
            selectedCode = *code;
}

// Always has an answer: the method with the selected code, else the first one, else a built-in
// bank transfer. The form can thus be drawn even with no methods, though check() will not let it
// through.
Json WithdrawalForm::shownMethod() const
{
    for (const Json& method : options.methods)
        if (json::qtext(json::find(method, "code")) == selectedCode)
            return method;
    if (!options.methods.isEmpty())
        return options.methods.first();
    return Json{{"code", "bank_transfer"}, {"requiresBankName", true}};
}

// Only the JSON value true asks for a bank name; a method without the flag needs none.
bool WithdrawalForm::requiresBankName() const
{
    const Json method = shownMethod();
    const Json* flag = json::find(method, "requiresBankName");
    return flag && *flag == true;
}

// The method's own label wins if it is not blank; otherwise the wording depends on whether the
// method asks for a bank name.
QString WithdrawalForm::accountLabel(const AppLocalizer& texts) const
{
    const QString label = walletText(shownMethod(), "accountLabel");
    if (!label.trimmed().isEmpty())
        return label;
    return texts.tr(key(requiresBankName() ? "096" : "097"));
}

// Worked out from the typed text on each call, so there is no stored number that could lag behind
// the field.
double WithdrawalForm::amount() const { return typedAmount(amountText); }

// The percent of the amount, rounded to two decimals: 2.5 % of 130.50 is 3.2625 and gives 3.26. An
// amount that is not above zero has no fee, so an empty or half-typed field does not put an odd
// figure in the summary.
double WithdrawalForm::fee() const
{
    const double value = amount();
    return value > 0 ? roundToDecimals(options.feePercent / 100.0 * value, 2) : 0;
}

// Answers the first rule that fails, worded in the given language, or nothing when the request may
// go out. The order follows the form from the amount down, and a lack of methods is reported last,
// once the rest is filled in.
std::optional<QString> WithdrawalForm::check(const AppLocalizer& texts) const
{
    const double value = amount();
    if (!(value > 0))
        return texts.tr(key("105"));
    // As on the top-up page, a bound of zero or less is no limit and the bounds themselves are
    // allowed.
    if (options.minAmount > 0 && value < options.minAmount)
        return texts.tr(key("147"), {{QStringLiteral("amount"), CurrencyFormatter::formatAmount(options.minAmount)}});
    if (options.maxAmount > 0 && value > options.maxAmount)
        return texts.tr(key("148"), {{QStringLiteral("amount"), CurrencyFormatter::formatAmount(options.maxAmount)}});
    if (destinationAccount.trimmed().isEmpty() || accountHolderName.trimmed().isEmpty())
        return texts.tr(key("106"));
    // Asked for only when the shown method needs it, which is also when the page shows the field;
    // otherwise the user would be refused over a field they cannot see.
    if (requiresBankName() && bankName.trimmed().isEmpty())
        return texts.tr(key("107"));
    if (options.methods.isEmpty())
        return texts.tr(key("149"));
    return std::nullopt;
}

WithdrawalRequestResult WithdrawalForm::result() const
{
    // Filled by position, so the order has to match the fields of the result type: several texts
    // stand side by side, and swapping two of them would still compile.
    return {amount(), selectedCode, destinationAccount.trimmed(), accountHolderName.trimmed(), bankName.trimmed(),
            notes.trimmed()};
}

// The options are moved into the form, so the rest of the constructor reads state.options and not
// the parameter.
WithdrawalPage::WithdrawalPage(WithdrawalOptions options, const Json& workspaceUser, Result result, const QWidget* opener)
    : WalletSubpage(QString(), opener), state(std::move(options), workspaceUser), result(std::move(result))
{
    setObjectName(QStringLiteral("withdrawalPage"));
    const AppLocalizer texts = loc(this);
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 24);
    page->setSpacing(14);
    std::tie(headerTitle, headerText) = addHeaderCard(page, "outbox"_icon, kWalletAmber, content);

    const HeadedCard destinationCard = headedCard(page, content);
    destinationHeading = destinationCard.heading;
    QVBoxLayout* destination = destinationCard.column;
    QWidget* destinationParent = destination->parentWidget();
    // Either the picker or the notice is made, so one of methodPicker and noMethods has no widget;
    // code that uses them has to test first, as retranslate() does.
    if (!state.options.methods.isEmpty()) {
        QComboBox* methods = picker(methodCaption, destination, destinationParent);
        methodPicker = methods;
        methods->setObjectName(QStringLiteral("methodPicker"));
        for (const Json& method : state.options.methods)
            methods->addItem(icons().icon("wallet"_icon, AppTheme::mutedText), orDash(walletText(method, "title")),
                             json::qtext(json::find(method, "code")).value_or(QString()));
        // Brings the picker in line with the code the form chose for itself. Moving it from code
        // does not emit activated, so chooseMethod() is not called.
        methods->setCurrentIndex(methods->findData(state.selectedCode));
        connect(methods, &QComboBox::activated, this,
                [this, methods](int index) { chooseMethod(methods->itemData(index).toString()); });
    } else {
        noMethods = walletLabel(QString(), {13.5, 700, AppTheme::danger, 0}, destinationParent);
        noMethods->setObjectName(QStringLiteral("noMethodsText"));
        destination->addWidget(noMethods);
    }
    feeNote = walletLabel(QString(), {13, 500, AppTheme::mutedText, 0}, destinationParent);
    destination->addWidget(feeNote);

    const HeadedCard amountCard = headedCard(page, content);
    amountHeading = amountCard.heading;
    QVBoxLayout* amountColumn = amountCard.column;
    QWidget* amountParent = amountColumn->parentWidget();
    amountInput = new FormField(QString(), "payments"_icon, amountParent);
    amountInput->setObjectName(QStringLiteral("amountField"));
    amountInput->setHelperText(QString());
    // Each keystroke updates the fee and the total. refresh() also uses widgets made further down,
    // so the amount's text must not be set before those exist.
    connect(amountInput->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    accountInput = new FormField(QString(), "badge"_icon, amountParent);
    accountInput->setObjectName(QStringLiteral("accountField"));
    holderInput = new FormField(QString(), "person"_icon, amountParent);
    holderInput->setObjectName(QStringLiteral("holderField"));
    // Has to be filled before the first refresh(): readInputs() copies the field back into the
    // form, and an empty field would wipe the name taken from the user's data.
    holderInput->setText(state.accountHolderName);
    bankInput = new FormField(QString(), "bank"_icon, amountParent);
    bankInput->setObjectName(QStringLiteral("bankField"));
    for (FormField* field : {amountInput, accountInput, holderInput, bankInput})
        amountColumn->addWidget(field);
    notesInput = addNotesField(amountColumn, QString(), amountParent, &notesCaption);

    auto* summary = new QFrame(amountParent);
    summary->setObjectName(QStringLiteral("operationSummary"));
    summary->setStyleSheet(QStringLiteral("#operationSummary { background: #F1F5F9; border-radius: 14px; }"));
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(14, 12, 14, 12);
    summaryHeading = AppTheme::label(QString(), {14.5, 800, AppTheme::ink, 0}, summary);
    summaryColumn->addWidget(summaryHeading);
    requestedLine = AppTheme::label(QString(), {13.5, 600, AppTheme::ink, 0}, summary);
    requestedLine->setObjectName(QStringLiteral("requestedAmount"));
    feeLine = AppTheme::label(QString(), {13.5, 600, AppTheme::ink, 0}, summary);
    feeLine->setObjectName(QStringLiteral("feeAmount"));
    totalLine = AppTheme::label(QString(), {13.5, 800, AppTheme::primaryTeal, 0}, summary);
    totalLine->setObjectName(QStringLiteral("totalAmount"));
    for (QLabel* line : {requestedLine, feeLine, totalLine})
        summaryColumn->addWidget(line);
    amountColumn->addWidget(summary);

    errorLabel = walletErrorLabel(content);
    page->addWidget(errorLabel);
    std::tie(cancelButton, submitButton) = addButtons(page, texts, content);
    // Set once and left alone, unlike on the top-up page: nothing here waits for an answer, so
    // there is no busy state that would have to disable the buttons.
    cancelButton->setOnPressed([this] { close(); });
    submitButton->setOnPressed([this] { submit(); });
    page->addStretch(1);
    setBody(walletPageBody(content, 720, this));
    // Pushed without a route: it gives its texts again on a change of language, what was typed and
    // chosen staying as it is.
    redraw = new PageRedraw(this, [this] { retranslate(); });
    // Runs after the last widget is made, because retranslate() and the refresh() it ends in reach
    // nearly all of them.
    redraw->now();
}

// The caption of the account field is not set here, since it depends on the method; refresh()
// gives it at the end.
void WithdrawalPage::retranslate()
{
    const AppLocalizer texts = loc(this);
    setTitle(texts.tr(key("030")));
    headerTitle->setText(texts.tr(key("030")));
    const QString instructions = state.options.instructions.trimmed();
    // Trimming only decides whether there are instructions; they are shown untrimmed.
    headerText->setText(instructions.isEmpty() ? texts.tr(key("098")) : state.options.instructions);
    destinationHeading->setText(texts.tr(key("109")));
    if (methodPicker)
        setPickerCaption(methodCaption, methodPicker, texts.tr(key("099")));
    if (noMethods)
        noMethods->setText(texts.tr(key("140")));
    feeNote->setText(feeSummaryText(QStringLiteral("السحب"), state.options.feePercent, texts, state.options.minAmount,
                                    state.options.maxAmount));
    amountHeading->setText(texts.tr(key("110")));
    amountInput->setCaption(texts.tr(key("093")));
    amountInput->setHelperText(texts.tr(key("102")));
    holderInput->setCaption(texts.tr(key("103")));
    bankInput->setCaption(texts.tr(key("104")));
    notesCaption->setText(texts.tr(key("068")));
    summaryHeading->setText(texts.tr(key("141")));
    cancelButton->setLabel(texts.tr(key("069")));
    submitButton->setLabel(texts.tr(key("071")));
    refresh();
}

// Checks the copy taken at the refusal and not the current fields, so the message keeps its reason
// while the user edits and goes only when submit() is pressed again.
std::optional<QString> WithdrawalPage::errorText() const
{
    return refused ? refused->check(loc(this)) : std::nullopt;
}

// The widgets are the source and the form is overwritten, so a value set only in `state` is lost
// at the next refresh(). The selected code is not read here; chooseMethod() sets it.
void WithdrawalPage::readInputs()
{
    state.amountText = amountInput->text();
    state.destinationAccount = accountInput->text();
    state.accountHolderName = holderInput->text();
    state.bankName = bankInput->text();
    state.notes = notesInput->toPlainText();
}

void WithdrawalPage::chooseMethod(const QString& code)
{
    state.selectedCode = code;
    refresh();
}

// Reads the fields first, since the caption, the bank field's visibility and the sums below are
// all derived from the form.
void WithdrawalPage::refresh()
{
    readInputs();
    const AppLocalizer texts = loc(this);
    accountInput->captionLabel()->setText(state.accountLabel(texts));
    // The method decides whether the field is shown, in step with the rule that check() applies.
    bankInput->setVisible(state.requiresBankName());
    const auto line = [&texts](const char* which, double amount) {
        return texts.tr(key(which), {{QStringLiteral("amount"), CurrencyFormatter::formatAmount(amount)}});
    };
    requestedLine->setText(line("142", state.amount()));
    feeLine->setText(line("143", state.fee()));
    totalLine->setText(line("144", state.total()));
    setErrorText(errorLabel, errorText());
}

void WithdrawalPage::submit()
{
    // Needed although refresh() reads the fields too: only typing in the amount triggers that, so
    // the account, holder, bank and notes may have changed since.
    readInputs();
    // Drops the previous refusal first, so the outcome of this attempt alone decides whether one
    // is kept.
    refused.reset();
    // Used here only as a yes or no; errorText() makes the shown message from the kept copy.
    if (state.check(loc(this))) {
        // The form as it was refused, so the refusal can be given again in another language.
        refused = state;
        refresh();
        return;
    }
    *result = state.result();
    // Closes only after the result is written, so the opener finds it once the page has closed.
    // Cancel closes without writing, which leaves the shared result as it was.
    close();
}

} // namespace pelvora
