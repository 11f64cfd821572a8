#pragma once

#include <QLabel>

namespace pelvora {

// One line of text that, where it does not fit, is shortened at its end with "…" and shown whole in
// its tooltip. It asks for the width of its whole text and makes do with less.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString full;
};

} // namespace pelvora
