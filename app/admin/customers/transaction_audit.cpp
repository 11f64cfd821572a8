#include "app/admin/customers/transaction_audit.h"

#include "app/admin/customers/customer_page_rules.h"
#include "app/api/currency_formatter.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/icon_badge.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace pelvora {

namespace transaction_audit {

namespace {

QString trimmedText(const Json& map, std::string_view key) { return json::qtext(json::find(map, key)).value_or(QString()).trimmed(); }

QString cardKey(const char* number) { return QStringLiteral("widgets_admin_transaction_audit_card.") + QLatin1String(number); }

// A person placed after the template's own "@": without a leading one of its own.
QString withoutAt(const QString& label) { return label.startsWith(QLatin1Char('@')) ? label.mid(1) : label; }

std::optional<QString> byLabel(const Json& metadata)
{
    return personLabel(metadata, {"byDisplayName", "byFullName", "byAdminDisplayName", "byAdminFullName"},
                       {"byUsername", "byAdminUsername"});
}

std::optional<QString> sourceText(const Json& metadata, const AppLocalizer& texts)
{
    if (std::optional<QString> person =
            personLabel(metadata,
                        {"sourceDisplayName", "sourceFullName", "cardSourceDisplayName", "cardSourceFullName",
                         "senderDisplayName", "buyerDisplayName", "ownerDisplayName", "targetDisplayName"},
                        {"sourceUsername", "cardSourceUsername", "senderUsername", "buyerUsername", "ownerUsername",
                         "targetUsername"}))
        return person;
    const QString type = trimmedText(metadata, "sourceType");
    if (type.isEmpty())
        return std::nullopt;
    const std::pair<const char*, const char*> table[] = {
        {"topup", "screens_transactions_screen.111"},
        {"finance_topup", "screens_transactions_screen.111"},
        {"transfer", "screens_transactions_screen.112"},
        {"card_redeem", "screens_transactions_screen.113"},
        {"redeem_card", "screens_transactions_screen.113"},
        {"card_resell", "screens_transactions_screen.114"},
        {"resell_card", "screens_transactions_screen.114"},
        {"card_print_request", "screens_transactions_screen.106"},
        {"admin_manual_credit", "screens_transactions_screen.107"},
        {"admin_manual_deduction", "screens_transactions_screen.108"},
        {"printing_debt_settlement", "widgets_admin_transaction_audit_card.010"},
        {"prepaid_multipay_card", "screens_transactions_screen.109"},
        {"prepaid_multipay_card_payment", "screens_transactions_screen.110"},
        {"prepaid_multipay_nfc_payment", "screens_transactions_screen.110"},
    };
    for (const auto& [value, key] : table)
        if (type == QLatin1String(value))
            return texts.tr(QLatin1String(key));
    return type;
}

std::optional<QString> cardLine(const Json& metadata, const AppLocalizer& texts)
{
    const QString barcode = trimmedText(metadata, "cardBarcode");
    const QString cardId = trimmedText(metadata, "cardId");
    const std::optional<QString> user =
        personLabel(metadata, {"cardUsedByDisplayName", "scannerDisplayName"}, {"cardUsedByUsername", "scannerUsername"});
    const QString customer = trimmedText(metadata, "cardCustomerName");
    const QString time = trimmedText(metadata, "cardUsedAt");
    if (barcode.isEmpty() && cardId.isEmpty() && customer.isEmpty() && !user)
        return std::nullopt;
    const QString card = !barcode.isEmpty() ? barcode : (!cardId.isEmpty() ? cardId : QStringLiteral("-"));
    QStringList parts{texts.tr(cardKey("038"), {{QStringLiteral("card"), isolate(card)}})};
    if (user)
        parts.append(texts.tr(cardKey("039"), {{QStringLiteral("user"), isolate(*user)}}));
    if (!customer.isEmpty())
        parts.append(texts.tr(cardKey("040"), {{QStringLiteral("customer"), isolate(customer)}}));
    if (!time.isEmpty())
        parts.append(texts.tr(cardKey("041"), {{QStringLiteral("time"), isolate(time)}}));
    return parts.join(QStringLiteral(" - "));
}

std::optional<QString> actorLine(const QString& type, const Json& metadata, const AppLocalizer& texts)
{
    const auto with = [&texts](const char* number, const std::optional<QString>& person) -> std::optional<QString> {
        if (!person)
            return std::nullopt;
        return texts.tr(cardKey(number), {{QStringLiteral("username"), isolate(withoutAt(*person))}});
    };
    const auto pair = [&metadata](const char* role) {
        const std::string name(role);
        const std::string display = name + "DisplayName";
        const std::string full = name + "FullName";
        const std::string user = name + "Username";
        return personLabel(metadata, {display, full}, {user});
    };
    if (type == QLatin1String("redeem_card")) {
        if (const QString customer = trimmedText(metadata, "customerName"); !customer.isEmpty())
            return texts.tr(cardKey("017"), {{QStringLiteral("name"), isolate(customer)}});
        return with("014", byLabel(metadata));
    }
    if (type == QLatin1String("topup") || type == QLatin1String("resell_card") || type == QLatin1String("balance_credit"))
        return with("014", byLabel(metadata));
    if (type == QLatin1String("transfer_out"))
        return with("015", pair("recipient"));
    if (type == QLatin1String("transfer_in"))
        return with("016", pair("sender"));
    if (type == QLatin1String("issue_cards")) {
        if (std::optional<QString> line = with("018", byLabel(metadata)))
            return line;
        const double debt = json::toDouble(json::find(metadata, "usedPrintingDebt")).value_or(0);
        if (debt > 0)
            return texts.tr(cardKey("019"), {{QStringLiteral("amount"), CurrencyFormatter::ils(debt)}});
        return std::nullopt;
    }
    if (type == QLatin1String("app_fee_credit")) {
        if (std::optional<QString> line = with("020", pair("target")))
            return line;
        if (std::optional<QString> line = with("021", pair("source")))
            return line;
        const QString source = trimmedText(metadata, "sourceType");
        const std::pair<const char*, const char*> fees[] = {
            {"topup", "022"}, {"transfer", "023"}, {"card_redeem", "024"}, {"card_resell", "025"}};
        for (const auto& [value, number] : fees)
            if (source == QLatin1String(value))
                return texts.tr(cardKey(number));
        return std::nullopt;
    }
    if (type == QLatin1String("withdrawal_request"))
        return texts.tr(cardKey("026"));
    if (type == QLatin1String("withdrawal_rejected"))
        return texts.tr(cardKey("027"));
    if (type == QLatin1String("withdrawal_completed"))
        return texts.tr(cardKey("028"));
    return std::nullopt;
}

} // namespace

QString filterValue(AdminTransactionAuditFilter filter)
{
    switch (filter) {
    case AdminTransactionAuditFilter::nearBranch:
        return QStringLiteral("near_branch");
    case AdminTransactionAuditFilter::outsideBranches:
        return QStringLiteral("outside_branches");
    case AdminTransactionAuditFilter::all:
        break;
    }
    return QStringLiteral("all");
}

std::optional<QString> personLabel(const Json& metadata, std::initializer_list<std::string_view> displayKeys,
                                   std::initializer_list<std::string_view> usernameKeys)
{
    for (const std::string_view key : displayKeys)
        if (const QString text = trimmedText(metadata, key); !text.isEmpty())
            return text;
    for (const std::string_view key : usernameKeys)
        if (const QString text = trimmedText(metadata, key); !text.isEmpty())
            return text.startsWith(QLatin1Char('@')) ? text : QStringLiteral("@") + text;
    return std::nullopt;
}

int pageCount(qsizetype transactions)
{
    const qsizetype pages = (transactions + perPage - 1) / perPage;
    return int(std::clamp<qsizetype>(pages, 1, 999));
}

Presentation present(const Json& transaction, const AppLocalizer& texts)
{
    Presentation shown;
    const QString type = trimmedText(transaction, "type");
    const double amount = json::toDouble(json::find(transaction, "amount")).value_or(0);
    const double fee = json::toDouble(json::find(transaction, "fee")).value_or(0);
    const QString status = json::qtext(json::find(transaction, "status")).value_or(QStringLiteral("completed"));
    const Json* metaValue = json::find(transaction, "metadata");
    const Json metadata = metaValue && metaValue->is_object() ? *metaValue : Json::object();

    const QString byAmountIcon = amount > 0 ? QStringLiteral("add-circle") : QStringLiteral("remove-circle");
    const QColor byAmountAccent = amount >= 0 ? AppTheme::primaryTeal : AppTheme::amber;
    const QString incoming = QStringLiteral("call-received");
    const QString outgoing = QStringLiteral("call-made");
    struct Row {
        const char* type;
        const char* number;
        QString icon;
        QColor accent;
    };
    const Row rows[] = {
        {"topup", "001", incoming, byAmountAccent},
        {"transfer_out", "002", outgoing, AppTheme::amber},
        {"transfer_in", "003", incoming, byAmountAccent},
        {"redeem_card", "004", incoming, byAmountAccent},
        {"resell_card", "005", outgoing, AppTheme::amber},
        {"issue_cards", "006", QStringLiteral("add-card"), AppTheme::primaryTeal},
        {"withdrawal_request", "007", outgoing, AppTheme::amber},
        {"withdrawal_rejected", "008", QStringLiteral("block"), AppTheme::danger},
        {"withdrawal_completed", "009", byAmountIcon, byAmountAccent},
        {"app_fee_credit", "012", byAmountIcon, byAmountAccent},
    };
    shown.icon = byAmountIcon;
    shown.accent = byAmountAccent;
    if (type.isEmpty()) {
        shown.label = texts.tr(cardKey("013"));
    } else if (type == QLatin1String("balance_credit")) {
        const bool settlement = trimmedText(metadata, "sourceType") == QLatin1String("printing_debt_settlement");
        shown.label = texts.tr(cardKey(settlement ? "010" : "011"));
        shown.icon = incoming;
    } else {
        shown.label = type;
        for (const Row& row : rows)
            if (type == QLatin1String(row.type)) {
                shown.label = texts.tr(cardKey(row.number));
                shown.icon = row.icon;
                shown.accent = row.accent;
            }
    }
    shown.rejected = status == QLatin1String("rejected") || type == QLatin1String("withdrawal_rejected");
    if (shown.rejected) {
        shown.icon = QStringLiteral("block");
        shown.accent = AppTheme::danger;
    }
    const Json* audit = json::find(metadata, "locationAudit");
    shown.nearBranch = audit && audit->is_object() && customer_page::isTrue(*audit, "isNearSupportedBranch");

    const QString time = json::qtext(json::find(transaction, "createdAt")).value_or(QString());
    shown.lines.append(texts.tr(cardKey("032"), {{QStringLiteral("time"), time.isEmpty() ? QStringLiteral("-") : isolate(time)}}));
    if (std::optional<QString> line = actorLine(type, metadata, texts))
        shown.lines.append(*line);
    const std::optional<QString> actor = personLabel(
        metadata,
        {"byDisplayName", "byFullName", "byAdminDisplayName", "byAdminFullName", "actorDisplayName", "actorFullName",
         "approvedByDisplayName", "approvedByFullName", "issuerDisplayName", "issuedByDisplayName",
         "redeemedByDisplayName", "sellerDisplayName", "merchantDisplayName"},
        {"byUsername", "byAdminUsername", "actorUsername", "approvedByUsername", "issuerUsername", "issuedByUsername",
         "redeemedByUsername", "sellerUsername", "merchantUsername"});
    if (actor)
        shown.lines.append(texts.tr(QStringLiteral("screens_transactions_screen.104"), {{QStringLiteral("actor"), isolate(*actor)}}));
    const std::optional<QString> source = sourceText(metadata, texts);
    if (source)
        shown.lines.append(texts.tr(QStringLiteral("screens_transactions_screen.105"), {{QStringLiteral("source"), isolate(*source)}}));
    const std::optional<QString> card = cardLine(metadata, texts);
    if (type == QLatin1String("app_fee_credit") || type == QLatin1String("app_fee_reversal")) {
        QStringList parts;
        if (source)
            parts.append(*source);
        if (std::optional<QString> person = personLabel(metadata, {"sourceDisplayName", "sourceFullName", "cardUsedByDisplayName"},
                                                        {"sourceUsername", "cardUsedByUsername"}))
            parts.append(*person);
        if (card)
            parts.append(*card);
        if (!parts.isEmpty())
            shown.lines.append(texts.tr(cardKey("037"), {{QStringLiteral("source"), parts.join(QStringLiteral(" - "))}}));
    }
    if (card)
        shown.lines.append(*card);
    shown.description = trimmedText(transaction, "description");

    shown.amount = CurrencyFormatter::ils(amount);
    shown.chips.append({texts.tr(cardKey("033")), shown.amount});
    shown.chips.append({texts.tr(cardKey("034")), CurrencyFormatter::ils(fee)});
    if (const QString cardId = trimmedText(transaction, "cardId"); !cardId.isEmpty())
        shown.chips.append({texts.tr(cardKey("035")), cardId});
    if (const QString id = trimmedText(transaction, "id"); !id.isEmpty())
        shown.chips.append({texts.tr(cardKey("036")), id});
    return shown;
}

} // namespace transaction_audit

// ---- The card -----------------------------------------------------------------------------------

AdminTransactionAuditCard::AdminTransactionAuditCard(const Json& transaction, QWidget* parent) : PelveraCard(parent)
{
    setObjectName(QStringLiteral("transactionAuditCard"));
    setShadowLevel(PelveraShadowLevel::soft);
    const AppLocalizer texts = loc(parent ? parent : this);
    const transaction_audit::Presentation shown = transaction_audit::present(transaction, texts);

    iconTile = new IconBadge(shown.icon, shown.accent, AppTheme::withAlpha(shown.accent, 0.12), 46, 14, this);
    iconTile->setObjectName(QStringLiteral("auditIcon"));
    iconTile->setProperty("iconName", shown.icon);
    iconTile->setProperty("accent", shown.accent);

    textColumn = new QWidget(this);
    auto* column = new QVBoxLayout(textColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* heading = new QHBoxLayout;
    QLabel* label = AppTheme::label(shown.label, {15, 800, AppTheme::ink, 0}, textColumn);
    label->setObjectName(QStringLiteral("auditLabel"));
    heading->addWidget(label);
    if (shown.rejected) {
        QLabel* chip = AppTheme::label(texts.tr(QStringLiteral("widgets_admin_transaction_audit_card.029")),
                                       {11, 800, AppTheme::danger, 0}, textColumn);
        chip->setObjectName(QStringLiteral("rejectedChip"));
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;")
                                .arg(AppTheme::withAlpha(AppTheme::danger, 0.1).name(QColor::HexArgb)));
        heading->addWidget(chip);
    }
    heading->addStretch(1);
    column->addLayout(heading);
    for (int i = 0; i < shown.lines.size(); ++i) {
        QLabel* line = AppTheme::label(shown.lines[i], {13, 500, AppTheme::mutedText, 1.3}, textColumn);
        line->setObjectName(QStringLiteral("auditLine%1").arg(i));
        line->setWordWrap(true);
        column->addWidget(line);
    }
    if (!shown.description.isEmpty()) {
        QLabel* description = AppTheme::label(shown.description, AppTheme::body(), textColumn);
        description->setObjectName(QStringLiteral("auditDescription"));
        description->setWordWrap(true);
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 3 + 4);
        column->addWidget(description);
    }
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const auto& [name, value] : shown.chips) {
        auto* chip = new QFrame(textColumn);
        chip->setObjectName(QStringLiteral("auditChip"));
        chip->setStyleSheet(QStringLiteral("#auditChip { background: #F1F5F9; border-radius: 12px; }"));
        chip->setMinimumWidth(120);
        auto* inside = new QVBoxLayout(chip);
        inside->setContentsMargins(10, 6, 10, 6);
        inside->setSpacing(2);
        inside->addWidget(AppTheme::label(name, {11, 600, AppTheme::mutedText, 0}, chip));
        inside->addWidget(AppTheme::label(value, {13, 800, AppTheme::ink, 0}, chip));
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    amountColumn = new QWidget(this);
    auto* right = new QVBoxLayout(amountColumn);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(6);
    QLabel* pill = AppTheme::label(shown.amount, {15, 800, shown.accent, 0}, amountColumn);
    pill->setObjectName(QStringLiteral("auditAmount"));
    pill->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px; padding: 4px 12px;")
                            .arg(AppTheme::withAlpha(shown.accent, 0.12).name(QColor::HexArgb)));
    right->addWidget(pill);
    const QColor placeColour = shown.nearBranch ? AppTheme::primaryTeal : AppTheme::amber;
    auto* place = new QWidget(amountColumn);
    auto* placeRow = new QHBoxLayout(place);
    placeRow->setContentsMargins(0, 0, 0, 0);
    placeRow->setSpacing(4);
    auto* placeIcon = new QLabel(place);
    placeIcon->setPixmap(icons().icon(shown.nearBranch ? "location"_icon : "location-off"_icon, placeColour).pixmap(16, 16));
    placeRow->addWidget(placeIcon);
    QLabel* placeText = AppTheme::label(texts.tr(QStringLiteral("widgets_admin_transaction_audit_card.") +
                                                 QLatin1String(shown.nearBranch ? "030" : "031")),
                                        {12, 700, placeColour, 0}, place);
    placeText->setObjectName(QStringLiteral("auditPlace"));
    placeRow->addWidget(placeText);
    right->addWidget(place);
    right->addStretch(1);

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(iconTile, 0, Qt::AlignTop);
    row->addWidget(textColumn, 1);
    outer = new QBoxLayout(QBoxLayout::LeftToRight);
    outer->setSpacing(12);
    outer->addLayout(row, 1);
    outer->addWidget(amountColumn, 0, Qt::AlignTop);
    contentLayout()->addLayout(outer);
    arrange();
}

void AdminTransactionAuditCard::resizeEvent(QResizeEvent* event)
{
    PelveraCard::resizeEvent(event);
    arrange();
}

void AdminTransactionAuditCard::arrange()
{
    // One row from 640 wide; narrower, the amount column goes under the icon and the texts.
    const bool wideNow = width() >= 640;
    if (arranged && wideNow == wide)
        return;
    wide = wideNow;
    arranged = true;
    outer->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    outer->setAlignment(amountColumn, wide ? Qt::AlignTop : Qt::AlignLeading);
    contentLayout()->setContentsMargins(wide ? QMargins(18, 16, 18, 16) : QMargins(12, 12, 12, 12));
}

} // namespace pelvora
