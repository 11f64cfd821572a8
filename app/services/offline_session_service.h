#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace pelvora {

// The process-wide offline mode. While it is on, navigation is narrowed to the routes that work
// from local data: every requested name passes through resolveRoute first. The flag lives in memory
// only, so every start of the application begins online. The members are static; the one instance
// exists only to carry the change signal, which fires synchronously and only on a real change.
class OfflineSessionService : public QObject {
    Q_OBJECT

public:
    static OfflineSessionService& instance();

    static bool isOfflineMode() { return instance().offline; }
    static void setOfflineMode(bool value);

    // The route to open for `name` (a null text counts as no name): trimmed, "/app-shell" when
    // empty; in offline mode the routes of the offline list unchanged, the online scan routes their
    // offline twins, the ways into sign-in, registration and recovery the offline sign-in, and every
    // other name "/home". Arguments are the caller's to keep.
    static QString resolveRoute(const QString& name);
    // Online always true; in offline mode true only when resolveRoute gives exactly `name` back.
    static bool canOpenRoute(const QString& name);

    // The twelve routes that work from local data.
    static const QStringList& offlineRoutes();

signals:
    void offlineModeChanged(bool offline);

private:
    OfflineSessionService() = default;
    bool offline = false;
};

} // namespace pelvora
