/*
 * Turns one raw wallet entry into everything a list row and its details page show.
 * presentTransaction reads the JSON into a LedgerTransaction, then has small helpers choose the
 * label, icon, colour, sentences and figures, and finally lines these up as detail rows. The
 * helpers mostly branch on the type string and look up names in the metadata; an empty optional
 * from a helper means that its row is left out. The listing argument decides where the ledger and
 * the statement part ways. Nothing is kept between calls except two constant lookup objects, so
 * the same entry, listing and texts give the same result.
 */
#include "app/wallet/transaction_presentation.h"

#include "app/api/currency_formatter.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/wallet/wallet_rules.h"

#include <QRegularExpression>

#include <cmath>

namespace pelvora {

namespace {

// Numbers under this prefix and under ledgerKey's belong to separate groups of texts: card("014")
// and ledgerKey("014") are different keys. Several functions below mix both, so check the helper
// as well as the number when changing a text.
QString card(const char* number) { return QStringLiteral("widgets_admin_transaction_audit_card.") + QLatin1String(number); }
QString ledgerKey(const char* number) { return QStringLiteral("screens_transactions_screen.") + QLatin1String(number); }

// A key that is missing or can't be read as a number gives 0, so callers can compare the result
// directly.
double number(const Json& object, std::string_view key) { return json::toDouble(json::find(object, key)).value_or(0); }

// A metadata value in its text form, trimmed; blank counts as absent.
std::optional<QString> metaText(const Json& metadata, std::string_view key)
{
    // The value is read as text whatever its JSON type, as far as qtext can convert it; a failed
    // conversion counts as absent.
    const std::optional<QString> value = json::qtext(json::find(metadata, key));
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The source type exactly as sent, for the two rules that compare it untrimmed.
QString rawSourceType(const Json& metadata) { return json::qtext(json::find(metadata, "sourceType")).value_or(QString()); }

// Absent becomes the empty string, which matches none of the known types, so callers compare
// without testing first.
QString trimmedSourceType(const Json& metadata) { return metaText(metadata, "sourceType").value_or(QString()); }

// The party label in a sentence: exactly one "@" comes from the sentence itself.
QString withoutAt(const QString& label) { return label.startsWith(QLatin1Char('@')) ? label.mid(1) : label; }

// An absent party passes straight through as an absent sentence. That lets callers try one party
// after another with a plain if.
std::optional<QString> partySentence(const AppLocalizer& texts, const char* key, const std::optional<QString>& party)
{
    if (!party)
        return std::nullopt;
    // The "@" is taken off before isolate is applied, since withoutAt looks only at the very first
    // character. Isolating the name keeps one written in the other direction from reordering the
    // sentence around it.
    return texts.tr(card(key), {{QStringLiteral("username"), isolate(withoutAt(*party))}});
}

// Matches the exact spellings only. An unknown origin gives no line at all, whereas
// sourceTypeLabel shows an unknown type as sent.
std::optional<QString> feeOriginLine(const QString& sourceType, const AppLocalizer& texts)
{
    if (sourceType == QLatin1String("topup"))
        return texts.tr(card("022"));
    if (sourceType == QLatin1String("transfer"))
        return texts.tr(card("023"));
    if (sourceType == QLatin1String("card_redeem"))
        return texts.tr(card("024"));
    if (sourceType == QLatin1String("card_resell"))
        return texts.tr(card("025"));
    return std::nullopt;
}

std::optional<QString> customerLine(const Json& metadata, const AppLocalizer& texts)
{
    const std::optional<QString> name = metaText(metadata, "customerName");
    if (!name)
        return std::nullopt;
    return texts.tr(card("017"), {{QStringLiteral("name"), isolate(*name)}});
}

// The parties both listings name the same way.
std::optional<QString> byParty(const Json& m)
{
    // The order of the keys is their priority, and all display names come before any user name.
    // With byUsername "omar" and byAdminFullName "Lina" the result is "Lina", although byUsername
    // names the more direct party.
    return transaction_text::partyLabel(m, {"byDisplayName", "byFullName", "byAdminDisplayName", "byAdminFullName"},
                                        {"byUsername", "byAdminUsername"});
}
std::optional<QString> recipientParty(const Json& m)
{
    return transaction_text::partyLabel(m, {"recipientDisplayName", "recipientFullName"}, {"recipientUsername"});
}
std::optional<QString> senderParty(const Json& m)
{
    return transaction_text::partyLabel(m, {"senderDisplayName", "senderFullName"}, {"senderUsername"});
}
std::optional<QString> targetParty(const Json& m)
{
    return transaction_text::partyLabel(m, {"targetDisplayName", "targetFullName"}, {"targetUsername"});
}
std::optional<QString> sourceParty(const Json& m)
{
    return transaction_text::partyLabel(m, {"sourceDisplayName", "sourceFullName"}, {"sourceUsername"});
}

std::optional<QString> performedByLine(const Json& m)
{
    // The lists run from the general "by" keys to the roles of particular movements. Adding a key
    // in the middle changes who is named on entries that carry several of them.
    if (std::optional<QString> label = transaction_text::partyLabel(
            m,
            {"byDisplayName", "byFullName", "byName", "byAdminDisplayName", "byAdminFullName", "actorDisplayName",
             "actorFullName", "approvedByDisplayName", "approvedByFullName", "issuerDisplayName", "issuedByDisplayName",
             "redeemedByDisplayName", "sellerDisplayName", "merchantDisplayName"},
            {"byUsername", "byAdminUsername", "actorUsername", "approvedByUsername", "issuerUsername", "issuedByUsername",
             "redeemedByUsername", "sellerUsername", "merchantUsername"}))
        return label;
    // The bare username key does not say which role it stands for, so it is read only when none of
    // the keys above holds text.
    return transaction_text::partyLabel(m, {}, {"username"});
}

std::optional<QString> sourceLine(const Json& m, TransactionListing listing, const AppLocalizer& texts)
{
    // The two lists differ in one place: the ledger reads the cardSource keys where the statement
    // reads the cardUsedBy keys. For one and the same entry the two listings can therefore name
    // different sources.
    const std::optional<QString> party =
        listing == TransactionListing::ledger
            ? transaction_text::partyLabel(m,
                                           {"sourceDisplayName", "sourceFullName", "cardSourceDisplayName",
                                            "cardSourceFullName", "senderDisplayName", "buyerDisplayName",
                                            "ownerDisplayName", "targetDisplayName"},
                                           {"sourceUsername", "cardSourceUsername", "senderUsername", "buyerUsername",
                                            "ownerUsername", "targetUsername"})
            : transaction_text::partyLabel(m,
                                           {"sourceDisplayName", "sourceFullName", "cardUsedByDisplayName",
                                            "senderDisplayName", "buyerDisplayName", "ownerDisplayName",
                                            "targetDisplayName"},
                                           {"sourceUsername", "cardUsedByUsername", "senderUsername", "buyerUsername",
                                            "ownerUsername", "targetUsername"});
    if (party)
        return party;
    // Without a named party the source falls back to the kind of movement, and with a blank source
    // type there is no source row.
    const QString sourceType = trimmedSourceType(m);
    if (sourceType.isEmpty())
        return std::nullopt;
    return transaction_text::sourceTypeLabel(sourceType, listing, texts);
}

// The ledger's related party: the first party present, whatever the type.
std::optional<QString> ledgerActorLine(const QString& type, const Json& m, const AppLocalizer& texts)
{
    // The order settles entries that name several parties: one with both a recipient and a sender
    // is told by its recipient. The type has no say in which party wins.
    if (auto line = partySentence(texts, "015", recipientParty(m)))
        return line;
    if (auto line = partySentence(texts, "016", senderParty(m)))
        return line;
    if (auto line = partySentence(texts, "020", targetParty(m)))
        return line;
    if (auto line = partySentence(texts, "021", sourceParty(m)))
        return line;
    // Here the type only picks the wording: issue_cards uses text 018, everything else 014, with
    // the same party in both.
    if (auto line = partySentence(texts, type == QLatin1String("issue_cards") ? "018" : "014", byParty(m)))
        return line;
    if (auto line = customerLine(m, texts))
        return line;
    return feeOriginLine(trimmedSourceType(m), texts);
}

// The statement's related party: chosen by the type first.
std::optional<QString> statementActorLine(const QString& type, const Json& m, const AppLocalizer& texts)
{
    if (type == QLatin1String("topup") || type == QLatin1String("redeem_card") || type == QLatin1String("resell_card")
        || type == QLatin1String("balance_credit")) {
        // The person who performed the movement comes first and the customer's name is the
        // fallback. No other party in the metadata is looked at for these types.
        if (auto line = partySentence(texts, "014", byParty(m)))
            return line;
        return customerLine(m, texts);
    }
    // Returned even when absent: an outgoing transfer without a recipient gets no related party
    // rather than falling through to another one.
    if (type == QLatin1String("transfer_out"))
        return partySentence(texts, "015", recipientParty(m));
    if (type == QLatin1String("transfer_in"))
        return partySentence(texts, "016", senderParty(m));
    if (type == QLatin1String("issue_cards"))
        return partySentence(texts, "018", byParty(m));
    if (type == QLatin1String("app_fee_credit")) {
        // A fee names the party it was charged to, then the party it came from, and only without
        // either tells the kind of movement behind it.
        if (auto line = partySentence(texts, "020", targetParty(m)))
            return line;
        if (auto line = partySentence(texts, "021", sourceParty(m)))
            return line;
        return feeOriginLine(trimmedSourceType(m), texts);
    }
    // The withdrawal steps have fixed sentences that take no name, so their related party is
    // present whatever the metadata holds.
    if (type == QLatin1String("withdrawal_request"))
        return texts.tr(card("026"));
    if (type == QLatin1String("withdrawal_rejected"))
        return texts.tr(card("027"));
    if (type == QLatin1String("withdrawal_completed"))
        return texts.tr(card("028"));
    return std::nullopt;
}

// Joins who did it and where it came from into one line. With performedBy "@omar" and source
// "@omar" there is one part; with source "@lina" there are two, divided by a middle dot.
std::optional<QString> trailLine(const std::optional<QString>& performedBy, const std::optional<QString>& actor,
                                 const std::optional<QString>& source, const AppLocalizer& texts)
{
    QStringList parts;
    if (performedBy)
        parts << texts.tr(ledgerKey("104"), {{QStringLiteral("actor"), isolate(*performedBy)}});
    // Comparing with an absent performedBy counts as different, so a source on its own is still
    // shown.
    if (source && source != performedBy)
        parts << texts.tr(ledgerKey("105"), {{QStringLiteral("source"), isolate(*source)}});
    // The actor is only a stand-by for when both others are absent. It is added as it is because
    // it is already a finished sentence, not a bare name to be put into one.
    if (parts.isEmpty() && actor)
        parts << *actor;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<QString> cardLine(const Json& m, const AppLocalizer& texts)
{
    // The barcode is preferred, and the card's id is read only when the barcode is absent or
    // blank.
    std::optional<QString> number = metaText(m, "cardBarcode");
    if (!number)
        number = metaText(m, "cardId");
    const std::optional<QString> usedBy =
        transaction_text::partyLabel(m, {"cardUsedByDisplayName", "scannerDisplayName"}, {"cardUsedByUsername", "scannerUsername"});
    const std::optional<QString> customer = metaText(m, "cardCustomerName");
    const std::optional<QString> usedAt = metaText(m, "cardUsedAt");
    // Collecting the parts first and joining them afterwards leaves no stray " - " where one is
    // missing. An entry without card data gives no line, and so no card row.
    QStringList parts;
    if (number)
        parts << texts.tr(card("038"), {{QStringLiteral("card"), isolate(*number)}});
    if (usedBy)
        parts << texts.tr(card("039"), {{QStringLiteral("user"), isolate(*usedBy)}});
    if (customer)
        parts << texts.tr(card("040"), {{QStringLiteral("customer"), isolate(*customer)}});
    if (usedAt)
        parts << texts.tr(card("041"), {{QStringLiteral("time"), isolate(*usedAt)}});
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" - "));
}

// For the known types the text is made from the type, the metadata and the fee, and the entry's
// own description is not quoted. Other types, transfers and top-ups among them, get their
// description back with the currency marks taken out.
QString descriptionText(const LedgerTransaction& t, const AppLocalizer& texts)
{
    const Json& m = t.metadata;
    if (t.type == QLatin1String("withdrawal_request")) {
        // The title is tried first, and once it counts as having a value the type label is not
        // read, even if the title trims to nothing. An empty destination selects the sentence
        // without one.
        QString destination;
        if (const Json* title = json::find(m, "destinationTitle"); json::hasValue(title))
            destination = json::qtext(*title).trimmed();
        else if (const Json* label = json::find(m, "destinationTypeLabel"); json::hasValue(label))
            destination = json::qtext(*label).trimmed();
        if (destination.isEmpty())
            return texts.tr(ledgerKey("088"));
        return texts.tr(ledgerKey("087"), {{QStringLiteral("destination"), isolate(destination)}});
    }
    if (t.type == QLatin1String("withdrawal_rejected"))
        return texts.tr(ledgerKey("089"));
    if (t.type == QLatin1String("withdrawal_completed"))
        return texts.tr(ledgerKey("090"));
    if (t.type == QLatin1String("issue_cards")) {
        // A count is told only from 1 upwards: a quantity of 5 gives text 091 with "5", while 0, a
        // negative or an unreadable quantity gives the plain text 092.
        const std::optional<std::int64_t> quantity = json::toInt(json::find(m, "quantity"));
        if (!quantity || *quantity < 1)
            return texts.tr(ledgerKey("092"));
        return texts.tr(ledgerKey("091"), {{QStringLiteral("count"), QString::number(*quantity)}});
    }
    // The fee selects between two wordings; exactly 0 takes the one used without a fee.
    if (t.type == QLatin1String("redeem_card"))
        return texts.tr(ledgerKey(t.fee > 0 ? "093" : "094"));
    if (t.type == QLatin1String("resell_card"))
        return texts.tr(ledgerKey(t.fee > 0 ? "095" : "096"));
    if (t.type == QLatin1String("app_fee_credit")) {
        const QString source = trimmedSourceType(m);
        if (source == QLatin1String("topup"))
            return texts.tr(ledgerKey("097"));
        if (source == QLatin1String("transfer"))
            return texts.tr(ledgerKey("098"));
        // The source is accepted in both word orders, as the entry type spells it and as
        // feeOriginLine does.
        if (source == QLatin1String("redeem_card") || source == QLatin1String("card_redeem"))
            return texts.tr(ledgerKey("099"));
        if (source == QLatin1String("resell_card") || source == QLatin1String("card_resell"))
            return texts.tr(ledgerKey("100"));
        return texts.tr(ledgerKey("101"));
    }
    QString cleaned = t.description;
    // The marks go first and the blanks are closed up afterwards, because each removal can leave
    // two spaces side by side: "Paid 20 ILS cash" becomes "Paid 20  cash" and then "Paid 20 cash".
    // The match is case-sensitive.
    cleaned.remove(QStringLiteral("\u20AA")).remove(QStringLiteral("شيكل")).remove(QStringLiteral("ILS"));
    // Static, so the pattern is set up once and not for each row of a list.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    cleaned.replace(blanks, QStringLiteral(" "));
    return cleaned.trimmed();
}

// Unlike the optional lines, this one has a text for every type: one that is not listed is told by
// the sign of its balance change, and a change of 0 counts as incoming.
QString confirmationText(const LedgerTransaction& t, const AppLocalizer& texts)
{
    const QString& type = t.type;
    if (type == QLatin1String("transfer_out"))
        return texts.tr(ledgerKey("073"));
    if (type == QLatin1String("transfer_in"))
        return texts.tr(ledgerKey("074"));
    if (type == QLatin1String("withdrawal_request"))
        return texts.tr(ledgerKey("075"));
    if (type == QLatin1String("withdrawal_rejected"))
        return texts.tr(ledgerKey("079"));
    if (type == QLatin1String("withdrawal_completed"))
        return texts.tr(ledgerKey("080"));
    if (type == QLatin1String("topup") || type == QLatin1String("balance_credit"))
        return texts.tr(ledgerKey(rawSourceType(t.metadata) == QLatin1String("printing_debt_settlement") ? "081" : "076"));
    // Any part paid through printing debt, however small, selects text 082; a missing figure reads
    // as 0 and gives 083.
    if (type == QLatin1String("issue_cards"))
        return texts.tr(ledgerKey(number(t.metadata, "usedPrintingDebt") > 0 ? "082" : "083"));
    if (type == QLatin1String("redeem_card"))
        return texts.tr(ledgerKey("084"));
    if (type == QLatin1String("resell_card"))
        return texts.tr(ledgerKey("085"));
    if (type == QLatin1String("app_fee_credit"))
        return texts.tr(ledgerKey("086"));
    return texts.tr(ledgerKey(t.balanceDelta >= 0 ? "077" : "078"));
}

} // namespace

LedgerTransaction LedgerTransaction::read(const Json& entry)
{
    // Each field has a fallback, so an entry lacking some keys still gives a complete record and
    // nothing is reported. A new field needs a fallback here too.
    LedgerTransaction t;
    t.type = json::qtext(json::find(entry, "type")).value_or(QString());
    t.balanceDelta = number(entry, "balanceDelta");
    t.amount = number(entry, "amount");
    t.fee = number(entry, "fee");
    t.previousBalance = number(entry, "previousBalance");
    t.balanceAfter = number(entry, "balanceAfter");
    t.createdAt = json::qtext(json::find(entry, "createdAt")).value_or(QStringLiteral("-"));
    t.description = json::qtext(json::find(entry, "description")).value_or(QString());
    t.id = json::qtext(json::find(entry, "id")).value_or(QString());
    // Metadata of another kind, such as null or an array, is ignored and the empty object from the
    // declaration stays. The helpers can then look up keys without checking what they were given.
    if (const Json* metadata = json::find(entry, "metadata"); metadata && metadata->is_object())
        t.metadata = *metadata;
    return t;
}

namespace transaction_text {

std::optional<QString> partyLabel(const Json& metadata, std::initializer_list<std::string_view> displayNameKeys,
                                  std::initializer_list<std::string_view> usernameKeys)
{
    // The first list is gone through completely before the second is opened, so a user name is
    // used only when no display name has text.
    for (std::string_view key : displayNameKeys)
        if (std::optional<QString> name = metaText(metadata, key))
            return name;
    // Both "omar" and "@omar" come out as "@omar". partySentence takes the sign off again, whereas
    // the trail line and the detail rows show it.
    for (std::string_view key : usernameKeys)
        if (std::optional<QString> name = metaText(metadata, key))
            return name->startsWith(QLatin1Char('@')) ? *name : QLatin1Char('@') + *name;
    return std::nullopt;
}

QString typeLabel(const QString& type, const Json& metadata, const AppLocalizer& texts)
{
    static const QList<std::pair<QString, const char*>> labels{
        {QStringLiteral("topup"), "001"},          {QStringLiteral("transfer_out"), "002"},
        {QStringLiteral("transfer_in"), "003"},    {QStringLiteral("redeem_card"), "004"},
        {QStringLiteral("resell_card"), "005"},    {QStringLiteral("issue_cards"), "006"},
        {QStringLiteral("withdrawal_request"), "007"}, {QStringLiteral("withdrawal_rejected"), "008"},
        {QStringLiteral("withdrawal_completed"), "009"}, {QStringLiteral("app_fee_credit"), "012"}};
    // Kept out of the table because this type alone has two labels, chosen by the metadata.
    if (type == QLatin1String("balance_credit"))
        return texts.tr(card(rawSourceType(metadata) == QLatin1String("printing_debt_settlement") ? "010" : "011"));
    // The comparison is exact: " topup" with a leading space matches nothing here and is shown as
    // sent at the end.
    for (const auto& [name, key] : labels)
        if (type == name)
            return texts.tr(card(key));
    if (type.trimmed().isEmpty())
        return texts.tr(card("013"));
    return type;
}

// Gives a readable name for a source type and falls back to the raw value, so the result is blank
// only for a blank input. The order matters: "admin_manual_credit" is text 107 in the ledger, but
// the statement returns before that test and shows the raw word.
QString sourceTypeLabel(const QString& sourceType, TransactionListing listing, const AppLocalizer& texts)
{
    const auto is = [&sourceType](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (sourceType == QLatin1String(name))
                return true;
        return false;
    };
    if (is({"topup", "finance_topup"}))
        return texts.tr(ledgerKey("111"));
    if (is({"transfer"}))
        return texts.tr(ledgerKey("112"));
    if (is({"card_redeem", "redeem_card"}))
        return texts.tr(ledgerKey("113"));
    if (is({"card_resell", "resell_card"}))
        return texts.tr(ledgerKey("114"));
    if (is({"card_print_request"}))
        return texts.tr(ledgerKey("106"));
    // The statement knows only the types above and shows any other as sent.
    if (listing == TransactionListing::statement)
        return sourceType;
    if (is({"admin_manual_credit"}))
        return texts.tr(ledgerKey("107"));
    if (is({"admin_manual_deduction"}))
        return texts.tr(ledgerKey("108"));
    if (is({"printing_debt_settlement"}))
        return texts.tr(card("010"));
    if (is({"prepaid_multipay_card"}))
        return texts.tr(ledgerKey("109"));
    if (is({"prepaid_multipay_card_payment", "prepaid_multipay_nfc_payment"}))
        return texts.tr(ledgerKey("110"));
    return sourceType;
}

QString icon(const QString& type, double balanceDelta, TransactionListing listing)
{
    // A known type decides before the sign does, so a transfer_out keeps the outgoing arrow even
    // with a positive change.
    if (type == QLatin1String("transfer_out") || type == QLatin1String("withdrawal_request")
        || type == QLatin1String("resell_card"))
        return "call-made"_icon;
    if (type == QLatin1String("transfer_in") || type == QLatin1String("topup") || type == QLatin1String("balance_credit")
        || type == QLatin1String("redeem_card"))
        return "call-received"_icon;
    if (type == QLatin1String("issue_cards"))
        return "add-card"_icon;
    if (listing == TransactionListing::statement && type == QLatin1String("withdrawal_rejected"))
        return "block"_icon;
    return balanceDelta >= 0 ? "add-circle"_icon : "remove-circle"_icon;
}

// Takes no listing, so a movement has the same colour in both. The groups are not those of icon: a
// topup with a negative change has the incoming arrow but is amber, because topup is not named
// here and the sign decides.
QColor accentColor(const QString& type, double balanceDelta)
{
    if (type == QLatin1String("transfer_out") || type == QLatin1String("withdrawal_request")
        || type == QLatin1String("resell_card"))
        return kWalletAmber;
    if (type == QLatin1String("issue_cards"))
        return AppTheme::primaryTeal;
    if (type == QLatin1String("withdrawal_rejected"))
        return AppTheme::danger;
    return balanceDelta >= 0 ? AppTheme::success : kWalletAmber;
}

QString signedAmount(double balanceDelta)
{
    // The sign is written here and the formatter gets the absolute value, otherwise a negative
    // amount would carry two signs. A change of 0 is shown with "+".
    return (balanceDelta >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + CurrencyFormatter::ils(std::fabs(balanceDelta));
}

} // namespace transaction_text

// The steps build on each other: the trail line needs the performer, source and related party, and
// the detail rows copy the confirmation, accent and figures. A value set after the rows are made
// would not reach them.
TransactionPresentation presentTransaction(const Json& entry, TransactionListing listing, const AppLocalizer& texts)
{
    const LedgerTransaction t = LedgerTransaction::read(entry);
    const Json& m = t.metadata;
    TransactionPresentation p;
    p.label = transaction_text::typeLabel(t.type, m, texts);
    p.icon = transaction_text::icon(t.type, t.balanceDelta, listing);
    p.accent = transaction_text::accentColor(t.type, t.balanceDelta);
    p.signedAmount = transaction_text::signedAmount(t.balanceDelta);
    p.createdAt = t.createdAt;
    p.confirmation = confirmationText(t, texts);
    p.source = sourceLine(m, listing, texts);
    p.card = cardLine(m, texts);
    // Tests the description as sent, even for types whose text ignores it: an issue_cards entry
    // without a description gets no description row, whatever its quantity.
    if (!t.description.trimmed().isEmpty())
        p.description = descriptionText(t, texts);
    if (listing == TransactionListing::ledger) {
        p.performedBy = performedByLine(m);
        p.relatedParty = ledgerActorLine(t.type, m, texts);
        p.trailLine = trailLine(p.performedBy, p.relatedParty, p.source, texts);
    } else {
        p.relatedParty = statementActorLine(t.type, m, texts);
    }

    // The order is relied on below, where the detail rows pick the figures by index.
    p.figures = {{texts.tr(ledgerKey("063")), CurrencyFormatter::ils(t.previousBalance), std::nullopt},
                 {texts.tr(ledgerKey("064")), CurrencyFormatter::ils(t.amount), std::nullopt},
                 {texts.tr(ledgerKey("065")), CurrencyFormatter::ils(t.fee), std::nullopt},
                 {texts.tr(ledgerKey("066")), CurrencyFormatter::ils(t.balanceAfter), std::nullopt}};
    // The signed change is put between the fee and the final balance, so the rows read as a sum
    // from top to bottom. The last figure is rebuilt from its label and value to give it a colour
    // of its own.
    p.detailRows = {{texts.tr(ledgerKey("068")), p.confirmation, p.accent}, p.figures[0], p.figures[1], p.figures[2],
                    {texts.tr(ledgerKey("069")), p.signedAmount, p.accent},
                    {p.figures[3].label, p.figures[3].value, AppTheme::primaryTeal}};
    const auto addRow = [&p](const char* key, const std::optional<QString>& value, const AppLocalizer& texts) {
        if (value)
            p.detailRows.append({texts.tr(ledgerKey(key)), *value, std::nullopt});
    };
    // Only the order differs: the ledger puts the source before the related party, the statement
    // after it.
    if (listing == TransactionListing::ledger) {
        addRow("102", p.performedBy, texts);
        addRow("103", p.source, texts);
        addRow("070", p.relatedParty, texts);
    } else {
        addRow("070", p.relatedParty, texts);
        addRow("103", p.source, texts);
    }
    addRow("115", p.card, texts);
    addRow("071", p.description, texts);
    // An id is always a string here, empty when absent, so it is tested for blanks instead of for
    // presence. It is shown untrimmed.
    if (!t.id.trimmed().isEmpty())
        addRow("072", t.id, texts);
    return p;
}

} // namespace pelvora
