#pragma once

#include "app/api/api_service.h"
#include "app/base/iso_time.h"
#include "app/base/json.h"
#include "app/store/service/store_local_rules.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pelvora {

// A synchronisation run that left operations queued after one of them failed.
class StoreManagementSyncException : public std::runtime_error {
public:
    explicit StoreManagementSyncException(const QString& message)
        : std::runtime_error(message.toStdString()), text(message) {}
    QString message() const { return text; }

private:
    QString text;
};

struct StoreWorkspaceRequest {
    QString name;
    QString businessType;
    QString currency;
    bool publicEnabled = false;
    QString publicName;
    QString publicDescription;
    QString publicOrderMode;
    double publicMinOrderTotal = 0;
};

struct StoreProductRequest {
    QString clientRef;
    QString name;
    QString baseUnit;
    std::optional<QString> sku;
    double minimumStock = 0;
    double defaultSalePrice = 0;
    Json units = Json::array();
    bool publicVisible = false;
    bool publicAllowOnlineSale = false;
    std::optional<double> publicMaxQuantity;
    std::optional<QString> serverId;
};

struct StoreWarehouseRequest {
    QString name;
    QString code;
    std::optional<QString> clientRef;
    bool isActive = true;
    std::optional<bool> isDefault;
    QString notes;
    std::optional<QString> serverId;
};

struct StorePartyRequest {
    QString name;
    QString phone;
    QString partyType;
    double creditLimit = 0;
    std::optional<QString> debtBookCustomerId;
    std::optional<QString> clientRef;
    QString notes;
    std::optional<QString> serverId;
};

struct StorePaymentMethodRequest {
    QString name;
    std::int64_t sortOrder = 0;
    bool isActive = true;
    std::optional<QString> id;
    std::optional<QString> clientRef;
};

struct StorePaymentRequest {
    QString actorUserId;
    QString actorName;
    QString direction;
    double amount = 0;
    QString method;
    std::optional<QString> invoiceId;
    std::optional<QString> invoiceClientRef;
    std::optional<QString> partyId;
    std::optional<QString> partyClientRef;
    std::optional<QString> paymentMethodId;
    std::optional<QString> paymentMethodClientRef;
    std::optional<QString> clientRef;
    QString notes;
    std::optional<TimePoint> occurredAt;
    std::optional<QString> reference;
};

struct StoreStockAdjustmentRequest {
    QString actorUserId;
    QString actorName;
    QString clientRef;
    double targetQuantity = 0;
    std::optional<QString> productId;
    std::optional<QString> productClientRef;
    std::optional<QString> warehouseId;
    std::optional<QString> warehouseClientRef;
    std::optional<QString> productUnitId;
    std::optional<QString> unitClientRef;
    std::optional<double> unitCost;
    bool deferUntilNoPendingInvoices = false;
};

struct StoreTransferRequest {
    QString fromWarehouseId;
    QString toWarehouseId;
    Json items = Json::array();
};

struct StoreInvoiceRequest {
    QString actorUserId;
    QString actorName;
    QString invoiceType;
    Json items = Json::array();
    double discount = 0;
    double paidAmount = 0;
    QString paymentMethod;
    // The actor's rights, as the caller computed them from the user's permissions.
    bool canEditStorePrices = false;
    bool canManageStoreDebts = false;
    bool canApplyDiscount = false;
    bool canOverrideSalePrice = false;
    double maxDiscountPercent = 0;
    std::optional<QString> clientRef;
    std::optional<QString> partyId;
    std::optional<QString> partyClientRef;
    std::optional<QString> partyName;
    std::optional<QString> warehouseId;
    std::optional<QString> warehouseClientRef;
    std::optional<QString> paymentMethodId;
    std::optional<QString> paymentMethodClientRef;
    std::optional<QString> invoiceNumber;
    QString notes;
    std::optional<TimePoint> occurredAt;
    bool quickSale = false;
    // A staff sale that only the service applies: queued, never applied locally.
    bool requiresServerApproval = false;
};

// Each user's shop on the device: the working snapshot, the queue of changes not yet confirmed and
// their synchronisation with the service. Holds no state; instances are free to make and drop.
// Every change goes through one of the queue… requests, which check their input, apply it to the
// working snapshot at once and queue it.
class StoreManagementService {
public:
    // Lenient, for showing: a value whose key cannot be had now reads as empty.
    QCoro::Task<Json> getSnapshot(QString userId) const;
    QCoro::Task<Json> getPendingOperations(QString userId) const;
    // Strict, for building a change (a merge, an upsert, a guard): a value whose key cannot be had
    // now fails with the store's save-failure text rather than reading as empty.
    QCoro::Task<Json> getSnapshotStrict(QString userId) const;
    QCoro::Task<Json> getPendingOperationsStrict(QString userId) const;
    // What a screen shows of the stored shop: the working snapshot and the queue, or, when their key
    // cannot be had now or the preferences file fails their read, that they cannot be opened (an
    // empty shop is not known then).
    struct LocalView {
        Json snapshot = Json::object();
        Json queue = Json::array();
        bool unavailable = false;
    };
    QCoro::Task<LocalView> getLocalView(QString userId) const;

    // ---- requests: the first broken rule fails with StoreStateError; nothing is stored then ----
    QCoro::Task<void> queueWorkspace(QString userId, StoreWorkspaceRequest request) const;
    QCoro::Task<void> queueProduct(QString userId, StoreProductRequest request) const;
    QCoro::Task<void> queueWarehouse(QString userId, StoreWarehouseRequest request) const;
    QCoro::Task<void> queueParty(QString userId, StorePartyRequest request) const;
    QCoro::Task<void> queuePaymentMethod(QString userId, StorePaymentMethodRequest request) const;
    QCoro::Task<void> queueDeletePaymentMethod(QString userId, QString id, std::optional<QString> clientRef) const;
    QCoro::Task<void> queuePayment(QString userId, StorePaymentRequest request) const;
    QCoro::Task<void> queueStockAdjustment(QString userId, StoreStockAdjustmentRequest request) const;
    QCoro::Task<void> queueStockTransfer(QString userId, StoreTransferRequest request) const;
    QCoro::Task<void> queueInvoice(QString userId, StoreInvoiceRequest request) const;

    // Whether the lines' goods are in the warehouse, on the working snapshot; fails with the first
    // product that is short.
    QCoro::Task<void> validateStoreStock(QString userId, Json lines, std::optional<QString> warehouseId,
                                         std::optional<QString> warehouseClientRef) const;

    // ---- the queue ----
    // The one entry path of every change: under the user's change lock, drops a duplicate, applies
    // the operation (unless only the service may), and stores the queue with it and the working
    // snapshot in one write: refused, the change is neither queued nor applied.
    QCoro::Task<void> enqueueAndApply(QString userId, Json operation) const;
    QCoro::Task<void> removePendingOperation(QString userId, QString opId) const;
    QCoro::Task<void> clearPendingOperations(QString userId) const;

    // Sends the queue one operation per request in the queue order and gives the working snapshot
    // afterwards; with an empty queue, downloads the service's snapshot. One run per user at a time.
    // The run reads and orders the queue once (again only when another change wrote it meanwhile),
    // stores each operation's outcome before the next is sent, and replays the working snapshot once
    // at its end.
    QCoro::Task<Json> syncPending(ApiService api, QString userId) const;

    // ---- the queue's rules ----
    // The operation without its local-only members, as the service receives it.
    static Json operationPayload(const Json& operation);
    static bool sameOperationContent(const Json& a, const Json& b);
    static bool samePendingOperation(const Json& queued, const Json& operation);
    static int syncPriority(const Json& operation);
    // Negative when `a` goes first, positive when `b` does, 0 when neither.
    static int syncPriorityCompare(const Json& a, const Json& b);
    // The operations sorted in the queue order (a stable order: the comparison is not a strict
    // weak ordering, so it never goes to std::sort).
    static Json sortedForSync(const Json& operations);
    // The positions of an array of operations in the queue order.
    static std::vector<size_t> syncOrder(const Json& operations);
    // The working snapshot the operations give over the confirmed one. An operation the local rules
    // refuse is skipped (the snapshot is as it was before it) and listed with its refusal, so one
    // bad operation never keeps the others, or the snapshot, from being applied.
    struct Refusal {
        Json operation;
        QString message;
    };
    struct Replay {
        Json snapshot;
        std::vector<Refusal> refused;
    };
    static Replay replayReporting(const Json& confirmed, const Json& operations);
    static Json replayPendingOperations(const Json& confirmed, const Json& operations);

    // Under the user's change lock: writes the replay of `queue` over `confirmed` as the working
    // snapshot and gives it; an operation the replay refused stays queued, marked failed with its
    // refusal as a refused send is (the queue is written before the snapshot).
    static QCoro::Task<Json> storeReplayLocked(QString userId, Json confirmed, Json queue);
};

} // namespace pelvora
