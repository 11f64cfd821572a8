#pragma once

#include "app/account/account_settings_controller.h"
#include "app/account/account_widgets.h"
#include "app/api/api_service.h"
#include "app/auth/auth_service.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <memory>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabWidget;

namespace pelvora {

class LanguageTexts;
class Navigator;
class PageScaffold;
class PelveraButton;

// The signed-in user's own account: the profile (locked once verified, but for the fields the
// service leaves editable), the password, the device's login protection mirrored to the service's
// security PIN, logout and the deletion of the account. A failed load never signs the user out.
class AccountSettingsScreen : public account::AccountPage {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/account-settings");
    enum class View { Loading, SessionRecovery, Tabs, NoPermission, SignIn };

    explicit AccountSettingsScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    View view() const;
    const AccountSettingsController& controller() const { return state; }
    bool isBusy() const { return busy; }
    bool hasPin() const { return pinStored; }
    int completedLoads() const { return loadsDone; }

    QCoro::Task<void> load();
    QCoro::Task<void> save();
    QCoro::Task<void> pickBirthDate();
    QCoro::Task<void> changePassword();
    QCoro::Task<void> createOrChangePin();
    QCoro::Task<void> removePin();
    QCoro::Task<void> setBiometric(bool on);
    QCoro::Task<void> deleteAccount();
    // The PIN dialog: the new PIN, or none when it was closed.
    static QCoro::Task<std::optional<QString>> askPin(QPointer<QWidget> context, bool change);

protected:
    QCoro::Task<void> start() override { return load(); }

private:
    void build();
    QWidget* buildProfileTab();
    QWidget* buildPasswordTab();
    QWidget* buildAccountTab();
    QWidget* protectionTile(const char* objectName, QLabel** status, QLabel** description, PelveraButton** main,
                            PelveraButton** second, QWidget* parent);
    void refresh();
    void fillInputs(const Json& user);
    void setBusy(bool value);
    Navigator* navigator() const;

    AccountSettingsController state;
    AuthService auth;
    // Each request holds a copy, so closing the screen meanwhile frees nothing it still reads.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    bool loading = true;
    bool canView = false;
    bool busy = false;
    bool pinStored = false;
    bool biometricOn = false;
    bool biometricUsable = false;
    bool sessionRecoverable = false;
    // Put into words when shown, so that the program's own words follow the language.
    std::optional<ErrorValue> loadError;
    int loadsDone = 0;

    LanguageTexts* ownTexts = nullptr;
    PageScaffold* page = nullptr;
    QStackedWidget* views = nullptr;
    QLabel* recoveryText = nullptr;
    QTabWidget* tabs = nullptr;
    QHash<QString, account::Field> profileFields;
    QWidget* completionNotice = nullptr;
    QWidget* lockedNotice = nullptr;
    PelveraButton* saveButton = nullptr;
    account::Field currentPassword, newPassword, confirmPassword;
    PelveraButton* passwordButton = nullptr;
    QLabel* protectionStatus = nullptr;
    QLabel* pinStatus = nullptr;
    QLabel* pinDescription = nullptr;
    PelveraButton* pinButton = nullptr;
    PelveraButton* pinRemoveButton = nullptr;
    QLabel* biometricStatus = nullptr;
    QLabel* biometricDescription = nullptr;
    PelveraButton* biometricButton = nullptr;
    PelveraButton* logoutButton = nullptr;
    PelveraButton* deleteButton = nullptr;
};

} // namespace pelvora
