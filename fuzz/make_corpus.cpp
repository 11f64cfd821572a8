// Writes the seed corpora with the application's own writers: `make_corpus <fuzz folder>`.
#include "app/auth/local_security_service.h"
#include "app/base/iso_time.h"
#include "app/base/json.h"
#include "app/cards/scan/encrypted_value_envelope.h"
#include "app/cards/scan/offline_card_records.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/temporary_transfer.h"
#include "app/prepaid/prepaid_multipay_nfc.h"
#include "app/prepaid/prepaid_multipay_nfc_queue_service.h"
#include "app/store/service/store_storage.h"

#include <QCoro/QCoroTask>
#include "fuzz_support.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>

using namespace pelvora;

namespace {

QString root;

void seed(const char* target, const char* name, const QByteArray& bytes)
{
    const QString dir = root + QLatin1Char('/') + QLatin1String(target) + QStringLiteral("/corpus");
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus <fuzz folder>\n");
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);
    using namespace std::chrono;
    const TimePoint moment = sys_days(year(2026) / 1 / 2) + hours(3) + minutes(4) + seconds(5) + microseconds(123456);
    seed("iso_time", "utc", QByteArray::fromStdString(isoUtc(moment)));
    seed("iso_time", "local", QByteArray::fromStdString(isoLocal(moment)));
    seed("iso_time", "whole_ms", QByteArray::fromStdString(isoUtc(sys_days(year(1999) / 12 / 31) + milliseconds(1))));
    seed("iso_time", "far_year", QByteArray::fromStdString(isoUtc(sys_days(year(12345) / 6 / 7))));


    seed("card_number", "spaced", QStringLiteral("card 1234 5678 9012 3456, again 1234-5678-9012-3456").toUtf8());
    seed("card_number", "arabic_digits", QStringLiteral(u"رقم ١٢٣٤٥٦٧٨٩٠١٢٣٤٥٦ و ۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶").toUtf8());

    const Json value = Json::parse(R"({"cardNumber":"1234567890123456","amount":25.5,"items":[{"id":1}]})");
    const std::string plain = json::compact(value);
    const auto sealed = EncryptedValueEnvelope::seal(QByteArrayView(plain.data(), qsizetype(plain.size())), fuzzKey());
    seed("envelope", "with_alg", sealed.toText(true).toUtf8());
    seed("envelope", "without_alg", sealed.toText(false).toUtf8());
    seed("envelope", "legacy_plain", QByteArray::fromStdString(plain));

    PrepaidMultipayNfcPayload card;
    card.rawCardNumber = QStringLiteral("9012345678901234");
    card.expiryMonth = 5;
    card.expiryYear = 2027;
    card.label = QStringLiteral(u"بطاقة");
    card.issuedAt = moment;
    const QByteArray cardJson = QByteArray::fromStdString(json::compact(card.toJson()));
    OfflineRedeemQueueEntry redeem;
    redeem.barcode = QStringLiteral("1234567890123456");
    redeem.cardId = QStringLiteral("c1");
    redeem.value = 10;
    redeem.queuedAt = QStringLiteral("2026-01-02T03:04:05.000");
    const Json slot = {{"id", "s1"}, {"token", "t1"}, {"secret", "k1"}, {"expiresAt", "2099-01-01T00:00:00.000Z"}};
    const std::optional<Json> transferCode =
        signOfflineTransferCode(slot, 25.5, moment, Json{{"id", "7"}, {"username", "shop"}});

    seed("service_answer", "nfc_card", "application/json\n" + cardJson);
    seed("service_answer", "redeems", "application/json; charset=utf-8\n"
                                          + QByteArray::fromStdString(json::compact(Json{{"data", Json::array({redeem.toJson()})}})));
    if (transferCode)
        seed("service_answer", "transfer_code", "application/json\n" + QByteArray::fromStdString(json::compact(*transferCode)));

    seed("scan_payload", "nfc_card_json", cardJson);
    seed("scan_payload", "base64url", cardJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    seed("scan_payload", "plain_number", "9012345678901234");
    if (transferCode)
        seed("scan_payload", "transfer_code", QByteArray::fromStdString(json::compact(*transferCode)));

    // The NFC framing of the target: [format][type length][type][payload length, 2 bytes][payload].
    QByteArray frames;
    for (const platform::NdefRecord& record : PrepaidMultipayNfcService::messageFromPayload(card).records) {
        frames += char(record.typeNameFormat);
        frames += char(record.type.size());
        frames += record.type;
        frames += char(record.payload.size() >> 8);
        frames += char(record.payload.size() & 0xff);
        frames += record.payload;
    }
    seed("nfc_message", "card", frames);

    // A notification page in the shape the service answers (the application only reads these).
    const Json page = {{"data",
                        {{"notifications", Json::array({Json{{"id", 1}, {"title", "تم الشحن"}, {"body", "Done\n    at line 3"},
                                                             {"isRead", false}, {"createdAt", isoUtc(moment)}}})},
                         {"pagination", {{"page", 1}, {"totalPages", 3}}}}}};
    seed("notification_page", "page", QByteArray::fromStdString(json::compact(page)));

    // What the offline stores themselves write, sealed under the key the target reads with.
    FuzzPlatform& platform = fuzzSetUp({OfflineCardService::kKeyEntry, StoreStorage::kKeyEntry});
    const OfflineCardService cards;
    QCoro::waitFor(cards.enqueueRedeem(QStringLiteral("u"), redeem.toJson()));
    seed("stored_values", "redeem_queue",
         platform.preferences->getString(OfflineCardService::kQueuePrefix + QStringLiteral("u")).value_or(QString()).toUtf8());
    QCoro::waitFor(StoreStorage::storePendingOperations(QStringLiteral("u"), Json::array({Json{{"id", "op1"}, {"type", "upsert"}}})));
    seed("stored_values", "store_queue",
         platform.preferences->getString(StoreStorage::kQueuePrefix + QStringLiteral("u")).value_or(QString()).toUtf8());
    QCoro::waitFor(PrepaidMultipayNfcQueueService::enqueue(QStringLiteral("u"), Json{{"idempotencyKey", "k1"}, {"amount", 5}}));
    seed("stored_values", "contactless_queue",
         platform.secure->values.value(PrepaidMultipayNfcQueueService::queueKey(QStringLiteral("u"))).toUtf8());
    QCoro::waitFor(OfflineTransferCodeService::mergeSlots(QStringLiteral("u"), {slot}));
    seed("stored_values", "slot_pool",
         platform.secure->values.value(OfflineTransferCodeService::keyPrefix + QStringLiteral("u")).toUtf8());
    QCoro::waitFor(LocalSecurityService::savePin(QStringLiteral("1234")));
    seed("pin_hash", "current", platform.secure->values.value(QStringLiteral("device_pin_hash")).toUtf8());
    // The digest an earlier version kept: SHA-256 of the PIN, in hex.
    seed("pin_hash", "legacy", "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4");

    seed("stored_values", "legacy_list", QByteArray::fromStdString(json::compact(Json::array({redeem.toJson()}))));
    return 0;
}
