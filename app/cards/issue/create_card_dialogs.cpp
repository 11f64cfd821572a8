/*
 * Builds the issuing flow's dialogs: a yes or no question, a date picker, a time picker, a success
 * dialog with follow-up choices, and the offline card with its countdown. The awaited functions
 * share one pattern: they create a dialog, fill its column with small helpers, run it through
 * AlertHost and turn the way it closed into a return value. Answers richer than accept or reject
 * travel through a shared_ptr that the button handlers write before they close the dialog. The
 * offline card is a class of its own, since it redraws its remaining time from the clock on a
 * timer.
 */
#include "app/cards/issue/create_card_dialogs.h"

#include "app/api/currency_formatter.h"
#include "app/base/clock.h"
#include "app/base/clock_timer.h"
#include "app/cards/scan/temporary_transfer.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/qr_code_view.h"
#include "app/services/navigator.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace pelvora {

namespace {

// Falls back to the navigator's language when the context is null. A QPointer also turns null when
// its widget is destroyed, so a caller that was closed in the meantime still gets a dialog with
// texts.
AppLocalizer textsFor(const QPointer<QWidget>& context)
{
    return loc(context ? context.data() : static_cast<QWidget*>(AppAlertService::navigator()));
}

// Applies locale, reading direction and maximum width, then returns the dialog's main layout.
// Passing the dialog to the QVBoxLayout constructor installs the layout on it, so this can be
// called once per dialog and the caller goes on adding to the returned column.
QVBoxLayout* dialogColumn(PelveraDialog* dialog, const AppLocalizer& texts, const QString& name, int width)
{
    dialog->setObjectName(name);
    dialog->setLocale(texts.locale());
    dialog->setLayoutDirection(texts.textDirection());
    dialog->setMaximumDialogWidth(width);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    return column;
}

QLabel* dialogTitle(const QString& text, QWidget* parent)
{
    auto* label = AppTheme::label(text, AppTheme::pageTitle(), parent);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setWordWrap(true);
    return label;
}

PelveraButton* dialogButton(const QString& name, const QString& label, QWidget* parent)
{
    auto* button = new PelveraButton(label, parent);
    button->setObjectName(name);
    return button;
}

// Label at the start side, value at the end side: the stretch between them takes up the spare
// width, and the row mirrors with the dialog's layout direction.
QWidget* summaryRow(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->addWidget(AppTheme::label(label, AppTheme::mutedLabel(), row));
    line->addStretch(1);
    line->addWidget(AppTheme::label(value, {14, 800, AppTheme::ink, 1.3}, row));
    return row;
}

} // namespace

// The texts arrive already formatted, so this function does no arithmetic: what the user approves
// is exactly what the caller computed. The parameters are taken by value because the coroutine
// outlives the call expression that started it.
QCoro::Task<bool> showQuickIssueConfirmation(QPointer<QWidget> context, QString valueText, QString deductionText)
{
    const AppLocalizer texts = textsFor(context);
    auto* dialog = new PelveraDialog(true);
    QVBoxLayout* column = dialogColumn(dialog, texts, QStringLiteral("quickIssueConfirmation"), 420);
    column->addWidget(dialogTitle(texts.text(QStringLiteral("تأكيد إنشاء البطاقة"), QStringLiteral("Confirm Card Creation")), dialog));
    auto* note = AppTheme::label(texts.text(QStringLiteral("سيتم إنشاء بطاقة فعلية واحدة وعرضها مباشرة بعد التأكيد."),
                                            QStringLiteral("A real card will be created and shown immediately after confirmation.")),
                                 AppTheme::body(), dialog);
    note->setWordWrap(true);
    note->setLayoutDirection(Qt::RightToLeft);
    column->addWidget(note);
    auto* box = new QWidget(dialog);
    box->setObjectName(QStringLiteral("quickIssueRows"));
    box->setStyleSheet(QStringLiteral("#quickIssueRows{background:#F1F5F9;border-radius:12px;}"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->addWidget(summaryRow(texts.text(QStringLiteral("قيمة البطاقة"), QStringLiteral("Card Value")), valueText, box));
    rows->addWidget(summaryRow(texts.text(QStringLiteral("الخصم من الرصيد"), QStringLiteral("Balance Deduction")), deductionText, box));
    column->addWidget(box);
    auto* actions = new QHBoxLayout;
    PelveraButton* cancel = dialogButton(QStringLiteral("cancelButton"), texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), dialog);
    cancel->setOutlined(true);
    cancel->setOnPressed([dialog] { dialog->reject(); });
    PelveraButton* confirm = dialogButton(QStringLiteral("confirmButton"),
                                          texts.text(QStringLiteral("تأكيد الإنشاء"), QStringLiteral("Confirm Creation")), dialog);
    confirm->setOnPressed([dialog] { dialog->accept(); });
    actions->addWidget(cancel, 1);
    actions->addWidget(confirm, 1);
    column->addLayout(actions);
    const int code = co_await AlertHost::runDialog(context, dialog, true);
    // Just the confirm button gives Accepted here. The cancel button rejects, and any other code
    // also counts as no, so a closed dialog issues nothing.
    co_return code == QDialog::Accepted;
}

namespace {

// A picker dialog around `field`; `read` takes its value when Done is pressed.
template <typename Value>
QCoro::Task<std::optional<Value>> runPicker(QPointer<QWidget> context, PelveraDialog* dialog, QVBoxLayout* column,
                                           std::function<Value()> read)
{
    const AppLocalizer texts = textsFor(context);
    // The result sits outside the dialog, shared by the Done handler and this coroutine, so it can
    // be read after runDialog() without touching the dialog or its field. It starts empty and
    // stays empty unless Done is pressed.
    auto chosen = std::make_shared<std::optional<Value>>();
    auto* actions = new QHBoxLayout;
    PelveraButton* cancel = dialogButton(QStringLiteral("cancelButton"), texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), dialog);
    cancel->setOutlined(true);
    cancel->setOnPressed([dialog] { dialog->reject(); });
    PelveraButton* confirm = dialogButton(QStringLiteral("confirmButton"), texts.text(QStringLiteral("تم"), QStringLiteral("Done")), dialog);
    // The value is read before accept(), while the field inside the dialog is certain to exist.
    // The read function holds a bare pointer to that field, so it must not be called once the
    // dialog is gone.
    confirm->setOnPressed([dialog, read, chosen] {
        *chosen = read();
        dialog->accept();
    });
    actions->addWidget(cancel, 1);
    actions->addWidget(confirm, 1);
    column->addLayout(actions);
    const int code = co_await AlertHost::runDialog(context, dialog, true);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    // Copies out what Done stored. If the dialog were accepted by another path, the box would
    // still be empty and the caller would get the same answer as for a cancel.
    co_return std::optional<Value>(*chosen);
}

} // namespace

QCoro::Task<std::optional<QDate>> pickIssueDate(QPointer<QWidget> context, QDate initial, QDate first, QDate last)
{
    const AppLocalizer texts = textsFor(context);
    auto* dialog = new PelveraDialog(true);
    QVBoxLayout* column = dialogColumn(dialog, texts, QStringLiteral("issueDatePicker"), 420);
    column->addWidget(dialogTitle(texts.text(QStringLiteral("اختر التاريخ"), QStringLiteral("Select date")), dialog));
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("dateField"));
    // The calendar keeps its selection inside the range, so an initial day before first is shown
    // as first and one after last is shown as last. The returned day is therefore in the range
    // too.
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    column->addWidget(calendar);
    std::function<QDate()> read = [calendar] { return calendar->selectedDate(); };
    co_return co_await runPicker<QDate>(context, dialog, column, read);
}

QCoro::Task<std::optional<QTime>> pickIssueTime(QPointer<QWidget> context, QTime initial)
{
    const AppLocalizer texts = textsFor(context);
    auto* dialog = new PelveraDialog(true);
    QVBoxLayout* column = dialogColumn(dialog, texts, QStringLiteral("issueTimePicker"), 360);
    column->addWidget(dialogTitle(texts.text(QStringLiteral("اختر الوقت"), QStringLiteral("Select time")), dialog));
    // Seconds are cut on the way in and again when the value is read: an initial 14:35:50 is shown
    // as 14:35, and pressing Done at once returns 14:35:00.
    auto* time = new QTimeEdit(QTime(initial.hour(), initial.minute()), dialog);
    time->setObjectName(QStringLiteral("timeField"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    column->addWidget(time);
    std::function<QTime()> read = [time] { return QTime(time->time().hour(), time->time().minute()); };
    co_return co_await runPicker<QTime>(context, dialog, column, read);
}

// Takes over the content widget: the layout gives it to the body, the body goes to the scroll
// area, and that belongs to the dialog. The caller must not delete it or use it after the dialog
// has run.
QCoro::Task<IssueSuccessChoice> showIssueSuccess(QPointer<QWidget> context, QString message, QWidget* content,
                                                 bool offerCancel, bool offerPrintRequest)
{
    const AppLocalizer texts = textsFor(context);
    auto* dialog = new PelveraDialog(true);
    QVBoxLayout* column = dialogColumn(dialog, texts, QStringLiteral("issueSuccessDialog"), 520);
    column->addWidget(dialogTitle(texts.tr(QStringLiteral("screens_create_card_screen.020")), dialog));
    auto* body = new QWidget;
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    auto* text = AppTheme::label(message, AppTheme::body(), body);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setWordWrap(true);
    inner->addWidget(text);
    if (content)
        inner->addWidget(content);
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The body must have its layout before it is handed over, because QScrollArea does not show a
    // widget whose layout is added later. With a height limit of 420, a long list of details
    // scrolls and leaves the buttons below in view.
    scroll->setWidget(body);
    scroll->setMaximumHeight(420);
    column->addWidget(scroll, 1);
    // Starts as later, and just the four action buttons overwrite it. The later button and any
    // other way of closing leave it alone, which is why the dialog's exit code is not looked at
    // below.
    auto choice = std::make_shared<IssueSuccessChoice>(IssueSuccessChoice::later);
    const auto add = [&](const char* name, const QString& label, const QString& icon, IssueSuccessChoice value, bool outlined) {
        PelveraButton* button = dialogButton(QString::fromLatin1(name), label, dialog);
        button->setButtonIcon(icon);
        button->setOutlined(outlined);
        // Captures copies, not references: the press happens after add() has returned, when its
        // parameters no longer exist. The choice is stored first, then the dialog closes and the
        // waiting coroutine reads it.
        button->setOnPressed([dialog, choice, value] {
            *choice = value;
            dialog->accept();
        });
        column->addWidget(button);
    };
    add("savePdfButton", QStringLiteral("تنزيل نسخة PDF"), "document"_icon, IssueSuccessChoice::savePdf, false);
    if (offerCancel)
        add("cancelCardButton", QStringLiteral("إلغاء البطاقة واسترجاع الرصيد"), "refresh"_icon, IssueSuccessChoice::cancelCard, true);
    if (offerPrintRequest)
        add("requestPrintButton", QStringLiteral("طلب طباعة"), "printer"_icon, IssueSuccessChoice::requestPrint, true);
    add("openInventoryButton", QStringLiteral("فتح مخزون البطاقات"), "inventory"_icon, IssueSuccessChoice::openInventory, true);
    PelveraButton* later = dialogButton(QStringLiteral("laterButton"), texts.tr(QStringLiteral("screens_create_card_screen.022")), dialog);
    later->setOutlined(true);
    later->setOnPressed([dialog] { dialog->reject(); });
    column->addWidget(later);
    co_await AlertHost::runDialog(context, dialog, true);
    co_return *choice;
}

// ---- The quick offline card ----

QuickOfflineTransferCardDialog::QuickOfflineTransferCardDialog(QString qrText, double amount, TimePoint expiryTime, QWidget* parent)
    : PelveraDialog(false, parent), expiry(expiryTime)
{
    setObjectName(QStringLiteral("quickOfflineTransferCardDialog"));
    setLayoutDirection(Qt::RightToLeft);
    setMaximumDialogWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(AppTheme::label(QStringLiteral("بطاقة أوفلاين جاهزة"), AppTheme::sectionTitle(), this), 1);
    auto* close = new PelveraButton(QString(), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setButtonIcon("close"_icon);
    close->setOutlined(true);
    close->setOnPressed([this] { reject(); });
    header->addWidget(close);
    column->addLayout(header);
    auto* note = AppTheme::label(QStringLiteral("يعتمدها أي مستلم متصل بالإنترنت عبر فحص الرمز. يتم الخصم من المصدر والإضافة للمستلم على السيرفر مرة واحدة فقط."),
                                 AppTheme::body(), this);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("qrFrame"));
    frame->setStyleSheet(QStringLiteral("#qrFrame{background:white;border:1px solid #E2E8F0;border-radius:14px;}"));
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(12, 12, 12, 12);
    auto* qr = new QrCodeView(qrText, 220, frame);
    qr->setObjectName(QStringLiteral("quickOfflineQr"));
    frameLayout->addStretch(1);
    frameLayout->addWidget(qr);
    frameLayout->addStretch(1);
    column->addWidget(frame);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("amountBox"));
    box->setStyleSheet(QStringLiteral("#amountBox{background:#F0FDF4;border-radius:14px;}"));
    auto* boxLayout = new QVBoxLayout(box);
    auto* amountLabel = AppTheme::label(CurrencyFormatter::ils(amount), {26, 800, AppTheme::success, 1.2}, box);
    amountLabel->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(amountLabel);
    // Computed before the labels are filled, so the first text already shows the real remaining
    // time and the dialog does not wait a second for its first tick.
    remaining = transferRemainingSeconds(expiry, Clock::now());
    countdown = AppTheme::label(QString(), AppTheme::body(), box);
    countdown->setObjectName(QStringLiteral("countdown"));
    countdown->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(countdown);
    auto* ends = AppTheme::label(QStringLiteral("تنتهي: ") + isolate(transferDateText(expiry, QStringLiteral(" "))), AppTheme::caption(), box);
    ends->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(ends);
    column->addWidget(box);
    countdown->setText(QStringLiteral("متبقي للاستخدام: ") + isolate(transferCountdownText(remaining)));
    // Created as a child of the dialog and started last, after the countdown label exists, since
    // tick() writes into that label.
    timer = new ClockTimer(this);
    timer->setInterval(std::chrono::seconds(1));
    connect(timer, &ClockTimer::timeout, this, &QuickOfflineTransferCardDialog::tick);
    // However the dialog ends, the tick ends with it.
    connect(this, &QDialog::finished, timer, &ClockTimer::stop);
    timer->start();
}

void QuickOfflineTransferCardDialog::tick()
{
    // Taken from the clock again on each tick instead of counting down by one. If ticks come late,
    // for instance after the device slept for 40 seconds, the next one shows the true rest.
    const int next = transferRemainingSeconds(expiry, Clock::now());
    // An expired code closes the dialog instead of showing zero. The member keeps its last
    // positive value in that case, so remainingSeconds() can still return 1 after the dialog has
    // closed itself.
    if (next <= 0) {
        timer->stop();
        reject();
        return;
    }
    remaining = next;
    countdown->setText(QStringLiteral("متبقي للاستخدام: ") + isolate(transferCountdownText(remaining)));
}

} // namespace pelvora
