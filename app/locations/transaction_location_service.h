#pragma once

#include "app/base/json.h"
#include "app/platform/geolocation.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace pelvora {

// The device position that money movements and card operations send under "location": a map
// with "latitude", "longitude", "accuracy", "capturedAt" and "source", in that order.
using TransactionLocation = Json;

// Best effort and stateless: every call asks the platform anew, and any failure (no position
// service, no permission, no fix, an error of the platform) gives no position, never an error.
class TransactionLocationService {
public:
    // May show the platform's permission request once, when permission is still undecided.
    static QCoro::Task<std::optional<TransactionLocation>> captureCurrentLocation();
    // Never asks.
    static QCoro::Task<std::optional<TransactionLocation>> captureCurrentLocationIfPermitted();
    static QCoro::Task<std::optional<platform::Position>> currentPosition();
    static QCoro::Task<std::optional<platform::Position>> currentPositionIfPermitted();

private:
    static QCoro::Task<std::optional<platform::Position>> position(bool mayAsk);
    static QCoro::Task<std::optional<TransactionLocation>> capture(bool mayAsk);
};

} // namespace pelvora
