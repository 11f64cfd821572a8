#include "app/api/response_text.h"
#include "app/api/virtual_card.h"
#include "app/auth/app_permissions.h"
#include "app/base/json.h"
#include "app/cards/scan/offline_card_records.h"
#include "app/cards/scan/temporary_transfer.h"
#include "app/core/app_localizer.h"
#include "app/core/user_display_name.h"
#include "app/support/support_ticket_records.h"
#include "app/wallet/wallet_rules.h"
#include "app/cards/scan/prepaid_multipay_nfc.h"
#include "fuzz_support.h"

#include <QLocale>

#include <cstdlib>
#include <stdexcept>

// The text tables are resources of the static library: nothing pulls them in by itself.
static bool loadTexts()
{
    Q_INIT_RESOURCE(texts);
    return true;
}

using namespace pelvora;

namespace {

// Every field reader on every value, as the typed records use them.
void readAll(const Json& value)
{
    json::toInt(value);
    json::toInt(value, json::Commas::Drop);
    json::toDouble(value, json::Commas::AsPoint);
    json::toBool(value);
    if (value.is_string())
        json::qtext(value);
    if (value.is_structured()) {
        for (const Json& element : value)
            readAll(element);
    }
}

// A user or customer as the screens show it.
void users(const Json& user)
{
    UserDisplayName::fromMap(user);
    UserDisplayName::initialFromMap(user, QStringLiteral("?"));
}

// The balance workspace of a user, and a page of a statement or a review queue.
void wallets(const Json& object)
{
    static const bool tables = loadTexts();
    (void)tables;
    static const AppLocalizer texts{QLocale(QLocale::Arabic)};
    balanceActions(object, true);
    balanceOverviewTiles(object, texts);
    balanceAuditChips(object);
    const Json* summary = json::find(object, "summary");
    adminProfitSummary(object, summary ? *summary : object, texts);
    for (const int requested : {1, 3})
        readQueuePage(object, requested);
    if (const Json* pagination = json::find(object, "pagination"))
        statementPaging(*pagination, 2);
    walletNumber(object, "amount");
    walletNumber(object, "balance");
}

// A support ticket and its chat, and the attachments the customer may save.
void tickets(const Json& object)
{
    try {
        support::ticketOf(object);
    } catch (const std::exception&) {
        // no "ticket" object: the refusal the screens show
    }
    for (const Json& entry : support::chatTimeline(object)) {
        support::deliveryOf(entry);
        support::isCustomerMessageExact(entry);
        support::isCustomerMessageFolded(entry);
        support::isCustomerAttachment(entry);
    }
    for (const Json& attachment : support::recordsOf(object, "attachments")) {
        support::isImageAttachment(attachment);
        support::formatBytes(attachment);
        const support::SavedName saved = support::savedNameFor(attachment);
        if (saved.baseName.isEmpty() || saved.baseName.contains(QLatin1Char('/')) || saved.baseName.contains(QLatin1Char('\\')))
            std::abort();
    }
    support::noticeTicketId(object);
    support::concernsSupportTickets(object);
}

void records(const Json& object)
{
    VirtualCard::fromMap(object);
    OfflineRedeemQueueEntry::fromJson(object).toJson();
    OfflineRedeemHistoryEntry::fromJson(object);
    OfflineUnknownCardLookup::fromJson(object).toJson();
    PrepaidMultipayNfcPayload::fromCard(object).toJson();
    AppPermissions::fromUser(object);
    users(object);
    wallets(object);
    tickets(object);
    // The documented refusals: another payload type, or a field of the wrong type.
    try {
        PrepaidMultipayNfcPayload::fromJson(object).toJson();
    } catch (const PrepaidMultipayNfcError&) {
    }
    try {
        PrepaidMultipayNfcPaymentAuthorization::fromJson(object).toJson();
    } catch (const PrepaidMultipayNfcError&) {
    }
    try {
        TemporaryTransferPayload::fromMap(object);
    } catch (const std::invalid_argument&) {
    }
}

} // namespace

// A service answer: the content type on the first line, the body after it; decoded by its
// charset, parsed, and read into every record type the service sends (objects, lists of them,
// and the usual "data" wrapper).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QString contentType = QString::fromLatin1(input.left(newline < 0 ? 0 : newline));
    const QByteArray body = newline < 0 ? input : input.mid(newline + 1);
    QString text;
    try {
        text = decodeResponseText(contentType, body);
    } catch (const ResponseDecodingError&) {
        return 0;
    }
    const std::optional<Json> answer = json::parse(text.toUtf8());
    if (!answer)
        return 0;
    readAll(*answer);
    const Json* wrapped = json::find(*answer, "data");
    for (const Json* value : {&*answer, wrapped}) {
        if (!value)
            continue;
        if (value->is_object())
            records(*value);
        if (value->is_array()) {
            for (const Json& element : *value) {
                if (element.is_object())
                    records(element);
            }
        }
    }
    return 0;
}
