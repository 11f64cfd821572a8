#pragma once

#include "app/core/widgets/app_icons.h"

#include <QColor>
#include <QWidget>

namespace pelvora {

// An icon on a rounded square (or a circle): the small emblem of list items, cards and banners.
class IconBadge : public QWidget {
    Q_OBJECT

public:
    IconBadge(QString icon, QColor iconColor, QColor background, int size = 48, qreal radius = 16,
              QWidget* parent = nullptr);

    QString icon() const { return iconValue; }
    void setIcon(QString icon, QColor iconColor, QColor background);
    // The icon takes this share of the badge.
    void setIconScale(qreal scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconValue;
    QColor iconColor;
    QColor background;
    qreal radius;
    qreal iconScale = 0.5;
};

} // namespace pelvora
