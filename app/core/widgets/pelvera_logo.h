#pragma once

#include <QColor>
#include <QWidget>

namespace pelvora {

// The product logo: the app icon in a rounded frame. Light backgrounds use the white frame with
// the line colour; dark headers pass a translucent frame (0x14FFFFFF, line 0x22FFFFFF).
class PelveraLogo : public QWidget {
    Q_OBJECT

public:
    explicit PelveraLogo(qreal size = 86, QColor backgroundColor = Qt::white,
                         QColor borderColor = QColor(0xE2, 0xE8, 0xF0), QWidget* parent = nullptr);

    qreal logoSize() const { return sizeValue; }
    // The image's square inside the frame, in the logo's coordinates.
    QRectF imageRect() const;
    static QString imageResource() { return QStringLiteral(":/images/pelvera_app_icon.png"); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal sizeValue;
    QColor backgroundColor;
    QColor borderColor;
};

} // namespace pelvora
