#pragma once

#include <QCheckBox>

namespace pelvora {

// A check box in the design system's look: a 20 x 20 box with corners 6 at the leading side, a
// light line while clear, teal with a white tick from the icon set when checked, the caption 10
// after it. The whole row is the tap target.
class PelveraCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit PelveraCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int boxSize = 20;
    static constexpr int spacing = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool keyboardFocus = false;
};

} // namespace pelvora
