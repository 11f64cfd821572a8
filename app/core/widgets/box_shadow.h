#pragma once

#include "app/core/app_theme.h"

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QImage>

class QPainter;

namespace pelvora {

// Paints box shadows of a rounded rectangle (blur as a Gaussian, spread 0) under `shape`.
void paintBoxShadows(QPainter& painter, const QRectF& shape, qreal radius, const ShadowSet& shadows);

// One shadow of a rounded rectangle of `shape` size blurred whole, as far wider on each side as it
// reaches (no offset): what paintBoxShadows draws from pieces it keeps; for checks of that drawing.
QImage wholeBoxShadow(QSize shape, qreal radius, const BoxShadow& shadow);

// How far the shadows reach beyond the shape on each side.
QMarginsF boxShadowExtent(const ShadowSet& shadows);

// Casts a component's box shadows (the shape is the widget's rectangle with `radius` corners) onto
// the nearest shadow host above it, which paints them under its children. Painting on a host
// rather than on the component keeps the shadows from being cut off at the edges of the
// component's own parent. Hosts are: widgets marked with markExplicitHost (the design system's
// cards and page backgrounds, which call paintHostedShadows in their paintEvent after their own
// fill), the content widget of a scroll area, and windows.
class ShadowCaster : public QObject {
    Q_OBJECT

public:
    explicit ShadowCaster(QWidget* widget);
    ~ShadowCaster() override;

    void setShadows(const ShadowSet& shadows, qreal radius);
    const ShadowSet& shadows() const { return shadowSet; }
    qreal radius() const { return cornerRadius; }
    QWidget* widget() const { return target; }
    // The host the shadows are painted on (none while the widget has no parent).
    QWidget* host() const { return hostWidget; }

    static void markExplicitHost(QWidget* widget);
    static bool isHost(const QWidget* widget);
    // Paints the shadows of every visible caster that `host` carries.
    static void paintHostedShadows(QWidget* host, QPainter& painter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void detach();
    void refreshHost();

    QWidget* target;
    QPointer<QWidget> hostWidget;
    ShadowSet shadowSet;
    qreal cornerRadius = 0;
};

} // namespace pelvora
