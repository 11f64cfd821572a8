#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pelvora {

// The bar at the top of a sheet that shows it can be dragged.
class DragHandle : public QWidget {
    Q_OBJECT

public:
    DragHandle(QSize size, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The dialogs of the application are shown inside the window they belong to, above a dimming
// barrier that takes every click meant for the page below, rather than as windows of their own:
// the page stays visible behind them, a click on the barrier can close the dialog where that is
// wanted, and the picture of the window holds the dialog. Open them with AlertHost::runDialog.
class PelveraDialog : public QDialog {
    Q_OBJECT

public:
    // `barrierDismissible`: a click outside the dialog or Esc closes it as rejected.
    explicit PelveraDialog(bool barrierDismissible, QWidget* parent = nullptr);

    bool isBarrierDismissible() const { return dismissible; }
    void setMaximumDialogWidth(int width) { maxWidth = width; }
    int maximumDialogWidth() const { return maxWidth; }
    // The widget that has the keyboard when the dialog opens (its field or its main button).
    // Without one, the first field takes it, else the first widget that takes focus.
    void setInitialFocus(QWidget* widget) { initialFocusWidget = widget; }
    QWidget* initialFocus() const { return initialFocusWidget; }
    static constexpr qreal cornerRadius = 28;
    // Where the dialog stands in the barrier's `area`; none centres it (a sheet keeps to the bottom).
    virtual std::optional<QRect> placementIn(const QRect& area) const { return std::nullopt; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Esc closes only a dismissible dialog; Enter presses the focused push button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool dismissible;
    int maxWidth = 440;
    QPointer<QWidget> initialFocusWidget;
};

// A sheet at the bottom of the window that opens at one share of the window's height and can be
// dragged by its top edge between two others.
class DraggableSheet : public PelveraDialog {
    Q_OBJECT

public:
    DraggableSheet(qreal minShare, qreal openShare, qreal maxShare, QWidget* parent = nullptr);
    std::optional<QRect> placementIn(const QRect& area) const override;
    qreal heightShare() const { return share; }
    // Moves the top edge by `dy` pixels (down is positive), within the two limits.
    void dragBy(int dy);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qreal minShare;
    qreal share;
    qreal maxShare;
    mutable int areaHeight = 0;
    std::optional<int> dragFrom;
};

// The dimmed layer over a window that holds one open dialog, centred. While its dialog shows, it
// holds the window's input: the keyboard focus is inside the dialog, Tab cycles within it, and no
// key, shortcut, click or wheel reaches the rest of the window (the page below, or a dialog below
// a stacked one), even when sent to a widget there directly. When the dialog closes, the focus goes
// back to the widget that had it when the dialog opened.
class DialogBarrier : public QWidget {
    Q_OBJECT

public:
    DialogBarrier(QWidget* window, QDialog* dialog, bool dismissible);
    ~DialogBarrier() override;

    QDialog* dialog() const { return dialogWidget; }
    void place();
    // Gives the window's input back and the focus to where it was; nothing when already done.
    void release();
    bool isHolding() const { return holding; }
    // The barrier whose dialog holds the input of `window` now (the topmost open one), or none.
    static DialogBarrier* holderOf(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Keys the dialog leaves unused end here rather than at the window.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The dialog's widgets delegate Tab here: it cycles through them and never leaves.
    bool focusNextPrevChild(bool next) override;

private:
    friend class DialogInputGuard;
    void hold();
    void focusIntoDialog();
    QWidget* focusTarget() const;
    QList<QWidget*> tabChain() const;

    QPointer<QDialog> dialogWidget;
    QPointer<QWidget> focusBefore;
    QPointer<QWidget> lastFocusInside;
    bool dismissible;
    bool holding = false;
};

} // namespace pelvora
