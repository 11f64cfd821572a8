#pragma once

#include "app/core/widgets/app_icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QLayout>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace pelvora {

class PageScaffold;
class PelveraSpinner;

// A rounded button with an icon before its label: filled, outlined or tonal in one accent colour.
// While busy a small spinner takes the icon's place and presses are ignored.
class ScanButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { Filled, Outlined, Tonal, Text };

    explicit ScanButton(const QString& label, std::optional<QString> icon, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setIcon(std::optional<QString> icon);
    std::optional<QString> scanIcon() const { return iconValue; }
    void setStyle(Style style);
    Style buttonStyle() const { return styleValue; }
    void setAccent(const QColor& color);
    QColor accent() const { return accentValue; }
    void setBusy(bool busy);
    bool isBusy() const { return busy; }
    void setFullWidth(bool fullWidth);
    void setButtonHeight(int height);
    void setOnPressed(std::function<void()> action) { onPressed = std::move(action); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void placeSpinner();
    QFont captionFont() const;

    std::optional<QString> iconValue;
    Style styleValue = Style::Filled;
    QColor accentValue;
    bool busy = false;
    bool keyboardFocus = false;
    int heightValue = 48;
    std::function<void()> onPressed;
    PelveraSpinner* spinner = nullptr;
};

// An icon on a tinted circle or rounded square.
class ScanIconBadge : public QWidget {
    Q_OBJECT

public:
    ScanIconBadge(QString icon, const QColor& color, int size, bool circle, QWidget* parent = nullptr);

    void setIcon(QString icon, const QColor& color);
    QString icon() const { return iconValue; }
    QColor color() const { return colorValue; }
    // A small mark on the corner (for the offline status card).
    void setCornerMark(std::optional<QString> mark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconValue;
    QColor colorValue;
    bool circle;
    std::optional<QString> mark;
};

// A back button at the start of a page frame's app bar, for the pages the scan screen opens over
// itself.
ScanButton* addScanBackButton(PageScaffold* page, const QString& tooltip, std::function<void()> onBack);

} // namespace pelvora
