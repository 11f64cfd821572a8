#pragma once

#include "app/base/iso_time.h"
#include "app/base/json.h"
#include "app/auth/encrypted_value_envelope.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <string>

namespace pelvora {

// The repair shop's orders: the "maintenance" section of the user's store snapshot and the store
// operations (entity "maintenance") that change it. Holds no state; every change goes through the
// store's queue, so it is applied locally at once and synchronised with the rest of the store.
class MaintenanceOrders {
public:
    struct Refs {
        std::optional<QString> orderClientRef;
        std::optional<QString> orderId;
        std::optional<QString> partClientRef;
        std::optional<QString> partId;
    };

    // Checks the action against the working section, then queues it and applies it locally. The
    // first broken rule fails with StoreStateError; nothing is queued or changed then.
    static QCoro::Task<void> queueMaintenance(QString action, Json payload, Refs refs, QString userId);
    // The working snapshot's section; an empty object when there is none.
    static QCoro::Task<Json> getMaintenanceSnapshot(QString userId);
    // The section of a working snapshot read elsewhere; an empty object when there is none.
    static Json sectionOf(const Json& snapshot);
    // The service's section becomes the confirmed snapshot's, and the working snapshot is rebuilt by
    // replaying the queue over it, so changes still waiting stay visible. With `before` (the
    // confirmedMark taken before the section was requested), a section that arrives after the
    // confirmed snapshot was written meanwhile (an acknowledgement with a fresher section) is
    // dropped rather than written over it.
    static QCoro::Task<void> cacheMaintenanceSnapshot(QString userId, Json section,
                                                      std::optional<StoredRowMark> before = std::nullopt);
    // The change mark of the user's confirmed snapshot.
    static StoredRowMark confirmedMark(const QString& userId);

    // ---- the rules, on a section the caller gives (each throws StoreStateError) ----
    static void validateOperation(const Json& section, const std::string& action, const Json& payload,
                                  const std::optional<std::string>& orderClientRef,
                                  const std::optional<std::string>& orderId);
    static void validateStock(const Json& section, const Json& payload);

    // The local effect of one operation on a store snapshot, in place.
    static void applyLocalMaintenance(Json& snapshot, const Json& operation);
    static void recalculateOrder(Json& order);
    // Summary and technician rows from the section's own orders, on the settable clock.
    static void refreshReports(Json& section);

    // ---- presentation shared by the screen and the export ----
    // Arabic in both languages; an unknown code is itself, an empty one "-".
    static QString statusLabel(const QString& code);
    static bool isActive(const QString& status);
    static QByteArray ordersCsv(const Json& orders);
    // "maintenance_" and the local date of `now`.
    static QString csvFileBaseName(TimePoint now);
};

} // namespace pelvora
