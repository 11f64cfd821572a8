#pragma once

#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace pelvora {

// What one synchronisation run of the home screen carries from step to step.
struct HomeSyncRun {
    ApiService api;
    QString userId;
    bool offlineScan = false;
    bool debtBook = false;
    bool store = false;
    // Read at the start of the run; the queue is the snapshot that is sent.
    Json queue = Json::array();
    Json lookups = Json::array();
    // Set when the queue was sent.
    std::int64_t sentCount = 0;
    std::int64_t rejectedCount = 0;
    // The queue was being uploaded by another run already: this one did not send it.
    bool redeemUploadRunning = false;

    bool mayRun() const { return offlineScan || debtBook || store; }
};

// One step of the run. The steps run in their order, each awaited; the first one that fails ends
// the run and its error reaches the caller.
using HomeSyncStep = QCoro::Task<void> (*)(std::shared_ptr<HomeSyncRun> run);

// The steps of the run, in order. A store that keeps offline work of its own (the debt book, the
// store's operations) adds its step here, in its place.
const QList<HomeSyncStep>& homeSyncSteps();

// The run for a user (with an id and a right to synchronise, else it does nothing): every step
// of homeSyncSteps() in turn. Gives the run's state for the caller's message.
QCoro::Task<HomeSyncRun> runHomeSync(ApiService api, SessionUser user);

// Looks the barcodes scanned offline but missing from the offline copy up online, one after the
// other: found cards join the copy, the others stay listed with the reason (in the language of
// the moment) and the time of this check.
QCoro::Task<void> resolveUnknownOfflineLookups(ApiService api, QString userId, Json lookups);

} // namespace pelvora
