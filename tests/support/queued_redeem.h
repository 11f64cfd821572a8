#pragma once

#include "app/cards/scan/offline_card_records.h"

namespace pelvora::test {

// A queue entry of a redeem made offline, of 10, for the card `barcode` (its id "id-" + barcode)
// and with the queueId "q-" + barcode.
inline Json queuedRedeem(const char* barcode)
{
    OfflineRedeemQueueEntry entry;
    entry.barcode = QString::fromLatin1(barcode);
    entry.cardId = QStringLiteral("id-") + entry.barcode;
    entry.value = 10;
    entry.customerName = QStringLiteral("Shop");
    entry.queuedAt = QStringLiteral("2025-03-01T10:00:00.000");
    entry.queueId = QStringLiteral("q-") + entry.barcode;
    return entry.toJson();
}

} // namespace pelvora::test
