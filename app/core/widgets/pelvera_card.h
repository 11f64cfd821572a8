#pragma once

#include "app/core/app_theme.h"

#include <QLinearGradient>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pelvora {

class ShadowCaster;
class TapTarget;
class WindowWidthWatch;

enum class PelveraShadowLevel { none, soft, medium, premium };

ShadowSet shadowFor(PelveraShadowLevel level);

// The design system's surface. A card inside another card (anywhere up its parent chain) is
// flatter: smaller corners, soft fill, fainter line and no shadow whatever its level.
class PelveraCard : public QWidget {
    Q_OBJECT

public:
    explicit PelveraCard(QWidget* parent = nullptr);
    explicit PelveraCard(QWidget* child, QWidget* parent);

    // The content: one child in the card's padding; contentLayout() takes more.
    void setChild(QWidget* child);
    QVBoxLayout* contentLayout() const { return layoutValue; }

    void setPadding(std::optional<QMargins> padding);
    void setColor(std::optional<QColor> color);
    void setGradient(std::optional<QLinearGradient> gradient); // in object coordinates (0..1)
    void setShadowLevel(PelveraShadowLevel level);
    PelveraShadowLevel shadowLevel() const { return level; }
    void setBorderColor(std::optional<QColor> color);
    void setBorderWidth(std::optional<qreal> width);
    void setCardWidth(std::optional<qreal> width);
    // A card with an action is a Tab stop: Enter or Space runs it as a click does, keyboard focus
    // draws the focus ring, and it is named for a screen reader by the texts it shows (unless an
    // accessible name of its own is set).
    void setOnTap(std::function<void()> action);
    bool hasOnTap() const;
    void setBorderRadius(std::optional<qreal> radius);

    // Whether another card encloses this one.
    bool isNested() const;

    struct Look {
        qreal radius = 28;
        bool gradientFill = false;
        QColor fill;
        QColor lineColor;
        qreal lineWidth = 0.8;
        ShadowSet shadow;
        QMargins padding;
    };
    Look look() const;
    const ShadowCaster* shadow() const { return shadowCaster; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void restyle();
    void restyleNestedCards();

    QVBoxLayout* layoutValue = nullptr;
    QWidget* childWidget = nullptr;
    std::optional<QMargins> paddingValue;
    std::optional<QColor> colorValue;
    std::optional<QLinearGradient> gradientValue;
    PelveraShadowLevel level = PelveraShadowLevel::soft;
    std::optional<QColor> borderColorValue;
    std::optional<qreal> borderWidthValue;
    std::optional<qreal> widthValue;
    std::optional<qreal> radiusValue;
    TapTarget* tapTarget = nullptr;
    WindowWidthWatch* widthWatch = nullptr;
    ShadowCaster* shadowCaster = nullptr;
};

} // namespace pelvora
