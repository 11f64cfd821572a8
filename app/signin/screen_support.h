#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

namespace pelvora {

class Navigator;

// The navigator whose stack holds `widget`, else the application's one (none when neither).
Navigator* navigatorFor(const QWidget* widget);

// Puts the keyboard focus in `field`, the page's first field, each time `screen` is shown (after the
// navigator has focused the page itself), unless it is already in one of the screen's own widgets, so
// that typing on a page that opens for input goes into it.
void focusWhenShown(QWidget* screen, QLineEdit* field);

// Runs a task started from a button or a timer to its end; a failure is logged, never left to end
// the program.
QCoro::Task<void> detach(QCoro::Task<void> task, const char* what);

// What the sign-in and registration pages read from the service before they open: its sign-in
// settings and the support WhatsApp number.
struct AuthPageSettings {
    Json settings;
    QString supportWhatsapp;
};

// Asks for both side by side and awaits each to its end; none when either fails, each failure
// logged (`settingsName` names the settings in the log).
QCoro::Task<std::optional<AuthPageSettings>> loadAuthPageSettings(const char* settingsName);

// The end of a sign-in: the optional local-security prompt over `screen`, then the security
// settings with their setup hint when it was taken, else `postAuthRoute`, each replacing the stack.
// Nothing once `screen` is gone.
QCoro::Task<void> leaveAfterSignIn(QPointer<QWidget> screen, QString postAuthRoute);

} // namespace pelvora
