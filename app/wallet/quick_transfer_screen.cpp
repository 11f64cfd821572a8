/*
 * Sends money to an account found by its phone number or, in receive mode, shows the user's own
 * code for others to scan. Fees, masking, the report and its PDF are plain functions in
 * quick_transfer that touch no widget, so the PDF can be drawn on a worker. On screen, load()
 * fetches the user and the permission, and rebuild() draws from the members. A send runs as one
 * chain: lookupRecipient, startTransfer, showReport, shareReportPdf. The flags lookingUp and
 * transferring keep a second chain from starting, and the coroutines check after a wait that the
 * screen still lives before touching it again.
 */
#include "app/wallet/quick_transfer_screen.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/auth/phone_number_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/core/widgets/file_preparation.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/base/number_text.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/country_selector.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/print_fonts.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/reading_order_focus.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/qr_code_view.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/locations/transaction_location_service.h"
#include "app/platform/platform.h"
#include "app/platform/printing.h"
#include "app/services/error_hooks.h"
#include "app/wallet/wallet_rules.h"
#include "app/wallet/wallet_widgets.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QStackedLayout>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>


#include <algorithm>
#include <cmath>

namespace pelvora {

namespace {

// Puts the screen's prefix before a text number: key("004") gives
// "screens_quick_transfer_screen.004". The numbers are therefore part of the translation keys and
// cannot be renumbered here alone.
QString key(const char* number) { return QStringLiteral("screens_quick_transfer_screen.") + QLatin1String(number); }

// Strict about the type: a JSON string such as "2.5" counts as absent, just as a missing name or
// null does. Callers can so tell "not given" from a real 0, on which both the fee's fallbacks and
// the optional balance row depend.
std::optional<double> numberOf(const Json& object, std::string_view name)
{
    const Json* value = json::find(object, name);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

// The fallback handed to fromMap is the trimmed user name, or the translated text 004 when that is
// blank, so a recipient without a user name still gets a caption.
QString recipientName(const Json& recipient, const AppLocalizer& texts)
{
    const QString username = walletText(recipient, "username").trimmed();
    return UserDisplayName::fromMap(recipient, username.isEmpty() ? texts.tr(key("004")) : username);
}

// The recipient as the confirmation and the report show it: name, user name or masked phone, role.
QWidget* recipientPreview(const Json& recipient, const AppLocalizer& texts, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("recipientPreview"));
    card->setShadowLevel(PelveraShadowLevel::none);
    card->setColor(AppTheme::softFill);
    auto* body = new QWidget(card);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(tintedIcon("person"_icon, AppTheme::primaryTeal, 40, 0.12, body));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    const QString username = walletText(recipient, "username").trimmed();
    // Masked before it reaches a label, so the full number appears neither in the confirmation nor
    // in the report.
    const QString masked = quick_transfer::maskedPhone(PhoneNumberService::localDisplay(json::qtext(json::find(recipient, "whatsapp"))));
    QLabel* name = AppTheme::label(isolate(recipientName(recipient, texts)), {15, 800, AppTheme::ink, 0}, body);
    name->setObjectName(QStringLiteral("recipientName"));
    // A long name takes more lines beside the role chip rather than being cut.
    name->setWordWrap(true);
    lines->addWidget(name);
    // The second line is "@" plus the user name, or the masked phone when there is no user name.
    // The isolation keeps "@", digits and dots in their own order inside a right-to-left line.
    lines->addWidget(AppTheme::label(isolate(username.isEmpty() ? masked : QLatin1Char('@') + username),
                                     {13, 600, AppTheme::mutedText, 0}, body));
    // The phone gets a line of its own only beside a user name; without one it already stands on
    // the line above and would be shown twice.
    if (!username.isEmpty())
        lines->addWidget(AppTheme::label(isolate(masked), {12, 500, AppTheme::hint, 0}, body));
    QLabel* role = AppTheme::label(quick_transfer::roleLabel(walletText(recipient, "role").trimmed(), texts),
                                   {12, 800, AppTheme::primaryTeal, 0}, body);
    role->setObjectName(QStringLiteral("roleChip"));
    role->setStyleSheet(QStringLiteral("background: #E6FFFB; border-radius: 10px; padding: 4px 10px;"));
    // Under the lines rather than beside them: the name keeps the preview's width, so that a long
    // one takes few lines and the dialog still fits the window.
    lines->addSpacing(4);
    lines->addWidget(role, 0, Qt::AlignLeading);
    row->addLayout(lines, 1);
    card->setChild(body);
    return card;
}

// A label and a value on one line.
QWidget* detailRow(const QString& label, const QString& value, QWidget* parent)
{
    // The label takes the stretch, so the value keeps its natural width at the far edge and the
    // amounts of stacked rows line up there.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(AppTheme::label(label, {13, 600, AppTheme::mutedText, 0}, row), 1);
    QLabel* shown = AppTheme::label(value, {14, 800, AppTheme::ink, 0}, row);
    shown->setObjectName(QStringLiteral("detailValue"));
    layout->addWidget(shown);
    return row;
}

// Draws the object made by quick_transfer::report, both in the dialog after a transfer and below
// the send form. It relies on that function's field names: a number missing under a changed name
// would show as 0, not as an error.
QWidget* reportCard(const Json& report, const AppLocalizer& texts, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("transferReportCard"));
    auto* body = new QWidget(card);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // Tight enough that the report with a long name fits a window of the opening height.
    column->setSpacing(6);
    // Two states only: the exact text "pending" gives the amber hourglass, and whatever else
    // stands there, a missing status included, is drawn as completed.
    const bool pending = walletText(report, "status") == QLatin1String("pending");
    auto* header = new QHBoxLayout;
    QWidget* status = tintedIcon(pending ? "hourglass"_icon : "check-circle"_icon,
                                 pending ? kWalletAmber : AppTheme::success, 40, 0.12, body);
    status->setObjectName(pending ? QStringLiteral("pendingIcon") : QStringLiteral("completedIcon"));
    header->addWidget(status);
    header->addWidget(walletLabel(walletText(report, "message"), {14.5, 700, AppTheme::ink, 0}, body), 1);
    column->addLayout(header);
    // Looked up before it is indexed: the report is const here, so [] cannot add a missing entry.
    // Without a recipient the preview gets an empty object and falls back to its default texts.
    column->addWidget(recipientPreview(json::find(report, "recipient") ? report["recipient"] : Json::object(), texts, body));
    const auto money = [&report](std::string_view name) { return CurrencyFormatter::ils(quick_transfer::reportNumber(report, name)); };
    column->addWidget(detailRow(texts.text(QStringLiteral("قيمة التحويل"), QStringLiteral("Transfer amount")), money("amount"), body));
    column->addWidget(detailRow(texts.text(QStringLiteral("قيمة الخصم"), QStringLiteral("Deduction")), money("fee"), body));
    column->addWidget(
        detailRow(texts.text(QStringLiteral("الصافي للمستلم"), QStringLiteral("Net to recipient")), money("creditedAmount"), body));
    // Tested with numberOf rather than read through money(), which turns a missing number into 0.
    // An unknown balance leaves the row out instead of telling the user that nothing is left.
    if (numberOf(report, "balance"))
        column->addWidget(
            detailRow(texts.text(QStringLiteral("رصيدك بعد العملية"), QStringLiteral("Your balance after the transfer")), money("balance"), body));
    card->setChild(body);
    return card;
}

// The width the page gives its content, as the responsive container lays it out.
int contentWidthFor(const QWidget* screen)
{
    // At least 1 by 1, since a screen that has not been laid out yet, or is lower than the
    // toolbar, would otherwise give the layout a size of zero or less.
    const QSize available(qMax(1, screen->width()), qMax(1, screen->height() - PageScaffold::toolbarHeight));
    return ResponsiveScaffoldContainer::layoutFor(available, 1200, AppTheme::pagePadding(screen, 18)).child.width();
}

// A coroutine of its own so that startTransfer can detach it and go on to the request while the
// dialog is up. The QPointer is copied into the coroutine and reads as null if the screen goes
// away; a plain pointer would dangle.
QCoro::Task<void> holdProgress(QPointer<QWidget> context, PelveraDialog* dialog)
{
    co_await AlertHost::runDialog(context, dialog, false);
}

} // namespace

// ---- Rules --------------------------------------------------------------------------------------

namespace quick_transfer {

// The percentage is the effective one, else the custom one, else 1.0. A 0 in the user's data is a
// value and not a gap, so it makes the transfer free instead of falling through. At 1.5 percent an
// amount of 250 costs 250 * 0.015 = 3.75; with neither field it costs 2.50. Rounding to 2 decimals
// happens here, so that each caller works with the same fee.
double fee(const Json& user, double amount)
{
    std::optional<double> percent = numberOf(user, "effectiveTransferFeePercent");
    if (!percent)
        percent = numberOf(user, "customTransferFeePercent");
    return roundToDecimals(amount * (percent.value_or(1.0) / 100.0), 2);
}

// Subtracts the rounded fee, so the three amounts in the confirmation add up: 250 less 3.75 is
// 246.25. The result is not held above zero: a percentage of 100 gives 0, which startTransfer
// refuses.
double net(const Json& user, double amount) { return roundToDecimals(amount - fee(user, amount), 2); }

// Keeps the first four and the last two digits: "0599-123-456" becomes "0599••••56". Spaces,
// dashes and a plus sign are dropped on the way. The four dots are fixed and do not tell how many
// digits they replace. Text with fewer than 5 digits, the empty one included, comes back as it
// was.
QString maskedPhone(const QString& phone)
{
    QString digits;
    for (QChar c : phone)
        if (c.isDigit())
            digits += c;
    if (digits.size() < 5)
        return phone;
    return digits.left(4) + QStringLiteral("\u2022\u2022\u2022\u2022") + digits.right(2);
}

// Two member roles share one label. A role not listed here, or an empty one, gets the general text
// 003, so a new role still shows a caption until it is added.
QString roleLabel(const QString& role, const AppLocalizer& texts)
{
    if (role == QLatin1String("admin"))
        return texts.tr(key("001"));
    if (role == QLatin1String("support"))
        return texts.tr(key("002"));
    if (role == QLatin1String("driver"))
        return texts.tr(QStringLiteral("shared.role_driver"));
    if (role == QLatin1String("verified_member") || role == QLatin1String("advanced_member"))
        return texts.tr(QStringLiteral("shared.role_verified_member"));
    return texts.tr(key("003"));
}

// Joins what the server answered with what was asked. Each amount comes from the answer when it is
// a number there and is worked out locally otherwise, so a sparse answer still gives a full
// report. The user passed in must be the one the transfer was made with, because the fallback fee
// is taken from that user's percentage.
Json report(const Json& recipient, const Json& answer, double amount, const Json& user, const AppLocalizer& texts)
{
    const Json* pending = json::find(answer, "pendingApproval");
    const double charged = numberOf(answer, "fee").value_or(fee(user, amount));
    Json result = Json::object();
    // Only a JSON true means pending; a missing field, null or the text "true" gives "completed".
    result["status"] = pending && *pending == true ? "pending" : "completed";
    const std::optional<QString> message = json::qtext(json::find(answer, "message"));
    result["message"] = (message ? *message : texts.tr(key("026"))).toStdString();
    result["recipient"] = recipient;
    result["amount"] = numberOf(answer, "grossAmount").value_or(amount);
    result["fee"] = charged;
    // Falls back on the fee charged, not on the estimate: for 100 with an answered fee of 2 and no
    // credited amount, the report says 98 even if the user's own percentage would give 99.
    result["creditedAmount"] = numberOf(answer, "creditedAmount").value_or(roundToDecimals(amount - charged, 2));
    // Copied only when it is a number. Leaving the field out is the sign by which reportCard and
    // reportPdf drop their balance row.
    if (const std::optional<double> balance = numberOf(answer, "balance"))
        result["balance"] = *balance;
    // The time comes from this device's clock at the moment the report is made, not from the
    // answer.
    result["createdAt"] = isoText(Clock::nowLocal());
    return result;
}

double reportNumber(const Json& report, std::string_view name) { return numberOf(report, name).value_or(0); }

// The text inside the receive code: compact JSON with the type, the user's id, the user name and
// the phone in its local form. A blank phone stays an empty string and is not passed to the
// formatter, so all four fields are present whatever the account lacks.
QString receivePayload(const Json& user)
{
    const QString whatsapp = walletText(user, "whatsapp");
    Json payload = Json::object();
    payload["type"] = "pelvera_transfer";
    payload["userId"] = walletText(user, "id").toStdString();
    payload["username"] = walletText(user, "username").toStdString();
    payload["phone"] = (whatsapp.trimmed().isEmpty() ? QString() : PhoneNumberService::localDisplay(whatsapp)).toStdString();
    return QString::fromStdString(json::compact(payload));
}

// The side of the square code, kept between 160 and 240. A width of 320 gives 240; 250 gives 250 -
// 32 = 218; 150 would give 118 and is raised to 160, so that the code does not shrink below that
// side on a narrow window.
int receiveCodeSide(int availableWidth) { return std::clamp(availableWidth >= 320 ? 240 : availableWidth - 32, 160, 240); }

// Runs on a worker thread when called from shareReportPdf, so it must work from the report alone
// and use no widget and no screen member. The fonts it asks PrintFonts for have to be registered
// beforehand on the main thread.
QByteArray reportPdf(const Json& report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: at its end the painter goes first, then the writer, and only
        // then is the document complete in the buffer. Returning the bytes from inside the block
        // would hand out an unfinished file.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(56.6929, 56.6929, 56.6929, 56.6929),
                                         QPageLayout::Point));
        // At 72 dots an inch one painter unit is one point, which is why the rectangle in points
        // below can be used directly as the drawing area. Another resolution would need that area
        // converted. It has to be set before the painter starts on the writer.
        writer.setResolution(72);
        writer.setTitle(QStringLiteral("تقرير تحويل بيلفورا"));
        QPainter painter(&writer);
        // Only the size is taken: the painter's origin already lies at the inner corner of the
        // margins, so adding the rectangle's own offset would count them twice.
        const QRectF area(QPointF(0, 0), writer.pageLayout().paintRectPoints().size());
        const auto money = [&report](std::string_view name) {
            return stripIsolates(CurrencyFormatter::ils(reportNumber(report, name)));
        };
        const QString recipient = UserDisplayName::fromMap(json::find(report, "recipient"), QStringLiteral("-"));
        QStringList lines{
            QStringLiteral("الحالة: ") + (walletText(report, "status") == QLatin1String("pending") ? QStringLiteral("بانتظار الموافقة")
                                                                                              : QStringLiteral("مكتمل")),
            QStringLiteral("المستلم: ") + isolate(recipient),
            QStringLiteral("قيمة التحويل: ") + money("amount"),
            QStringLiteral("قيمة الخصم: ") + money("fee"),
            QStringLiteral("الصافي للمستلم: ") + money("creditedAmount")};
        // The same test as in reportCard, so the file and the card agree on whether a balance is
        // shown.
        if (numberOf(report, "balance"))
            lines << QStringLiteral("رصيدك بعد العملية: ") + money("balance");
        lines << QStringLiteral("وقت التنفيذ: ") + isolate(walletText(report, "createdAt"));

        QTextOption option(Qt::AlignRight | Qt::AlignTop);
        option.setTextDirection(Qt::RightToLeft);
        option.setWrapMode(QTextOption::WordWrap);
        qreal y = 0;
        // The carried print faces: the file embeds no font of the machine that wrote it.
        const QFont bold = PrintFonts::font(22, true);
        painter.setFont(bold);
        const QString title = QStringLiteral("تقرير تحويل بيلفورا");
        painter.drawText(QRectF(0, y, area.width(), 40), title, option);
        // y is the running top edge: the title's font height plus a gap of 18, then one lineHeight
        // for each line, which is one and a half times the font's height.
        y += QFontMetricsF(bold).height() + 18;
        const QFont regular = PrintFonts::font(13, false);
        painter.setFont(regular);
        const qreal lineHeight = QFontMetricsF(regular).height() * 1.5;
        for (const QString& line : lines) {
            painter.drawText(QRectF(0, y, area.width(), lineHeight), line, option);
            y += lineHeight;
        }
    }
    return bytes;
}

} // namespace quick_transfer

// ---- The code ----------------------------------------------------------------------------------

// ---- The screen ---------------------------------------------------------------------------------

QuickTransferScreen::QuickTransferScreen(bool receiveMode, QWidget* parent) : QWidget(parent), receiveMode(receiveMode)
{
    setObjectName(QStringLiteral("quickTransferScreen"));
    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    loader = new PelveraPageLoadingScaffold(this);
    stack->addWidget(loader);
    frame = new PageScaffold(this);
    frame->setObjectName(QStringLiteral("quickTransferScaffold"));
    stack->addWidget(frame);
    QToolButton* help = addAppBarTool(frame, QStringLiteral("helpButton"));
    help->setIcon(icons().icon("info"_icon, AppTheme::ink));
    connect(help, &QToolButton::clicked, this, [this] {
        const AppLocalizer texts = loc(this);
        ErrorHooks::detach(AppAlertService::showInfo(this, texts.tr(key("042")),
                                                     texts.tr(QStringLiteral("screens_transactions_screen.039"))));
    });
    // Later changes go through this object: request() where the redraw may wait, now() where it is
    // wanted at once. Both end in rebuild(), which must therefore be able to run at any stage of a
    // load or a transfer.
    redraw = new PageRedraw(this, [this] { rebuild(); });
    redraw->now(frame);
    // Started from the event loop, so the constructor has finished before the coroutine runs. With
    // the screen as context, the timer's call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(load()); });
}

// Both makers ignore the route's arguments and differ only in the mode. The screen is returned
// without a parent, so the caller has to take it over.
QWidget* QuickTransferScreen::create(const QVariantMap&) { return new QuickTransferScreen(false); }

QWidget* QuickTransferScreen::createReceive(const QVariantMap&) { return new QuickTransferScreen(true); }

void QuickTransferScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Also sent while the screen is being made, before it can draw.
    if (redraw && (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange))
        redraw->request();
}

// Runs once after construction and again after each transfer. An exception from currentUser does
// not leave this method: the user and the permission of the last good load stay, so a failed
// reload does not take the form away.
QCoro::Task<void> QuickTransferScreen::load()
{
    LiveGuard self(this);
    loading = true;
    redraw->request();
    std::optional<SessionUser> current;
    bool failed = false;
    try {
        AuthService auth;
        current = co_await auth.currentUser();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // The user and the permission are replaced together, from the same answer, so the form is not
    // offered on the strength of an earlier user's rights.
    if (!failed) {
        user = current;
        permitted = AppPermissions::fromUser(current).canTransfer();
    }
    loading = false;
    redraw->now(frame);
}

QCoro::Task<void> QuickTransferScreen::showError(QString message, std::optional<QString> title)
{
    AppAlertService::ErrorOptions options;
    options.title = title;
    co_await AppAlertService::showError(this, ErrorValue(message), options);
}

// The entry to a send, from the continue button and from Enter in either field. Phone and amount
// are checked before the server is asked. lookingUp is then held not just for the lookup but
// through the whole of startTransfer, its dialogs included.
QCoro::Task<void> QuickTransferScreen::lookupRecipient()
{
    // The button loses its handler while a send runs, but Enter in a field calls this method
    // directly, so the check is needed here too. Without it a second Enter could start another
    // transfer.
    if (lookingUp || transferring || !permitted)
        co_return;
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    const QString phone = phoneInput ? phoneInput->text().trimmed() : QString();
    const double amount = amountInput ? typedAmount(amountInput->text()) : 0;
    if (phone.isEmpty()) {
        co_await showError(texts.tr(key("023")), texts.tr(key("010")));
        co_return;
    }
    // Written as a negation so that a NaN is refused along with zero and negative amounts; "amount
    // <= 0" would let it pass.
    if (!(amount > 0)) {
        co_await showError(texts.tr(key("050")), texts.tr(key("049")));
        co_return;
    }
    lookingUp = true;
    refreshContinueButton();
    // Kept for later because C++ does not allow co_await inside a catch block, and the error
    // dialog has to be awaited.
    std::exception_ptr failure;
    Json answer;
    try {
        ApiService client;
        answer = co_await client.lookupUserByPhone(phone, dialCode, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Worded now: the language may have changed while the lookup was awaited.
        const QString message = ErrorMessageService::sanitize(ErrorValue(failure));
        co_await showError(message, loc(this).tr(key("024")));
    } else {
        // An answer without a user object becomes an empty recipient. startTransfer then finds no
        // id and shows its own error, so that case needs no branch here.
        const Json* found = json::find(answer, "user");
        Json recipient = Json::object();
        if (found && found->is_object())
            recipient = *found;
        co_await startTransfer(std::move(recipient));
    }
    if (!self)
        co_return;
    lookingUp = false;
    refreshContinueButton();
}

// Takes the send from a found recipient to the report: checks, confirmation, security check,
// location, request, reload. A refusal or a cancelled step before the request returns with no
// money asked for. The recipient is taken by value, because the coroutine outlives the statement
// that called it.
QCoro::Task<void> QuickTransferScreen::startTransfer(Json recipient)
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    // A copy, since load() replaces the user after the transfer. The fee the user confirmed and
    // any fallback fee in the report thus come from the same percentage.
    const Json sender = user.value_or(Json::object());
    const QString recipientId = walletText(recipient, "id");
    if (recipientId.isEmpty()) {
        co_await showError(texts.tr(key("025")));
        co_return;
    }
    if (recipientId == walletText(sender, "id")) {
        co_await showError(texts.tr(key("011")));
        co_return;
    }
    // Read from the field again, not handed over by lookupRecipient: the text can be edited while
    // the lookup is awaited, and the confirmation must show the amount that will be sent. From
    // here on this one value is used.
    const double amount = amountInput ? typedAmount(amountInput->text()) : 0;
    if (!(amount > 0)) {
        co_await showError(texts.tr(key("050")), texts.tr(key("049")));
        co_return;
    }
    const double fee = quick_transfer::fee(sender, amount);
    const double net = quick_transfer::net(sender, amount);
    // Reached when the fee eats the whole amount, as with a percentage of 100: the amount itself
    // is valid, but nothing would arrive.
    if (!(net > 0)) {
        co_await showError(QStringLiteral("المبلغ بعد الخصم غير صالح للتحويل."),
                           texts.text(QStringLiteral("قيمة غير صالحة"), QStringLiteral("Invalid amount")));
        co_return;
    }

    // The confirmation.
    auto* confirm = new PelveraDialog(true);
    confirm->setObjectName(QStringLiteral("quickTransferConfirmDialog"));
    confirm->setMaximumDialogWidth(420);
    auto* column = new QVBoxLayout(confirm);
    column->setContentsMargins(22, 22, 22, 18);
    column->setSpacing(10);
    QLabel* title = walletLabel(texts.text(QStringLiteral("تأكيد التحويل"), QStringLiteral("Confirm transfer")),
                                {18, 800, AppTheme::ink, 0}, confirm);
    title->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title);
    column->addWidget(recipientPreview(recipient, texts, confirm));
    column->addWidget(detailRow(texts.text(QStringLiteral("قيمة التحويل"), QStringLiteral("Transfer amount")),
                                CurrencyFormatter::ils(amount), confirm));
    column->addWidget(detailRow(texts.text(QStringLiteral("قيمة الخصم"), QStringLiteral("Deduction")),
                                fee > 0 ? CurrencyFormatter::ils(fee)
                                        : texts.text(QStringLiteral("مجانا عرض خاص"), QStringLiteral("Free special offer")),
                                confirm));
    column->addWidget(detailRow(texts.text(QStringLiteral("الصافي للمستلم"), QStringLiteral("Net to recipient")),
                                CurrencyFormatter::ils(net), confirm));
    auto* buttons = new QHBoxLayout;
    auto* cancel = new PelveraButton(texts.tr(key("014")), confirm);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOutlined(true);
    cancel->setButtonWidth(PelveraButton::fullWidth);
    cancel->setOnPressed([confirm] { confirm->reject(); });
    auto* yes = new PelveraButton(texts.text(QStringLiteral("تأكيد"), QStringLiteral("Confirm")), confirm);
    yes->setObjectName(QStringLiteral("confirmButton"));
    yes->setButtonWidth(PelveraButton::fullWidth);
    yes->setOnPressed([confirm] { confirm->accept(); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(yes, 1);
    column->addLayout(buttons);
    const int answer = co_await AlertHost::runDialog(this, confirm, true);
    // Only the confirm button gives Accepted; any other way of ending the dialog stops here
    // without a message.
    if (!self || answer != QDialog::Accepted)
        co_return;
    // Comes after the user has agreed to the amounts. Its result also carries the proof that goes
    // out with the request, so this step cannot be moved behind the request or left out.
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this);
    if (!self || !confirmation.approved)
        co_return;
    // The location is optional: with none captured, the empty value is passed on and the transfer
    // goes ahead.
    const std::optional<Json> location = co_await TransactionLocationService::captureCurrentLocation();
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait

    // Set only now, when no question is left to the user, and before the request goes out. The
    // earlier steps are covered by lookingUp.
    transferring = true;
    refreshContinueButton();
    auto* progress = new PelveraDialog(false);
    progress->setObjectName(QStringLiteral("quickTransferProgressDialog"));
    progress->setMaximumDialogWidth(320);
    auto* progressColumn = new QVBoxLayout(progress);
    progressColumn->setContentsMargins(22, 22, 22, 22);
    progressColumn->addWidget(new PelveraSpinner(32, 3, progress), 0, Qt::AlignHCenter);
    QLabel* progressTitle = walletLabel(texts.tr(key("047")), {16, 800, AppTheme::ink, 0}, progress);
    progressTitle->setAlignment(Qt::AlignCenter);
    progressColumn->addWidget(progressTitle);
    QLabel* progressText = walletLabel(texts.tr(key("048")), {13, 500, AppTheme::mutedText, 0}, progress);
    progressText->setAlignment(Qt::AlignCenter);
    progressColumn->addWidget(progressText);
    // Guards against the dialog being gone by the time the answer comes; the plain pointer must
    // not be used after the wait.
    QPointer<PelveraDialog> progressGuard(progress);
    ErrorHooks::detach(holdProgress(this, progress));

    const MoneyRequestConfirmation proof = confirmation.proof();
    std::exception_ptr failure;
    Json answered;
    try {
        ApiService client;
        answered = co_await client.transferBalance(Json(recipientId.toStdString()), amount, QString(), location, proof);
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed before the check on the screen and on both outcomes, so the progress dialog does not
    // stay up after a failure or when the screen has gone.
    if (progressGuard)
        progressGuard->accept();
    if (!self)
        co_return;
    // The typed amount and phone stay in the form, so the user can try again. The button is
    // released only after the error dialog has been closed.
    if (failure) {
        const QString message = ErrorMessageService::sanitize(ErrorValue(failure));
        co_await showError(message, texts.tr(key("051")));
        if (!self)
            co_return;
        transferring = false;
        refreshContinueButton();
        co_return;
    }
    // The money has moved: whatever fails from here on is told as such, so nobody sends it again.
    std::exception_ptr afterwards;
    // This block also covers showReport and, through it, shareReportPdf. A failed sharing of the
    // PDF therefore ends in the message below, which says that the transfer went through, and not
    // in the failure branch above.
    try {
        co_await load();
        if (self) {
            // Made after the reload, from the sender kept at the start. Setting the member also
            // makes buildSendView show the card below the form until a later transfer replaces it.
            report = quick_transfer::report(recipient, answered, amount, sender, texts);
            // Both copies have to go. rebuild() saves the field's text into amountText, so
            // clearing only the member would bring the old amount back; and the field may be null
            // when the reload ended without a form.
            amountText.clear();
            if (amountInput)
                amountInput->setText(QString());
            transferring = false;
            redraw->request();
            co_await showReport(*report);
        }
    } catch (...) {
        afterwards = std::current_exception();
    }
    if (!self)
        co_return;
    // Repeated for the path on which the block above threw before it could reset the flag.
    // lookingUp is still set at this point, so the button stays busy until lookupRecipient
    // finishes.
    transferring = false;
    refreshContinueButton();
    if (afterwards) {
        const QString message = texts.text(QStringLiteral("تم التحويل بنجاح، لكن تعذر عرض تفاصيله: "),
                                           QStringLiteral("The transfer went through, but its details could not be shown: "))
            + ErrorMessageService::sanitize(ErrorValue(afterwards));
        co_await AppAlertService::showInfo(this, message, texts.tr(key("033")));
    }
}

// Takes the report by value: the dialog may stay open long, and the member it came from can change
// meanwhile.
QCoro::Task<void> QuickTransferScreen::showReport(Json shown)
{
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    auto* dialog = new PelveraDialog(true);
    dialog->setObjectName(QStringLiteral("transferReportDialog"));
    dialog->setMaximumDialogWidth(440);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 16);
    QLabel* title = walletLabel(texts.text(QStringLiteral("تقرير التحويل"), QStringLiteral("Transfer report")),
                                {18, 800, AppTheme::ink, 0}, dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title);
    column->addWidget(reportCard(shown, texts, dialog));
    auto* buttons = new QHBoxLayout;
    auto* download = new PelveraButton(texts.text(QStringLiteral("تحميل التقرير"), QStringLiteral("Download report")), dialog);
    download->setObjectName(QStringLiteral("downloadButton"));
    download->setButtonIcon("download"_icon);
    // 2 lies outside QDialog's own results, Rejected (0) and Accepted (1), so below it can mean
    // nothing but the download button.
    download->setOnPressed([dialog] { dialog->done(2); });
    auto* close = new PelveraButton(texts.text(QStringLiteral("إغلاق"), QStringLiteral("Close")), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setOutlined(true);
    close->setOnPressed([dialog] { dialog->reject(); });
    // The download caption is never cut: its button keeps its own width, the close button takes the rest.
    download->setMinimumWidth(download->sizeHint().width());
    buttons->addWidget(download, 0);
    buttons->addWidget(close, 1);
    column->addLayout(buttons);
    const int answer = co_await AlertHost::runDialog(this, dialog, true);
    if (!self || answer != 2)
        co_return;
    co_await shareReportPdf(shown);
}

QCoro::Task<void> QuickTransferScreen::shareReportPdf(Json shown)
{
    LiveGuard self(this);
    // The print faces are registered here, before the worker draws with them.
    PrintFonts::family();
    // The report is moved into the function, which then owns all it needs on the worker. "shown"
    // must not be read after this line.
    auto draw = [shown = std::move(shown)] { return quick_transfer::reportPdf(shown); };
    const QByteArray pdf = co_await prepareFileOffThread(this, std::move(draw));
    // Closed meanwhile: no dialog over another page.
    if (!self)
        co_return;
    // An exception thrown below travels through showReport into startTransfer, which tells the
    // user about it. Results that are not failures pass silently.
    const platform::FileSaveResult shared = co_await platform::Platform::printing().sharePdf(pdf, reportFileName);
    // The screen says nothing either way; a failed share goes on as any failure of sharing would.
    if (shared.isFailed())
        throw std::runtime_error(shared.message().toStdString());
}

// ---- Drawing ------------------------------------------------------------------------------------

void QuickTransferScreen::refreshContinueButton()
{
    // There is no button in receive mode, while loading or without the permission, yet the send
    // chain calls this at any stage.
    if (!continueButton)
        return;
    const bool running = lookingUp || transferring;
    // Derived from both flags each time, so it does not matter which step calls. buildSendView
    // calls it too, and a form rebuilt in the middle of a send comes up busy instead of ready to
    // press.
    continueButton->setLoading(running);
    if (running)
        continueButton->setOnPressed({});
    else
        continueButton->setOnPressed([this] { ErrorHooks::detach(lookupRecipient()); });
}

// Draws the screen anew from the members, and what the user has typed is carried over by hand. The
// order counts: save the texts, drop the pointers, then set a new body.
void QuickTransferScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    // The null check protects the saved text: the redraw at the start of a load stores it and
    // clears the pointer, and the one at the end finds no field and keeps what was stored.
    if (phoneInput)
        phoneText = phoneInput->text();
    if (amountInput)
        amountText = amountInput->text();
    // Cleared before the early returns below, so that no other method reaches into a body that is
    // being replaced or hidden. Null then reads as an empty phone and an amount of 0.
    phoneInput = nullptr;
    amountInput = nullptr;
    continueButton = nullptr;
    stack->setCurrentWidget(loading ? loader : frame);
    if (auto* help = frame->findChild<QToolButton*>(QStringLiteral("helpButton"))) {
        const QString name = texts.text(QStringLiteral("مساعدة"), QStringLiteral("Help"));
        help->setToolTip(name);
        help->setAccessibleName(name);
    }
    frame->setTitle(receiveMode ? QStringLiteral("استلام التاجر") : texts.tr(key("016")));
    if (loading)
        return;
    if (!permitted) {
        frame->setBody(disabledNotice(QStringLiteral("quickTransferDisabled"), texts.tr(key("053"))));
        return;
    }
    frame->setBody(receiveMode ? buildReceiveCode() : buildSendView());
}

QWidget* QuickTransferScreen::buildReceiveCode()
{
    const AppLocalizer texts = loc(this);
    const Json me = user.value_or(Json::object());
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    auto* card = new PelveraCard(content);
    card->setObjectName(QStringLiteral("receiveCodeCard"));
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setColorAt(0, QColor(0x0F, 0x17, 0x2A));
    gradient.setColorAt(1, QColor(0x1E, 0x29, 0x3B));
    card->setGradient(gradient);
    card->setShadowLevel(PelveraShadowLevel::premium);
    card->setMaximumWidth(460);
    auto* body = new QWidget(card);
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(14);
    QLabel* title = AppTheme::label(texts.tr(key("022")), {19, 800, Qt::white, 0}, body);
    title->setAlignment(Qt::AlignCenter);
    inner->addWidget(title);
    auto* panel = new QFrame(body);
    panel->setObjectName(QStringLiteral("codePanel"));
    // The selector by object name keeps the white rounded background to the panel itself; a bare
    // rule would reach the widgets inside it as well.
    panel->setStyleSheet(QStringLiteral("#codePanel { background: white; border-radius: 22px; }"));
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 16, 16, 16);
    // The panel stands in the card's column, at most 460 wide less the card's padding.
    const int available = qMin(460, contentWidthFor(this)) - 48 - 32;
    auto* code = new QrCodeView(quick_transfer::receivePayload(me), quick_transfer::receiveCodeSide(available), panel);
    code->setObjectName(QStringLiteral("receiveCode"));
    panelColumn->addWidget(code, 0, Qt::AlignHCenter);
    inner->addWidget(panel);
    QLabel* name = AppTheme::label(walletText(me, "username"), {24, 900, Qt::white, 0}, body);
    name->setObjectName(QStringLiteral("receiveUsername"));
    name->setAlignment(Qt::AlignCenter);
    inner->addWidget(name);
    const QString whatsapp = walletText(me, "whatsapp");
    // The phone line is left out for a blank number, in step with the empty phone in the code's
    // payload.
    if (!whatsapp.trimmed().isEmpty()) {
        QLabel* phone = AppTheme::label(isolate(PhoneNumberService::localDisplay(whatsapp)),
                                        {15, 600, AppTheme::withAlpha(Qt::white, 0.7), 0}, body);
        phone->setObjectName(QStringLiteral("receivePhone"));
        phone->setAlignment(Qt::AlignCenter);
        inner->addWidget(phone);
    }
    card->setChild(body);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return walletPageBody(content, 1200, this);
}

QWidget* QuickTransferScreen::buildSendView()
{
    const AppLocalizer texts = loc(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(14);
    auto* card = new PelveraCard(content);
    card->setObjectName(QStringLiteral("lookupCard"));
    auto* body = new QWidget(card);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(tintedIcon("phone"_icon, AppTheme::primaryTeal, 46, 0.12, body), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->addWidget(walletHeading(texts.text(QStringLiteral("تحويل سريع"), QStringLiteral("Quick transfer")), body));
    titles->addWidget(walletLabel(texts.text(QStringLiteral("أدخل رقم الهاتف والقيمة فقط، ثم راجع تفاصيل التحويل قبل التأكيد."),
                                             QStringLiteral("Enter phone number and amount only, then review transfer details before confirming.")),
                                  {13, 500, AppTheme::mutedText, 0}, body));
    heading->addLayout(titles, 1);
    form->addLayout(heading);
    auto* phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(10);
    auto* country = new CountrySelectorField(dialCode, QStringLiteral("الدولة"), true, body);
    country->setFixedWidth(156);
    // The choice is kept in the member, from which the lookup takes it and a rebuilt form starts
    // again.
    connect(country, &CountrySelectorField::changed, this, [this, country](const QString& code) {
        dialCode = code;
        country->setSelectedDialCode(code);
    });
    phoneRow->addWidget(country, 0, Qt::AlignBottom);
    phoneInput = new FormField(texts.tr(key("031")), "phone"_icon, body);
    phoneInput->setObjectName(QStringLiteral("phoneField"));
    // Puts back what rebuild() saved, so a change of language or a reload does not empty the form.
    phoneInput->setText(phoneText);
    phoneRow->addWidget(phoneInput, 1);
    form->addLayout(phoneRow);
    amountInput = new FormField(texts.tr(key("027")), "payments"_icon, body);
    amountInput->setObjectName(QStringLiteral("amountField"));
    amountInput->setText(amountText);
    form->addWidget(amountInput);
    // Must come after both fields exist. Enter starts the same lookup as the button, which is why
    // lookupRecipient checks the flags itself.
    for (FormField* field : {phoneInput, amountInput})
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this] { ErrorHooks::detach(lookupRecipient()); });
    continueButton = new PelveraButton(texts.text(QStringLiteral("متابعة التحويل"), QStringLiteral("Continue transfer")), body);
    continueButton->setObjectName(QStringLiteral("continueButton"));
    continueButton->setButtonIcon("send"_icon);
    continueButton->setButtonWidth(PelveraButton::fullWidth);
    // Gives the new button its press handler as well as its look; without this call it would do
    // nothing when pressed.
    refreshContinueButton();
    form->addWidget(continueButton);
    card->setChild(body);
    column->addWidget(card);
    if (report)
        column->addWidget(reportCard(*report, texts, content));
    column->addStretch(1);
    return walletPageBody(content, 1200, this);
}

// Tab first follows the reading order; Qt's own order serves only when that finds nowhere to go.
bool QuickTransferScreen::focusNextPrevChild(bool next)
{
    return focusInReadingOrder(this, next) || QWidget::focusNextPrevChild(next);
}

} // namespace pelvora
