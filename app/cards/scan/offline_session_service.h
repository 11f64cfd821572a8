#pragma once

#include <QObject>
#include <QString>

namespace pelvora {

// The process-wide offline-mode flag of card scanning. Listeners hear offlineModeChanged only when
// the value really changes. Kept in memory: every start begins online.
class OfflineSessionService : public QObject {
    Q_OBJECT

public:
    static OfflineSessionService& instance();

    static bool isOfflineMode() { return instance().offline; }
    static void setOfflineMode(bool value);

    // The route to open for `name`: trimmed ("/app-shell" when empty); in offline mode the ways into
    // sign-in, registration and password recovery lead to the offline sign-in.
    static QString resolveRoute(const QString& name);

signals:
    void offlineModeChanged(bool offline);

private:
    OfflineSessionService() = default;
    bool offline = false;
};

} // namespace pelvora
