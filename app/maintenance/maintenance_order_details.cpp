// One order's details sheet: the customer with the call and copy actions, the money, the contacts,
// the used parts and the log; the follow-up, invoice, part and return actions it leads to.

#include "app/maintenance/maintenance_management_screen.h"

#include "app/base/async.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/external_transfers/external_transfer_widgets.h"
#include "app/maintenance/maintenance_orders.h"
#include "app/maintenance/maintenance_screen_parts.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/store/service/store_local_rules.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>

namespace pelvora {

using maintenance_screen::grants;
using maintenance_screen::kProfitGreen;
using maintenance_screen::label;
using maintenance_screen::mapOf;
using maintenance_screen::statusChip;
using maintenance_screen::textOf;

namespace {

// Shows one order in a sheet and turns the code the sheet closes with into the next step.
// details() builds the sheet around detailsContent(), waits for it to close and then hands its own
// copy of the order to editOrder(), finalize(), addPart() or removePart(). Buttons that lead to
// such a step only close the sheet with a code, while calling and copying work with the sheet
// open. removePart() asks before it acts, and call() tries to record the attempt before it dials.
// What the sheet offers depends on the rights in the section on show and on whether the order has
// an invoice.
constexpr int kReturnPartBase = 100;
// The fixed codes start above QDialog's own results, 0 for rejected and 1 for accepted. Part codes
// count up from 100, so they cannot meet a fixed code: the first part closes with 100 and the
// third with 102.
constexpr int kEditOrder = 2;
constexpr int kFinalize = 3;
constexpr int kAddPart = 4;

// Four actions have words of their own. An entry with another action is named after the status it
// led to, so a plain change of status reads as that status.
QString logLabel(const Json& entry, const AppLocalizer& l)
{
    const QString action = textOf(entry, "action");
    if (action == QLatin1String("customer_contacted"))
        return l.text(QStringLiteral("تم التواصل مع العميل"), QStringLiteral("Customer contacted"));
    if (action == QLatin1String("part_added"))
        return l.text(QStringLiteral("إضافة قطعة غيار"), QStringLiteral("Part added"));
    if (action == QLatin1String("part_removed"))
        return l.text(QStringLiteral("إرجاع قطعة للمخزن"), QStringLiteral("Part returned"));
    if (action == QLatin1String("invoice_created"))
        return l.text(QStringLiteral("إنشاء الفاتورة"), QStringLiteral("Invoice created"));
    return MaintenanceOrders::statusLabel(textOf(entry, "toStatus"));
}

// A method that is none of the three tested, an empty one included, is shown as a call.
QString contactMethodLabel(const QString& method, const AppLocalizer& l)
{
    if (method == QLatin1String("sms"))
        return QStringLiteral("SMS");
    if (method == QLatin1String("whatsapp"))
        return l.text(QStringLiteral("واتساب"), QStringLiteral("WhatsApp"));
    if (method == QLatin1String("in_person"))
        return l.text(QStringLiteral("حضوري"), QStringLiteral("In person"));
    return l.text(QStringLiteral("اتصال"), QStringLiteral("Call"));
}

// Whatever is not one of the four known results reads as "Attempted". That covers the "attempted"
// that call() records.
QString contactResultLabel(const QString& result, const AppLocalizer& l)
{
    if (result == QLatin1String("answered"))
        return l.text(QStringLiteral("تم الرد"), QStringLiteral("Answered"));
    if (result == QLatin1String("no_answer"))
        return l.text(QStringLiteral("لم يرد"), QStringLiteral("No answer"));
    if (result == QLatin1String("confirmed"))
        return l.text(QStringLiteral("تم التأكيد"), QStringLiteral("Confirmed"));
    if (result == QLatin1String("declined"))
        return l.text(QStringLiteral("رفض"), QStringLiteral("Declined"));
    return l.text(QStringLiteral("محاولة تواصل"), QStringLiteral("Attempted"));
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1").arg(AppTheme::line.name()));
    return line;
}

} // namespace

// Keeps the plus sign only when the trimmed text starts with it, and drops spaces, brackets and
// dashes: " +1 (55) 01-23" gives "tel:+1550123". Text without usable digits gives a link with no
// number.
QString MaintenanceManagementScreen::telLink(const QString& phone)
{
    QString digits;
    // isDigit() also accepts the digits of other scripts; the limit of 128 leaves only 0 to 9.
    for (const QChar c : phone)
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    return QStringLiteral("tel:") + (phone.trimmed().startsWith(QLatin1Char('+')) ? QStringLiteral("+") : QString()) + digits;
}

// Returns a widget without a parent, which the scroll area in details() takes over. The contents
// come from `order`, but the rights come from `shown`, the section on show when the sheet is
// opened.
QWidget* MaintenanceManagementScreen::detailsContent(const Json& order, QDialog* sheet)
{
    // Read once, so the sheet keeps the language it was opened in. The snack bars use tr2() and
    // follow the language at the click.
    const AppLocalizer l = AppLocalizer::of(this);
    const bool arabic = l.isArabic();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    TextStyle bold = AppTheme::body();
    bold.weight = 700;

    auto* titleRow = new QHBoxLayout;
    // Number and device type are isolated from each other, so that mixed Arabic and Latin text
    // does not reorder around the bullet.
    titleRow->addWidget(label(isolate(textOf(order, "orderNumber")) + QStringLiteral(" • ") + isolate(textOf(order, "deviceType")),
                              AppTheme::pageTitle(), content), 1);
    QToolButton* close = external_transfers::barButton("close"_icon, l.text(QStringLiteral("إغلاق"), QStringLiteral("Close")),
                                                      "closeButton", content);
    // Closing this way gives 0, which details() matches to no action.
    connect(close, &QToolButton::clicked, sheet, &QDialog::reject);
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    const QString status = textOf(order, "status");
    auto* chipRow = new QHBoxLayout;
    chipRow->addWidget(statusChip(status, content));
    chipRow->addStretch();
    column->addLayout(chipRow);

    // Taken out as strings because the click handlers run after this method has returned. They
    // capture these copies rather than `order`, which is only a reference here.
    const QString phone = textOf(order, "customerPhone");
    const QString orderId = textOf(order, "id");
    const QString tracking = textOf(order, "trackingUrl");
    auto* customer = new QHBoxLayout;
    auto* who = new QVBoxLayout;
    who->addWidget(label(textOf(order, "customerName"), bold, content));
    // Keeps the number reading left to right inside an Arabic layout.
    who->addWidget(label(isolateLeftToRight(phone), AppTheme::mutedLabel(), content));
    customer->addLayout(who, 1);
    QPointer<MaintenanceManagementScreen> screen(this);
    QToolButton* callButton = external_transfers::barButton("phone"_icon, l.text(QStringLiteral("اتصال"), QStringLiteral("Call")), "callButton", content);
    // The sheet stays open during the call, and the order is passed by its id, which call() looks
    // up again.
    connect(callButton, &QToolButton::clicked, this, [this, phone, orderId] { ErrorHooks::detach(call(phone, orderId)); });
    QToolButton* copyButton = external_transfers::barButton("copy"_icon, l.text(QStringLiteral("نسخ الرقم"), QStringLiteral("Copy number")), "copyNumberButton", content);
    connect(copyButton, &QToolButton::clicked, this, [this, phone] {
        platform::Platform::clipboard().setText(phone);
        AlertHost::showSnack(this, tr2("تم نسخ الرقم", "Number copied"));
    });
    QToolButton* trackButton = external_transfers::barButton("copy"_icon, l.text(QStringLiteral("نسخ رابط التتبع"), QStringLiteral("Copy tracking link")),
                                                            "copyTrackingButton", content);
    connect(trackButton, &QToolButton::clicked, this, [this, tracking] {
        // The button is there even without a tracking link; a click then leaves the clipboard as
        // it was and shows no message.
        if (tracking.trimmed().isEmpty())
            return;
        platform::Platform::clipboard().setText(tracking);
        AlertHost::showSnack(this, tr2("تم نسخ رابط متابعة الصيانة.", "Tracking link copied."));
    });
    for (QToolButton* button : {callButton, copyButton, trackButton})
        customer->addWidget(button);
    column->addLayout(customer);

    // An empty value becomes "-", so the row does not look cut off. The fixed caption width lines
    // the values up under each other.
    const auto info = [&](const QString& name, const char* key) {
        auto* row = new QHBoxLayout;
        QLabel* caption = label(name, bold, content);
        caption->setFixedWidth(90);
        row->addWidget(caption);
        const QString value = textOf(order, key);
        row->addWidget(label(value.isEmpty() ? QStringLiteral("-") : value, AppTheme::body(), content), 1);
        column->addLayout(row);
    };
    info(l.text(QStringLiteral("العطل"), QStringLiteral("Issue")), "reportedIssue");
    info(l.text(QStringLiteral("التشخيص"), QStringLiteral("Diagnosis")), "diagnosis");
    info(l.text(QStringLiteral("الموقع"), QStringLiteral("Location")), "location");

    auto* moneyCard = new PelveraCard(content);
    moneyCard->setObjectName(QStringLiteral("moneyCard"));
    auto* values = new QHBoxLayout;
    // Adds one column to the money card, name above amount. Without a colour the amount keeps that
    // of the bold body style.
    const auto value = [&](const QString& name, const QString& text, std::optional<QColor> color) {
        auto* box = new QVBoxLayout;
        box->addWidget(label(name, AppTheme::mutedLabel(), moneyCard));
        TextStyle style = bold;
        if (color)
            style.color = *color;
        box->addWidget(label(text, style, moneyCard));
        values->addLayout(box);
    };
    value(l.text(QStringLiteral("قطع الغيار"), QStringLiteral("Parts")), money(json::find(order, "partsPrice"), arabic), std::nullopt);
    value(l.text(QStringLiteral("أجرة العمل"), QStringLiteral("Labor")), money(json::find(order, "laborPrice"), arabic), std::nullopt);
    value(l.text(QStringLiteral("الإجمالي"), QStringLiteral("Total")), money(json::find(order, "total"), arabic), std::nullopt);
    value(l.text(QStringLiteral("المدفوع"), QStringLiteral("Paid")), money(json::find(order, "paidAmount"), arabic), std::nullopt);
    // The amount due is worked out here rather than read from the order: total 250 and paid 100
    // give 150.00. An amount that cannot be read counts as 0, and paying more than the total gives
    // a negative figure. It is wrapped in a Json because money() takes a pointer to one.
    const Json due(json::toDouble(json::find(order, "total")).value_or(0) - json::toDouble(json::find(order, "paidAmount")).value_or(0));
    value(l.text(QStringLiteral("المتبقي"), QStringLiteral("Due")), money(&due, arabic), std::nullopt);
    // The profit column appears only where the section grants the profits right; the other five
    // are shown to everyone who opens the sheet.
    if (canViewProfits())
        value(l.text(QStringLiteral("الربح"), QStringLiteral("Profit")), money(json::find(order, "profit"), arabic), kProfitGreen);
    moneyCard->contentLayout()->addLayout(values);
    column->addWidget(moneyCard);

    // Offered whatever the order's status, and also once it has an invoice.
    auto* update = new PelveraButton(l.text(QStringLiteral("تحديث ومتابعة"), QStringLiteral("Update")), content);
    update->setObjectName(QStringLiteral("updateButton"));
    update->setOnPressed([sheet] { sheet->done(kEditOrder); });
    column->addWidget(update, 0, Qt::AlignLeading);
    // An invoice closes the order for the two steps below: neither a second invoice nor a further
    // part can be started from this sheet.
    const bool invoiced = json::hasValue(json::find(order, "invoiceId"));
    // Invoicing needs the sales right and finished work. An order whose status is neither
    // "completed" nor "delivered" gets no button.
    if (grants(shown, "canCreateStoreSales") && !invoiced
        && (status == QLatin1String("completed") || status == QLatin1String("delivered"))) {
        auto* invoice = new PelveraButton(l.text(QStringLiteral("إنشاء الفاتورة"), QStringLiteral("Create invoice")), content);
        invoice->setObjectName(QStringLiteral("finalizeButton"));
        invoice->setOnPressed([sheet] { sheet->done(kFinalize); });
        column->addWidget(invoice, 0, Qt::AlignLeading);
    }
    // Parts need the inventory right but no particular status, so one can be used at any stage
    // before the invoice.
    if (grants(shown, "canManageStoreInventory") && !invoiced) {
        auto* usePart = new PelveraButton(l.text(QStringLiteral("سحب قطعة"), QStringLiteral("Use part")), content);
        usePart->setObjectName(QStringLiteral("usePartButton"));
        usePart->setOnPressed([sheet] { sheet->done(kAddPart); });
        column->addWidget(usePart, 0, Qt::AlignLeading);
    }

    // Captures by reference, which holds because it is called only while this method runs.
    const auto heading = [&](const QString& text) {
        column->addWidget(divider(content));
        column->addWidget(label(text, AppTheme::sectionTitle(), content));
    };
    heading(l.text(QStringLiteral("متابعة التواصل"), QStringLiteral("Customer contacts")));
    const Json contacts = StoreLocalRules::list(order.value("contacts", Json()));
    if (contacts.empty())
        column->addWidget(label(l.text(QStringLiteral("لم يُسجل تواصل مع العميل بعد."), QStringLiteral("No customer contact has been recorded yet.")),
                                AppTheme::mutedLabel(), content));
    for (const Json& contact : contacts) {
        column->addWidget(label(contactMethodLabel(textOf(contact, "method"), l) + QStringLiteral(" • ")
                                    + contactResultLabel(textOf(contact, "result"), l), bold, content));
        // The note stands on its own line above the name and time; without a note that line stays
        // empty.
        column->addWidget(label(textOf(contact, "note") + QLatin1Char('\n') + textOf(mapOf(json::find(contact, "actor")), "name")
                                    + QStringLiteral(" • ") + textOf(contact, "createdAt"), AppTheme::mutedLabel(), content));
    }

    heading(l.text(QStringLiteral("القطع المستخدمة"), QStringLiteral("Used parts")));
    // The same condition as for using a part: after the invoice, or without the inventory right,
    // the parts can only be read. Each row then shows the part's total price in place of the
    // return button.
    const bool editableParts = grants(shown, "canManageStoreInventory") && !json::hasValue(json::find(order, "invoiceId"));
    // details() makes its list from the same key with the same helper. The two must stay alike, as
    // the position here is what the closing code carries; leaving out an entry on one side only
    // would return the wrong part.
    const Json parts = StoreLocalRules::list(order.value("parts", Json()));
    for (size_t i = 0; i < parts.size(); ++i) {
        const Json& part = parts[i];
        auto* row = new QHBoxLayout;
        auto* text = new QVBoxLayout;
        text->addWidget(label(textOf(part, "productName"), bold, content));
        text->addWidget(label(textOf(part, "quantity") + QLatin1Char(' ') + textOf(part, "unitName"), AppTheme::mutedLabel(), content));
        row->addLayout(text, 1);
        if (editableParts) {
            QToolButton* back = external_transfers::barButton("delete"_icon, l.text(QStringLiteral("إرجاع للمخزن"), QStringLiteral("Return to inventory")),
                                                             "returnPartButton", content);
            // Replaces the icon the button was made with by the same one in the danger colour.
            back->setIcon(icons().icon("delete"_icon, AppTheme::danger));
            // The part's position goes into the code: the second part has i = 1 and closes the
            // sheet with 101.
            const int code = kReturnPartBase + int(i);
            connect(back, &QToolButton::clicked, sheet, [sheet, code] { sheet->done(code); });
            row->addWidget(back);
        } else {
            row->addWidget(label(money(json::find(part, "priceTotal"), arabic), AppTheme::body(), content));
        }
        column->addLayout(row);
    }

    heading(l.text(QStringLiteral("سجل الصيانة"), QStringLiteral("Maintenance log")));
    for (const Json& entry : StoreLocalRules::list(order.value("logs", Json()))) {
        column->addWidget(label(logLabel(entry, l) + QStringLiteral(" • ") + textOf(mapOf(json::find(entry, "actor")), "name"), bold, content));
        column->addWidget(label(textOf(entry, "note") + QLatin1Char('\n') + textOf(entry, "createdAt"), AppTheme::mutedLabel(), content));
    }
    // Takes up the spare height, so a short order stays at the top of the sheet.
    column->addStretch();
    return content;
}

// The order is taken by value, so the coroutine owns it while the sheet is open. A load that
// replaces the section meanwhile does not change what the next step receives.
QCoro::Task<void> MaintenanceManagementScreen::details(Json order)
{
    // Tells after the wait whether the screen still exists; it can be closed while the sheet is
    // open.
    LiveGuard self(this);
    auto* sheet = new PelveraDialog(true, this);
    sheet->setObjectName(QStringLiteral("orderDetailsSheet"));
    sheet->setMaximumDialogWidth(720);
    auto* area = new QScrollArea(sheet);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(detailsContent(order, sheet));
    // Nine tenths of the window's height less 80, but at least 300. A window 1000 high gives 820;
    // one 400 high would give 280 and gets 300.
    area->setMinimumHeight(qMax(300, int(window()->height() * 0.9) - 80));
    auto* root = new QVBoxLayout(sheet);
    root->setContentsMargins(20, 20, 20, 20);
    root->addWidget(area);
    const int result = co_await AlertHost::runDialog(QPointer<QWidget>(this), sheet, true);
    // Comes before the result is looked at, as each step below is a method of this screen.
    if (!self)
        co_return;
    // Each branch moves the order away and returns, so the code further down still finds it whole.
    if (result == kEditOrder)
        co_return co_await editOrder(std::move(order));
    if (result == kFinalize)
        co_return co_await finalize(std::move(order));
    if (result == kAddPart)
        co_return co_await addPart(std::move(order));
    const Json parts = StoreLocalRules::list(order.value("parts", Json()));
    // Undoes the offset of the part codes: 101 gives 1, while a plain close with 0 gives -100 and
    // fails the range check below.
    const int index = result - kReturnPartBase;
    // `parts` is a list of its own, so moving the order in the same call does not disturb the part
    // being passed.
    if (index >= 0 && index < int(parts.size()))
        co_await removePart(std::move(order), parts[size_t(index)]);
}

// Asks first and changes nothing unless the answer is yes. The action carries an empty data
// object, since the order and the part already say what is returned; act() then reports the
// outcome and reloads.
QCoro::Task<void> MaintenanceManagementScreen::removePart(Json order, Json part)
{
    LiveGuard self(this);
    const QString name = textOf(part, "productName");
    const bool yes = co_await external_transfers::confirm(
        QPointer<QWidget>(this), tr2("إرجاع القطعة للمخزن", "Return part to inventory"),
        AppLocalizer::of(this).text(QStringLiteral("سيتم حذف ") + isolate(name) + QStringLiteral(" من الصيانة وإرجاع الكمية إلى المخزن مع تسجيل الحركة."),
                                    name + QStringLiteral(" will be removed and returned to inventory with an audit movement.")),
        tr2("إلغاء", "Cancel"), tr2("إرجاع", "Return"), true);
    // The screen may have gone while the question was open, and act() needs it.
    if (!self || !yes)
        co_return;
    co_await act(QStringLiteral("remove_part"), Json::object(), std::move(order), std::move(part));
}

// A blank number ends the call before anything is recorded. Otherwise dialling goes ahead whether
// or not the attempt could be noted.
QCoro::Task<void> MaintenanceManagementScreen::call(QString phone, QString orderId)
{
    if (phone.trimmed().isEmpty())
        co_return;
    LiveGuard self(this);
    if (!orderId.isEmpty()) {
        // Looks for the order in the section on show now, which may be newer than the copy the
        // sheet was built from. Without a match nothing is recorded, but the number is still
        // dialled.
        Json found;
        for (const Json& order : StoreLocalRules::list(shown.value("orders", Json())))
            if (textOf(order, "id") == orderId) {
                found = order;
                break;
            }
        if (!found.is_null()) {
            try {
                Json attempt = Json::object();
                attempt["method"] = "call";
                // Recorded before dialling, when no outcome can be known yet.
                attempt["result"] = "attempted";
                co_await queueMaintenance(QStringLiteral("contact"), std::move(attempt), found, Json());
            } catch (...) {
                // The call goes ahead; the attempt is only a note.
            }
        }
    }
    // Works on the coroutine's own copy of the number and a static method, so it needs no field of
    // the screen after the wait above.
    co_await platform::Platform::urlLauncher().openExternal(QUrl(telLink(phone)));
}

} // namespace pelvora
