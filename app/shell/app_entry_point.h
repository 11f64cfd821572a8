#pragma once

#include "app/services/version_gate.h"
#include "app/shell/launch_decision.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace pelvora {

class PelveraButton;

// The required-update screen: what is installed, what the service still accepts, a button to the
// update page (only with a store address) and one to decide again. Back cannot leave it.
class ForcedUpdateScreen : public QWidget {
    Q_OBJECT

public:
    ForcedUpdateScreen(AppUpdateRequirement requirement, std::function<void()> checkAgain, QWidget* parent = nullptr);

    const AppUpdateRequirement& requirement() const { return required; }
    PelveraButton* updateButton() const { return update; }
    PelveraButton* checkAgainButton() const { return again; }

    static constexpr int maxCardWidth = 460;

private:
    static QCoro::Task<void> openStore(QString url);

    AppUpdateRequirement required;
    PelveraButton* update = nullptr;
    PelveraButton* again = nullptr;
};

// The screen of "/app-shell" and so the first screen of every start: the splash while the launch
// decision runs, then the chosen screen in its own place (the route stays "/app-shell"). With
// every decision it sets offline mode. The outcomes show the screens of the route table's
// "/login", "/unlock" and "/home" without arguments, the onboarding or the required-update screen.
class AppEntryPoint : public QWidget {
    Q_OBJECT

public:
    explicit AppEntryPoint(QWidget* parent = nullptr);

    // None while the decision is pending.
    std::optional<LaunchDecision> decision() const { return current; }
    QWidget* shownScreen() const { return shown.data(); }

    // Decides again, with the splash until the new decision is there.
    void refreshLaunchState();
    // The onboarding's finish action: remembers that it was seen and decides again.
    QCoro::Task<void> finishOnboarding();

signals:
    void decided(LaunchState state);

private:
    static QCoro::Task<void> decide(QPointer<AppEntryPoint> self, int sequence);
    static QCoro::Task<void> finishOnboardingOf(QPointer<AppEntryPoint> self);
    void apply(const LaunchDecision& decision);
    void show(QWidget* screen);
    QWidget* screenFor(const LaunchDecision& decision);

    QStackedLayout* layout;
    QPointer<QWidget> shown;
    std::optional<LaunchDecision> current;
    int sequence = 0;
};

} // namespace pelvora
