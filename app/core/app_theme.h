#pragma once

#include <QColor>
#include <QFont>
#include <QGradient>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QString>

class QApplication;
class QLabel;
class QWidget;

namespace pelvora {

// One box shadow: spread is always 0.
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;

    bool operator==(const BoxShadow&) const = default;
};
using ShadowSet = QList<BoxShadow>;

// A text style shared by the components and screens.
struct TextStyle {
    qreal size = 15;
    int weight = 500; // CSS-like 100..900
    QColor color;
    qreal lineHeight = 0; // multiple of the size; 0 is the font's own

    QFont font() const;
};

// The application's single light theme: palette, text styles, shadows, radii and the width rules
// every component uses. There is no dark theme.
class AppTheme {
public:
    // Palette roles.
    static inline const QColor primaryTeal = QColor(0x0F, 0x76, 0x6E);
    static inline const QColor ink = QColor(0x0F, 0x17, 0x2A);
    static inline const QColor danger = QColor(0xDC, 0x26, 0x26);
    static inline const QColor pageBackground = QColor(0xF8, 0xFA, 0xFC);
    static inline const QColor line = QColor(0xE2, 0xE8, 0xF0);
    static inline const QColor mutedText = QColor(0x64, 0x74, 0x8B);
    static inline const QColor hint = QColor(0x94, 0xA3, 0xB8);
    static inline const QColor inputFill = QColor(0xF8, 0xFB, 0xFF);
    static inline const QColor softFill = QColor(0xF1, 0xF5, 0xF9);
    static inline const QColor selectedFill = QColor(0xE6, 0xFF, 0xFB);
    static inline const QColor linkTeal = QColor(0x0D, 0x63, 0x5C);
    static inline const QColor success = QColor(0x16, 0xA3, 0x4A);
    static inline const QColor amber = QColor(0xF5, 0x9E, 0x0B);
    static inline const QColor orange = QColor(0xF9, 0x73, 0x16);
    // The keyboard focus ring of every control (painted by paintFocusRing, and the style sheet's).
    static inline const QColor focusRing = QColor(0x25, 0x63, 0xEB);

    // Corner radii.
    static constexpr qreal radiusSm = 8;
    static constexpr qreal radiusMd = 18;
    static constexpr qreal radiusLg = 28;

    // Text styles.
    static TextStyle displayTitle();
    static TextStyle pageTitle();
    static TextStyle sectionTitle();
    static TextStyle body();
    static TextStyle mutedLabel();
    static TextStyle caption();

    // Shadow sets.
    static ShadowSet softShadow();
    static ShadowSet mediumShadow();
    static ShadowSet premiumShadow();

    // The family of the application's font assets as Qt names it. Loads the assets on first use.
    static QString fontFamily();
    // Registers the font assets compiled into the library; true when both faces are available.
    // The PDF writer and the screens share them through Qt's font database.
    static bool ensureFontsLoaded();
    // The design font at `pixelSize` times textScale().
    static QFont font(qreal pixelSize, int weight = 500);
    // The design font at `pixelSize` times `scale`, for text that follows a factor of its own.
    static QFont fontAtScale(qreal pixelSize, int weight, double scale);

    // The factor every design font follows: the user's text size as the application allows it,
    // 1 until the root view sets it. Fonts made before a change keep their size; the theme's
    // application font and style sheet follow it when they are installed.
    static void setTextScale(double factor);
    static double textScale();

    // Installs the light theme on the application: fonts, palette, style and widget style sheet.
    // Its rules match only the program's widgets, which carry `themedProperty` true from their first
    // polish on; Qt's own dialogs (print, file, message boxes) carry it false and keep Qt's look.
    static void applyLightTheme(QApplication& app);
    static QString lightThemeStyleSheet();
    static constexpr const char* themedProperty = "themed";

    // Width rules. The context's window decides; a widget without a window counts by its own width.
    static constexpr int phoneWidthLimit = 700;
    static bool isPhoneWidth(int windowWidth) { return windowWidth < phoneWidthLimit; }
    static bool isPhone(const QWidget* context);
    static int horizontalPaddingForWidth(int windowWidth);
    static int horizontalPadding(const QWidget* context);
    static QMargins pagePadding(const QWidget* context, int top);
    static int windowWidth(const QWidget* context);

    // The first colour of a gradient that has colours, else `fallback`; painted under a gradient.
    static QColor webSafeGradientFallback(const QGradient* gradient, QColor fallback = Qt::white);

    // Applies a text style to a label: font and colour (a label keeps its font's own line height).
    static void styleLabel(QLabel* label, const TextStyle& style);
    // A plain-text label in the style; unless it is centred, it keeps to the start of the
    // interface's direction whatever the direction of its text (see keepToStart).
    static QLabel* label(const QString& text, const TextStyle& style, QWidget* parent = nullptr);
    static void keepToStart(QLabel* label);

    // A colour with the given alpha (0..1).
    static QColor withAlpha(QColor color, qreal alpha);
};

} // namespace pelvora
