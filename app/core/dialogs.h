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
// wanted, and the picture of the window holds the dialog. Open them with AppAlertService::runDialog.
class PelveraDialog : public QDialog {
    Q_OBJECT

public:
    // `barrierDismissible`: a click outside the dialog or Esc closes it as rejected.
    explicit PelveraDialog(bool barrierDismissible, QWidget* parent = nullptr);

    bool isBarrierDismissible() const { return dismissible; }
    void setMaximumDialogWidth(int width) { maxWidth = width; }
    int maximumDialogWidth() const { return maxWidth; }
    static constexpr qreal cornerRadius = 28;
    // Where the dialog stands in the barrier's `area`; none centres it (a sheet keeps to the bottom).
    virtual std::optional<QRect> placementIn(const QRect& area) const { return std::nullopt; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool dismissible;
    int maxWidth = 440;
};

// The dimmed layer over a window that holds one open dialog, centred.
class DialogBarrier : public QWidget {
    Q_OBJECT

public:
    DialogBarrier(QWidget* window, QDialog* dialog, bool dismissible);

    QDialog* dialog() const { return dialogWidget; }
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<QDialog> dialogWidget;
    bool dismissible;
};

} // namespace pelvora
