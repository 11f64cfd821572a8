#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QWidget;

namespace pelvora {

// The routes of the sign-in, unlock and security screens, for the shell's route table:
// "/login", "/login-offline", "/register", "/forgot-password", "/unlock", "/security-settings" and
// the code step "/otp-verification" (opened only by the sign-in and registration screens; like
// them it must open without a session and while the device is locked).
QStringList authRouteNames();

// The page of one of those routes, or null for any other name.
QWidget* buildAuthRoute(const QString& name, const QVariantMap& arguments);

} // namespace pelvora
