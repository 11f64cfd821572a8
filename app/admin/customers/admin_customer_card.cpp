/*
 * Builds one customer's card for the customer list: a top line with icon, name, contact and an
 * optional mark and menu, and chips below it. All of it happens in the constructor, which reads
 * the customer's JSON once and keeps no copy, so a changed customer needs a new card. The rules
 * for account kind, status, contact line and balance colour come from customer_list, while two
 * local helpers supply the texts and the chips. Presses leave through the callbacks handed in; the
 * card itself sends no request.
 */
#include "app/admin/customers/admin_customer_card.h"

#include "app/admin/customers/customer_list_rules.h"
#include "app/api/currency_formatter.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/pelvera_card.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace pelvora {

namespace {

// The number is the last part of the text's key: "009" looks up
// "widgets_admin_admin_customer_card.009" in the localizer found for the context widget.
QString cardText(const QWidget* context, const char* number)
{
    return loc(context).tr(QStringLiteral("widgets_admin_admin_customer_card.") + QLatin1String(number));
}

// The chip carries the given name and its value label the name plus "Value", so "balanceChip"
// holds "balanceChipValue". The colour goes to the value only; the caption stays muted.
QWidget* infoChip(const QString& label, const QString& value, const QColor& color, const QString& name, QWidget* parent)
{
    auto* chip = new QWidget(parent);
    chip->setObjectName(name);
    auto* column = new QVBoxLayout(chip);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(2);
    column->addWidget(AppTheme::label(label, {12, 500, AppTheme::mutedText, 0}, chip));
    auto* shown = AppTheme::label(value, {14, 800, color, 0}, chip);
    shown->setObjectName(name + QStringLiteral("Value"));
    column->addWidget(shown);
    return chip;
}

} // namespace

AdminCustomerCard::AdminCustomerCard(const Json& customer, std::function<void()> open,
                                     std::function<void()> onResendCredentials, std::function<void()> onSendOtp,
                                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("customerCardBox"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new PelveraCard(this);
    card->setObjectName(QStringLiteral("customerCard"));
    // The card opens the customer as a button would: by the pointer, or by Enter or Space once Tab
    // has reached it.
    card->setOnTap(std::move(open));
    outer->addWidget(card);
    QVBoxLayout* content = card->contentLayout();
    content->setSpacing(10);

    const bool admin = customer_list::isAdminAccount(customer);
    const QString status = customer_list::verificationStatus(customer);
    auto* top = new QHBoxLayout;
    top->addWidget(new IconBadge(admin ? "supervised-user"_icon : "person"_icon, AppTheme::primaryTeal,
                                 AppTheme::selectedFill, 44, 14, card));
    auto* names = new QVBoxLayout;
    // The trimmed username is handed to fromMap as the fallback; a missing username makes that
    // fallback an empty text.
    const QString fallback = json::qtext(json::find(customer, "username")).value_or(QString()).trimmed();
    auto* name = AppTheme::label(UserDisplayName::fromMap(customer, fallback), {16, 800, AppTheme::ink, 0}, card);
    name->setObjectName(QStringLiteral("nameLine"));
    // Long names and contact lines wrap: the card takes half the list's width, never more.
    name->setWordWrap(true);
    names->addWidget(name);
    auto* contact = AppTheme::label(customer_list::contactLine(customer), {13, 500, AppTheme::mutedText, 0}, card);
    contact->setObjectName(QStringLiteral("contactLine"));
    // The contact line reads left to right even on a right-to-left page. Direction and alignment
    // go together, because Qt mirrors AlignLeft under a right-to-left layout.
    contact->setLayoutDirection(Qt::LeftToRight);
    contact->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    contact->setWordWrap(true);
    names->addWidget(contact);
    top->addLayout(names, 1);
    if (status == QLatin1String("approved")) {
        auto* mark = new QLabel(card);
        mark->setObjectName(QStringLiteral("verifiedMark"));
        mark->setPixmap(icons().icon("verified"_icon, AppTheme::success).pixmap(20, 20));
        top->addWidget(mark);
    }
    // An empty callback would throw when its action is triggered, so each entry is added only for
    // a callback that is set, and with neither there is no menu button at all.
    if (onResendCredentials || onSendOtp) {
        auto* more = new QToolButton(card);
        more->setObjectName(QStringLiteral("cardMenu"));
        more->setIcon(icons().icon("more-vert"_icon, AppTheme::ink));
        more->setAutoRaise(true);
        more->setPopupMode(QToolButton::InstantPopup);
        more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        // setMenu does not take ownership, so the button is made the menu's parent and deletes it
        // along with itself.
        auto* menu = new QMenu(more);
        if (onResendCredentials)
            menu->addAction(cardText(this, "009"), this, onResendCredentials)->setObjectName(QStringLiteral("resendCredentials"));
        if (onSendOtp)
            menu->addAction(cardText(this, "010"), this, onSendOtp)->setObjectName(QStringLiteral("sendOtp"));
        more->setMenu(menu);
        top->addWidget(more);
    }
    content->addLayout(top);

    // The chips go on to a second line when the card is too narrow for all of them.
    auto* chipsBox = new QWidget(card);
    chipsBox->setObjectName(QStringLiteral("cardChips"));
    auto* chips = new FlowLayout(chipsBox, 8, 8);
    const double balance = json::toDouble(json::find(customer, "balance")).value_or(0);
    chips->addWidget(infoChip(cardText(this, "004"), CurrencyFormatter::ils(balance), customer_list::balanceColor(balance),
                              QStringLiteral("balanceChip"), card));
    if (admin) {
        // A roleLabel that is missing or only spaces gives way to the general administrator text.
        // The chip is named "statusChip" in both branches, since it takes the same place in the
        // row.
        QString role = json::qtext(json::find(customer, "roleLabel")).value_or(QString()).trimmed();
        if (role.isEmpty())
            role = loc(this).tr(QStringLiteral("shared.role_admin"));
        chips->addWidget(infoChip(cardText(this, "005"), role, AppTheme::primaryTeal, QStringLiteral("statusChip"), card));
    } else {
        // "approved" picks text "001", "pending" picks "002", and any other status, such as
        // "rejected", picks "003". Only "approved" is coloured; the rest share the muted colour,
        // so the text alone tells them apart.
        const char* number = status == QLatin1String("approved") ? "001" : status == QLatin1String("pending") ? "002" : "003";
        chips->addWidget(infoChip(cardText(this, "006"), cardText(this, number),
                                  status == QLatin1String("approved") ? AppTheme::success : AppTheme::mutedText,
                                  QStringLiteral("statusChip"), card));
    }
    // Green needs a profit above zero: 12.5 is shown as success, while 0, a loss or a missing
    // value, which counts as 0, is muted.
    const double profit = json::toDouble(json::find(customer, "adminProfitTotal")).value_or(0);
    chips->addWidget(infoChip(cardText(this, "011"), CurrencyFormatter::ils(profit),
                              profit > 0 ? AppTheme::success : AppTheme::mutedText, QStringLiteral("profitChip"), card));
    chips->addWidget(infoChip(loc(this).tr(QStringLiteral("screens_admin_customers_screen.055")),
                              customer_list::formatCreatedAt(customer), AppTheme::mutedText, QStringLiteral("createdChip"), card));
    content->addWidget(chipsBox);
}

} // namespace pelvora
