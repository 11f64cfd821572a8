#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace pelvora {

// The indeterminate circular progress indicator of the design system.
class PelveraSpinner : public QWidget {
    Q_OBJECT

public:
    explicit PelveraSpinner(int size = 24, qreal strokeWidth = 2.5, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return strokeColor; }
    qreal strokeWidth() const { return stroke; }

    // Paints one frame of the indicator at `phase` (milliseconds since it started).
    static void paintFrame(QPainter& painter, const QRectF& rect, const QColor& color, qreal strokeWidth, qint64 phase);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor strokeColor;
    qreal stroke;
    QTimer timer;
    qint64 phase = 0;
};

} // namespace pelvora
