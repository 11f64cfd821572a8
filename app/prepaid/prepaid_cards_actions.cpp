/*
 * Runs the screen's actions on prepaid cards: create, reload, edit, renew, change status and
 * change code. Each one collects input or a yes, checks typed values where it has them, obtains a
 * MoneyRequestConfirmation, passes it with the request through sendRequest and calls load() once
 * an answer arrives. Cancelling or an empty answer ends the action early. All are coroutines on
 * the screen that share its `model`, so they test their LiveGuard after a wait before using
 * members. Reloading by barcode only finds the card and then joins the ordinary reload.
 */
#include "app/prepaid/prepaid_cards_screen.h"

#include "app/admin/dashboard/admin_dialogs.h"
#include "app/api/currency_formatter.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/cards/scan/barcode_scanner_dialog.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/page_redraw.h"
#include "app/prepaid/prepaid_form_page.h"
#include "app/prepaid/prepaid_screen_parts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace pelvora {

using namespace prepaid_cards;

namespace {

QString key(const char* number) { return QStringLiteral("screens_prepaid_multipay_cards_screen.") + QLatin1String(number); }

// The id of the answer's "card" map, when it has one.
std::optional<QString> answerCardId(const Json& answer)
{
    // An empty result means the answer named no card, and the callers treat that differently:
    // create clears the selection, reload and renew select the card they worked on, and edit
    // leaves the selection alone.
    const Json* card = json::find(answer, "card");
    if (!card || !card->is_object() || !json::hasValue(json::find(*card, "id")))
        return std::nullopt;
    return idOf(*card);
}

// A text of this screen's table, in the language shown.
PrepaidFormPage::Text keyed(const char* number)
{
    // The returned function keeps only the pointer and builds the key each time it runs, so
    // `number` has to outlive it. String literals do.
    return [number](const AppLocalizer& texts) { return texts.tr(key(number)); };
}

QString cancelText(const AppLocalizer& texts) { return texts.tr(QStringLiteral("shared.cancel")); }

// The validity in years under its caption; its texts are set by `setYearsTexts`.
struct YearsField {
    // Both pointers are plain references to widgets that belong to the form they were created in,
    // so the struct can be copied into lambdas but must not be used after the form is gone.
    QLabel* caption = nullptr;
    QComboBox* box = nullptr;
};

// Items start without text and carry the years as their data. Readers take currentData(), never
// the shown text, so the value does not depend on the language.
YearsField yearsField(QVBoxLayout* column, QWidget* parent, int initial)
{
    YearsField field;
    field.caption = AppTheme::label(QString(), {13, 700, AppTheme::primaryTeal, 0}, parent);
    column->addWidget(field.caption);
    field.box = new QComboBox(parent);
    field.box->setObjectName(QStringLiteral("yearsField"));
    for (int value = 1; value <= 5; ++value)
        field.box->addItem(QString(), value);
    // Values outside the list are pulled to its nearest end before becoming an index: 0 becomes 1
    // and selects index 0, while 7 becomes 5 and selects index 4.
    field.box->setCurrentIndex(std::clamp(initial, 1, 5) - 1);
    column->addWidget(field.box);
    return field;
}

void setYearsTexts(const YearsField& field, const AppLocalizer& texts)
{
    field.caption->setText(texts.tr(key("016")));
    // The position ties a label to a value: index 0 is one year and takes "044", index 4 is five
    // years and takes "048". Changing the number of items in yearsField means changing this array
    // and the loop too.
    const char* labels[] = {"044", "045", "046", "047", "048"};
    // Only the item texts are replaced, so a choice already made survives a change of language.
    for (int index = 0; index < 5; ++index)
        field.box->setItemText(index, texts.tr(key(labels[index])));
}

QLineEdit* codeField(QLineEdit* field)
{
    // The length limit is enforced by the field, but the digits hint only steers on-screen
    // keyboards and other input methods. Letters can still arrive, which is why the callers test
    // with isThreeDigitCode.
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(3);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
}

QLineEdit* amountField(QLineEdit* field)
{
    // This too is only a hint to the input method; the text is parsed by typedAmount and tested
    // after the form closes.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// Holds what a form's check copied out of its fields. It sits behind a shared_ptr owned by both
// the check and the coroutine, so the values can be read after the form closes without touching
// its widgets. A form fills only the members it has fields for.
struct CardInput {
    QString name;
    QString amount;
    QString code;
    QString newCode;
    int years = 1;
};

// The reload by barcode: the lookup behind the scanner, the last card found kept for after.
QCoro::Task<BarcodeScannerDialogAnswer> resolveReloadCard(QString language, std::shared_ptr<std::optional<Json>> found,
                                                          QString code)
{
    // Being a local of the coroutine, the service lives in its frame and stays alive while the
    // lookup is awaited.
    ApiService api;
    const Json answer = co_await api.lookupPrepaidMultipayCardForReload(code);
    const Json* card = json::find(answer, "card");
    // An answer without a card object is raised as an exception before `found` is written, so a
    // failed scan does not overwrite a card found earlier.
    if (!card || !card->is_object())
        throw std::runtime_error("لم يتم العثور على بطاقة دفع مسبق بهذا الباركود.");
    *found = *card;
    const bool arabic = language == QLatin1String("ar");
    const QString label = textOf(*card, "label").trimmed();
    BarcodeScannerDialogResult result;
    result.title = label.isEmpty() ? (arabic ? QStringLiteral("بطاقة دفع مسبق") : QStringLiteral("Prepaid card")) : label;
    result.message = (arabic ? QStringLiteral("الرصيد الحالي: ") : QStringLiteral("Current balance: "))
                     + CurrencyFormatter::ils(realOf(*card, "balance"));
    result.color = AppTheme::success;
    result.icon = "verified"_icon;
    result.primaryActionLabel = arabic ? QStringLiteral("متابعة الشحن") : QStringLiteral("Continue reload");
    result.primaryActionIcon = "add-card"_icon;
    // The button starts no reload of its own and hands back no further result. The reload form is
    // opened by scanAndReloadPrepaidCard once the scanner has returned.
    result.onPrimaryAction = []() -> QCoro::Task<BarcodeScannerDialogAnswer> { co_return std::nullopt; };
    co_return result;
}

} // namespace

// ---- Create -------------------------------------------------------------------------------------

QCoro::Task<void> PrepaidMultipayCardsScreen::showCreateCardDialog()
{
    // `self` tells whether the screen still exists after a wait. The `texts` lambda reads through
    // `this`, so it too may be called only while `self` holds.
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    // Either permission is enough. The test comes before the form is built, so a user with neither
    // sees only the error.
    if (!model.canManage && !model.canCreate) {
        co_await showError(texts().tr(key("010")), texts().tr(key("011")));
        co_return;
    }
    auto* page = new PrepaidFormPage(keyed("012"), cancelText, keyed("017"), this);
    QLineEdit* name = page->addField(keyed("013"), QStringLiteral("nameField"));
    QLineEdit* amount = amountField(page->addField(keyed("014"), QStringLiteral("amountField")));
    QLineEdit* code = codeField(page->addField(keyed("015"), QStringLiteral("codeField")));
    const YearsField validity = yearsField(page->content(), page, 1);
    // Registered with the page instead of set once, so the caption and the five items can follow a
    // change of language while the form is open.
    page->addTexts([validity](const AppLocalizer& shown) { setYearsTexts(validity, shown); });
    QComboBox* years = validity.box;
    auto input = std::make_shared<CardInput>();
    // The check only copies the fields and accepts everything. The values are judged after the
    // page closes, so a refused value ends the action with a message.
    page->setCheck([=] {
        *input = {name->text().trimmed(), amount->text().trimmed(), code->text().trimmed(), {}, years->currentData().toInt()};
        return true;
    });
    const bool saved = co_await PrepaidFormPage::run(page);
    if (!self || !saved)
        co_return;
    if (input->name.isEmpty()) {
        co_await showError(texts().tr(key("018")), texts().tr(key("019")));
        co_return;
    }
    const double value = typedAmount(input->amount);
    // Written as a negation so that a value that is not a number is refused along with zero and
    // negatives, because every comparison with NaN is false. A code such as "12" or "1a3" is
    // refused as well.
    if (!(value > 0) || !isThreeDigitCode(input->code)) {
        co_await showError(texts().tr(key("020")), texts().tr(key("021")));
        co_return;
    }
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    // Named, not a temporary of the await: g++ 12 destroys those too early.
    LanguageTexts::Text failureTitle = keyed("024");
    const std::optional<Json> answer = co_await sendRequest(api, api->createPrepaidMultipayCard(input->name, value, input->code, input->years, *confirmation), std::move(failureTitle));
    if (!self || !answer)
        co_return;
    // When the answer carries no id this clears the earlier selection, because there is no
    // existing card to fall back on.
    model.selectedCardId = answerCardId(*answer);
    model.viewMode = QStringLiteral("details");
    co_await load();
    if (self)
        co_await showSuccess(texts().tr(key("022")), texts().tr(key("023")));
}

// ---- Reload -------------------------------------------------------------------------------------

QCoro::Task<void> PrepaidMultipayCardsScreen::showReloadCardDialog(Json card)
{
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    auto* page = new PrepaidFormPage(keyed("002"), cancelText, keyed("004"), this);
    // This empty container holds the summary's place above the balance. The summary is replaced on
    // a change of language, and adding it straight to the page's column would put the new one
    // below the later widgets.
    auto* overview = new QWidget(page);
    auto* overviewColumn = new QVBoxLayout(overview);
    overviewColumn->setContentsMargins(0, 0, 0, 0);
    page->content()->addWidget(overview);
    QLabel* balance = AppTheme::label(QString(), {15, 800, AppTheme::ink, 0}, page);
    page->content()->addWidget(balance);
    QLabel* note = AppTheme::label(QString(), {13, 500, AppTheme::mutedText, 1.5}, page);
    note->setWordWrap(true);
    page->content()->addWidget(note);
    // The text function runs again for each language and has to find the summary it made last
    // time. The shared holder keeps that between runs, and QPointer turns null by itself if the
    // widget is deleted.
    auto summary = std::make_shared<QPointer<QWidget>>();
    page->addTexts([card, overviewColumn, summary, balance, note](const AppLocalizer& shown) {
        // The summary holds nothing the user typed: it is made anew in the language shown.
        retirePage(*summary);
        *summary = prepaid_parts::financialOverview(card, shown);
        overviewColumn->addWidget(summary->data());
        balance->setText(shown.text(QStringLiteral("الرصيد الحالي"), QStringLiteral("Current Balance")) + QStringLiteral(": ")
                         + CurrencyFormatter::ils(realOf(card, "balance")));
        note->setText(shown.text(QStringLiteral("سيتم خصم مبلغ الشحن من رصيد حسابك وإضافته مباشرة إلى البطاقة."),
                                 QStringLiteral("The reload amount will be deducted from your account balance and added directly to the card.")));
    });
    QLineEdit* amount = amountField(page->addField(keyed("003"), QStringLiteral("amountField")));
    auto typed = std::make_shared<QString>();
    // The typed amount goes into shared storage here, so the code after the form reads `typed` and
    // not the field.
    page->setCheck([amount, typed] {
        *typed = amount->text().trimmed();
        return true;
    });
    const bool saved = co_await PrepaidFormPage::run(page);
    if (!self || !saved)
        co_return;
    const double value = typedAmount(*typed);
    // The negated comparison also refuses NaN, so only a positive amount gets as far as the
    // confirmation.
    if (!(value > 0)) {
        co_await showError(texts().tr(key("005")), texts().tr(key("006")));
        co_return;
    }
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    // Set only once the confirmation is given, so cancelling before this point leaves no flag to
    // clear. The changed() calls here and at the end let the screen follow both switches of the
    // flag.
    model.reloading = true;
    changed();
    LanguageTexts::Text failureTitle = keyed("009");
    const std::optional<Json> answer = co_await sendRequest(api, api->reloadPrepaidMultipayCard(idOf(card), value, *confirmation), std::move(failureTitle));
    if (!self)
        co_return;
    if (answer) {
        // The card that was reloaded stays selected when the answer names none.
        model.selectedCardId = answerCardId(*answer).value_or(idOf(card));
        model.viewMode = QStringLiteral("details");
        co_await load();
        if (!self)
            co_return;
        const QString message = texts().tr(key("008"), {{QStringLiteral("amount"), CurrencyFormatter::ils(value)}});
        co_await showSuccess(texts().tr(key("007")), message);
    }
    // Needed again because showing the success message is a wait of its own, during which the
    // screen may have been destroyed.
    if (!self)
        co_return;
    // Reached after an answer and after an empty one, so the flag is cleared in both cases.
    model.reloading = false;
    changed();
}

QCoro::Task<void> PrepaidMultipayCardsScreen::scanAndReloadPrepaidCard()
{
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    // Shared between the resolver, which fills it during the scan, and this coroutine, which reads
    // it afterwards. It is still empty when no scan matched a card, and then no form opens.
    auto found = std::make_shared<std::optional<Json>>();
    BarcodeScannerDialogOptions options;
    options.title = texts().text(QStringLiteral("شحن بطاقة بالباركود"), QStringLiteral("Reload by barcode"));
    options.hint = texts().text(QStringLiteral("وجّه الكاميرا إلى باركود بطاقة الدفع المسبق."), QStringLiteral("Point the camera at the prepaid card barcode."));
    options.scannerHeight = 360;
    options.backgroundColor = QColor(Qt::transparent);
    // Taken once when the scanner opens, so the results shown in it keep that language for as long
    // as it stays open.
    const QString language = texts().isArabic() ? QStringLiteral("ar") : QStringLiteral("en");
    // The lambda is not a coroutine itself: it passes its captures by value to one, whose frame
    // keeps its own copies. The lookup can therefore finish even if this lambda is destroyed
    // meanwhile.
    options.resolver = [language, found](QString code) { return resolveReloadCard(language, found, std::move(code)); };
    co_await BarcodeScannerDialog::open(this, std::move(options));
    if (!self || !*found)
        co_return;
    const Json card = **found;
    co_await showReloadCardDialog(card);
}

// ---- Edit, renew, status, code ------------------------------------------------------------------

QCoro::Task<void> PrepaidMultipayCardsScreen::editCardDetails(Json card)
{
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    // This dialog takes finished strings where PrepaidFormPage takes functions, so its texts stay
    // in the language it was opened in. Messages shown afterwards go through `texts` and use the
    // current one.
    auto* dialog = new AdminFormDialog(texts().tr(key("039")), {}, texts().tr(QStringLiteral("shared.cancel")),
                                       texts().tr(QStringLiteral("shared.save")), this);
    QLineEdit* name = addPrepaidField(dialog->content(), dialog, texts().tr(key("013")), QStringLiteral("nameField"));
    name->setText(textOf(card, "label"));
    // The starting choice is worked out from the card and the present time; yearsField limits it
    // to one to five years.
    const YearsField validity = yearsField(dialog->content(), dialog, validityYearsFromCard(card, Clock::nowLocal()));
    setYearsTexts(validity, texts());
    QComboBox* years = validity.box;
    auto input = std::make_shared<CardInput>();
    // Copies and accepts; the empty name is refused only after the dialog has closed.
    dialog->setCheck([=] {
        input->name = name->text().trimmed();
        input->years = years->currentData().toInt();
        return true;
    });
    const bool saved = co_await runAdminFormDialog(this, dialog);
    if (!self || !saved)
        co_return;
    if (input->name.isEmpty()) {
        co_await showError(texts().tr(key("018")), texts().tr(key("040")));
        co_return;
    }
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    LanguageTexts::Text failureTitle = keyed("043");
    const std::optional<Json> answer = co_await sendRequest(api, api->updatePrepaidMultipayCard(idOf(card), input->name, input->years, *confirmation), std::move(failureTitle));
    if (!self || !answer)
        co_return;
    // Assigned only when the answer names a card, since a plain assignment would clear the
    // selection otherwise.
    if (const std::optional<QString> id = answerCardId(*answer))
        model.selectedCardId = id;
    co_await load();
    if (self)
        co_await showSuccess(texts().tr(key("041")), texts().tr(key("042")));
}

QCoro::Task<void> PrepaidMultipayCardsScreen::renewCard(Json card)
{
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    // Two separate steps guard the renewal: this yes or no question, then the money confirmation.
    // Leaving either one sends nothing.
    const bool yes = co_await ask(texts().tr(key("025")), texts().tr(key("026")), texts().tr(QStringLiteral("shared.back")), texts().tr(key("027")));
    if (!self || !yes)
        co_return;
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    LanguageTexts::Text failureTitle = keyed("030");
    const std::optional<Json> answer = co_await sendRequest(api, api->renewPrepaidMultipayCard(idOf(card), *confirmation), std::move(failureTitle));
    if (!self || !answer)
        co_return;
    // Falls back to the renewed card's id, so the selection stays valid when the answer carries
    // none.
    model.selectedCardId = answerCardId(*answer).value_or(idOf(card));
    co_await load();
    if (self)
        co_await showSuccess(texts().tr(key("028")), texts().tr(key("029")));
}

QCoro::Task<void> PrepaidMultipayCardsScreen::updateStatus(Json card, QString action)
{
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    // Only "freeze" picks text 031; any other action is worded with 032. The wording does not
    // touch the request, which sends `action` as it was passed in.
    const QString name = texts().tr(key(action == QLatin1String("freeze") ? "031" : "032"));
    // The same word fills the title's placeholder and labels the confirming button, so the
    // question and its answer always match.
    const QString title = texts().tr(key("035"), {{QStringLiteral("action"), name}});
    const bool yes = co_await ask(title, texts().tr(key("037")), texts().tr(QStringLiteral("shared.back")), name);
    if (!self || !yes)
        co_return;
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    LanguageTexts::Text failureTitle = keyed("038");
    const std::optional<Json> answer = co_await sendRequest(api, api->updatePrepaidMultipayCardStatus(idOf(card), action, *confirmation), std::move(failureTitle));
    if (!self || !answer)
        co_return;
    // The selection is left as it was and no success message follows.
    co_await load();
}

QCoro::Task<void> PrepaidMultipayCardsScreen::changeSecurityCode(Json card)
{
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    auto* dialog = new AdminFormDialog(texts().text(QStringLiteral("تغيير الرقم السري"), QStringLiteral("Change PIN")), {},
                                       texts().text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                       texts().text(QStringLiteral("تحديث"), QStringLiteral("Update")), this);
    QLineEdit* current = codeField(addPrepaidField(dialog->content(), dialog, texts().text(QStringLiteral("الكود الحالي"), QStringLiteral("Current Code")),
                                                   QStringLiteral("currentCodeField")));
    QLineEdit* next = codeField(addPrepaidField(dialog->content(), dialog, texts().text(QStringLiteral("الكود الجديد"), QStringLiteral("New Code")),
                                                QStringLiteral("newCodeField")));
    auto input = std::make_shared<CardInput>();
    // The two codes go into separate members because the request needs both, the current one first
    // and the new one second.
    dialog->setCheck([=] {
        input->code = current->text().trimmed();
        input->newCode = next->text().trimmed();
        return true;
    });
    const bool saved = co_await runAdminFormDialog(this, dialog);
    if (!self || !saved)
        co_return;
    // Both codes must have the right form before the confirmation is asked for: 123 with 45 is
    // refused here and no request is made.
    if (!isThreeDigitCode(input->code) || !isThreeDigitCode(input->newCode)) {
        co_await showError(texts().text(QStringLiteral("كود غير صالح"), QStringLiteral("Invalid Code")),
                           texts().text(QStringLiteral("أدخل الكود الحالي والجديد من 3 أرقام."), QStringLiteral("Enter the current and new codes as 3 digits.")));
        co_return;
    }
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    // Passed as a function, not as text, so the title can be worded in the language in use when a
    // failure is shown.
    LanguageTexts::Text failureTitle = [](const AppLocalizer& t) { return t.text(QStringLiteral("تعذر تحديث الكود"), QStringLiteral("Could Not Update Code")); };
    const std::optional<Json> answer =
        co_await sendRequest(api, api->changePrepaidMultipayCardPin(idOf(card), input->code, input->newCode, *confirmation),
                             std::move(failureTitle));
    if (!self || !answer)
        co_return;
    co_await load();
    if (self)
        co_await showSuccess(texts().text(QStringLiteral("تم تحديث الكود"), QStringLiteral("Code Updated")),
                             texts().text(QStringLiteral("تم تغيير الرقم السري الخاص بالبطاقة."), QStringLiteral("The card PIN has been changed.")));
}

} // namespace pelvora
