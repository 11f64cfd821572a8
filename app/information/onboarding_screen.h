#pragma once

#include "app/core/widgets/app_icons.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace pelvora {

class PelveraButton;

// The paging and finishing rules of the onboarding screen, apart from its widgets.
class OnboardingController : public QObject {
    Q_OBJECT

public:
    using FinishCallback = std::function<QCoro::Task<void>()>;

    struct Slide {
        QString key;
        QString icon;
        QColor color;
        QString headingKey;
        QString textKey;
    };
    static const QList<Slide>& slides();
    // A slide's texts by its key: "wallet" and "speed" their own, any other the security texts.
    static Slide slideFor(const QString& key);
    static constexpr int lastPage = 2;

    explicit OnboardingController(FinishCallback finish, QObject* parent = nullptr);

    int currentPage() const { return page; }
    bool isFinishing() const { return finishing; }
    bool onLastPage() const { return page == lastPage; }

    // The pager reports the page it settled on (a swipe or an animation).
    void setCurrentPage(int value);
    // "Next" / "Get Started": pages forward, and on the last page finishes once.
    QCoro::Task<void> goNext();
    // "Skip": finishes from any page unless a finish is under way.
    QCoro::Task<void> skip();

signals:
    void pageChanged(int page);
    // Before currentPage() changes: the pager animates there.
    void animateTo(int page);
    void finishingChanged(bool finishing);

private:
    QCoro::Task<void> finish();
    void setFinishing(bool value);

    FinishCallback callback;
    int page = 0;
    bool finishing = false;
};

// Introduces the application on a device that has not seen it: three slides, then "Get Started".
// The shell passes the finish callback, which stores that onboarding was seen and moves on.
class OnboardingScreen : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingScreen(OnboardingController::FinishCallback finish, QWidget* parent = nullptr);

    OnboardingController& controller() { return *controllerValue; }
    PelveraButton* nextButton() const { return next; }
    QWidget* skipButton() const { return skipWidget; }
    QWidget* pager() const { return pagerWidget; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateControls();

    OnboardingController* controllerValue;
    PelveraButton* next = nullptr;
    QWidget* skipWidget = nullptr;
    QWidget* pagerWidget = nullptr;
    QWidget* dots = nullptr;
};

} // namespace pelvora
