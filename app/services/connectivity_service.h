#pragma once

#include "app/base/clock.h"
#include "app/base/clock_timer.h"
#include "app/base/iso_time.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <optional>

namespace pelvora {

// Whether the service can be reached, for the whole process: a probe of "health" when asked and
// every 6 s once monitoring runs. Starts online; one answer of 500 or more, or a second failed
// probe in a row, makes it offline; any answer below 500 makes it online again. The probe is a
// plain GET that sends no header beyond the "Host" line HTTP/1.1 requires.
class ConnectivityService : public QObject {
    Q_OBJECT

public:
    static ConnectivityService& instance();

    bool isOnline() const { return online; }
    // A probe is under way (its answer not yet read).
    bool isProbing() const { return probing; }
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
    std::optional<MonotonicTime> lastProbeStartedAt;
    int consecutiveErrors = 0;
    ClockTimer timer; // on the clock, so a test can let the interval pass
};

} // namespace pelvora
