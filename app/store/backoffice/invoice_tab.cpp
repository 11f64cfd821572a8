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
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QMouseEvent>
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

std::optional<QString> textOrNone(const Json& record, const char* key)
{
    const Json* value = json::find(record, key);
    if (!json::hasValue(value))
        return std::nullopt;
    return json::qtext(*value);
}

bool isPurchase(const Json& invoice) { return textOf(invoice, "type") == QLatin1String("purchase"); }

QString shownAmount(const Json& invoice, const AppPermissions& rights, const char* key)
{
    return amountsHidden(invoice, rights) ? kHidden : money(json::find(invoice, key));
}

// A card that runs its action when tapped.
class TapCard : public QFrame {
public:
    explicit TapCard(std::function<void()> tapped, QWidget* parent) : QFrame(parent), action(std::move(tapped))
    {
        setObjectName(QStringLiteral("invoiceCard"));
        setStyleSheet(QStringLiteral("#invoiceCard{border:1px solid #E2E8F0;border-radius:16px;background:white;}"));
        if (action)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        if (action && rect().contains(event->position().toPoint()))
            action();
    }

private:
    std::function<void()> action;
};

QWidget* toolRow(StoreManagementScreen* screen, const AppPermissions& rights, const AppLocalizer& texts, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    QPointer<StoreManagementScreen> target(screen);
    const bool sales = rights.canCreateStoreSales();
    const bool either = sales || rights.canCreateStorePurchases();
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
    first->addStretch(1);
    second->addStretch(1);
    rows->addLayout(first);
    rows->addLayout(second);
    rows->addWidget(note);
    return box;
}

std::function<void()> payAction(StoreManagementScreen* screen, const Json& invoice, const AppPermissions& rights)
{
    if (!canRecordPayment(invoice, rights))
        return {};
    QPointer<StoreManagementScreen> target(screen);
    return [target, invoice] {
        if (target)
            ErrorHooks::detach(recordInvoicePayment(target, invoice));
    };
}

QWidget* invoicesTable(StoreManagementScreen* screen, const Json& invoices, const AppPermissions& rights, const AppLocalizer& texts)
{
    using store_screen::lineCell;
    using store_screen::wrapCell;
    const auto line = [](std::function<QString(const Json&)> value) {
        return [value](const Json& invoice, QWidget* owner) { return lineCell(value(invoice), owner); };
    };
    const auto wrapped = [](std::function<QString(const Json&)> value) {
        return [value](const Json& invoice, QWidget* owner) { return wrapCell(value(invoice), owner); };
    };
    // An amount may go onto two lines, its sign under its figure, rather than be shortened.
    const auto amount = [&rights](const char* key) {
        return [&rights, key](const Json& invoice, QWidget* owner) { return store_screen::figureCell(shownAmount(invoice, rights, key), owner); };
    };
    const QList<store_screen::TableColumn> columns{
        {texts.text(QStringLiteral("رقم الفاتورة"), QStringLiteral("Invoice")), line([](const Json& i) { return textOf(i, "invoiceNumber"); })},
        {texts.text(QStringLiteral("التاريخ"), QStringLiteral("Date")), line([](const Json& i) { return invoiceDateText(i); })},
        {texts.text(QStringLiteral("النوع"), QStringLiteral("Type")), line([&texts](const Json& i) {
             return isPurchase(i) ? texts.text(QStringLiteral("شراء"), QStringLiteral("Purchase")) : texts.text(QStringLiteral("بيع"), QStringLiteral("Sale"));
         })},
        {texts.text(QStringLiteral("الحساب"), QStringLiteral("Account")), wrapped([](const Json& i) { return textOf(i, "partyName"); }), true},
        {texts.text(QStringLiteral("المخزن"), QStringLiteral("Warehouse")), wrapped([](const Json& i) { return textOf(i, "warehouseName"); }), true},
        {texts.text(QStringLiteral("الكاشير"), QStringLiteral("Cashier")), wrapped([](const Json& i) { return textOf(i, "cashierName"); }), true},
        {texts.text(QStringLiteral("الإجمالي"), QStringLiteral("Total")), amount("total"), true},
        {texts.text(QStringLiteral("المدفوع"), QStringLiteral("Paid")), amount("paidAmount"), true},
        {texts.text(QStringLiteral("المتبقي"), QStringLiteral("Due")), amount("dueAmount"), true},
        {texts.text(QStringLiteral("الدفع"), QStringLiteral("Payment")), wrapped([](const Json& i) { return textOf(i, "paymentMethodName"); }), true},
        {texts.text(QStringLiteral("الحالة"), QStringLiteral("Sync")), wrapped([](const Json& i) { return syncLabel(i); }), true},
    };
    // A row with something due opens its payment.
    return store_screen::recordTable(QStringLiteral("invoicesTable"), invoices, columns, QStringLiteral("invoiceCell"), nullptr,
                                     [screen, &rights](const Json& invoice) { return payAction(screen, invoice, rights); });
}

QWidget* invoiceCards(StoreManagementScreen* screen, const Json& invoices, const AppPermissions& rights, const AppLocalizer& texts)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("invoiceCards"));
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 96);
    list->setSpacing(8);
    for (const Json& invoice : invoices) {
        const bool hidden = amountsHidden(invoice, rights);
        auto* card = new TapCard(payAction(screen, invoice, rights), box);
        auto* row = new QHBoxLayout(card);
        auto* icon = new QLabel(card);
        icon->setPixmap(icons().pixmap(textOf(invoice, "type") == QLatin1String("sale") ? "call-made"_icon : "call-received"_icon, QSize(24, 24),
                                       AppTheme::primaryTeal));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts_ = new QVBoxLayout;
        const bool quick = json::toBool(json::find(invoice, "isQuickSale")).value_or(false) &&
                           json::find(invoice, "isQuickSale")->is_boolean();
        TextStyle bold = AppTheme::body();
        bold.weight = 700;
        QLabel* title = AppTheme::label((quick ? texts.text(QStringLiteral("بيع سريع يومي"), QStringLiteral("Daily quick sale")) : isolate(textOf(invoice, "invoiceNumber"))) +
                                            QStringLiteral(" • ") + isolate(textOf(invoice, "partyName")),
                                        bold, card);
        title->setObjectName(QStringLiteral("invoiceCardTitle"));
        title->setWordWrap(true);
        QLabel* subtitle = AppTheme::label(
            texts.text(QStringLiteral("الكاشير"), QStringLiteral("Cashier")) + QStringLiteral(": ") + isolate(textOf(invoice, "cashierName")) + QLatin1Char('\n') +
                (hidden ? texts.text(QStringLiteral("تفاصيل أسعار الشراء خاصة بالحساب الرئيسي"), QStringLiteral("Purchase prices are private to the primary account"))
                        : texts.text(QStringLiteral("المتبقي"), QStringLiteral("Remaining")) + QStringLiteral(": ") + money(json::find(invoice, "dueAmount"))) +
                QStringLiteral(" • ") + syncLabel(invoice),
            AppTheme::mutedLabel(), card);
        subtitle->setObjectName(QStringLiteral("invoiceCardSubtitle"));
        subtitle->setWordWrap(true);
        texts_->addWidget(title);
        texts_->addWidget(subtitle);
        row->addLayout(texts_, 1);
        QLabel* total = AppTheme::label(shownAmount(invoice, rights, "total"), bold, card);
        total->setObjectName(QStringLiteral("invoiceCardTotal"));
        row->addWidget(total);
        list->addWidget(card);
    }
    list->addStretch(1);
    return box;
}

} // namespace

bool amountsHidden(const Json& invoice, const AppPermissions& rights) { return isPurchase(invoice) && !rights.canViewStoreProfits(); }

bool canRecordPayment(const Json& invoice, const AppPermissions& rights)
{
    return rights.canManageStoreDebts() && (amountsHidden(invoice, rights) || numberOf(invoice, "dueAmount") > 0);
}

QString invoiceDateText(const Json& invoice)
{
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
    request.invoiceId = textOrNone(invoice, "id");
    request.invoiceClientRef = textOrNone(invoice, "clientRef");
    request.partyId = textOrNone(invoice, "partyId");
    if (request.partyId)
        for (const Json& party : listOf(snapshot, "parties"))
            if (textOf(party, "id") == *request.partyId) {
                request.partyClientRef = textOrNone(party, "clientRef");
                break;
            }
    request.amount = amount;
    request.method = textOrNone(method, "name").value_or(QStringLiteral("كاش"));
    if (request.method.isEmpty())
        request.method = QStringLiteral("كاش");
    request.paymentMethodId = textOrNone(method, "id");
    request.paymentMethodClientRef = textOrNone(method, "clientRef");
    return request;
}

QWidget* invoicesTab(StoreManagementScreen* screen, int width)
{
    const AppLocalizer texts = AppLocalizer::of(screen);
    const AppPermissions rights = screen->permissions();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("storeInvoices"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(toolRow(screen, rights, texts, box));
    const Json invoices = listOf(screen->snapshot(), "invoices");
    if (invoices.empty())
        column->addWidget(store_screen::emptyState(texts.text(QStringLiteral("لا توجد فواتير بعد"), QStringLiteral("No invoices yet")), box), 1);
    else if (width >= 850)
        column->addWidget(invoicesTable(screen, invoices, rights, texts));
    else
        column->addWidget(invoiceCards(screen, invoices, rights, texts));
    column->addStretch(1);
    return store_screen::tableScroller(box, nullptr);
}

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
    auto form = std::make_shared<Form>();
    if (!hidden)
        form->amount = QString::fromStdString(fixedDecimals(numberOf(invoice, "dueAmount"), 2));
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
        method->setCurrentIndex(form->method.value_or(-1));
        QObject::connect(method, &QComboBox::activated, body, [form, refresh](int index) {
            form->method = index >= 0 ? std::optional<int>(index) : std::nullopt;
            refresh();
        });
        list->addWidget(method);
        return body;
    };
    setup.canSubmit = [form] { return json::parseDouble(form->amount).value_or(0) > 0 && form->method.has_value(); };
    const std::optional<bool> saved = co_await store_screen::openFullScreenForm(QPointer<QWidget>(screen.data()), std::move(setup));
    if (!screen || saved != true || !form->method)
        co_return;
    const StorePaymentRequest request =
        invoicePaymentRequest(invoice, screen->snapshot(), methods[std::size_t(*form->method)], json::parseDouble(form->amount).value_or(0),
                              screen->userId(), actorName(screen->signedInUser()));
    const StoreManagementService service;
    const QString userId = screen->userId();
    co_await service.queuePayment(userId, request);
    if (!screen)
        co_return;
    co_await screen->showLocalThenSync(true);
}

} // namespace pelvora::store_invoice
