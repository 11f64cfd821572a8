#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>

#include <limits>

namespace pelvora {

// The body of most full pages: the content in a column no wider than maxWidth, centred at the top,
// with side padding that grows with the width available, optionally over the decorated background.
// The width that decides is the container's own, not the window's.
class ResponsiveScaffoldContainer : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal unlimited = std::numeric_limits<qreal>::infinity();

    ResponsiveScaffoldContainer(QWidget* child, qreal maxWidth, QMargins padding = {}, bool decoratedBackground = true,
                                QWidget* parent = nullptr);

    struct Geometry {
        int side = 16;       // side padding by the available width
        QMargins padding;    // effective padding: sides at least `side`
        QRect box;           // the column, centred
        QRect child;         // the child inside the column's padding
    };
    // The layout for an available size; an unbounded width (negative) uses maxWidth.
    static Geometry layoutFor(QSize available, qreal maxWidth, QMargins padding);
    static int sidePaddingFor(int availableWidth);

    QWidget* child() const { return childWidget; }
    qreal maxWidth() const { return maxWidthValue; }
    QMargins padding() const { return paddingValue; }
    bool hasDecoratedBackground() const { return decorated; }
    void setPadding(QMargins padding);
    // For a scroll area child: the scroll area takes the column's whole box and the effective
    // padding goes inside it, around its content, so the content sits where the rule puts it while
    // shadows near its edges are not cut off at the scroll area's edges.
    void setPaddingInsideScrollArea(bool inside);
    Geometry currentGeometry() const { return layoutFor(size(), maxWidthValue, paddingValue); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // Paints the decorated background (gradient and shapes) into `rect`.
    static void paintDecoratedBackground(QPainter& painter, const QRect& rect);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();

    QWidget* childWidget;
    qreal maxWidthValue;
    QMargins paddingValue;
    bool decorated;
    bool paddingInsideScroll = false;
};

} // namespace pelvora
