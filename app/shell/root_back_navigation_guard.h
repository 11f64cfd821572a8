#pragma once

#include <QWidget>

namespace pelvora {

// Around the sidebar shell: the system back action (the Back key, Alt+Left, the mouse's back
// button) pops exactly one route of the application's navigator, and on the first screen does
// nothing: the application is never closed this way. A screen that must not be left by going
// back (the required-update screen) sets the property "blocksBackNavigation".
class RootBackNavigationGuard : public QWidget {
    Q_OBJECT

public:
    explicit RootBackNavigationGuard(QWidget* child, QWidget* parent = nullptr);
    ~RootBackNavigationGuard() override;

    // One back action.
    void handleBack();
    bool isBusy() const { return busy; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool busy = false;
};

} // namespace pelvora
