#pragma once

#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"

#include <QAbstractButton>
#include <QLinearGradient>
#include <QMargins>

#include <functional>
#include <limits>
#include <optional>

namespace pelvora {

class PelveraSpinner;
class ShadowCaster;
class WindowWidthWatch;

// The design system's button. Without an onPressed action it is disabled (grey); while loading it
// keeps its enabled colours, shows only a spinner and ignores presses.
class PelveraButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal fullWidth = std::numeric_limits<qreal>::infinity();

    explicit PelveraButton(const QString& label = {}, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return text(); }
    // None disables the button.
    void setOnPressed(std::function<void()> action);
    bool hasOnPressed() const { return static_cast<bool>(onPressed); }
    // An icon of the set, by name.
    void setButtonIcon(std::optional<QString> icon);
    std::optional<QString> buttonIcon() const { return iconValue; }
    void setColor(std::optional<QColor> color);
    void setGradient(std::optional<QLinearGradient> gradient); // in object coordinates (0..1)
    void setLoading(bool loading);
    bool isLoading() const { return loading; }
    void setOutlined(bool outlined);
    bool isOutlined() const { return outlined; }
    void setDestructive(bool destructive);
    bool isDestructive() const { return destructive; }
    // A fixed width; fullWidth takes the width the layout offers; none sizes to the content.
    void setButtonWidth(std::optional<qreal> width);
    void setButtonHeight(qreal height);
    void setPadding(std::optional<QMargins> padding);
    void setFontSize(std::optional<qreal> size);
    void setIconAfterLabel(bool after);
    bool iconAfterLabel() const { return iconAfter; }

    // What the button paints, by the rules of the design system.
    struct Look {
        QColor fill;
        bool gradientFill = false;
        QColor foreground;
        QColor lineColor; // transparent when there is no line
        qreal lineWidth = 0;
        ShadowSet shadow;
        qreal radius = 18;
        QMargins padding;
        qreal fontSize = 16;
    };
    Look look() const;
    // The spinner shown while loading, for tests.
    const PelveraSpinner* spinner() const { return spinnerWidget; }
    const ShadowCaster* shadow() const { return shadowCaster; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restyle();
    void trigger();
    QFont captionFont(const Look& look) const;

    std::function<void()> onPressed;
    std::optional<QString> iconValue;
    std::optional<QColor> colorValue;
    std::optional<QLinearGradient> gradientValue;
    bool loading = false;
    bool outlined = false;
    bool destructive = false;
    std::optional<qreal> widthValue;
    qreal heightValue = 54;
    std::optional<QMargins> paddingValue;
    std::optional<qreal> fontSizeValue;
    bool iconAfter = false;
    bool keyboardFocus = false;
    PelveraSpinner* spinnerWidget = nullptr;
    WindowWidthWatch* widthWatch = nullptr;
    ShadowCaster* shadowCaster = nullptr;
};

} // namespace pelvora
