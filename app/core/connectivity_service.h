#pragma once

#include "app/base/iso_time.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

namespace pelvora {

// Whether the service can be reached, for the whole process: a probe of "health" when asked and
// every 6 s once monitoring runs. Starts online; one answer of 500 or more, or a second failed
// probe in a row, makes it offline; any answer below 500 makes it online again.
class ConnectivityService : public QObject {
    Q_OBJECT

public:
    static ConnectivityService& instance();

    bool isOnline() const { return online; }
    // A probe's answer, or the current value when a probe is running or one started less than
    // 4 s ago.
    QCoro::Task<bool> checkNow();
    // Probes now and then on every tick; a second call changes nothing. Never stopped.
    void startMonitoring(std::chrono::milliseconds interval = std::chrono::seconds(6));

    // Tests: back to the state of a new process (online, no probe, no monitoring).
    void resetForTesting();

signals:
    void isOnlineChanged(bool online);

private:
    ConnectivityService();
    void setOnline(bool value);
    QCoro::Task<void> checkDetached();

    bool online = true;
    bool probing = false;
    bool monitoring = false;
    std::optional<TimePoint> lastProbeStartedAt;
    int consecutiveErrors = 0;
    QTimer timer;
};

} // namespace pelvora
