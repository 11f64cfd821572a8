#include "app/signin/screen_support.h"

#include "app/api/api_service.h"
#include "app/services/app_alert_service.h"
#include "app/services/contact_info_service.h"
#include "app/signin/local_security_prompt.h"
#include "app/services/navigator.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include <exception>

namespace pelvora {

namespace {

class FocusWhenShown : public QObject {
public:
    FocusWhenShown(QWidget* screen, QLineEdit* field) : QObject(screen), screen(screen), field(field)
    {
        screen->installEventFilter(this);
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each time the screen is shown; the field may show or be enabled only later, once the
        // page has what it needs (a form that waits for the service's settings).
        if (watched == screen && event->type() == QEvent::Show)
            pending = true;
        if (pending && (event->type() == QEvent::Show || event->type() == QEvent::EnabledChange))
            QTimer::singleShot(0, this, [this] { focus(); });
        return QObject::eventFilter(watched, event);
    }

private:
    void focus()
    {
        if (!pending || !field || !screen || !field->isVisible() || !field->isEnabled())
            return;
        pending = false;
        // The page itself holds it after a navigation; a text field of the screen is the user's.
        const QWidget* current = QApplication::focusWidget();
        if (current && current != field && screen->isAncestorOf(current) && qobject_cast<const QLineEdit*>(current))
            return;
        field->setFocus(Qt::OtherFocusReason);
    }

    QPointer<QWidget> screen;
    QPointer<QLineEdit> field;
    bool pending = false;
};

} // namespace

void focusWhenShown(QWidget* screen, QLineEdit* field)
{
    if (screen && field)
        new FocusWhenShown(screen, field);
}

Navigator* navigatorFor(const QWidget* widget)
{
    for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(parent))
            return navigator;
    return AppAlertService::navigator();
}

QCoro::Task<void> detach(QCoro::Task<void> task, const char* what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qWarning("%s failed: %s", what, error.what());
    } catch (...) {
        qWarning("%s failed", what);
    }
}

QCoro::Task<std::optional<AuthPageSettings>> loadAuthPageSettings(const char* settingsName)
{
    ApiService api;
    // Both requests run side by side; each is awaited to its end.
    QCoro::Task<Json> settingsRequest = api.getAuthSettings();
    QCoro::Task<ContactInfoService::Contact> contactRequest = ContactInfoService::getContactInfo();
    bool failed = false;
    Json settings;
    ContactInfoService::Contact contact;
    try {
        settings = co_await std::move(settingsRequest);
    } catch (const std::exception& error) {
        qInfo("%s settings not loaded: %s", settingsName, error.what());
        failed = true;
    }
    try {
        contact = co_await std::move(contactRequest);
    } catch (const std::exception& error) {
        qInfo("Contact information not loaded: %s", error.what());
        failed = true;
    }
    if (failed)
        co_return std::nullopt;
    co_return AuthPageSettings{settings, ContactInfoService::supportWhatsapp(contact)};
}

QCoro::Task<void> leaveAfterSignIn(QPointer<QWidget> screen, QString postAuthRoute)
{
    const bool openSettings = co_await showOptionalLocalSecuritySetupPrompt(screen);
    if (!screen)
        co_return;
    Navigator* navigator = navigatorFor(screen.data());
    if (!navigator)
        co_return;
    if (openSettings)
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/security-settings"), {{QStringLiteral("showSetupHint"), true}});
    else
        navigator->pushNamedAndRemoveUntil(postAuthRoute);
}

} // namespace pelvora
