#pragma once

#include <QWidget>

class QLabel;

namespace pelvora {

// The full-window teal gradient with the application icon, the product name, the tagline and a
// small white spinner, shown while the first screen or a guarded route is being decided. No
// actions of its own.
class SplashScreen : public QWidget {
    Q_OBJECT

public:
    explicit SplashScreen(QWidget* parent = nullptr);

    static constexpr int iconTileSize = 132;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title = nullptr;
    QLabel* tagline = nullptr;
};

} // namespace pelvora
