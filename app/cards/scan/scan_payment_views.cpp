/*
 * Builds the widgets that show a prepaid card and its payment, and runs the amount, code and
 * approval dialogs as coroutines. Each show or prompt function picks the texts, creates a dialog
 * and awaits AlertHost::runDialog. Dialogs that return a value share an optional with their
 * coroutine: a button handler fills it before accept(), and the coroutine reads it after the
 * dialog ends, and only if the code is Accepted. The transfer code dialog returns nothing and
 * instead runs a one-second ticker that closes it when the code expires.
 */
#include "app/cards/scan/scan_payment_views.h"

#include "app/api/currency_formatter.h"
#include "app/base/clock.h"
#include "app/base/clock_timer.h"
#include "app/core/widgets/scan_widgets.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/qr_code_view.h"
#include "app/services/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>


#include <memory>

namespace pelvora {

namespace {

const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kTeal(0x0F, 0x76, 0x6E);

// Builds the full text key from its last part: "174" becomes "screens_scan_card_screen.174".
QString scanKey(const char* id) { return QLatin1String("screens_scan_card_screen.") + QLatin1String(id); }

AppLocalizer textsFor(const QPointer<QWidget>& context)
{
    // The context is a QPointer and turns null once its widget is destroyed. The navigator then
    // stands in as the widget from which the texts are chosen.
    return loc(context ? context.data() : static_cast<QWidget*>(AppAlertService::navigator()));
}

// Text wraps by default, so long translations grow downwards instead of widening the dialog.
// Callers with short values that must stay on one line turn wrapping off on the returned label.
QLabel* label(const QString& text, const TextStyle& style, QWidget* parent, const char* name = nullptr)
{
    auto* l = AppTheme::label(text, style, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    return l;
}

QLabel* iconLabel(const QString& icon, const QColor& color, int side, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(icons().icon(icon, color).pixmap(side, side));
    // The fixed size keeps the icon square when the surrounding layout has room to spare or runs
    // short.
    l->setFixedSize(side, side);
    return l;
}

// A tinted box behind the dialogs' amounts.
PelveraCard* tintedBox(const QColor& color, QWidget* parent)
{
    auto* box = new PelveraCard(parent);
    box->setColor(AppTheme::withAlpha(color, 0.08));
    box->setBorderColor(AppTheme::withAlpha(color, 0.25));
    box->setBorderRadius(18);
    box->setShadowLevel(PelveraShadowLevel::none);
    box->setPadding(QMargins(16, 14, 16, 14));
    return box;
}

// An icon tile with a small caption above a bold value.
QWidget* resultBadge(const QString& caption, const QString& value, const QString& icon, const QColor& color,
                     bool fullWidth, QWidget* parent)
{
    auto* badge = tintedBox(color, parent);
    // Replaces the roomier padding set by tintedBox(), as a badge holds just an icon and two short
    // lines.
    badge->setPadding(QMargins(12, 10, 12, 10));
    // Badges placed side by side get one common width. A full-width badge has no fixed width and
    // takes what its layout gives it.
    if (!fullWidth)
        badge->setFixedWidth(182);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new ScanIconBadge(icon, color, 34, false, badge), 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(label(caption, {12, 600, AppTheme::mutedText, 0}, badge));
    auto* valueLabel = label(value, {14, 800, color, 0}, badge, "badgeValue");
    // Undoes the wrapping from label(), so an amount or card number is not broken over two lines.
    valueLabel->setWordWrap(false);
    text->addWidget(valueLabel);
    row->addLayout(text, 1);
    badge->contentLayout()->addLayout(row);
    return badge;
}

QLineEdit* field(const QString& placeholder, const QString& icon, const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    // The leading position follows the layout direction: the icon sits on the left in English and
    // on the right in Arabic.
    edit->addAction(icons().icon(icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    edit->setMinimumHeight(48);
    return edit;
}

// The stretch comes first and pushes both buttons to the trailing edge. The row mirrors with the
// dialog's direction, so in Arabic they end up on the left, with cancel still first in reading
// order.
QHBoxLayout* actionsRow(ScanButton* cancel, ScanButton* confirm)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(confirm);
    return row;
}

// Common base of the dialogs here: it sets the language, width and a vertical column. Derived
// constructors append to that column from top to bottom, so the order of their calls is the order
// on screen.
class FlowDialog : public PelveraDialog {
public:
    FlowDialog(const AppLocalizer& texts, const char* name, bool dismissible, int width) : PelveraDialog(dismissible)
    {
        setObjectName(QLatin1String(name));
        setLocale(texts.locale());
        // Child widgets inherit the locale and direction from the dialog unless they set their
        // own, as the code field and the card number do.
        setLayoutDirection(texts.textDirection());
        setMaximumDialogWidth(width);
        column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 20);
        column->setSpacing(12);
    }

    QLabel* addTitle(const QString& text)
    {
        auto* title = label(text, AppTheme::pageTitle(), this, "dialogTitle");
        column->addWidget(title);
        return title;
    }

    ScanButton* button(const QString& text, std::optional<QString> icon, const char* name, bool filled)
    {
        auto* b = new ScanButton(text, std::move(icon), this);
        b->setObjectName(QLatin1String(name));
        // A filled button keeps the ScanButton's default style; the plain one, used for cancel, is
        // switched to text style.
        if (!filled)
            b->setStyle(ScanButton::Style::Text);
        return b;
    }

    // Installed as the dialog's layout in the constructor, so Qt owns and deletes it together with
    // the dialog.
    QVBoxLayout* column = nullptr;
};

// ---- Transfer amount ----

class TransferAmountDialog : public FlowDialog {
public:
    // The result is shared, not returned: the handler holds its own reference, so the value
    // outlives the dialog and the waiting coroutine can read it whenever the dialog has gone.
    TransferAmountDialog(const AppLocalizer& texts, std::shared_ptr<std::optional<double>> result)
        : FlowDialog(texts, "transferAmountDialog", true, 440)
    {
        addTitle(texts.tr(scanKey("174")));
        column->addWidget(label(texts.tr(scanKey("199")), {14, 500, AppTheme::mutedText, 1.5}, this, "dialogText"));
        column->addWidget(label(texts.tr(scanKey("125")), {13, 700, AppTheme::primaryTeal, 0}, this));
        amount = field(texts.tr(scanKey("200")), "payments"_icon, "transferAmountField", this);
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        column->addWidget(amount);
        auto* cancel = button(texts.tr(QStringLiteral("shared.cancel")), std::nullopt, "cancelButton", false);
        cancel->setOnPressed([this] { reject(); });
        auto* next = button(texts.tr(scanKey("201")), "check"_icon, "continueButton", true);
        // One handler serves both the continue button and the Return key, so the two cannot drift
        // apart.
        const auto finish = [this, result] {
            *result = json::parseDouble(amount->text().trimmed());
            accept();
        };
        next->setOnPressed(finish);
        connect(amount, &QLineEdit::returnPressed, this, finish);
        column->addSpacing(6);
        column->addLayout(actionsRow(cancel, next));
        setInitialFocus(amount);
    }

private:
    QLineEdit* amount = nullptr;
};

// ---- Transfer code ----

class TransferCodeDialog : public FlowDialog {
public:
    // The payload is moved into the member, which leaves the parameter of the same name moved
    // from. Code in the constructor body must therefore write this->code; plain code would mean
    // the emptied parameter. Outside the constructor the plain name is the member again.
    TransferCodeDialog(const AppLocalizer& texts, TemporaryTransferPayload code)
        : FlowDialog(texts, "temporaryTransferCodeDialog", false, 460), code(std::move(code)), texts(texts)
    {
        column->setContentsMargins(24, 24, 24, 24);
        auto* header = new QHBoxLayout;
        header->addWidget(label(texts.tr(scanKey("174")), AppTheme::sectionTitle(), this, "dialogTitle"), 1);
        auto* close = new ScanButton(QString(), "close"_icon, this);
        close->setObjectName(QStringLiteral("closeButton"));
        close->setStyle(ScanButton::Style::Text);
        close->setAccent(AppTheme::ink);
        close->setFixedWidth(44);
        // Closing by hand and running out of time both end in accept(). The difference does not
        // matter, since showTemporaryTransferCodeDialog() ignores the exit code.
        close->setOnPressed([this] { accept(); });
        header->addWidget(close);
        column->addLayout(header);
        auto* intro = label(texts.tr(scanKey("181")), {14, 500, AppTheme::mutedText, 1.5}, this, "dialogText");
        intro->setAlignment(Qt::AlignCenter);
        column->addWidget(intro);

        auto* frame = new PelveraCard(this);
        frame->setColor(Qt::white);
        frame->setBorderColor(AppTheme::line);
        frame->setBorderRadius(20);
        frame->setShadowLevel(PelveraShadowLevel::none);
        frame->setPadding(QMargins(12, 12, 12, 12));
        frame->contentLayout()->addWidget(new QrCodeView(this->code.qrText, 220, frame), 0, Qt::AlignHCenter);
        column->addWidget(frame, 0, Qt::AlignHCenter);

        auto* box = tintedBox(kGreen, this);
        auto* amountLabel = label(CurrencyFormatter::ils(this->code.amount), {30, 900, kGreen, 0}, box, "transferAmount");
        amountLabel->setAlignment(Qt::AlignCenter);
        box->contentLayout()->addWidget(amountLabel);
        // Created empty; showRemaining() fills it at the end of the constructor, once the
        // remaining time has been worked out.
        countdown = label(QString(), {15, 700, AppTheme::ink, 0}, box, "transferCountdown");
        countdown->setAlignment(Qt::AlignCenter);
        box->contentLayout()->addWidget(countdown);
        // The date is isolated so that its digits and separators keep their order inside an Arabic
        // sentence.
        auto* expiry = label(texts.tr(scanKey("139"), {{QStringLiteral("time"), isolate(transferDateText(this->code.expiry, QStringLiteral(" ")))}}),
                             {13, 600, AppTheme::mutedText, 0}, box, "transferExpiry");
        expiry->setAlignment(Qt::AlignCenter);
        box->contentLayout()->addWidget(expiry);
        column->addWidget(box);

        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        // A stretch on both sides of the chips keeps the pair centred.
        chips->addStretch(1);
        chips->addWidget(chip(texts.tr(scanKey("140"), {{QStringLiteral("amount"), CurrencyFormatter::ils(this->code.feeAmount)}}),
                              "payments"_icon, "transferFee"));
        chips->addWidget(chip(texts.tr(scanKey("141"), {{QStringLiteral("amount"), CurrencyFormatter::ils(this->code.netAmount)}}),
                              "wallet"_icon, "transferNet"));
        chips->addStretch(1);
        column->addLayout(chips);

        // The first text is set here because the ticker first fires after a full second; without
        // it the countdown would start blank. A code that has already expired is closed by that
        // first tick, not by the constructor.
        remaining = transferRemainingSeconds(this->code.expiry, Clock::now());
        showRemaining();
        ticker.setInterval(std::chrono::seconds(1));
        connect(&ticker, &ClockTimer::timeout, this, [this] { tick(); });
        ticker.start();
        // Stops the ticker on whichever way the dialog ends, so a late tick cannot call accept()
        // on a finished dialog that has not been deleted yet.
        connect(this, &QDialog::finished, this, [this] { ticker.stop(); });
    }

private:
    QWidget* chip(const QString& text, const QString& icon, const char* name)
    {
        auto* pill = new PelveraCard(this);
        pill->setColor(AppTheme::softFill);
        pill->setBorderRadius(999);
        pill->setShadowLevel(PelveraShadowLevel::none);
        pill->setPadding(QMargins(12, 6, 12, 6));
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(iconLabel(icon, AppTheme::ink, 16, pill));
        auto* l = label(text, {13, 800, AppTheme::ink, 0}, pill, name);
        l->setWordWrap(false);
        row->addWidget(l);
        pill->contentLayout()->addLayout(row);
        return pill;
    }

    void showRemaining()
    {
        // Reads the remaining member, so it has to be updated before each call.
        countdown->setText(texts.tr(scanKey("138"), {{QStringLiteral("countdown"), transferCountdownText(remaining)}}));
    }

    // Works out the time left from the expiry and the clock instead of counting down by one, so
    // late or skipped ticks cause no drift. If the code has 10 seconds left and the next tick
    // comes 3 seconds late, at 4 seconds, the text goes from 10 to 6, not to 9.
    void tick()
    {
        const int left = transferRemainingSeconds(code.expiry, Clock::now());
        // Returns before the label is touched, so a tick never shows zero or a negative time.
        if (left <= 0) {
            accept();
            return;
        }
        remaining = left;
        showRemaining();
    }

    TemporaryTransferPayload code;
    // A copy, because the constructor's argument is a temporary made by textsFor() and the ticks
    // need the texts long after it has gone.
    AppLocalizer texts;
    QLabel* countdown = nullptr;
    int remaining = 0;
    // Declared last and so destroyed first, before the payload and texts that tick() uses.
    ClockTimer ticker;
};

// ---- Prepaid amount ----

class PrepaidAmountDialog : public FlowDialog {
public:
    // Unlike the transfer amount dialog, this one stays open until the amount is above zero or the
    // user cancels, so an accepted result always holds a positive number.
    PrepaidAmountDialog(const AppLocalizer& texts, const PrepaidMultipayScanPayload& payload,
                        std::shared_ptr<std::optional<double>> result)
        : FlowDialog(texts, "prepaidAmountDialog", true, 460)
    {
        addTitle(texts.text(QStringLiteral("تحديد مبلغ الدفع"), QStringLiteral("Set Payment Amount")));
        column->addWidget(buildPrepaidPaymentDialogCard(payload, false, texts, this));
        column->addWidget(label(texts.text(QStringLiteral("المبلغ المطلوب من البطاقة"), QStringLiteral("Amount Required from Card")),
                                {13, 700, AppTheme::primaryTeal, 0}, this));
        amount = field(QString(), "payments"_icon, "prepaidAmountField", this);
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        column->addWidget(amount);
        error = label(texts.text(QStringLiteral("أدخل مبلغًا صحيحًا."), QStringLiteral("Enter a valid amount.")),
                      {12, 600, AppTheme::danger, 0}, this, "prepaidAmountError");
        // Built with the dialog but kept hidden; the continue handler shows it on the first
        // refused amount, and it then stays visible.
        error->hide();
        column->addWidget(error);
        auto* cancel = button(texts.tr(QStringLiteral("shared.cancel")), std::nullopt, "cancelButton", false);
        cancel->setOnPressed([this] { reject(); });
        auto* next = button(texts.text(QStringLiteral("متابعة"), QStringLiteral("Continue")), "check"_icon, "continueButton", true);
        next->setOnPressed([this, result] {
            // Text that is not a number becomes 0 and is refused by the same test as a typed zero
            // or a negative amount. Writing the test as !(value > 0) also refuses NaN, which value
            // <= 0 would let through. For example, "abc" gives 0 and shows the error, while " 12.5
            // " is trimmed and stored as 12.5.
            const double value = json::parseDouble(amount->text().trimmed()).value_or(0);
            if (!(value > 0)) {
                error->show();
                return;
            }
            *result = value;
            accept();
        });
        column->addLayout(actionsRow(cancel, next));
        setInitialFocus(amount);
    }

private:
    QLineEdit* amount = nullptr;
    QLabel* error = nullptr;
};

// ---- Prepaid approval ----

class PrepaidApprovalDialog : public FlowDialog {
public:
    // Asks for the card's code and returns it with the amount and expiry of the payload. The
    // amount cannot be changed here, so a payload without one needs it filled in beforehand, which
    // is what promptPrepaidPrintedCardAmount() collects.
    PrepaidApprovalDialog(const AppLocalizer& texts, const PrepaidMultipayScanPayload& payload,
                          std::shared_ptr<std::optional<PrepaidPaymentSubmission>> result)
        : FlowDialog(texts, "prepaidApprovalDialog", true, 480)
    {
        addTitle(texts.tr(scanKey("205")));
        column->addWidget(buildPrepaidPaymentDialogCard(payload, false, texts, this));
        auto* box = tintedBox(kGreen, this);
        box->contentLayout()->addWidget(
            label(texts.text(QStringLiteral("المبلغ المطلوب دفعه"), QStringLiteral("Amount to Pay")), {13, 600, AppTheme::mutedText, 0}, box));
        // An amount of zero or less means that none is set, so words are shown in place of a zero
        // sum.
        const QString amountText = payload.amount > 0 ? CurrencyFormatter::ils(payload.amount)
                                                      : texts.text(QStringLiteral("غير محدد"), QStringLiteral("Not specified"));
        box->contentLayout()->addWidget(label(amountText, {26, 900, kGreen, 0}, box, "prepaidPayAmount"));
        column->addWidget(box);
        column->addWidget(label(texts.tr(scanKey("209")), {13, 700, AppTheme::primaryTeal, 0}, this));
        code = field(QString(), "password"_icon, "prepaidCodeField", this);
        code->setEchoMode(QLineEdit::Password);
        // Caps the input at three characters, in line with the 3-digit code announced by the
        // scanner preview.
        code->setMaxLength(3);
        code->setInputMethodHints(Qt::ImhDigitsOnly);
        // Keeps the code reading left to right when the dialog itself runs right to left.
        code->setLayoutDirection(Qt::LeftToRight);
        column->addWidget(code);
        column->addWidget(label(texts.tr(scanKey("210")), {13, 500, AppTheme::mutedText, 1.4}, this, "dialogText"));
        auto* cancel = button(texts.tr(QStringLiteral("shared.cancel")), std::nullopt, "cancelButton", false);
        cancel->setOnPressed([this] { reject(); });
        auto* approve = button(texts.tr(scanKey("211")), "payments"_icon, "approveButton", true);
        // Amount and expiry are taken from the payload now and captured by value, so the handler
        // keeps no reference to the constructor's argument. The empty text is the place of the
        // code, which is known only on approval.
        const PrepaidPaymentSubmission prepared{payload.amount, QString(), prepaidExpiryMonthText(payload),
                                                prepaidExpiryYearText(payload)};
        approve->setOnPressed([this, result, prepared] {
            // The captured value is const inside the handler, so a copy is made to take the code.
            PrepaidPaymentSubmission submission = prepared;
            submission.code = code->text().trimmed();
            *result = submission;
            accept();
        });
        column->addLayout(actionsRow(cancel, approve));
        setInitialFocus(code);
    }

private:
    QLineEdit* code = nullptr;
};

} // namespace

// ---- Prepaid views ----

QWidget* buildPrepaidPaymentDialogCard(const PrepaidMultipayScanPayload& payload, bool large, const AppLocalizer& texts,
                                       QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("prepaidCardPanel"));
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setColorAt(0, QColor(0x0F, 0x17, 0x2A));
    gradient.setColorAt(0.55, kTeal);
    gradient.setColorAt(1, QColor(0x14, 0xB8, 0xA6));
    card->setGradient(gradient);
    card->setBorderRadius(22);
    const int padding = large ? 20 : 16;
    card->setPadding(QMargins(padding, padding, padding, padding));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(iconLabel("credit-card"_icon, Qt::white, 22, card));
    top->addWidget(label(texts.text(QStringLiteral("بطاقة دفع مسبق"), QStringLiteral("Prepaid Card")), {14, 700, Qt::white, 0}, card), 1);
    auto* pill = label(QStringLiteral("PREPAID"), {11, 800, Qt::white, 0}, card);
    pill->setLayoutDirection(Qt::LeftToRight);
    pill->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.18); border-radius: 9px; padding: 3px 8px;"));
    pill->setWordWrap(false);
    top->addWidget(pill);
    column->addLayout(top);

    auto* number = label(payload.maskedCardNumber(), {large ? 24.0 : 20.0, 800, Qt::white, 0}, card, "prepaidMaskedNumber");
    // Qt mirrors AlignLeft in a right-to-left widget. Setting the direction on the label keeps
    // both the digit order and the left alignment the same in Arabic and English.
    number->setLayoutDirection(Qt::LeftToRight);
    number->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(number);
    // A label of spaces alone counts as missing and gets the general name. Trimming serves just
    // this test; a real label is shown as it came.
    const QString name = payload.label.trimmed().isEmpty()
        ? texts.text(QStringLiteral("بطاقة دفع مسبق عامة"), QStringLiteral("General Prepaid Card"))
        : payload.label;
    auto* nameLabel = label(name, {14, 600, AppTheme::withAlpha(Qt::white, 0.85), 0}, card, "prepaidLabel");
    nameLabel->setWordWrap(false);
    column->addWidget(nameLabel);

    // Makes one caption and value pair with its icon. It captures by reference, which is fine as
    // it is called only while this function runs.
    const auto mini = [&](const QString& caption, const QString& value, const QString& icon, const char* objectName) {
        auto* box = new QWidget(card);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(iconLabel(icon, Qt::white, 18, box));
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        text->addWidget(label(caption, {11, 500, AppTheme::withAlpha(Qt::white, 0.75), 0}, box));
        auto* v = label(value, {14, 800, Qt::white, 0}, box, objectName);
        v->setWordWrap(false);
        text->addWidget(v);
        row->addLayout(text, 1);
        return box;
    };
    // Both pairs get the same stretch factor, so amount and expiry share the width evenly.
    auto* minis = new QHBoxLayout;
    minis->setSpacing(12);
    minis->addWidget(mini(texts.text(QStringLiteral("المبلغ"), QStringLiteral("Amount")),
                          payload.amount > 0 ? CurrencyFormatter::ils(payload.amount)
                                             : texts.text(QStringLiteral("غير محدد"), QStringLiteral("Not specified")),
                          "payments"_icon, "prepaidAmountValue"),
                     1);
    minis->addWidget(mini(texts.text(QStringLiteral("الصلاحية"), QStringLiteral("Expiry")),
                          payload.expiryLabel().isEmpty() ? texts.text(QStringLiteral("غير محددة"), QStringLiteral("Not set"))
                                                          : payload.expiryLabel(),
                          "calendar"_icon, "prepaidExpiryValue"),
                     1);
    column->addLayout(minis);
    return card;
}

QWidget* buildPrepaidMultipayScannerResultContent(const PrepaidMultipayScanPayload& payload, const AppLocalizer& texts,
                                                  QWidget* parent)
{
    auto* content = new QWidget(parent);
    content->setObjectName(QStringLiteral("prepaidScannerPreview"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildPrepaidPaymentDialogCard(payload, true, texts, content));
    auto* badges = new QHBoxLayout;
    badges->setSpacing(10);
    badges->addStretch(1);
    // The first badge depends on the payload: with an amount of 50 it shows that sum, with 0 it
    // announces a new payment request.
    badges->addWidget(resultBadge(texts.text(QStringLiteral("الخطوة التالية"), QStringLiteral("Next Step")),
                                  payload.amount > 0 ? CurrencyFormatter::ils(payload.amount)
                                                     : texts.text(QStringLiteral("طلب دفع جديد"), QStringLiteral("New Payment Request")),
                                  "payments"_icon, kTeal, false, content));
    badges->addWidget(resultBadge(texts.text(QStringLiteral("التحقق"), QStringLiteral("Verification")),
                                  texts.text(QStringLiteral("كود البطاقة الثلاثي"), QStringLiteral("3-digit Card Code")),
                                  "password"_icon, kTeal, false, content));
    badges->addStretch(1);
    column->addLayout(badges);
    return content;
}

// The amount paid is passed separately because the payload may carry none, in which case the user
// typed it. The title, badges and amounts stand in one green box.
QWidget* buildPrepaidPaymentSuccessContent(const PrepaidMultipayScanPayload& payload, std::optional<double> remaining,
                                           double amountPaid, const AppLocalizer& texts, QWidget* parent)
{
    auto* panel = tintedBox(kGreen, parent);
    panel->setObjectName(QStringLiteral("prepaidPaymentSuccess"));
    QVBoxLayout* column = panel->contentLayout();
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addStretch(1);
    head->addWidget(iconLabel("check-circle"_icon, kGreen, 28, panel));
    head->addWidget(label(texts.tr(scanKey("134")), {17, 800, kGreen, 0}, panel, "prepaidSuccessTitle"));
    head->addStretch(1);
    column->addLayout(head);
    // Card numbers read left to right in both languages (a left-to-right isolate, as amounts have).
    const QString number = isolateLeftToRight(payload.maskedCardNumber());
    column->addWidget(resultBadge(texts.text(QStringLiteral("رقم البطاقة"), QStringLiteral("Card Number")), number,
                                  "credit-card"_icon, kGreen, true, panel));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(resultBadge(texts.text(QStringLiteral("المبلغ المدفوع"), QStringLiteral("Amount Paid")),
                               CurrencyFormatter::ils(amountPaid), "payments"_icon, kGreen, false, panel));
    // Tests whether a value is present, not its size: a card paid down to exactly 0 still shows
    // the remaining badge, and an unknown balance leaves it out.
    if (remaining) {
        QWidget* rest = resultBadge(texts.text(QStringLiteral("المتبقي"), QStringLiteral("Remaining")),
                                    CurrencyFormatter::ils(*remaining), "wallet"_icon, kTeal, false, panel);
        // Gives this badge a name of its own, so it can be told apart from the amount paid badge
        // beside it.
        rest->setObjectName(QStringLiteral("prepaidRemaining"));
        row->addWidget(rest);
    }
    row->addStretch(1);
    column->addLayout(row);
    return panel;
}

// ---- Dialogs ----

QCoro::Task<std::optional<double>> showTransferAmountDialog(QPointer<QWidget> context)
{
    auto result = std::make_shared<std::optional<double>>();
    auto* dialog = new TransferAmountDialog(textsFor(context), result);
    const int code = co_await AlertHost::runDialog(context, dialog, true);
    // Any exit code other than Accepted gives none, whatever the shared result holds.
    co_return code == QDialog::Accepted ? *result : std::nullopt;
}

QCoro::Task<void> showTemporaryTransferCodeDialog(QPointer<QWidget> context, TemporaryTransferPayload record)
{
    auto* dialog = new TransferCodeDialog(textsFor(context), std::move(record));
    // Resumes when the user closes the dialog or the code expires. The flag is false here and true
    // for the other three, like the dismissible flag each dialog passes to FlowDialog.
    co_await AlertHost::runDialog(context, dialog, false);
}

// The payload is a by-value parameter, so the coroutine keeps its own copy and the caller's object
// may go away during the wait.
QCoro::Task<std::optional<double>> promptPrepaidPrintedCardAmount(QPointer<QWidget> context, PrepaidMultipayScanPayload payload)
{
    auto result = std::make_shared<std::optional<double>>();
    auto* dialog = new PrepaidAmountDialog(textsFor(context), payload, result);
    const int code = co_await AlertHost::runDialog(context, dialog, true);
    co_return code == QDialog::Accepted ? *result : std::nullopt;
}

QCoro::Task<std::optional<PrepaidPaymentSubmission>> showPrepaidApprovalDialog(QPointer<QWidget> context,
                                                                               PrepaidMultipayScanPayload payload)
{
    auto result = std::make_shared<std::optional<PrepaidPaymentSubmission>>();
    auto* dialog = new PrepaidApprovalDialog(textsFor(context), payload, result);
    const int code = co_await AlertHost::runDialog(context, dialog, true);
    // An approved dialog always has a submission stored, because its handler writes the result
    // just before accept().
    co_return code == QDialog::Accepted ? *result : std::nullopt;
}

} // namespace pelvora
