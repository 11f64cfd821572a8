#pragma once

#include "app/base/clock_timer.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace pelvora {

// The top layer of the window: a banner at the bottom centre that says the services cannot be
// reached once the connection has been gone for 2 s, and says for 3 s that it is back. It never
// takes pointer input. Its text follows the system's text scale as is, never the pages' clamp.
// Lives as long as the window.
class GlobalConnectivityBanner : public QWidget {
    Q_OBJECT

public:
    // Covers `host` (the root view) and follows its size.
    explicit GlobalConnectivityBanner(QWidget* host);

    bool isBannerVisible() const { return visibleValue; }
    bool showsRestoredLook() const { return restoredLook && lastOnline; }
    bool offlineShown() const { return offlineShownValue; }
    QString text() const;
    // The font of the text, at the text scale.
    QFont textFont() const;
    void setTextScale(double scale);

    static constexpr int offlineDelayMs = 2000;
    static constexpr int restoredHoldMs = 3000;
    static constexpr int margin = 16;
    static constexpr int maxWidth = 640;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void handleConnectivity();
    void setBannerVisible(bool visible);
    QRectF cardRect() const;

    bool lastOnline = true;
    bool visibleValue = false;
    bool restoredLook = false;
    bool offlineShownValue = false;
    double textScale = 1.0;
    ClockTimer offlineTimer;
    ClockTimer hideTimer;
    // 0 hidden .. 1 shown. A child of the banner, so whoever waits for the window to stand still
    // sees it sliding.
    QVariantAnimation slide{this};
};

} // namespace pelvora
