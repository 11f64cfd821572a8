#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <chrono>
#include <functional>

namespace pelvora {

class AdaptiveDesktopSidebarShell;
class GlobalConnectivityBanner;
class Navigator;
class RootBackNavigationGuard;

// The application's root view: the one navigator (the alert service's navigator, observed by the
// route observer, every route from the route table, the first one from the name "/"), inside the
// sidebar shell, inside the back guard, with the system's text scale clamped to 0.8..1.4; the
// connectivity banner lies above all of it and follows the system's scale unclamped. It follows
// the application's language: the locale, the reading direction and the title. After its first
// frame the start-up services warm up.
class AppRoot : public QWidget {
    Q_OBJECT

public:
    explicit AppRoot(QWidget* parent = nullptr);
    ~AppRoot() override;

    Navigator* navigator() const { return nav; }
    AdaptiveDesktopSidebarShell* sidebarShell() const { return shell; }
    GlobalConnectivityBanner* banner() const { return bannerWidget; }
    QWidget* scaledLayer() const { return layer; }

    // The text scale the system asks for (read from the platform when the root is made): the
    // design fonts of the pages made from then on follow it clamped, the banner follows it as is.
    void setSystemTextScale(double scale);
    double textScale() const { return appliedScale; }
    static double clampTextScale(double scale);
    static constexpr double minTextScale = 0.8;
    static constexpr double maxTextScale = 1.4;

    // One start-up task: its failure or a wait beyond `limit` ends it quietly (it runs on).
    using StartupTask = std::function<QCoro::Task<void>()>;
    static QCoro::Task<void> runStartupTask(StartupTask task,
                                            std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The tasks side by side, started in order; ends when every one has ended.
    static QCoro::Task<void> runStartupTasks(QList<StartupTask> tasks,
                                             std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The five warm-up tasks of start-up: the stored language, connectivity monitoring, local
    // notifications, the device id and the referral attribution.
    static QCoro::Task<void> warmUpAppServices();
    bool warmUpStarted() const { return warmUpBegun; }

signals:
    void firstFrameDrawn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab inside a form made to go in reading order (useReadingOrderFocus) stays in that form.
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLocale();

    Navigator* nav = nullptr;
    AdaptiveDesktopSidebarShell* shell = nullptr;
    RootBackNavigationGuard* backGuard = nullptr;
    QWidget* layer = nullptr;
    GlobalConnectivityBanner* bannerWidget = nullptr;
    double appliedScale = 1.0;
    bool warmUpBegun = false;
};

} // namespace pelvora
