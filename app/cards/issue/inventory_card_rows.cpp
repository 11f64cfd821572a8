/*
 * Turns issued cards into rows for the record list, and shows one revealed card as a paper ticket
 * in a dialog. A CardRows object serves a whole list: its constructor looks up the shared words,
 * then row assembles one card's table cells, its card face and its search text, with most dates
 * passing through the cache in written. Since row changes that cache, calls on one object must not
 * run at the same time. The cells row makes stand in the order that columns gives the headings, so
 * a change to one needs the same change to the other.
 */
#include "app/cards/issue/inventory_card_rows.h"

#include "app/cards/issue/inventory_rules.h"
#include "app/cards/issue/thermal_card_ticket.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/choice_dialogs.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

namespace pelvora {

namespace {

// The number stays text so that its leading zeros survive: "008" gives
// "screens_inventory_screen.008".
QString key(const char* number) { return QStringLiteral("screens_inventory_screen.") + QLatin1String(number); }

QColor statusColor(CardStatus status)
{
    // Without a default label the compiler can warn when a new status is not handled. Archived
    // breaks out to the return below, which also covers a value outside the enum.
    switch (status) {
    case CardStatus::unused:
        return AppTheme::success;
    case CardStatus::used:
        return AppTheme::danger;
    case CardStatus::archived:
        break;
    }
    return AppTheme::hint;
}

QString statusIcon(CardStatus status)
{
    switch (status) {
    case CardStatus::unused:
        return "credit-card"_icon;
    case CardStatus::used:
        return "check-circle"_icon;
    case CardStatus::archived:
        break;
    }
    return "archive"_icon;
}

// A missing text and one made of blanks both come back empty, so callers need a single isEmpty
// test before they add a line.
QString present(const std::optional<QString>& text) { return text.value_or(QString()).trimmed(); }

} // namespace

QWidget* inventoryInfoChip(const QString& icon, const QString& text, QWidget* parent)
{
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("infoChip"));
    // The #infoChip selector keeps the fill and the radius on the frame; a rule without a selector
    // would also apply to the two labels inside.
    chip->setStyleSheet(QStringLiteral("#infoChip{background:%1; border-radius:10px;}").arg(AppTheme::softFill.name()));
    auto* layout = new QHBoxLayout(chip);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(4);
    auto* picture = new QLabel(chip);
    picture->setPixmap(icons().pixmap(icon, QSize(14, 14), AppTheme::mutedText));
    layout->addWidget(picture);
    layout->addWidget(AppTheme::label(text, {12, 500, AppTheme::mutedText, 1.2}, chip));
    return chip;
}

namespace inventory_rows {

QList<ListColumn> columns(const AppLocalizer& texts)
{
    return {{texts.text(QStringLiteral("البطاقة"), QStringLiteral("Card")), CellKind::Name},
            {texts.text(QStringLiteral("الرقم"), QStringLiteral("Number")), CellKind::Line},
            {texts.text(QStringLiteral("النوع"), QStringLiteral("Kind")), CellKind::Line},
            {texts.text(QStringLiteral("التاريخ"), QStringLiteral("Date")), CellKind::Line},
            {texts.text(QStringLiteral("الحالة"), QStringLiteral("Status")), CellKind::Chip},
            {texts.text(QStringLiteral("إجراءات"), QStringLiteral("Actions")), CellKind::Action}};
}

QString entryLabel(const QString& entry, const AppLocalizer& texts)
{
    if (entry == QLatin1String("print"))
        return texts.tr(key("008"));
    if (entry == QLatin1String("delete"))
        return texts.tr(key("009"));
    if (entry == QLatin1String("transfer"))
        return texts.text(QStringLiteral("نقل لمستخدم آخر"), QStringLiteral("Transfer to another user"));
    // Whatever is not matched above is labelled as the admin delete, so a new entry needs its own
    // branch before this line.
    return texts.text(QStringLiteral("حذف إداري"), QStringLiteral("Admin delete"));
}

// The localizer is kept by reference and must outlive this object. The shared words are fixed here
// while row still asks the localizer for others, so after a change of language a new object is
// needed, or one row would mix two languages.
CardRows::CardRows(const AppLocalizer& texts)
    : texts(texts),
      trial(texts.text(QStringLiteral("تجريبية"), QStringLiteral("Trial"))),
      revealedBadge(texts.text(QStringLiteral("تم عرضها"), QStringLiteral("Revealed"))),
      tapToReveal(texts.text(QStringLiteral("اضغط لعرض البطاقة"), QStringLiteral("Tap to reveal card"))),
      cardRevealed(texts.text(QStringLiteral("تم عرض البطاقة"), QStringLiteral("Card revealed"))),
      expires(texts.text(QStringLiteral("تنتهي"), QStringLiteral("Expires"))),
      appointment(texts.text(QStringLiteral("الموعد"), QStringLiteral("Appointment"))),
      deliveryNote(texts.tr(QStringLiteral("shared.delivery_card_payments_note")))
{
}

const CardRows::Written& CardRows::written(const DateTime& time)
{
    // Doubling the count leaves the lowest bit free for the UTC flag, so equal counts with
    // different flags keep separate entries: 500 becomes 1001 when marked UTC and 1000 when not.
    const qint64 key = time.time.time_since_epoch().count() * 2 + (time.utc ? 1 : 0);
    auto found = dates.find(key);
    if (found == dates.end())
        found = dates.insert(key, {inventory_rules::localDateTime(time), inventory_rules::footerDate(time)});
    return *found;
}

ListRow CardRows::row(const VirtualCard& card, bool revealed)
{
    const QString dot = QStringLiteral(" • ");
    const QString headline = inventory_rules::headline(card, texts);
    const QString kind = inventory_rules::kindLabel(card, texts);
    // Barcode and kind always come first. The card face joins the whole list, while the table cell
    // starts at index 1 because the barcode has its own column; anything put before the barcode
    // would break that split.
    QStringList badges{card.barcode, kind};
    if (card.isTrial()) {
        const QString label = present(card.trialLabel());
        badges.append(label.isEmpty() ? trial : label);
    }
    if (revealed)
        badges.append(revealedBadge);

    // Who the card is for and who handled it.
    QStringList people;
    if (card.isLoadedAsDeliveryForDriver())
        people.append(texts.tr(QStringLiteral("shared.driver_delivery_proxy_note"),
                               {{QStringLiteral("type"), inventory_rules::rawCardTypeLabel(card.resolvedOriginalCardType(), texts)}}));
    if (card.isDelivery())
        people.append(deliveryNote);
    // Names and titles may run in the other direction than the sentence around them; isolating
    // them keeps the neighbouring words and dots in their order.
    if (!present(card.title()).isEmpty())
        people.append(isolate(present(card.title())));
    if (!present(card.ownerUsername).isEmpty())
        people.append(texts.tr(key("037"), {{QStringLiteral("owner"), isolate(present(card.ownerUsername))}}));
    if (!present(card.issuedByUsername).isEmpty())
        people.append(texts.tr(key("038"), {{QStringLiteral("name"), isolate(present(card.issuedByUsername))}}));
    if (!present(card.usedBy).isEmpty())
        people.append(texts.tr(key("039"), {{QStringLiteral("name"), isolate(present(card.usedBy))}}));

    const Written& created = written(card.createdAt);
    QStringList dates{texts.tr(key("040"), {{QStringLiteral("date"), created.full}})};
    if (card.usedAt)
        dates.append(texts.tr(key("041"), {{QStringLiteral("date"), written(*card.usedAt).full}}));
    if (card.validUntil)
        dates.append(expires + QLatin1Char(' ') + written(*card.validUntil).full);
    if (card.isAppointment() && card.appointmentStartsAt())
        dates.append(appointment + QLatin1Char(' ') + inventory_rules::localDateTime(card.appointmentStartsAt()));

    // An unused card is revealed by a tap; the others say what became of them.
    const bool unused = card.status == CardStatus::unused;
    // Being revealed matters only for an unused card: a used or archived one shows its status
    // label and status colour whatever the flag says.
    const QString state = !unused ? inventory_rules::statusLabel(card.status, texts) : revealed ? cardRevealed : tapToReveal;
    const QColor color = revealed && unused ? AppTheme::amber : statusColor(card.status);

    ListRow row;
    // A card without an id is identified by its barcode.
    row.id = card.id.isEmpty() ? card.barcode : card.id;
    // The number beside the state is twice the status value plus one if revealed, so the two forms
    // of a status stay next to each other: status value 1 gives 2 or 3. The last cell is empty and
    // holds the place of the actions column.
    row.cells = {ListCell(headline, card.value),
                 ListCell(card.barcode),
                 ListCell(badges.mid(1).join(dot)),
                 ListCell(created.full, qint64(card.createdAt.time.time_since_epoch().count())),
                 ListCell(state, int(card.status) * 2 + (revealed ? 1 : 0), color),
                 ListCell()};
    row.card.icon = statusIcon(card.status);
    row.card.title = headline;
    // The three lines keep their places: with nobody to name, the middle one is an empty string
    // and the dates stay third.
    row.card.lines = {badges.join(dot), people.join(dot), dates.join(dot)};
    row.card.chip = state;
    row.card.chipColor = color;
    row.card.figure = created.day;
    if (card.isTrial())
        row.card.border = AppTheme::withAlpha(AppTheme::amber, 0.4);
    // Only the barcode goes into the search text; names, titles and dates seen in the row are not
    // part of it.
    row.searchText = card.barcode.toLower();
    return row;
}

// Looks up the shared words again on each call and drops the date cache afterwards; for a list,
// keep one CardRows instead.
ListRow cardRow(const VirtualCard& card, bool revealed, const AppLocalizer& texts) { return CardRows(texts).row(card, revealed); }

} // namespace inventory_rows

// The card and the name are taken by value so that they live in the coroutine while the dialog is
// open, and the QPointer turns null if its widget is destroyed meanwhile.
QCoro::Task<void> showInventoryCardPreview(QPointer<QWidget> context, VirtualCard card, QString displayName)
{
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = choice_dialogs::frame(QStringLiteral("cardPreviewDialog"), QString(), 380, &column,
                                                  choice_dialogs::Texts::ByLanguage, context);
    column->addWidget(new ThermalCardTicket(card, displayName, displayName, dialog), 0, Qt::AlignHCenter);
    auto* close = new PelveraButton(QStringLiteral("إغلاق"), dialog);
    close->setObjectName(QStringLiteral("closePreviewButton"));
    close->setOutlined(true);
    close->setButtonIcon("close"_icon);
    close->setOnPressed([dialog] { dialog->reject(); });
    column->addWidget(close);
    // The content has to be complete before this point, as the coroutine waits here for the
    // dialog. The result is not read, so every way of closing ends the same.
    co_await AlertHost::runDialog(context, dialog, true);
}

} // namespace pelvora
