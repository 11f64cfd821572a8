#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace pelvora {

// The last online card list of one user, kept in secure storage so the cards screen can show it
// without a connection.
struct PrepaidOfflineSnapshot {
    QList<Json> cards; // never empty
    QList<Json> payments;
    bool nfcEnabled = false;
    bool canUsePrepaidCards = false;
    bool canAcceptPrepaidPayments = false;
    bool canUsePrepaidNfc = false;
    std::optional<QString> cachedAt;
};

// One record per user, checked against the user who asks. Keeps no state; storage failures reach
// the caller, every unreadable record reads as none.
class PrepaidMultipayOfflineCacheService {
public:
    static inline const QString legacyKey = QStringLiteral("prepaid_multipay_cards_offline_cache_v1");
    static constexpr int storedPayments = 20;

    // None for a user id that is blank once trimmed.
    static std::optional<QString> keyForUser(const QString& userId);

    // Writes nothing without a key or without cards (an older record stays).
    static QCoro::Task<void> save(QString userId, QList<Json> cards, QList<Json> payments, bool nfcEnabled,
                                  bool canAcceptPrepaidPayments, bool canUsePrepaidNfc);
    // Also removes the old record that all users shared.
    static QCoro::Task<std::optional<PrepaidOfflineSnapshot>> load(QString userId);
};

} // namespace pelvora
