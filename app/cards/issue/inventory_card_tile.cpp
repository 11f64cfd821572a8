/*
 * Draws one issued card as a bordered tile: a status icon, the card's texts and an optional menu
 * button, with a footer of chips below a divider. The constructor builds all of this once from its
 * own copy of the card, so a changed card or a new revealed state needs a new tile. The tile
 * carries out no action itself: a left click on an unused card emits tapped, and a menu choice
 * emits actionChosen with the entry's name. Later resizes only rearrange the header, between a row
 * and a stack, as the width crosses stackBelow.
 */
#include "app/cards/issue/inventory_card_tile.h"

#include "app/cards/issue/inventory_rules.h"
#include "app/cards/issue/thermal_card_ticket.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/choice_dialogs.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/pelvera_button.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_inventory_screen.") + QLatin1String(number); }

// One colour serves for both parts of a badge: the text takes it in full and the background takes
// it at 12 percent opacity.
QLabel* badge(const QString& text, const QColor& color, const QString& name)
{
    auto* label = AppTheme::label(text, {12, 700, color, 1.2});
    label->setObjectName(name);
    QColor tint = color;
    tint.setAlphaF(0.12f);
    // HexArgb writes the alpha into the colour name; the plain name would drop it and give a solid
    // fill in the same colour as the text, which could then not be read.
    label->setStyleSheet(QStringLiteral("background:%1; border-radius:9px; padding:2px 8px;").arg(tint.name(QColor::HexArgb)));
    return label;
}

QColor statusColor(CardStatus status)
{
    switch (status) {
    case CardStatus::unused:
        return AppTheme::success;
    case CardStatus::used:
        return AppTheme::danger;
    case CardStatus::archived:
        break;
    }
    // Reached by archived cards, and by a value outside the enum, so the function returns a colour
    // on every path.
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

// Blank text counts as absent: a name of two spaces comes back empty and its line or chip is left
// out.
QString present(const std::optional<QString>& text) { return text.value_or(QString()).trimmed(); }

QWidget* chipRow(const QList<QWidget*>& chips)
{
    // The row has no parent yet, so the caller must put it in a layout. The chips become children
    // of the row as they are added, and the stretch after them takes the spare width so that they
    // keep their natural size.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget* chip : chips)
        layout->addWidget(chip);
    layout->addStretch(1);
    return row;
}

} // namespace

// With a null parent the chip belongs to the caller until a layout adopts it, which is how the
// tile uses it for its footer and its body.
QWidget* inventoryInfoChip(const QString& icon, const QString& text, QWidget* parent)
{
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("infoChip"));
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

// The card and the menu are moved into shown and entries, so the body must read the members and
// not the parameters. They are also set before buildBody runs, which depends on shown.
InventoryCardTile::InventoryCardTile(VirtualCard card, bool revealed, QStringList menu, const AppLocalizer& texts,
                                     QWidget* parent)
    : QWidget(parent), shown(std::move(card)), entries(std::move(menu))
{
    setObjectName(QStringLiteral("inventoryCardTile"));
    // A plain QWidget subclass does not paint a style sheet's background and border by itself;
    // with this attribute it does.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#inventoryCardTile{background:white; border:1px solid %1; border-radius:18px;}")
                      .arg(AppTheme::line.name()));
    // The hand cursor promises a reaction to a click, so this condition has to match the status
    // test in mouseReleaseEvent.
    if (shown.status == CardStatus::unused)
        setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(10);

    // Kept as a member because resizeEvent changes its direction. The header starts in the wide
    // form, with the icon first, then the text, then the menu button.
    head = new QBoxLayout(QBoxLayout::LeftToRight);
    head->setSpacing(12);
    const QColor color = statusColor(shown.status);
    QColor tint = color;
    tint.setAlphaF(0.12f);
    auto* square = new IconBadge(statusIcon(shown.status), color, tint, 52, 14, this);
    square->setObjectName(QStringLiteral("statusSquare"));
    head->addWidget(square, 0, Qt::AlignTop);
    head->addWidget(buildBody(texts, revealed), 1);
    // Without entries no button is made and menuButton is not assigned; resizeEvent tests it
    // before moving anything.
    if (!entries.isEmpty()) {
        auto* more = new PelveraButton(QString(), this);
        more->setObjectName(QStringLiteral("cardMenuButton"));
        more->setButtonIcon("more-vert"_icon);
        more->setOutlined(true);
        auto* menu = new QMenu(more);
        menu->setObjectName(QStringLiteral("cardMenu"));
        for (const QString& entry : entries) {
            // Three names have their own words and anything else is labelled as the admin delete,
            // so a new entry needs a branch before the last one.
            const QString label = entry == QLatin1String("print")    ? texts.tr(key("008"))
                                  : entry == QLatin1String("delete") ? texts.tr(key("009"))
                                  : entry == QLatin1String("transfer")
                                      ? texts.text(QStringLiteral("نقل لمستخدم آخر"), QStringLiteral("Transfer to another user"))
                                      : texts.text(QStringLiteral("حذف إداري"), QStringLiteral("Admin delete"));
            QAction* action = menu->addAction(label);
            action->setObjectName(QStringLiteral("menu_") + entry);
            // The entry is captured by value, since the loop is long over when the action fires.
            // The signal carries the entry's name and not its translated label, so receivers do
            // not depend on the language.
            connect(action, &QAction::triggered, this, [this, entry] { emit actionChosen(entry); });
        }
        // popup returns at once, where exec would run a nested event loop. The point is the
        // button's lower left corner in screen coordinates, so the menu opens just below it.
        more->setOnPressed([more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
        head->addWidget(more, 0, Qt::AlignTop);
        menuButton = more;
    }
    // Adding the header to the column makes the body, which was created without a parent, a child
    // of the tile.
    column->addLayout(head);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::line.name()));
    column->addWidget(divider);
    QList<QWidget*> footer{inventoryInfoChip("calendar"_icon, inventory_rules::footerDate(shown.createdAt))};
    // Only unused cards answer a tap, so only they get this chip; a used or archived card has none
    // even when revealed is true.
    if (shown.status == CardStatus::unused) {
        QWidget* reveal = revealed
                              ? inventoryInfoChip("eye"_icon, texts.text(QStringLiteral("تم عرض البطاقة"), QStringLiteral("Card revealed")))
                              : inventoryInfoChip("touch-app"_icon,
                                                  texts.text(QStringLiteral("اضغط لعرض البطاقة"), QStringLiteral("Tap to reveal card")));
        reveal->setObjectName(QStringLiteral("revealChip"));
        footer.append(reveal);
    }
    if (!present(shown.usedBy).isEmpty())
        footer.append(inventoryInfoChip("person"_icon, isolate(present(shown.usedBy))));
    column->addWidget(chipRow(footer));
}

// Stacks the texts from the headline down to the chips and leaves out optional lines that have
// nothing to say. The returned widget has no parent, so the caller must place it in a layout.
QWidget* InventoryCardTile::buildBody(const AppLocalizer& texts, bool revealed)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("cardTileBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    // The alignment keeps a line at its natural width on the side where reading starts; without it
    // a badge's background would stretch over the whole column.
    const auto add = [column](QWidget* line) { column->addWidget(line, 0, Qt::AlignLeading); };
    auto* value = AppTheme::label(inventory_rules::headline(shown, texts), AppTheme::sectionTitle());
    value->setObjectName(QStringLiteral("cardHeadline"));
    add(value);
    add(AppTheme::label(shown.barcode, {14, 600, AppTheme::mutedText, 1.2}));
    add(badge(inventory_rules::kindLabel(shown, texts), AppTheme::primaryTeal, QStringLiteral("kindBadge")));
    if (shown.isTrial()) {
        const QString trial = present(shown.trialLabel());
        add(badge(trial.isEmpty() ? texts.text(QStringLiteral("تجريبية"), QStringLiteral("Trial")) : trial, AppTheme::amber,
                  QStringLiteral("trialBadge")));
    }
    if (shown.isLoadedAsDeliveryForDriver()) {
        auto* note = AppTheme::label(texts.tr(QStringLiteral("shared.driver_delivery_proxy_note"),
                                              {{QStringLiteral("type"),
                                                inventory_rules::rawCardTypeLabel(shown.resolvedOriginalCardType(), texts)}}),
                                     {12, 600, AppTheme::primaryTeal, 1.3});
        note->setObjectName(QStringLiteral("driverNote"));
        note->setWordWrap(true);
        // Added without an alignment, unlike the other lines, so that the note gets the full width
        // and wraps where the column ends.
        column->addWidget(note);
    }
    if (revealed)
        add(badge(texts.text(QStringLiteral("تم عرضها"), QStringLiteral("Revealed")), AppTheme::amber,
                  QStringLiteral("revealedBadge")));
    if (shown.isDelivery())
        add(AppTheme::label(texts.tr(QStringLiteral("shared.delivery_card_payments_note")), {12, 600, AppTheme::success, 1.3}));
    if (!present(shown.title()).isEmpty())
        add(AppTheme::label(present(shown.title()), AppTheme::body()));
    if (!present(shown.ownerUsername).isEmpty())
        add(AppTheme::label(texts.tr(key("037"), {{QStringLiteral("owner"), isolate(present(shown.ownerUsername))}}),
                            AppTheme::caption()));
    QList<QWidget*> chips;
    if (!present(shown.issuedByUsername).isEmpty())
        chips.append(inventoryInfoChip("person"_icon, texts.tr(key("038"), {{QStringLiteral("name"), isolate(present(shown.issuedByUsername))}})));
    if (!present(shown.usedBy).isEmpty())
        chips.append(inventoryInfoChip("person"_icon, texts.tr(key("039"), {{QStringLiteral("name"), isolate(present(shown.usedBy))}})));
    // The creation date has no condition, so the grid below holds at least one chip.
    chips.append(inventoryInfoChip("calendar"_icon,
                                   texts.tr(key("040"), {{QStringLiteral("date"), inventory_rules::localDateTime(shown.createdAt)}})));
    if (shown.usedAt)
        chips.append(inventoryInfoChip("check-circle"_icon,
                                       texts.tr(key("041"), {{QStringLiteral("date"), inventory_rules::localDateTime(shown.usedAt)}})));
    if (shown.validUntil)
        chips.append(inventoryInfoChip("hourglass"_icon, texts.text(QStringLiteral("تنتهي"), QStringLiteral("Expires")) +
                                                             QLatin1Char(' ') + inventory_rules::localDateTime(shown.validUntil)));
    // Both tests are needed, because an appointment card may have no start time.
    if (shown.isAppointment() && shown.appointmentStartsAt())
        chips.append(inventoryInfoChip("clock"_icon, texts.text(QStringLiteral("الموعد"), QStringLiteral("Appointment")) +
                                                         QLatin1Char(' ') +
                                                         inventory_rules::localDateTime(shown.appointmentStartsAt())));
    auto* row = new QWidget;
    auto* flow = new QGridLayout(row);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(6);
    // Fills the grid two to a row: index 3 goes to row 1, column 1, and index 4 starts row 2.
    for (int i = 0; i < chips.size(); ++i)
        flow->addWidget(chips[i], i / 2, i % 2, Qt::AlignLeading);
    // Column 2 stays empty and is the only one that stretches, so it takes the spare width and the
    // two chip columns stay together.
    flow->setColumnStretch(2, 1);
    column->addWidget(row);
    return body;
}

// The click counts on release and only inside the tile, so a press can be taken back by dragging
// off before letting go. The event's position is relative to this widget, as rect is.
void InventoryCardTile::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && shown.status == CardStatus::unused && rect().contains(event->position().toPoint()))
        emit tapped();
}

void InventoryCardTile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool narrow = width() < stackBelow;
    // Nothing moves until the limit is crossed, which spares a new layout on each resize step. A
    // width equal to stackBelow still counts as wide.
    if (narrow == stacked)
        return;
    stacked = narrow;
    // Stacked, the menu stands first at the top end, then the icon, then the text.
    head->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (menuButton) {
        // The button leaves its old place before it is inserted again, so that the layout holds it
        // once. removeWidget does not delete it; it stays a child of the tile.
        head->removeWidget(menuButton);
        if (stacked)
            head->insertWidget(0, menuButton, 0, Qt::AlignTrailing);
        else
            head->addWidget(menuButton, 0, Qt::AlignTop);
    }
    // Finds the status icon. Stacked with a menu, the button has taken index 0 and the icon is at
    // 1; wide or without a menu, the icon is at 0. If the order above changes, this index must
    // follow, or another item gets the alignment.
    head->itemAt(stacked && menuButton ? 1 : 0)->setAlignment(stacked ? Qt::AlignLeading : Qt::AlignTop);
}

QCoro::Task<void> showInventoryCardPreview(QPointer<QWidget> context, VirtualCard card, QString displayName)
{
    // Stays null until frame sets it to the layout that takes the dialog's content, so nothing can
    // be added before that call.
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = choice_dialogs::frame(QStringLiteral("cardPreviewDialog"), QString(), 380, &column,
                                                  choice_dialogs::Texts::ByLanguage, context);
    column->addWidget(new ThermalCardTicket(card, displayName, displayName, dialog), 0, Qt::AlignHCenter);
    auto* close = new PelveraButton(QStringLiteral("إغلاق"), dialog);
    close->setObjectName(QStringLiteral("closePreviewButton"));
    close->setOutlined(true);
    close->setButtonIcon("close"_icon);
    // The button is a child of the dialog and cannot outlive it, so the captured pointer is valid
    // whenever the button is pressed.
    close->setOnPressed([dialog] { dialog->reject(); });
    column->addWidget(close);
    // The coroutine is suspended here while the ticket is shown. Nothing follows, so closing the
    // dialog has no further effect in this function.
    co_await AlertHost::runDialog(context, dialog, true);
}

} // namespace pelvora
