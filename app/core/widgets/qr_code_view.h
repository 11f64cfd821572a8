#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace pelvora {

// A QR code of `text` (UTF-8), square, dark modules on white, drawn from zint's vector form so it
// stays sharp at any scale. The one QR widget of the program.
class QrCodeView : public QWidget {
    Q_OBJECT

public:
    QrCodeView(const QString& text, int side, QWidget* parent = nullptr);
    const QString& text() const { return content; }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString content;
    // Dark modules in module units, and the symbol's size in the same units.
    QList<QRectF> modules;
    QSizeF symbolSize;
};

} // namespace pelvora
