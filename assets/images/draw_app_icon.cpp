// Draws assets/images/pelvera_app_icon.png: a full-bleed square (the logo frame clips the corners).
// Build and run by hand when the icon changes:
//   g++ -std=c++20 -fPIC draw_app_icon.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_app_icon
//   QT_QPA_PLATFORM=offscreen /tmp/draw_app_icon pelvera_app_icon.png
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int size = 512;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, size, size);
    background.setColorAt(0.0, QColor(0x14, 0xB8, 0xA6));
    background.setColorAt(0.55, QColor(0x0F, 0x76, 0x6E));
    background.setColorAt(1.0, QColor(0x0B, 0x4F, 0x4A));
    p.fillRect(image.rect(), background);

    // A soft light from the top corner.
    QRadialGradient glow(QPointF(size * 0.2, size * 0.1), size * 0.75);
    glow.setColorAt(0.0, QColor(255, 255, 255, 70));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), glow);

    // Back card, tilted.
    p.save();
    p.translate(size * 0.53, size * 0.47);
    p.rotate(-12);
    QPainterPath back;
    back.addRoundedRect(QRectF(-170, -110, 340, 215), 30, 30);
    p.fillPath(back, QColor(255, 255, 255, 70));
    p.restore();

    // Front card.
    p.save();
    p.translate(size * 0.5, size * 0.56);
    QPainterPath card;
    const QRectF cardRect(-180, -115, 360, 230);
    card.addRoundedRect(cardRect, 32, 32);
    p.fillPath(card, QColor(255, 255, 255));
    // Chip.
    QPainterPath chip;
    chip.addRoundedRect(QRectF(-140, -72, 78, 58), 12, 12);
    p.fillPath(chip, QColor(0xF5, 0x9E, 0x0B));
    p.setPen(QPen(QColor(0xB4, 0x53, 0x09, 160), 4));
    p.drawLine(QPointF(-140, -43), QPointF(-62, -43));
    p.drawLine(QPointF(-101, -72), QPointF(-101, -14));
    // Number lines.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xCB, 0xD5, 0xE1));
    p.drawRoundedRect(QRectF(-140, 30, 150, 18), 9, 9);
    p.drawRoundedRect(QRectF(-140, 62, 96, 18), 9, 9);
    // The letter mark.
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(150);
    font.setWeight(QFont::Black);
    p.setFont(font);
    p.setPen(QColor(0x0F, 0x76, 0x6E));
    p.drawText(QRectF(20, -110, 150, 200), Qt::AlignCenter, QStringLiteral("P"));
    p.restore();

    p.end();
    return image.save(QString::fromLocal8Bit(argc > 1 ? argv[1] : "pelvera_app_icon.png")) ? 0 : 1;
}
