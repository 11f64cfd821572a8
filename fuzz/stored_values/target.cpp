#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/temporary_transfer.h"
#include "app/debtbook/debt_book_service.h"
#include "app/external_transfers/external_transfer_offline_service.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/cards/scan/prepaid_multipay_nfc_queue_service.h"
#include "app/store/service/store_storage.h"
#include "fuzz_support.h"

#include <QCoro/QCoroTask>

using namespace pelvora;

namespace {

const QString kUser = QStringLiteral("u");

QStringList keyEntries()
{
    return {OfflineCardService::kKeyEntry, StoreStorage::kKeyEntry, DebtBookService::kKeyEntry};
}

// Everything an offline store reads back at start-up and on its screens.
QCoro::Task<void> readEverything()
{
    const OfflineCardService cards;
    co_await cards.offlineOverview(kUser);
    co_await cards.getRevealedCards(kUser);
    co_await cards.recordUnknownOfflineScan(kUser, QStringLiteral("1234"));
    co_await StoreStorage::getSnapshot(kUser, StoreStorage::Read::Strict);
    co_await StoreStorage::getPendingOperations(kUser, StoreStorage::Read::Strict);
    co_await StoreStorage::preserveConfirmedMaintenance(kUser, Json::object());
    co_await OfflineTransferCodeService::getSlots(kUser);
    co_await PrepaidMultipayNfcQueueService::getPending(kUser);
    // The debt book and the external transfers read their stored texts through these (their
    // services' requests stay out of the fuzz build).
    platform::Preferences& preferences = platform::Platform::preferences();
    DebtBookService::bookFromStored(
        co_await DebtBookService::storedCodec().decodeObject(preferences.getString(DebtBookService::kSnapshotPrefix + kUser)));
    co_await DebtBookService::storedCodec().decodeList(preferences.getString(DebtBookService::kQueuePrefix + kUser));
    platform::SecureStorage& secure = platform::Platform::secureStorage();
    ExternalTransferOfflineService::queueFromStored(co_await secure.read(ExternalTransferOfflineService::queuePrefix + kUser));
    ExternalTransferOfflineService::snapshotFromStored(
        co_await secure.read(ExternalTransferOfflineService::snapshotPrefix + kUser));
}

QCoro::Task<bool> readEverythingCaught()
{
    try {
        co_await readEverything();
    } catch (const std::exception&) {
        // a store may refuse with its own error; only a crash or a sanitizer report is a finding
    }
    co_return true;
}

} // namespace

// The input is the stored text of every offline value of one user, in the preferences and in
// secure storage, as a damaged or foreign file would leave it: plain (legacy) JSON or an envelope.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPlatform& platform = fuzzSetUp(keyEntries());
    const QString stored = QString::fromUtf8(fuzzText(data, size));
    platform.preferences->values.clear();
    for (const QString& prefix :
         {OfflineCardService::kCachePrefix, OfflineCardService::kSettingsPrefix, OfflineCardService::kQueuePrefix,
          OfflineCardService::kRejectedPrefix, OfflineCardService::kHistoryPrefix, OfflineCardService::kUnknownPrefix,
          OfflineCardService::kRevealedPrefix, OfflineCardService::kScanAttemptsPrefix, StoreStorage::kSnapshotPrefix,
          StoreStorage::kConfirmedPrefix, StoreStorage::kQueuePrefix, DebtBookService::kSnapshotPrefix,
          DebtBookService::kQueuePrefix})
        platform.preferences->values.insert(prefix + kUser, stored);
    platform.secure->values.insert(OfflineTransferCodeService::keyPrefix + kUser, stored);
    platform.secure->values.insert(PrepaidMultipayNfcQueueService::queueKey(kUser), stored);
    platform.secure->values.insert(ExternalTransferOfflineService::queuePrefix + kUser, stored);
    platform.secure->values.insert(ExternalTransferOfflineService::snapshotPrefix + kUser, stored);
    QCoro::waitFor(readEverythingCaught());
    return 0;
}
