#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QWidget;

namespace pelvora {

// The routes of the sign-in, unlock and security screens, for the shell's route table:
// "/login", "/login-offline", "/register", "/forgot-password", "/unlock" and "/security-settings".
// The code step has no route: the sign-in and registration screens push the page they built.
QStringList authRouteNames();

// The page of one of those routes, or null for any other name.
QWidget* buildAuthRoute(const QString& name, const QVariantMap& arguments);

} // namespace pelvora
