#include "app/core/app_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace pelvora {

namespace {

QString hex(const QColor& color) { return color.name(QColor::HexRgb); }

QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

struct LoadedFonts {
    QString family;
    bool complete = false;
};

const LoadedFonts& loadedFonts()
{
    // Compiled into the library (assets/fonts.qrc), so the screens and the PDF writer find the same
    // faces on every machine whatever fonts the system has.
    static const LoadedFonts fonts = [] {
        LoadedFonts result;
        int loaded = 0;
        for (const auto* path : {":/fonts/NotoSansArabic-Regular.ttf", ":/fonts/NotoSansArabic-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
            if (id < 0)
                continue;
            ++loaded;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (result.family.isEmpty() && !families.isEmpty())
                result.family = families.first();
        }
        if (result.family.isEmpty())
            result.family = QStringLiteral("Noto Sans Arabic");
        result.complete = loaded == 2;
        return result;
    }();
    return fonts;
}

} // namespace

QFont TextStyle::font() const { return AppTheme::font(size, weight); }

TextStyle AppTheme::displayTitle() { return {28, 900, ink, 1.2}; }
TextStyle AppTheme::pageTitle() { return {22, 800, ink, 1.3}; }
TextStyle AppTheme::sectionTitle() { return {16, 700, ink, 0}; }
TextStyle AppTheme::body() { return {15, 500, ink, 1.5}; }
TextStyle AppTheme::mutedLabel() { return {15, 600, mutedText, 0}; }
TextStyle AppTheme::caption() { return {13, 500, hint, 0}; }

ShadowSet AppTheme::softShadow() { return {{QColor::fromRgba(0x0A0F172A), {0, 10}, 22}}; }
ShadowSet AppTheme::mediumShadow() { return {{QColor::fromRgba(0x120F172A), {0, 16}, 32}}; }
ShadowSet AppTheme::premiumShadow()
{
    return {{withAlpha(primaryTeal, 0.1), {0, 22}, 48}, {withAlpha(ink, 0.07), {0, 12}, 30}};
}

QString AppTheme::fontFamily() { return loadedFonts().family; }

bool AppTheme::ensureFontsLoaded() { return loadedFonts().complete; }

namespace {

double appliedTextScale = 1.0;

// What every tooltip draws with: white on the theme's dark colour.
QString tooltipLook()
{
    return QStringLiteral("color: #ffffff; background: %1; border: none; padding: 6px 10px; border-radius: 8px;").arg(hex(AppTheme::ink));
}

// Qt's own dialogs (print, page set-up, file, message boxes) keep Qt's look: the theme's rules are
// written for the program's widgets, and a print dialog under them clipped its captions.
bool insideQtOwnDialog(const QWidget* widget)
{
    for (const QWidget* up = widget; up; up = up->parentWidget())
        if (up->isWindow() && up->inherits("QDialog") && qstrcmp(up->metaObject()->className(), "QDialog") != 0
            && up->metaObject()->className()[0] == 'Q')
            return true;
    return false;
}

// The theme's one look at the application's events (it sees every event, so it returns at once for
// all but three kinds):
// - Each widget is told apart when it is first polished, before the style reads the rules for it:
//   the rules match only widgets marked as the program's.
// - Qt lets a tooltip inherit the style sheet of the widget it is shown for, which outranks the
//   application's QToolTip rule: under a label's own "color: ink; background: transparent" the tip
//   would be dark ink on a black box. The tip gets the theme's look as its own sheet, the highest in
//   rank, each time Qt sets the tip's sheet anew (every time it is placed for a widget).
class ThemeEvents : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish) {
            if (!watched->isWidgetType())
                return false;
            auto* widget = static_cast<QWidget*>(watched);
            if (!widget->property(AppTheme::themedProperty).isValid())
                widget->setProperty(AppTheme::themedProperty, !insideQtOwnDialog(widget));
            return false;
        }
        if (type != QEvent::StyleChange && type != QEvent::Show)
            return false;
        auto* tip = qobject_cast<QLabel*>(watched);
        if (tip && tip->isWindow() && qstrcmp(tip->metaObject()->className(), "QTipLabel") == 0) {
            const QString look = tooltipLook();
            if (tip->styleSheet() != look)
                tip->setStyleSheet(look);
        }
        return false;
    }
};

} // namespace

QFont AppTheme::font(qreal pixelSize, int weight) { return fontAtScale(pixelSize, weight, appliedTextScale); }

QFont AppTheme::fontAtScale(qreal pixelSize, int weight, double scale)
{
    QFont font(fontFamily());
    font.setPixelSize(qMax(1, qRound(pixelSize * scale)));
    font.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double AppTheme::textScale() { return appliedTextScale; }

void AppTheme::setTextScale(double factor)
{
    if (factor <= 0 || factor == appliedTextScale)
        return;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Only what the theme installed itself follows: a test or a host may have set its own.
    const bool themedFont = app && QApplication::font() == font(15, 500);
    const bool themedSheet = app && app->styleSheet() == lightThemeStyleSheet();
    appliedTextScale = factor;
    if (themedFont)
        QApplication::setFont(font(15, 500));
    if (themedSheet)
        app->setStyleSheet(lightThemeStyleSheet());
}

QString AppTheme::lightThemeStyleSheet()
{
    // Only what the toolkit's own widgets need; the design-system components paint themselves.
    return QStringLiteral(R"(
QLineEdit[themed="true"], QTextEdit[themed="true"], QPlainTextEdit[themed="true"] {
    background: %1; color: %2; border: 1px solid %3; border-radius: 18px; padding: 10px 14px;
    selection-background-color: %4; selection-color: #ffffff;
}
QLineEdit[themed="true"]:focus, QTextEdit[themed="true"]:focus, QPlainTextEdit[themed="true"]:focus { border: 2px solid %4; padding: 9px 13px; }
QLineEdit[themed="true"][error="true"], QTextEdit[themed="true"][error="true"], QPlainTextEdit[themed="true"][error="true"] { border: 1px solid %5; }
QLineEdit[themed="true"][error="true"]:focus, QTextEdit[themed="true"][error="true"]:focus, QPlainTextEdit[themed="true"][error="true"]:focus { border: 2px solid %5; }
QLineEdit[themed="true"]:disabled, QTextEdit[themed="true"]:disabled, QPlainTextEdit[themed="true"]:disabled { color: %6; background: %7; }
QPushButton[themed="true"][role="text"] {
    color: %8; background: transparent; border: 2px solid transparent; border-radius: 8px; min-height: 44px;
    padding: 0 12px; font-weight: 700; font-size: %11px; outline: none;
}
QPushButton[themed="true"][role="text"]:hover { background: %9; }
QPushButton[themed="true"][role="text"]:focus { border: 2px solid %15; }
QPushButton[themed="true"][role="text"]:disabled { color: %6; }
QScrollArea[themed="true"] { background: transparent; border: none; }
QScrollArea[themed="true"] > QWidget#qt_scrollarea_viewport, QScrollArea[themed="true"] > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }
QScrollBar[themed="true"]:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar[themed="true"]::handle:vertical { background: %10; border-radius: 3px; min-height: 32px; }
QScrollBar[themed="true"]:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar[themed="true"]::handle:horizontal { background: %10; border-radius: 3px; min-width: 32px; }
QScrollBar[themed="true"]::add-line, QScrollBar[themed="true"]::sub-line { width: 0; height: 0; }
QScrollBar[themed="true"]::add-page, QScrollBar[themed="true"]::sub-page { background: transparent; }
QToolTip { %14 }
QFrame[themed="true"][role="divider"] { background: %3; max-height: 1px; min-height: 1px; border: none; }
QTabWidget[themed="true"]::pane { border: none; border-top: 1px solid %7; }
QTabBar[themed="true"] { qproperty-drawBase: 0; }
QTabBar[themed="true"]::tab {
    color: %6; background: transparent; border: 1px solid transparent; border-radius: 16px;
    padding: 10px 18px; margin: 4px 3px; font-weight: 600; font-size: %11px;
}
QTabBar[themed="true"]::tab:selected {
    color: %4; font-weight: 700; border: 1px solid %12;
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #f2fffc);
}
QTabBar[themed="true"]::tab:pressed { background: %13; }
)")
        .arg(hex(inputFill), hex(ink), hex(line), hex(primaryTeal), hex(danger), hex(mutedText), hex(softFill),
             hex(linkTeal), rgba(withAlpha(primaryTeal, 0.06)))
        .arg(rgba(withAlpha(hint, 0.6)))
        .arg(qMax(1, qRound(14 * appliedTextScale)))
        .arg(rgba(withAlpha(primaryTeal, 0.1)), rgba(withAlpha(primaryTeal, 0.05)), tooltipLook())
        .arg(hex(focusRing));
}

void AppTheme::applyLightTheme(QApplication& app)
{
    ensureFontsLoaded();
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setFont(font(15, 500));

    QPalette palette;
    palette.setColor(QPalette::Window, pageBackground);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, softFill);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::PlaceholderText, hint);
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::Highlight, primaryTeal);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, linkTeal);
    palette.setColor(QPalette::ToolTipBase, ink);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, mutedText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, mutedText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, mutedText);
    app.setPalette(palette);
    app.setStyleSheet(lightThemeStyleSheet());
    const QString events = QStringLiteral("themeEvents");
    if (!app.findChild<QObject*>(events, Qt::FindDirectChildrenOnly)) {
        auto* filter = new ThemeEvents(&app);
        filter->setObjectName(events);
        app.installEventFilter(filter);
    }
}

int AppTheme::windowWidth(const QWidget* context)
{
    if (!context)
        return 0;
    const QWidget* window = context->window();
    return window ? window->width() : context->width();
}

bool AppTheme::isPhone(const QWidget* context) { return isPhoneWidth(windowWidth(context)); }

int AppTheme::horizontalPaddingForWidth(int windowWidth)
{
    if (windowWidth >= 1440)
        return 48;
    if (windowWidth >= 1100)
        return 32;
    if (windowWidth >= 720)
        return 24;
    return 16;
}

int AppTheme::horizontalPadding(const QWidget* context) { return horizontalPaddingForWidth(windowWidth(context)); }

QMargins AppTheme::pagePadding(const QWidget* context, int top)
{
    const int side = horizontalPadding(context);
    return {side, top, side, 28};
}

QColor AppTheme::webSafeGradientFallback(const QGradient* gradient, QColor fallback)
{
    if (gradient && !gradient->stops().isEmpty())
        return gradient->stops().first().second;
    return fallback;
}

void AppTheme::styleLabel(QLabel* label, const TextStyle& style)
{
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(style.color)));
}

namespace {

// A wrapped label lays its text out in the text's own direction, so a Latin value in an Arabic
// screen (or the reverse) would hug the wrong side. Labels that are not centred keep to the start
// of the interface's direction instead.
class StartAlignment : public QObject {
public:
    explicit StartAlignment(QLabel* label) : QObject(label), label(label) { label->installEventFilter(this); apply(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::Show ||
            event->type() == QEvent::ParentChange)
            apply();
        return false;
    }

private:
    void apply()
    {
        const Qt::Alignment current = label->alignment();
        if (current & Qt::AlignHCenter)
            return;
        const Qt::Alignment start =
            label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        const Qt::Alignment wanted = start | Qt::AlignAbsolute | (current & Qt::AlignVertical_Mask);
        if (wanted != current)
            label->setAlignment(wanted);
    }

    QLabel* label;
};

} // namespace

QLabel* AppTheme::label(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    styleLabel(result, style);
    keepToStart(result);
    return result;
}

void AppTheme::keepToStart(QLabel* label)
{
    for (QObject* child : label->children())
        if (dynamic_cast<StartAlignment*>(child))
            return;
    new StartAlignment(label);
}

QColor AppTheme::withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(qBound<qreal>(0, alpha, 1)));
    return color;
}

} // namespace pelvora
