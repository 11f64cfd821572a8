#pragma once

#include "app/auth/auth_service.h"
#include "app/signin/security_settings_controller.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QAbstractButton;
class QStackedLayout;
class QVBoxLayout;

namespace pelvora {

class LanguageTexts;
class PageScaffold;
class PelveraButton;
class ToggleSwitch;

// The device-security screen: the protection status of this device and its relock time, the
// local unlock methods (a 4-digit PIN, biometrics) and the device's trust, and the account's
// active devices. Every PIN change is confirmed first and accepted by the service before the
// device's own store changes. It is also the first-setup screen: setting up the first PIN or
// switching biometrics on leads straight to the home screen.
class SecuritySettingsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/security-settings");

    enum Tab { OverviewTab = 0, LocalUnlockTab = 1, DevicesTab = 2 };

    explicit SecuritySettingsScreen(bool showSetupHint = false, QVariantMap routeArguments = {},
                                    QWidget* parent = nullptr);

    // "/security-settings"; the arguments reach the screen unchanged ({"showSetupHint": true}).
    static QWidget* create(const QVariantMap& arguments);

    const SecuritySettingsController& controller() const { return state; }
    int currentTab() const { return tab; }
    void selectTab(int tab);

    // The new-PIN dialog over `context`: the PIN typed twice, or none when it was closed.
    static QCoro::Task<std::optional<QString>> askNewPin(QPointer<QWidget> context, bool change);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> showSetupWarningDialog();
    QCoro::Task<void> updateTimeout(int seconds);
    QCoro::Task<void> togglePin(bool on);
    QCoro::Task<void> createOrChangePin();
    QCoro::Task<void> removePin();
    QCoro::Task<void> toggleBiometric(bool on);
    // The switch's own steps of turning biometrics on or off.
    QCoro::Task<void> applyBiometric(bool on);
    // A switch's end: awaits its `change` (its `busy` flag already on), then turns the flag off; a
    // failure is logged as `what`'s.
    QCoro::Task<void> finishSwitch(bool SecuritySettingsController::*busy, QCoro::Task<void> change, const char* what);
    QCoro::Task<void> clearTrusted();
    QCoro::Task<void> releaseDevice(Json record);
    QCoro::Task<bool> ask(QString titleKey, QString textKey, QString confirmKey, bool destructive);

    void build();
    void refresh();
    void rebuildDevices();
    QWidget* buildSetupHintCard();
    QWidget* buildStatusOverview();
    QWidget* buildTimeoutSection();
    QWidget* buildPinTab();
    QWidget* buildDevicesSection();
    QWidget* buildDeviceTile(const Json& record);

    SecuritySettingsController state;
    bool setupHintFlag;
    QVariantMap routeArguments;
    AuthService auth;
    int tab = LocalUnlockTab;
    LanguageTexts* screenTexts = nullptr;

    QStackedLayout* pages = nullptr;
    PageScaffold* scaffold = nullptr;
    QWidget* hintCard = nullptr;
    QList<QAbstractButton*> tabButtons;
    QList<QWidget*> tabPages;
    QList<QLabel*> statusValues;
    QWidget* trustedNameRow = nullptr;
    QLabel* trustedNameValue = nullptr;
    QComboBox* timeoutBox = nullptr;
    ToggleSwitch* pinSwitch = nullptr;
    PelveraButton* setPinButton = nullptr;
    PelveraButton* removePinButton = nullptr;
    QLabel* biometricText = nullptr;
    ToggleSwitch* biometricSwitch = nullptr;
    PelveraButton* clearTrustButton = nullptr;
    QVBoxLayout* deviceList = nullptr;
};

} // namespace pelvora
