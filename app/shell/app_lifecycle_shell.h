#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace pelvora {

class AppEntryPoint;

// The one watcher of the application's lifecycle, for the whole process, whatever routes are on
// the stack (so the device relocks also after sign-in has replaced the entry screen). Leaving the
// foreground records the time for the relock timer; coming back evaluates the relock (the only
// caller of the consuming handleAppResumed), probes the connection and, unless relocked, refreshes
// the user, neither awaited. A relock that has just become required restarts the entry screen
// when "/app-shell" is the route on top; on other routes the local-security guards show the
// unlock screen by themselves.
class AppLifecycleObserver : public QObject {
    Q_OBJECT

public:
    static AppLifecycleObserver& instance();

    // Follows the application's state from now on. Once is enough.
    void install();
    bool isInstalled() const { return installed; }

    // A change of the application's state (resumed is Qt::ApplicationActive).
    void handleStateChange(Qt::ApplicationState state);
    // The resume steps; completes when the relock evaluation is done and the rest started.
    QCoro::Task<void> handleAppResumed();
    // The work a change of the application's state started and that has not ended yet (the
    // relock evaluation, the probe, the user's refresh); tests wait for it before they count requests.
    static int workRunning() { return running; }

signals:
    // The entry screen on top must start over.
    void remountRequested();

private:
    AppLifecycleObserver() = default;
    static QCoro::Task<void> refreshCurrentUserAfterResume();
    static QCoro::Task<void> probe();
    static QCoro::Task<void> background();

    // Counts one piece of state-change work for as long as it lives.
    struct Running {
        Running() { ++running; }
        ~Running() { --running; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    };
    static inline int running = 0;
    bool installed = false;
};

// The screen of "/app-shell": shows the entry screen, and a fresh one (with a new launch decision)
// whenever the lifecycle observer asks while this route is on top.
class AppLifecycleShell : public QWidget {
    Q_OBJECT

public:
    explicit AppLifecycleShell(QWidget* parent = nullptr);

    int remountCount() const { return remounts; }
    AppEntryPoint* entryPoint() const;

private:
    void remount();
    bool isOnTop() const;

    QStackedLayout* layout;
    QPointer<AppEntryPoint> entry;
    int remounts = 0;
};

} // namespace pelvora
