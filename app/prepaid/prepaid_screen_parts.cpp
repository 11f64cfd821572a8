/*
 * Builds the widgets of the prepaid cards screen from JSON card and payment records: tiles,
 * payment rows, banners, the activation box and the block of card details. The builders copy what
 * they show out of the record, so changed data needs a newly built widget. Choices made by the
 * user go back through the callbacks passed in. Most builders return a widget without a parent,
 * which the caller has to place. ActionGrid does its own geometry, with one routine for both
 * measuring and placing its buttons.
 */
#include "app/prepaid/prepaid_screen_parts.h"

#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/currency_formatter.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/prepaid/prepaid_cards_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace pelvora::prepaid_parts {

using namespace prepaid_cards;

namespace {

const QColor kTeal(0x0F, 0x76, 0x6E);
const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kAmber(0xB4, 0x53, 0x09);

// The zero minimum and the Ignored policy let a layout make the label narrower than its text, so a
// long name cannot widen the row. The tooltip keeps the whole text within reach.
QLabel* elidedLine(const QString& text, const TextStyle& style, QWidget* parent)
{
    QLabel* label = AppTheme::label(text, style, parent);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(text);
    return label;
}

QString money(double amount) { return CurrencyFormatter::ils(amount); }

// Gives "used / limit" for today. A missing dailyUsage, or one that is not an object, is replaced
// by an empty object, so a count then reads "0 / 0"; with count 3 and countLimit 10 it reads "3 /
// 10".
QString usageOf(const Json& card, const char* used, const char* limit, bool asMoney)
{
    const Json* usage = json::find(card, "dailyUsage");
    const Json daily = usage && usage->is_object() ? *usage : Json::object();
    if (asMoney)
        return money(realOf(daily, used)) + QStringLiteral(" / ") + money(realOf(daily, limit));
    return QString::number(json::toInt(json::find(daily, used)).value_or(0)) + QStringLiteral(" / ")
           + QString::number(json::toInt(json::find(daily, limit)).value_or(0));
}

QWidget* summaryTile(const QColor& color, const QString& icon, const QString& label, const QString& value)
{
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("summaryTile"));
    tile->setAttribute(Qt::WA_StyledBackground);
    // The selector names the tile itself, so the labels and the badge inside do not take on its
    // background and border. HexArgb is needed because the default colour name drops the alpha and
    // would paint the tile opaque.
    tile->setStyleSheet(QStringLiteral("#summaryTile { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(AppTheme::withAlpha(color, 0.08).name(QColor::HexArgb), AppTheme::withAlpha(color, 0.18).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new IconBadge(icon, color, AppTheme::withAlpha(color, 0.12), 38, 12, tile));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(elidedLine(label, {12, 500, AppTheme::mutedText, 0}, tile));
    QLabel* shown = elidedLine(value, {15, 800, color, 0}, tile);
    shown->setObjectName(QStringLiteral("summaryValue"));
    texts->addWidget(shown);
    row->addLayout(texts, 1);
    return tile;
}

QWidget* detailTile(const QString& label, const QString& value)
{
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("detailTile"));
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(QStringLiteral("#detailTile { background: #F1F5F9; border: 1px solid #E2E8F0; border-radius: 14px; }"));
    // Its caption and a line of value inside its padding.
    tile->setMinimumHeight(80);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(AppTheme::label(label, {12, 500, AppTheme::mutedText, 0}, tile));
    QLabel* shown = AppTheme::label(value, {14, 800, AppTheme::ink, 0}, tile);
    shown->setObjectName(QStringLiteral("detailValue"));
    // Selectable so that a value such as the card number can be copied. Wrapping lets a long value
    // grow downwards instead of widening the tile.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setWordWrap(true);
    column->addWidget(shown);
    return tile;
}

} // namespace

QWidget* cardChip(const QString& icon, const QString& text, const QColor& color)
{
    QWidget* chip = admin_page::pill(text, color, icon);
    chip->setObjectName(QStringLiteral("cardChip"));
    return chip;
}

// Wraps content in a bordered panel under an icon and a title. The panel becomes the parent of
// content and deletes it with itself, so the caller must not place content anywhere else
// afterwards.
QWidget* detailsSection(QWidget* content, const QString& icon, const QString& title)
{
    auto* panel = new PelveraCard;
    panel->setColor(QColor(Qt::white));
    panel->setBorderColor(AppTheme::line);
    panel->setBorderWidth(1);
    QVBoxLayout* column = panel->contentLayout();
    column->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto* mark = new QLabel(panel);
    mark->setPixmap(icons().pixmap(icon, QSize(20, 20), kTeal));
    heading->addWidget(mark);
    QLabel* titleLabel = AppTheme::label(title, {15, 800, AppTheme::ink, 0}, panel);
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    heading->addWidget(titleLabel, 1);
    column->addLayout(heading);
    content->setParent(panel);
    column->addWidget(content);
    return panel;
}

// One payment as a row: a badge for the direction, then title, optional second line and date, then
// the amount with an optional balance. Both the screen's payments and those under a card's details
// can be drawn with it, since it reads nothing but the payment.
QWidget* paymentRow(const Json& payment, const AppLocalizer& texts)
{
    const double amount = realOf(payment, "amount");
    const QString note = textOf(payment, "note");
    // Direction alone decides the icon, the colour and the sign, whatever the sign of the amount.
    // A missing or unknown direction counts as outgoing.
    const bool incoming = textOf(payment, "direction") == QLatin1String("in");
    // The display name wins over the username. Both are trimmed, so a name made of spaces counts
    // as absent.
    QString merchant = textOf(payment, "merchantDisplayName").trimmed();
    if (merchant.isEmpty())
        merchant = textOf(payment, "merchantUsername").trimmed();
    const QString cardLabel = textOf(payment, "cardLabel").trimmed();
    const QColor color = incoming ? kGreen : kTeal;

    QString title;
    // The first that applies wins: the note, then the fixed text for a received payment, then the
    // merchant, then the general text. An outgoing payment to "Noor" without a note reads "Payment
    // to Noor". Texts from the record are isolated so that mixed Arabic and Latin do not reorder
    // the words around them.
    if (!note.isEmpty())
        title = isolate(note);
    else if (incoming)
        title = texts.text(QStringLiteral("دفعة مستلمة"), QStringLiteral("Payment Received"));
    else if (!merchant.isEmpty())
        title = texts.text(QStringLiteral("دفع إلى"), QStringLiteral("Payment to")) + QLatin1Char(' ') + isolate(merchant);
    else
        title = texts.text(QStringLiteral("دفع بالبطاقة المسبقة"), QStringLiteral("Prepaid Card Payment"));

    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("paymentRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#paymentRow { background: #F1F5F9; border-radius: 14px; }"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    line->addWidget(new IconBadge(incoming ? "call-received"_icon : "call-made"_icon, color, AppTheme::withAlpha(color, 0.12), 38, 12, row));
    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    QLabel* titleLabel = elidedLine(title, {14, 800, AppTheme::ink, 0}, row);
    titleLabel->setObjectName(QStringLiteral("paymentTitle"));
    middle->addWidget(titleLabel);
    if (!cardLabel.isEmpty() || !merchant.isEmpty()) {
        QStringList parts;
        if (!cardLabel.isEmpty())
            parts << isolate(cardLabel);
        // Leaves the merchant out when the title already has the name, either from the "Payment
        // to" form or because the note mentions it. For a received payment without a note the
        // title has no name, so the merchant appears here.
        if (!merchant.isEmpty() && !title.contains(merchant))
            parts << isolate(merchant);
        QLabel* second = elidedLine(parts.join(QStringLiteral(" | ")), {12, 500, AppTheme::mutedText, 0}, row);
        second->setObjectName(QStringLiteral("paymentSecondLine"));
        middle->addWidget(second);
    }
    middle->addWidget(AppTheme::label(formatDateTime(textOf(payment, "createdAt")), {12, 500, AppTheme::mutedText, 0}, row));
    line->addLayout(middle, 1);
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(2);
    // The sign inside the amount's own left-to-right run, so it stays in front of the digits.
    const QString signedAmount = isolateLeftToRight((incoming ? QStringLiteral("+") : QStringLiteral("-"))
                                                           + CurrencyFormatter::formatAmount(amount));
    QLabel* amountLabel = AppTheme::label(signedAmount, {14, 800, color, 0}, row);
    amountLabel->setObjectName(QStringLiteral("paymentAmount"));
    // Qt mirrors AlignTrailing in a right-to-left layout, so the amount keeps to the outer edge of
    // the row in both directions.
    amountLabel->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    trailing->addWidget(amountLabel);
    const Json* remaining = json::find(payment, "remainingCardBalance");
    // Appears for outgoing payments only, and only when the record carries the balance. A value
    // that is present but not readable as a number shows as zero.
    if (!incoming && json::hasValue(remaining)) {
        QLabel* balance = AppTheme::label(texts.text(QStringLiteral("الرصيد الحالي"), QStringLiteral("Current Balance")) + QLatin1Char(' ')
                                              + money(json::toDouble(*remaining).value_or(0)),
                                          {11, 500, AppTheme::mutedText, 0}, row);
        balance->setObjectName(QStringLiteral("paymentRemaining"));
        balance->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        trailing->addWidget(balance);
    }
    line->addLayout(trailing);
    return row;
}

QWidget* offlineBanner(const QString& text)
{
    auto* banner = new PelveraCard;
    banner->setObjectName(QStringLiteral("offlineBanner"));
    banner->setColor(AppTheme::withAlpha(kAmber, 0.08));
    banner->setBorderColor(AppTheme::withAlpha(kAmber, 0.22));
    banner->setBorderWidth(1);
    auto* content = new QWidget(banner);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* mark = new QLabel(content);
    mark->setPixmap(icons().pixmap("cloud-off"_icon, QSize(24, 24), kAmber));
    // Held at the top so the icon stays beside the first line when the text wraps over several.
    row->addWidget(mark, 0, Qt::AlignTop);
    QLabel* label = AppTheme::label(text, {13, 600, kAmber, 1.5}, content);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    banner->setChild(content);
    return banner;
}

// The short summary of a card. The status tile takes its colour from the card's status, while the
// other tiles have fixed colours. The last tile compares the amount spent today with the daily
// limit.
QWidget* financialOverview(const Json& card, const AppLocalizer& texts)
{
    const QString status = statusOf(card);
    auto* grid = new admin_page::TileGrid([](int width) { return std::pair{summaryColumns(width), 64}; }, 10);
    grid->setObjectName(QStringLiteral("summaryGrid"));
    grid->addTile(summaryTile(kGreen, "wallet"_icon, texts.text(QStringLiteral("الرصيد المتاح"), QStringLiteral("Available Balance")),
                              money(realOf(card, "balance"))));
    grid->addTile(summaryTile(kTeal, "add-card"_icon, texts.text(QStringLiteral("إجمالي الشحن"), QStringLiteral("Total Loaded")),
                              money(realOf(card, "loadedAmount"))));
    grid->addTile(summaryTile(kAmber, "payments"_icon, texts.text(QStringLiteral("إجمالي المصروف"), QStringLiteral("Total Spent")),
                              money(realOf(card, "spentAmount"))));
    grid->addTile(summaryTile(statusColor(status), "info"_icon, texts.text(QStringLiteral("الحالة"), QStringLiteral("Status")),
                              statusLabel(status, texts)));
    grid->addTile(summaryTile(kTeal, "query-stats"_icon, texts.text(QStringLiteral("استخدام اليوم"), QStringLiteral("Today's Usage")),
                              usageOf(card, "amount", "amountLimit", true)));
    QWidget* section = detailsSection(grid, "wallet"_icon, texts.text(QStringLiteral("ملخص الدفع المسبق"), QStringLiteral("Prepaid Summary")));
    // Set on the surrounding panel, not on the grid, which keeps its own name, so both can be
    // looked up separately.
    section->setObjectName(QStringLiteral("prepaidSummary"));
    return section;
}

QWidget* activationBox(const AppLocalizer& texts, bool activating, std::function<void()> activate)
{
    auto* box = new PelveraCard;
    box->setObjectName(QStringLiteral("activationBox"));
    box->setColor(QColor(0xCC, 0xFB, 0xF1));
    QVBoxLayout* column = box->contentLayout();
    column->setSpacing(8);
    // Serves twice: as the heading, and as the caption of the button while no activation is
    // running.
    const QString title = texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.063"));
    column->addWidget(AppTheme::label(title, {15, 800, AppTheme::ink, 0}, box));
    QLabel* text = AppTheme::label(texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.064")), {13, 500, AppTheme::mutedText, 1.5}, box);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* button = new PelveraButton(activating ? texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.065")) : title, box);
    button->setObjectName(QStringLiteral("activateOnDevice"));
    button->setButtonIcon("send-to-mobile"_icon);
    button->setButtonHeight(44);
    button->setEnabled(!activating);
    // While an activation runs, the button is disabled and has no handler, so this box cannot
    // start a second one. Nothing here enables it again: the box has to be built anew with
    // activating false.
    if (!activating)
        button->setOnPressed(std::move(activate));
    column->addWidget(button, 0, Qt::AlignLeading);
    return box;
}

// The full details of one card, from top to bottom: the grid of values, warnings, the activity
// list with its filter chips, and the payments. The column's own spacing is zero and each gap is
// added by hand, because some parts may be absent and must not leave a gap behind. The chosen
// filter affects the activity list only; cardPayments is drawn whole and in the order given.
QWidget* detailsBlock(const Json& card, const PrepaidCardsState& state, const QList<Json>& cardPayments,
                      const AppLocalizer& texts, std::function<void(const QString&)> chooseFilter)
{
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("cardDetailsBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const QString status = statusOf(card);
    auto* grid = new admin_page::TileGrid([](int width) { return std::pair{detailsColumns(width), 80}; }, 10);
    // Captures the card by reference, which holds because it is called only inside this function.
    const auto orDash = [&card](const char* key) {
        const QString value = textOf(card, key);
        return value.isEmpty() ? QStringLiteral("-") : isolate(value);
    };
    grid->addTile(detailTile(texts.text(QStringLiteral("الرصيد المتاح"), QStringLiteral("Available Balance")), money(realOf(card, "balance"))));
    grid->addTile(detailTile(texts.text(QStringLiteral("إجمالي الشحن"), QStringLiteral("Total Loaded")), money(realOf(card, "loadedAmount"))));
    grid->addTile(detailTile(texts.text(QStringLiteral("إجمالي المصروف"), QStringLiteral("Total Spent")), money(realOf(card, "spentAmount"))));
    grid->addTile(detailTile(texts.text(QStringLiteral("الحالة"), QStringLiteral("Status")), statusLabel(status, texts)));
    grid->addTile(detailTile(texts.text(QStringLiteral("حد المبلغ اليومي"), QStringLiteral("Daily Amount Limit")),
                             usageOf(card, "amount", "amountLimit", true)));
    grid->addTile(detailTile(texts.text(QStringLiteral("رقم البطاقة"), QStringLiteral("Card Number")), orDash("cardNumber")));
    grid->addTile(detailTile(texts.text(QStringLiteral("الانتهاء"), QStringLiteral("Expiry")), orDash("expiryLabel")));
    grid->addTile(detailTile(texts.text(QStringLiteral("تاريخ الإنشاء"), QStringLiteral("Creation Date")),
                             formatDateTime(textOf(card, "createdAt"))));
    grid->addTile(detailTile(texts.text(QStringLiteral("حد العدد اليومي"), QStringLiteral("Daily Count Limit")),
                             usageOf(card, "count", "countLimit", false)));
    column->addWidget(detailsSection(grid, "credit-card"_icon, texts.text(QStringLiteral("تفاصيل البطاقة"), QStringLiteral("Card Details"))));

    // Without warnings, or with a value that is not a list, neither the chips nor the gap above
    // them is added.
    if (const Json* warnings = json::find(card, "warnings"); warnings && warnings->is_array() && !warnings->empty()) {
        column->addSpacing(12);
        auto* chips = new admin_page::FlowRow(8);
        chips->setObjectName(QStringLiteral("cardWarnings"));
        for (const Json& code : *warnings)
            chips->add(cardChip("warning"_icon, warningText(json::qtext(code)), kAmber));
        column->addWidget(chips);
    }

    column->addSpacing(18);
    column->addWidget(AppTheme::label(texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.080")), AppTheme::sectionTitle(), block));
    column->addSpacing(12);
    auto* filters = new admin_page::FlowRow(8);
    // Each pair is a filter key and the ending of its translation id, so "reloads" takes its
    // caption from "screens_prepaid_multipay_cards_screen.004". The keys are compared with
    // activityFilter, so a renamed key has to change there as well.
    const std::pair<const char*, const char*> chips[] = {
        {"all", "081"}, {"payments", "082"}, {"reloads", "004"}, {"status", "061"}, {"security", "083"}};
    for (const auto& [key, number] : chips) {
        const QString filterKey = QString::fromLatin1(key);
        const bool chosen = state.activityFilter == filterKey;
        auto* chip = new PelveraButton(texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.") + QLatin1String(number)));
        chip->setObjectName(QStringLiteral("activityChip:") + filterKey);
        // Exposes the choice as a property, so other code can read it without judging by the
        // chip's colours.
        chip->setProperty("chosen", chosen);
        chip->setOutlined(!chosen);
        chip->setColor(chosen ? std::optional<QColor>(AppTheme::withAlpha(kTeal, 0.16)) : std::nullopt);
        chip->setButtonHeight(34);
        // Both values are captured by copy because the handler runs after this function has
        // returned. A press only reports the key; the rows shown here stay as they are until the
        // block is built again.
        chip->setOnPressed([chooseFilter, filterKey] { chooseFilter(filterKey); });
        filters->add(chip);
    }
    column->addWidget(filters);
    column->addSpacing(12);
    // Counts the rows drawn, not the entries read. With three entries of which the first is
    // filtered out, the second gets no gap above it and the third gets 10.
    int shown = 0;
    if (const Json* activity = json::find(card, "activity"); activity && activity->is_array())
        for (const Json& entry : *activity) {
            // The type check comes first, so the filter and the readers below only ever see
            // objects.
            if (!entry.is_object() || !state.matchesActivityFilter(entry))
                continue;
            if (shown++ > 0)
                column->addSpacing(10);
            const double amount = realOf(entry, "amount");
            const QString type = textOf(entry, "type");
            const QColor color = activityColor(type);
            QString title = textOf(entry, "label");
            // Falls back from the label to the raw type, and to a dash when both are empty, so no
            // row is left without a title.
            if (title.isEmpty())
                title = type.isEmpty() ? QStringLiteral("-") : type;
            title = isolate(title);
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("activityRow"));
            row->setAttribute(Qt::WA_StyledBackground);
            row->setStyleSheet(QStringLiteral("#activityRow { background: %1; border-radius: 14px; }")
                                   .arg(AppTheme::withAlpha(color, 0.08).name(QColor::HexArgb)));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(12, 10, 12, 10);
            line->addWidget(new IconBadge("clock"_icon, color, Qt::transparent, 30, 0, row));
            auto* middle = new QVBoxLayout;
            middle->setSpacing(2);
            middle->addWidget(elidedLine(title, {14, 800, AppTheme::ink, 0}, row));
            const QString note = textOf(entry, "note");
            if (!note.isEmpty())
                middle->addWidget(elidedLine(isolate(note), {12, 500, AppTheme::mutedText, 0}, row));
            middle->addWidget(AppTheme::label(formatDateTime(textOf(entry, "createdAt")), {12, 500, AppTheme::mutedText, 0}, row));
            line->addLayout(middle, 1);
            // A zero amount shows as a dash instead of a sum of money.
            QLabel* value = AppTheme::label(amount == 0 ? QStringLiteral("-") : money(amount), {14, 800, color, 0}, row);
            value->setObjectName(QStringLiteral("activityAmount"));
            line->addWidget(value);
            column->addWidget(row);
        }
    // Reached when the card has no activity at all and also when the filter hides every entry.
    if (shown == 0) {
        QLabel* none = AppTheme::label(texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.084")), {13, 500, AppTheme::hint, 0}, block);
        none->setObjectName(QStringLiteral("noActivity"));
        column->addWidget(none);
    }
    // The heading belongs to the list: without payments the whole part is left out.
    if (!cardPayments.isEmpty()) {
        column->addSpacing(18);
        column->addWidget(AppTheme::label(texts.tr(QStringLiteral("screens_prepaid_multipay_cards_screen.085")), AppTheme::sectionTitle(), block));
        column->addSpacing(12);
        for (qsizetype i = 0; i < cardPayments.size(); ++i) {
            if (i > 0)
                column->addSpacing(10);
            column->addWidget(paymentRow(cardPayments[i], texts));
        }
    }
    return block;
}

// ---- Action grid ----

ActionGrid::ActionGrid(QList<QWidget*> buttons, QWidget* parent) : QWidget(parent), items(std::move(buttons))
{
    setObjectName(QStringLiteral("actionGrid"));
    // Makes the grid the parent, and so the owner, of its buttons. The list keeps plain pointers,
    // so a button must not be deleted on its own while the grid can still measure or be resized.
    for (QWidget* item : items)
        item->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A grid without buttons takes no height, so it leaves no empty band on the page.
    if (items.isEmpty())
        setFixedHeight(0);
}

// Walks the buttons row by row and returns the total height for the width. With place false it
// only measures; with place true it also moves the buttons. Sharing one walk keeps the height
// asked for equal to the height used. No buttons, or a width of zero or less, gives 0 and moves
// nothing.
int ActionGrid::arrange(int width, bool place) const
{
    if (items.isEmpty() || width <= 0)
        return 0;
    constexpr int gap = 8;
    // Fewer columns where a caption would not fit its cell: every button shows its caption whole.
    int widest = 0;
    for (const QWidget* item : items)
        widest = std::max(widest, item->sizeHint().width());
    // Starts from the column count for this width and drops columns until the widest button fits.
    // At width 400 with a widest button of 150, three columns give cells of 128, too narrow, so it
    // goes to two with cells of 196. One column is accepted even if a button is wider than the
    // grid.
    int columns = actionColumns(width);
    while (columns > 1 && (width - (columns - 1) * gap) / columns < widest)
        --columns;
    const int cell = (width - (columns - 1) * gap) / columns;
    const int count = int(items.size());
    // A single button left on the last row takes the full width: the fifth of five in two columns
    // does, while in three columns the last two keep their cells. With one column the remainder is
    // always 0, but each cell already spans the width.
    const bool loneLast = count % columns == 1;
    int y = 0;
    int rowHeight = 0;
    for (int i = 0; i < count; ++i) {
        const int column = i % columns;
        if (column == 0 && i > 0) {
            // Moves past the tallest button of the finished row. The last row has no successor to
            // do this, so the return adds its height: five buttons of 44 in two columns give 104 +
            // 44 = 148.
            y += rowHeight + gap;
            rowHeight = 0;
        }
        const bool full = loneLast && i == count - 1;
        const int w = full ? width : cell;
        // No button is lower than 44. Each keeps its own height, so a lower one sits at the top of
        // its row.
        const int h = std::max(items[i]->sizeHint().height(), 44);
        rowHeight = std::max(rowHeight, h);
        if (place) {
            // Counted from the left, then mirrored for right-to-left layouts so the first button
            // sits at the right edge. With width 400 and cells of 196, column 0 moves from 0 to
            // 204 and column 1 from 204 to 0.
            int x = column * (cell + gap);
            if (layoutDirection() == Qt::RightToLeft)
                x = width - x - w;
            items[i]->setGeometry(full ? 0 : x, y, w, h);
        }
    }
    return y + rowHeight;
}

int ActionGrid::heightForWidth(int width) const { return arrange(width, false); }
// The real width is not known here, so the height is worked out for 600; resizeEvent corrects it
// once the grid has its width.
QSize ActionGrid::sizeHint() const { return QSize(600, arrange(600, false)); }
QSize ActionGrid::minimumSizeHint() const { return QSize(200, 0); }

// Places the buttons for the new width, then asks the parent layout for another pass if the height
// they need differs from the one given. The comparison matters: asking on every resize could keep
// the layout going round without end.
void ActionGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width(), true);
    const int needed = arrange(event->size().width(), false);
    if (needed != height())
        updateGeometry();
}

} // namespace pelvora::prepaid_parts
