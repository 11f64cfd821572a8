/*
 * Builds a card for a support number and carries out its two actions, handing the number to the
 * system's messaging app and copying it. The constructor lays everything out once; afterwards only
 * resizes and changes of layout direction alter it. Whether the buttons are stacked is kept
 * nowhere but in the direction of their box layout. Copying finishes at once, while sending is a
 * detached coroutine that may outlast the card.
 */
#include "app/core/widgets/support_contact_card.h"

#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/detached_task.h"
#include "app/base/async.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/platform/platform.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QUrl>

#include <chrono>

namespace pelvora {

namespace {

constexpr std::chrono::seconds launchLimit{8};
// The mark itself still counts as wide: a card of 400 keeps its buttons in a row, one of 399
// stacks them.
constexpr int stackBelowWidth = 400;

// The support chip: an icon and the title on the selected fill.
QWidget* chip(const QString& title, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("supportChip"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the fill and the rounded corners on the box alone, not on the icon and
    // label inside it.
    box->setStyleSheet(QStringLiteral("#supportChip { background: %1; border-radius: 14px; }").arg(AppTheme::selectedFill.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 5, 14, 5);
    row->setSpacing(6);
    row->addWidget(new IconBadge("support-agent"_icon, AppTheme::primaryTeal, Qt::transparent, 24, 8, box));
    auto* label = AppTheme::label(title, {13, 700, AppTheme::primaryTeal, 0}, box);
    label->setObjectName(QStringLiteral("supportTitle"));
    row->addWidget(label);
    return box;
}

} // namespace

SupportContactCard::SupportContactCard(const QString& title, const QString& phoneNumber, const QString& description,
                                       QWidget* parent)
    : QWidget(parent), phone(phoneNumber)
{
    const AppLocalizer texts = loc(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new PelveraCard(this);
    outer->addWidget(card);
    QVBoxLayout* column = card->contentLayout();
    // No general spacing: the gaps are added one by one, so a card without a description has no
    // gap left over for it.
    column->setSpacing(0);

    auto* chipRow = new QHBoxLayout;
    chipRow->addWidget(chip(title, card));
    chipRow->addStretch(1);
    column->addLayout(chipRow);
    column->addSpacing(14);

    number = new QLabel(phoneNumber, card);
    // Shown literally; otherwise QLabel would guess the format and could read the text as markup.
    number->setTextFormat(Qt::PlainText);
    AppTheme::styleLabel(number, {24, 800, AppTheme::ink, 0});
    number->setObjectName(QStringLiteral("supportPhone"));
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A phone number reads left to right in both languages, standing at the interface's start.
    number->setLayoutDirection(Qt::LeftToRight);
    alignNumber();
    column->addWidget(number);
    if (!description.trimmed().isEmpty()) {
        column->addSpacing(6);
        auto* text = AppTheme::label(description, {14, 500, AppTheme::mutedText, 1.5}, card);
        text->setObjectName(QStringLiteral("supportDescription"));
        text->setWordWrap(true);
        column->addWidget(text);
    }
    column->addSpacing(16);

    buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    buttons->setSpacing(10);
    sms = new PelveraButton(texts.text(QStringLiteral("إرسال SMS"), QStringLiteral("Send SMS")), card);
    sms->setObjectName(QStringLiteral("sendSmsButton"));
    sms->setButtonIcon("sms"_icon);
    sms->setButtonHeight(48);
    // Nothing awaits the task, so the coroutine gets the card as a QPointer and the number by
    // value instead of relying on this.
    sms->setOnPressed([this] { detachTask(sendSms(this, phone)); });
    copy = new PelveraButton(texts.tr(QStringLiteral("widgets_support_contact_card.005")), card);
    copy->setObjectName(QStringLiteral("copyNumberButton"));
    copy->setButtonIcon("copy"_icon);
    copy->setOutlined(true);
    copy->setButtonHeight(48);
    copy->setOnPressed([this] { copyNumber(); });
    buttons->addWidget(sms);
    buttons->addWidget(copy);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

// The label's own direction is fixed left to right, so the side comes from the card's direction.
// AlignAbsolute makes left and right mean the physical sides: in a right-to-left interface the
// number stands at the right edge with its digits still in order.
void SupportContactCard::alignNumber()
{
    number->setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                         Qt::AlignVCenter);
}

void SupportContactCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        alignNumber();
}

bool SupportContactCard::buttonsStacked() const { return buttons->direction() == QBoxLayout::TopToBottom; }

void SupportContactCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool stack = width() < stackBelowWidth;
    // A resize that does not cross the mark ends here. The row starts LeftToRight, so a first
    // width of 500 changes nothing, while 399 turns it and widens both buttons.
    if (stack == buttonsStacked())
        return;
    buttons->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    sms->setButtonWidth(stack ? std::optional<qreal>(PelveraButton::fullWidth) : std::nullopt);
    copy->setButtonWidth(stack ? std::optional<qreal>(PelveraButton::fullWidth) : std::nullopt);
}

QCoro::Task<void> SupportContactCard::sendSms(QPointer<SupportContactCard> card, QString phone)
{
    // The number goes as it is written.
    QUrl uri;
    uri.setScheme(QStringLiteral("sms"));
    uri.setPath(phone);
    bool opened = false;
    try {
        opened = co_await withTimeout(platform::Platform::urlLauncher().openExternal(uri), launchLimit);
    } catch (...) {
        opened = false;
    }
    // The card may have gone during the wait, so the pointer is checked only now. A false result
    // and an exception end in the same error message; a launch that worked shows nothing.
    if (!opened && card)
        AlertHost::showSnack(card, loc(card).tr(QStringLiteral("widgets_support_contact_card.002")),
                             std::chrono::seconds(3), AppAlertType::error);
}

void SupportContactCard::copyNumber()
{
    platform::Platform::clipboard().setText(phone);
    AlertHost::showSnack(this, loc(this).tr(QStringLiteral("widgets_support_contact_card.001")),
                         std::chrono::seconds(3), AppAlertType::success);
}

} // namespace pelvora
