#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

// The frame of a full page: a transparent app bar (centred title, the shell's top actions and,
// when the shell offers one, the button of its side menu) above the page body, on the page
// background. A page with another below it to go back to has the back arrow on the leading side,
// pointing the way its language reads; it and Escape go back. A page that puts a button of its own
// before the leading side (its own way back, which closes it its own way) keeps it: the arrow stays
// away and Escape presses that button.
class PageScaffold : public QWidget {
    Q_OBJECT

public:
    // What the app shell puts around every page: its app-bar actions (the notification bell and
    // quick logout) and its side menu, which is none on windows wide enough to show it for good.
    // `drawerWanted` says whether the window that holds a page is narrow enough for the side menu;
    // the page asks again whenever its window's width changes (unset: always).
    struct ShellChrome {
        std::function<QList<QWidget*>(QWidget* appBar)> appBarActions;
        std::function<QWidget*(QWidget* page, const QString& currentRouteName)> drawer;
        std::function<bool(const QWidget* page)> drawerWanted = {};
    };
    static void setShellChrome(ShellChrome chrome);
    static const ShellChrome& shellChrome();
    // The route a page stands in, handed to the side menu; only the navigator knows it, so the
    // services layer sets this.
    using RouteNameLookup = std::function<std::optional<QString>(const QWidget* page)>;
    static void setRouteNameLookup(RouteNameLookup lookup);
    // Whether the navigator can leave the page that holds a widget by going back, and going back
    // from it; only the navigator knows, so the services layer sets these.
    struct BackNavigation {
        std::function<bool(const QWidget* page)> canGoBack;
        std::function<void(const QWidget* page)> goBack;
    };
    static void setBackNavigation(BackNavigation navigation);

    explicit PageScaffold(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // The body fills the space under the app bar; the scaffold owns it.
    void setBody(QWidget* body);
    QWidget* body() const { return bodyWidget; }
    QWidget* appBar() const { return appBarWidget; }
    // An action of the page's own in the app bar, before the shell's (add it before the page shows).
    void addPageAction(QWidget* action);
    bool hasDrawer() const { return drawerWidget != nullptr; }
    QWidget* drawer() const { return drawerWidget; }
    void openDrawer();
    void closeDrawer();
    // A page that offers only its own way back keeps the side menu's button away (on by default).
    void setDrawerOffered(bool offered);
    // Whether the shell's app-bar actions and side menu are put in when the page is first shown
    // (on by default; a page a guest may see turns them off).
    void setShellChromeEnabled(bool enabled) { chromeWanted = enabled; }
    // Only the app-bar actions off: the side menu stays.
    void setShellActionsEnabled(bool enabled) { actionsWanted = enabled; }
    // Hides or shows again the app-bar actions and the side menu once they are in, for a page that
    // switches to a view without them (a signed-out or recovery view); the title stays centred.
    void setChromeShown(bool shown);
    bool isChromeShown() const { return chromeShown; }
    // The back arrow, shown while the page has one below it to go back to.
    QToolButton* backArrow() const { return backButton; }
    // The way back of a page that draws its own header instead of this frame: `arrow` looks like the
    // frame's (pointing the way its side of the page reads, in the language shown), and it and Escape
    // go back from `page` as from any page; the platform's back key does already.
    static void useAsBackArrow(QToolButton* arrow, QWidget* page);

    static constexpr int toolbarHeight = 70;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void installChrome();
    void placeDrawer();
    void followWindowWidth();
    void refreshMenuButton();
    void refreshBackArrow();
    void fitSides();
    void goBack();
    QAbstractButton* ownLeadingButton() const;

    QVBoxLayout* rootLayout = nullptr;
    QWidget* appBarWidget = nullptr;
    QHBoxLayout* appBarLayout = nullptr;
    QLabel* titleLabel = nullptr;
    QWidget* leadingBox = nullptr;
    QToolButton* menuButton = nullptr;
    QToolButton* backButton = nullptr;
    QPointer<QWidget> keyWindow; // where Escape is caught once the page's own widgets let it pass
    QWidget* actionsBox = nullptr;
    QWidget* bodyWidget = nullptr;
    QPointer<QWidget> drawerWidget;
    QWidget* scrim = nullptr;
    bool chromeInstalled = false;
    bool chromeWanted = true;
    bool actionsWanted = true;
    bool chromeShown = true;
    bool drawerOffered = true;
    QList<QPointer<QWidget>> hiddenActions;
};

// A page pushed without a route is built before it is on the stack, so it has no language to take
// from its parents: it takes its opener's (when given), and once on the stack the stack's, from the
// first change of language on, so that change reaches it.
void useOpenerLanguage(QWidget* page, const QWidget* opener);

} // namespace pelvora
