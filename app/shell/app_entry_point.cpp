/*
 * Runs the launch decision and swaps the screen that answers it into a stacked layout. Each
 * refresh shows the splash, raises a sequence number and starts a detached coroutine; when that
 * returns with the number still current, the decision is stored, offline mode is set, the screen
 * is replaced and the signal is sent, in that order. The required-update screen and the onboarding
 * lead back into the same refresh through their callbacks. Those callbacks and the coroutine hold
 * the entry screen through a QPointer, since it can be destroyed while they are outstanding.
 */
#include "app/shell/app_entry_point.h"

#include "app/services/offline_session_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/information/onboarding_screen.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/pelvera_logo.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/shell/route_table.h"
#include "app/shell/splash_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace pelvora {

// ---- Required update ----

namespace {

QWidget* versionRow(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(AppTheme::label(label, AppTheme::mutedLabel(), row));
    layout->addStretch(1);
    QLabel* shown = AppTheme::label(value, AppTheme::sectionTitle(), row);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(shown);
    return row;
}

// The page background behind every outcome that is not a full screen of its own.
class PlainPage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::pageBackground); }
};

} // namespace

// The body reads required throughout, because the requirement parameter has already been moved
// from. Widgets created without a parent get one when a layout or the scroll area takes them, so
// the screen ends up owning the whole tree.
ForcedUpdateScreen::ForcedUpdateScreen(AppUpdateRequirement requirement, std::function<void()> checkAgain,
                                       QWidget* parent)
    : QWidget(parent), required(std::move(requirement))
{
    setObjectName(QStringLiteral("forcedUpdateScreen"));
    // The root back guard reads this: back never leaves the screen.
    setProperty("blocksBackNavigation", true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::pageBackground);
    setPalette(palette);

    const AppLocalizer texts = loc(parent ? parent : this);
    auto* card = new PelveraCard;
    card->setMaximumWidth(maxCardWidth);
    card->setShadowLevel(PelveraShadowLevel::medium);
    QVBoxLayout* content = card->contentLayout();
    content->setSpacing(10);
    content->addWidget(new PelveraLogo(86), 0, Qt::AlignHCenter);
    content->addSpacing(16);
    QLabel* title = AppTheme::label(texts.tr(QStringLiteral("main.007")), AppTheme::pageTitle(), card);
    title->setObjectName(QStringLiteral("forcedUpdateTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    content->addWidget(title);
    QLabel* message = AppTheme::label(texts.tr(QStringLiteral("main.009")), AppTheme::body(), card);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    content->addWidget(message);
    content->addSpacing(6);
    content->addWidget(versionRow(texts.tr(QStringLiteral("main.011")), required.currentVersion, card));
    // The minimum can be empty, since the version gate also reports updates for which the service
    // named a latest version alone.
    content->addWidget(versionRow(texts.tr(QStringLiteral("main.012")),
                                  required.minSupportedVersion.isEmpty() ? QStringLiteral("-") : required.minSupportedVersion,
                                  card));
    content->addWidget(versionRow(texts.tr(QStringLiteral("main.014")), required.latestVersion, card));
    content->addSpacing(8);

    update = new PelveraButton(texts.tr(required.hasStoreUrl() ? QStringLiteral("main.015") : QStringLiteral("main.016")), card);
    update->setObjectName(QStringLiteral("openUpdatePageButton"));
    update->setButtonWidth(PelveraButton::fullWidth);
    // Without an address no handler is set, and the label above differs as well. The lambda
    // captures the trimmed address and not the screen, so the detached task does not depend on the
    // screen staying alive.
    if (required.hasStoreUrl())
        update->setOnPressed([url = required.storeUrl.trimmed()] { ErrorHooks::detach(openStore(url)); });
    content->addWidget(update);

    again = new PelveraButton(texts.tr(QStringLiteral("main.017")), card);
    again->setObjectName(QStringLiteral("checkAgainButton"));
    again->setOutlined(true);
    again->setButtonWidth(PelveraButton::fullWidth);
    again->setOnPressed(std::move(checkAgain));
    content->addWidget(again);

    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(20, 32, 20, 32);
    // The equal stretches above and below centre the card vertically. They have room to work
    // because the scroll area resizes the column to its viewport; in a low window the column keeps
    // its minimum height and scrolls.
    columnLayout->addStretch(1);
    columnLayout->addWidget(card, 0, Qt::AlignHCenter);
    columnLayout->addStretch(1);
    column->setAutoFillBackground(false);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(column);
    scroll->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

// Takes the address by value so that the coroutine frame owns it while the launcher is awaited.
QCoro::Task<void> ForcedUpdateScreen::openStore(QString url)
{
    co_await platform::Platform::urlLauncher().openExternal(QUrl(url));
}

// ---- Entry screen ----

AppEntryPoint::AppEntryPoint(QWidget* parent) : QWidget(parent), layout(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("appEntryPoint"));
    layout->setContentsMargins(0, 0, 0, 0);
    refreshLaunchState();
}

void AppEntryPoint::refreshLaunchState()
{
    // A newer decision replaces the pending one; an older answer is dropped.
    current.reset();
    show(new SplashScreen);
    ErrorHooks::detach(decide(this, ++sequence));
}

// Static, with the widget passed as a QPointer, because the widget may be gone when the await
// returns; a member coroutine would resume on a dangling this.
QCoro::Task<void> AppEntryPoint::decide(QPointer<AppEntryPoint> self, int sequence)
{
    const LaunchDecision decision = co_await LaunchDecider::safeResolveLaunchState();
    // If a second refresh comes while the first decision is pending, sequence goes from 1 to 2.
    // The answer carrying 1 no longer matches and is dropped, whichever of the two arrives first.
    if (!self || self->sequence != sequence)
        co_return;
    self->apply(decision);
}

QCoro::Task<void> AppEntryPoint::finishOnboardingOf(QPointer<AppEntryPoint> self)
{
    if (self)
        co_await self->finishOnboarding();
}

QCoro::Task<void> AppEntryPoint::finishOnboarding()
{
    // Stored before the refresh, so that the flag is already set when the new decision starts.
    platform::Platform::preferences().setBool(LaunchDecider::onboardingSeenKey, true);
    refreshLaunchState();
    // Makes this function a coroutine; with no co_await in the body, it could not otherwise return
    // a Task without building one.
    co_return;
}

void AppEntryPoint::apply(const LaunchDecision& decision)
{
    current = decision;
    // Set before the screen is built, so a home screen can already rely on the mode in its
    // constructor. Any other outcome switches offline mode off again.
    OfflineSessionService::setOfflineMode(decision.state == LaunchState::homeOffline);
    show(screenFor(decision));
    // Sent last, so listeners find decision() and shownScreen() already up to date.
    emit decided(decision.state);
}

QWidget* AppEntryPoint::screenFor(const LaunchDecision& decision)
{
    QWidget* screen = nullptr;
    switch (decision.state) {
    case LaunchState::updateRequired:
        // A decision without a requirement gives empty texts here instead of an exception from an
        // empty optional.
        screen = new ForcedUpdateScreen(decision.requirement.value_or(AppUpdateRequirement{}),
                                        [self = QPointer<AppEntryPoint>(this)] {
                                            if (self)
                                                self->refreshLaunchState();
                                        });
        break;
    case LaunchState::onboarding:
        // The lambda is not a coroutine itself: it passes its QPointer on by value, and the called
        // coroutine keeps its own copy. The task therefore does not depend on the lambda, which
        // may be destroyed with the onboarding screen.
        screen = new OnboardingScreen([self = QPointer<AppEntryPoint>(this)]() -> QCoro::Task<void> {
            return finishOnboardingOf(self);
        });
        break;
    case LaunchState::login:
        screen = RouteTable::buildScreen(RouteTable::loginRoute);
        break;
    case LaunchState::unlock:
        screen = RouteTable::buildScreen(RouteTable::unlockRoute);
        break;
    case LaunchState::home:
    // Both outcomes build the same screen; what sets them apart is the offline mode set in
    // apply().
    case LaunchState::homeOffline:
        screen = RouteTable::buildScreen(RouteTable::homeRoute);
        break;
    }
    if (!screen) {
        // The outcome's screen is not part of the application yet.
        screen = new PlainPage;
        screen->setObjectName(QStringLiteral("launchOutcome:") + launchStateName(decision.state));
    }
    return screen;
}

void AppEntryPoint::show(QWidget* screen)
{
    if (QWidget* old = shown.data()) {
        layout->removeWidget(old);
        old->hide();
        // Deletion is deferred because the old screen may be the one whose button handler is
        // running: "check again" reaches this line through refreshLaunchState(). Deleting at once
        // would destroy the button and its callback in mid-call.
        old->deleteLater();
    }
    shown = screen;
    layout->addWidget(screen);
    layout->setCurrentWidget(screen);
}

} // namespace pelvora
