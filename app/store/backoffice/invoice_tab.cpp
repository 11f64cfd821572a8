/*
 * Turns the invoices of a store snapshot into table rows and cards, builds the tool row above
 * them, and records a payment against one invoice. One rule, amountsHidden, decides whether
 * amounts may be seen; the cells, the cards, the payment form and canRecordPayment all follow it.
 * The row builder reads a shared snapshot and can take over rows from the list now on display.
 * Recording a payment is a coroutine: it shows a form, turns the answer into a request, queues it,
 * and then has the screen show the local copy and synchronise. The screen may close at any wait,
 * so it is held by QPointer and tested again afterwards.
 */
#include "app/store/backoffice/invoice_tab.h"

#include "app/base/iso_time.h"
#include "app/base/number_text.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/error_hooks.h"
#include "app/store/backoffice/invoice_draft.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_record_table.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace pelvora::store_invoice {

using store_screen::listOf;
using store_screen::money;
using store_screen::numberOf;
using store_screen::syncLabel;
using store_screen::textOf;

namespace {

const QString kHidden = QStringLiteral("—");

// Keeps "no value" apart from a text, so the optional references of a request stay unset rather
// than becoming empty strings.
std::optional<QString> textOrNone(const Json& record, const char* key)
{
    const Json* value = json::find(record, key);
    if (!json::hasValue(value))
        return std::nullopt;
    return json::qtext(*value);
}

// Any type other than "purchase", a missing one included, takes the sale side here: its amounts
// are shown and its payment goes "in".
bool isPurchase(const Json& invoice) { return textOf(invoice, "type") == QLatin1String("purchase"); }

QString shownAmount(const Json& invoice, const AppPermissions& rights, const char* key)
{
    return amountsHidden(invoice, rights) ? kHidden : money(json::find(invoice, key));
}

// The rights are read while the row is built, so a change of rights shows up only in a newly built
// row.
QWidget* toolRow(StoreManagementScreen* screen, const AppPermissions& rights, const AppLocalizer& texts, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    // The buttons can outlive the screen for a moment, so their actions hold this guarded pointer
    // and do nothing once the screen is gone.
    QPointer<StoreManagementScreen> target(screen);
    const bool sales = rights.canCreateStoreSales();
    // Quick sale needs the sales right itself, while a new invoice, the import and its template
    // open with either right. A user with purchases alone gets no quick sale button but does get
    // the other three.
    const bool either = sales || rights.canCreateStorePurchases();
    // Captures by reference, which holds because it is called only while this function runs. The
    // action is moved into the button and has to own what it uses, hence the captured copy of the
    // guarded pointer.
    const auto add = [&](QHBoxLayout* row, const char* name, const QString& label, bool outlined, std::optional<QString> icon,
                         std::function<void()> action) {
        auto* button = new PelveraButton(label, box);
        button->setObjectName(QLatin1String(name));
        button->setOutlined(outlined);
        button->setButtonIcon(icon);
        button->setOnPressed(std::move(action));
        row->addWidget(button);
    };
    if (sales)
        add(first, "invoicesQuickSale", texts.text(QStringLiteral("بيع سريع (F2)"), QStringLiteral("Quick sale (F2)")), false, "bolt"_icon,
            [target] { if (target) target->createInvoice(true); });
    if (either)
        add(first, "invoicesNewInvoice", texts.text(QStringLiteral("فاتورة جديدة (F3)"), QStringLiteral("New invoice (F3)")), true, std::nullopt,
            [target] { if (target) target->createInvoice(); });
    // One of these three rights is enough, and none of them is tied to creating invoices: a user
    // with the reports right alone sees this button and an otherwise empty second row.
    if (rights.canViewStoreReports() || rights.canManageStoreInventory() || rights.canManageStoreDebts())
        add(first, "invoicesExport", texts.text(QStringLiteral("تصدير البيانات"), QStringLiteral("Export data")), true, std::nullopt,
            [target] { if (target) target->exportWorkspaceExcel(); });
    if (either) {
        add(second, "invoicesImport", texts.text(QStringLiteral("استيراد فواتير ودفعات"), QStringLiteral("Import invoices and payments")), true,
            std::nullopt, [target] { if (target) target->importInvoicesFile(); });
        auto* templateButton = new QToolButton(box);
        templateButton->setObjectName(QStringLiteral("invoicesTemplate"));
        templateButton->setText(texts.text(QStringLiteral("قالب الفواتير"), QStringLiteral("Invoice template")));
        templateButton->setAutoRaise(true);
        QObject::connect(templateButton, &QToolButton::clicked, templateButton, [target] {
            if (target)
                target->downloadInvoiceTemplate();
        });
        second->addWidget(templateButton);
    }
    QLabel* note = AppTheme::label(texts.text(QStringLiteral("تنقل: Alt+1…6 • حفظ: F6 أو Ctrl+Enter"), QStringLiteral("Navigate: Alt+1…6 • Save: F6 or Ctrl+Enter")),
                                   AppTheme::caption(), box);
    note->setObjectName(QStringLiteral("invoicesKeysNote"));
    // The stretches go in after the buttons, so the spare width falls behind them and they stay
    // together at the leading edge, in right-to-left layouts too.
    first->addStretch(1);
    second->addStretch(1);
    rows->addLayout(first);
    rows->addLayout(second);
    rows->addWidget(note);
    return box;
}

} // namespace

// Sales are never hidden. Code that shows or prefills an amount of an invoice should ask here
// first, so that the list and the payment form agree.
bool amountsHidden(const Json& invoice, const AppPermissions& rights) { return isPurchase(invoice) && !rights.canViewStoreProfits(); }

bool canRecordPayment(const Json& invoice, const AppPermissions& rights)
{
    // A hidden amount lets the payment through because the due figure can't be relied on there.
    // With the debts right, a visible due of 0 gives false and 0.01 gives true, while a hidden
    // purchase gives true whatever its due reads as.
    return rights.canManageStoreDebts() && (amountsHidden(invoice, rights) || numberOf(invoice, "dueAmount") > 0);
}

QString invoiceDateText(const Json& invoice)
{
    // The day is taken after the change to local time, so it can differ from the stored one:
    // 2024-03-01T23:30:00Z reads as 02/03/2024 at UTC+3. invoiceRows formats its date cell by
    // itself and has to keep the same pattern.
    const std::optional<DateTime> at = parseIso(textOf(invoice, "occurredAt"));
    if (!at)
        return QString();
    return toQDateTime(*at).toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

StorePaymentRequest invoicePaymentRequest(const Json& invoice, const Json& snapshot, const Json& method, double amount,
                                          const QString& userId, const QString& actorName)
{
    StorePaymentRequest request;
    request.actorUserId = userId;
    request.actorName = actorName;
    request.direction = isPurchase(invoice) ? QStringLiteral("out") : QStringLiteral("in");
    // The invoice is named by both its id and its client reference, each left unset when the
    // record has none.
    request.invoiceId = textOrNone(invoice, "id");
    request.invoiceClientRef = textOrNone(invoice, "clientRef");
    request.partyId = textOrNone(invoice, "partyId");
    // An invoice's own record supplies just the account's id here, so the account's client
    // reference is looked up among the snapshot's parties. The first party with that id ends the
    // search; without a match the reference keeps its default.
    if (request.partyId)
        for (const Json& party : listOf(snapshot, "parties"))
            if (textOf(party, "id") == *request.partyId) {
                request.partyClientRef = textOrNone(party, "clientRef");
                break;
            }
    request.amount = amount;
    // value_or covers a method without a name value, the test below it one whose name reads as
    // empty; both end up as "كاش".
    request.method = textOrNone(method, "name").value_or(QStringLiteral("كاش"));
    if (request.method.isEmpty())
        request.method = QStringLiteral("كاش");
    request.paymentMethodId = textOrNone(method, "id");
    request.paymentMethodClientRef = textOrNone(method, "clientRef");
    return request;
}

QWidget* invoicesToolRow(StoreManagementScreen* screen, QWidget* parent)
{
    return toolRow(screen, screen->permissions(), AppLocalizer::of(screen), parent);
}

// The order here is a contract with invoiceRows, which fills its cells by position. A column
// added, removed or moved here needs the same change in row.cells there.
QList<ListColumn> invoiceColumns(const AppLocalizer& texts)
{
    return {{texts.text(QStringLiteral("رقم الفاتورة"), QStringLiteral("Invoice")), CellKind::Line},
            {texts.text(QStringLiteral("التاريخ"), QStringLiteral("Date")), CellKind::Line},
            {texts.text(QStringLiteral("النوع"), QStringLiteral("Type")), CellKind::Line},
            {texts.text(QStringLiteral("الحساب"), QStringLiteral("Account")), CellKind::Name},
            {texts.text(QStringLiteral("المخزن"), QStringLiteral("Warehouse")), CellKind::Name},
            {texts.text(QStringLiteral("الكاشير"), QStringLiteral("Cashier")), CellKind::Name},
            {texts.text(QStringLiteral("الإجمالي"), QStringLiteral("Total")), CellKind::Amount},
            {texts.text(QStringLiteral("المدفوع"), QStringLiteral("Paid")), CellKind::Amount},
            {texts.text(QStringLiteral("المتبقي"), QStringLiteral("Due")), CellKind::Amount},
            {texts.text(QStringLiteral("الدفع"), QStringLiteral("Payment")), CellKind::Name},
            {texts.text(QStringLiteral("الحالة"), QStringLiteral("Sync")), CellKind::Name}};
}

QList<ListRow> invoiceRows(const std::shared_ptr<const Json>& snapshot, const AppPermissions& rights, const AppLocalizer& texts,
                           const RecordList* shown)
{
    using store_screen::amountCell;
    // The fixed words are looked up once before the loop, since they are the same for all rows.
    const QString purchase = texts.text(QStringLiteral("شراء"), QStringLiteral("Purchase"));
    const QString sale = texts.text(QStringLiteral("بيع"), QStringLiteral("Sale"));
    const QString quickSale = texts.text(QStringLiteral("بيع سريع يومي"), QStringLiteral("Daily quick sale"));
    const QString cashier = texts.text(QStringLiteral("الكاشير"), QStringLiteral("Cashier")) + QStringLiteral(": ");
    const QString privatePrices = texts.text(QStringLiteral("تفاصيل أسعار الشراء خاصة بالحساب الرئيسي"),
                                             QStringLiteral("Purchase prices are private to the primary account"));
    const QString remaining = texts.text(QStringLiteral("المتبقي"), QStringLiteral("Remaining")) + QStringLiteral(": ");
    QList<ListRow> rows;
    // Rows are recognised by the invoice's id, or by its client reference while it has no id. The
    // helper is given the same record list that the loop below walks, and next is called once per
    // invoice in that order.
    store_screen::KeptRows kept(shown, store_screen::recordsOf(*snapshot, "invoices"),
                                [](const Json& invoice) { return textOf(invoice, json::hasValue(json::find(invoice, "id")) ? "id" : "clientRef"); });
    for (const Json& invoice : store_screen::recordsOf(*snapshot, "invoices")) {
        const bool hidden = amountsHidden(invoice, rights);
        // The builder is passed as a function so that the row of an unchanged invoice can be
        // reused without building it. It captures the loop's variables by reference and so must
        // not be stored.
        rows.append(kept.next(snapshot, invoice, [&] {
            ListRow row;
            // The date read once: its text as invoiceDateText gives it, and its time for the sort.
            const std::optional<DateTime> at = parseIso(textOf(invoice, "occurredAt"));
            const QDateTime local = at ? toQDateTime(*at).toLocalTime() : QDateTime();
            // The second argument is the sort value, in milliseconds. Sorting the text would put
            // 02/01/2025 before 03/01/2024; an invoice without a readable time gets an empty text
            // and the value 0.
            const ListCell date(at ? local.toString(QStringLiteral("dd/MM/yyyy")) : QString(), double(at ? local.toMSecsSinceEpoch() : 0));
            row.cells = {ListCell(textOf(invoice, "invoiceNumber")),
                         date,
                         ListCell(isPurchase(invoice) ? purchase : sale),
                         ListCell(textOf(invoice, "partyName")),
                         ListCell(textOf(invoice, "warehouseName")),
                         ListCell(textOf(invoice, "cashierName")),
                         amountCell(json::find(invoice, "total"), hidden),
                         amountCell(json::find(invoice, "paidAmount"), hidden),
                         amountCell(json::find(invoice, "dueAmount"), hidden),
                         ListCell(textOf(invoice, "paymentMethodName")),
                         ListCell(syncLabel(invoice))};
            // Only a real JSON true marks a quick sale; the text "true" or the number 1 does not.
            // The order matters: the dereference on the right is reached only after toBool has
            // found a true value.
            const bool quick = json::toBool(json::find(invoice, "isQuickSale")).value_or(false) && json::find(invoice, "isQuickSale")->is_boolean();
            row.card.icon = textOf(invoice, "type") == QLatin1String("sale") ? "call-made"_icon : "call-received"_icon;
            // The number and the names may mix Arabic and Latin letters, so each is isolated to
            // stop it from reordering the text around the bullet. A quick sale shows its label in
            // place of the number.
            row.card.title = (quick ? quickSale : isolate(textOf(invoice, "invoiceNumber"))) + QStringLiteral(" • ") + isolate(textOf(invoice, "partyName"));
            row.card.lines = {cashier + isolate(textOf(invoice, "cashierName")),
                              (hidden ? privatePrices : remaining + money(json::find(invoice, "dueAmount"))) + QStringLiteral(" • ") + syncLabel(invoice)};
            row.card.figure = shownAmount(invoice, rights, "total");
            return row;
        }));
    }
    return rows;
}

// Both parameters are taken by value because they are used after suspensions, when a caller's
// reference could already be dangling.
QCoro::Task<void> recordInvoicePayment(QPointer<StoreManagementScreen> screen, Json invoice)
{
    if (!screen || !canRecordPayment(invoice, screen->permissions()))
        co_return;
    const AppLocalizer texts = AppLocalizer::of(screen);
    const bool hidden = amountsHidden(invoice, screen->permissions());
    const Json methods = InvoiceRules(screen->snapshot(), screen->permissions(), texts).activePaymentMethods();
    struct Form {
        QString amount;
        std::optional<int> method;
    };
    // Shared between the page, which writes it, and this coroutine, which reads it once the form
    // has closed. The fields also start from it, so a page built again shows what was entered.
    auto form = std::make_shared<Form>();
    // The due amount is prefilled with two decimals, 12.5 as "12.50". When amounts are hidden the
    // field starts empty, as a prefilled one would reveal the figure.
    if (!hidden)
        form->amount = QString::fromStdString(fixedDecimals(numberOf(invoice, "dueAmount"), 2));
    // The first active method is preselected. With no methods the choice stays unset, and
    // canSubmit then keeps the form from being saved.
    if (!methods.empty())
        form->method = 0;
    store_screen::StoreFormSetup setup;
    setup.title = [number = isolate(textOf(invoice, "invoiceNumber"))](const AppLocalizer& texts) {
        return texts.text(QStringLiteral("تسجيل دفعة"), QStringLiteral("Record payment")) + QLatin1Char(' ') + number;
    };
    setup.saveLabel = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("حفظ الدفعة"), QStringLiteral("Save payment")); };
    setup.body = [form, methods, hidden, invoice](QWidget* page, std::function<void()>) -> QWidget* {
        const AppLocalizer texts = AppLocalizer::of(page);
        const QString note = hidden ? texts.text(QStringLiteral("أدخل المبلغ المطلوب سداده؛ سيتحقق النظام من الرصيد."),
                                                 QStringLiteral("Enter the payment amount; the system will validate the balance."))
                                    : texts.text(QStringLiteral("المتبقي"), QStringLiteral("Remaining")) + QLatin1Char(' ') +
                                          money(json::find(invoice, "dueAmount"));
        // Nothing else on the page follows the fields but the save button.
        const std::function<void()> refresh = store_screen::submitRefresher(page);
        auto* body = new QWidget;
        auto* list = new QVBoxLayout(body);
        list->addWidget(AppTheme::label(texts.text(QStringLiteral("المبلغ المدفوع"), QStringLiteral("Amount paid")), AppTheme::mutedLabel(), body));
        auto* amount = new QLineEdit(form->amount, body);
        amount->setObjectName(QStringLiteral("paymentAmount"));
        amount->setLayoutDirection(Qt::LeftToRight);
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // textEdited fires for the user's typing and not for text set by code. The body is the
        // connection's context, so the connection ends when the body is destroyed.
        QObject::connect(amount, &QLineEdit::textEdited, body, [form, refresh](const QString& text) {
            form->amount = text;
            refresh();
        });
        list->addWidget(amount);
        QLabel* hint = AppTheme::label(note, AppTheme::caption(), body);
        hint->setObjectName(QStringLiteral("paymentNote"));
        hint->setWordWrap(true);
        list->addWidget(hint);
        list->addWidget(AppTheme::label(texts.text(QStringLiteral("طريقة الدفع"), QStringLiteral("Payment method")), AppTheme::mutedLabel(), body));
        auto* method = new QComboBox(body);
        method->setObjectName(QStringLiteral("paymentMethod"));
        for (const Json& record : methods)
            method->addItem(textOf(record, "name"), textOf(record, "id"));
        // An index of -1 leaves the box without a selection. It is set before the connection
        // below, which listens to activated and so reacts to the user's choices alone.
        method->setCurrentIndex(form->method.value_or(-1));
        QObject::connect(method, &QComboBox::activated, body, [form, refresh](int index) {
            form->method = index >= 0 ? std::optional<int>(index) : std::nullopt;
            refresh();
        });
        list->addWidget(method);
        return body;
    };
    // Text that is no number counts as 0, so an empty, unreadable, zero or negative amount blocks
    // saving, as does a missing method.
    setup.canSubmit = [form] { return json::parseDouble(form->amount).value_or(0) > 0 && form->method.has_value(); };
    const std::optional<bool> saved = co_await store_screen::openFullScreenForm(QPointer<QWidget>(screen.data()), std::move(setup));
    // `saved` is optional: both false and no answer at all differ from true and end here, with
    // nothing queued.
    if (!screen || saved != true || !form->method)
        co_return;
    // The snapshot is read anew, as it may have changed while the form was open. The methods are
    // still the copy that filled the box, so the chosen index points at the method the user saw.
    const StorePaymentRequest request =
        invoicePaymentRequest(invoice, screen->snapshot(), methods[std::size_t(*form->method)], json::parseDouble(form->amount).value_or(0),
                              screen->userId(), actorName(screen->signedInUser()));
    // The service and the user id are locals of the coroutine, so they live through the wait even
    // if the screen does not.
    const StoreManagementService service;
    const QString userId = screen->userId();
    co_await service.queuePayment(userId, request);
    // By now the payment has been handed to the queue; a closed screen only skips the display and
    // the synchronisation started from here.
    if (!screen)
        co_return;
    co_await screen->showLocalThenSync(true);
}

} // namespace pelvora::store_invoice
