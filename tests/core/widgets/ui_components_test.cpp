/*
 * Checks the shared widgets and the theme rules they draw from: colours, sizes, shadows, focus and
 * layout. Most tests place a widget in a window of a chosen width and read back its look, the
 * resolved style, which depends on the window's width, on explicit setters and on state such as
 * enabled or nested. Others send mouse and key events and count the actions run, or compare
 * painted pixels. The spinner test also changes the process-wide Clock and has to reset it before
 * it ends.
 */
#include "app/base/clock.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/box_shadow.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/pelvera_logo.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"

#include "support/keys.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pelvora {
namespace {

// A top-level window of a given width holding one widget.
struct Window {
    // The layout is created on the widget and so belongs to it; the raw layout pointer is valid
    // only as long as the widget. The window starts hidden, and tests that need focus, visibility
    // or finished geometry show it themselves.
    explicit Window(int width, int height = 600)
    {
        widget = std::make_unique<QWidget>();
        layout = new QVBoxLayout(widget.get());
        widget->resize(width, height);
    }
    // Adding to the layout makes the child a child of the window widget, which then deletes it, so
    // tests keep plain pointers. The template hands back the concrete type, which saves a cast at
    // each call.
    template <typename T>
    T* add(T* child)
    {
        layout->addWidget(child);
        return child;
    }
    std::unique_ptr<QWidget> widget;
    QVBoxLayout* layout;
};

TEST(AppThemeTest, FontAssetsAreCompiledIn)
{
    // Asserted rather than expected, as the family checks below mean little without the fonts
    // loaded.
    ASSERT_TRUE(AppTheme::ensureFontsLoaded());
    EXPECT_EQ(AppTheme::fontFamily(), QStringLiteral("Noto Sans Arabic"));
    const QFont font = AppTheme::font(16, 900);
    EXPECT_EQ(font.family(), AppTheme::fontFamily());
    EXPECT_EQ(font.pixelSize(), 16);
    // QFont reports the family it was asked for even when no such font exists, so only the
    // database lookup proves that the family is really there.
    EXPECT_TRUE(QFontDatabase::hasFamily(AppTheme::fontFamily()));
}

TEST(AppThemeTest, WidthRules)
{
    struct Case {
        int width;
        bool phone;
        int side;
    };
    // Each pair of neighbours pins one limit. The phone limit is 700 but the side padding first
    // grows at 720, so 700 to 719 is no longer a phone and still has 16 at the sides.
    for (const Case& c : {Case{320, true, 16}, Case{699, true, 16}, Case{700, false, 16}, Case{719, false, 16},
                          Case{720, false, 24}, Case{1099, false, 24}, Case{1100, false, 32}, Case{1439, false, 32},
                          Case{1440, false, 48}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(AppTheme::isPhoneWidth(c.width), c.phone);
        EXPECT_EQ(AppTheme::horizontalPaddingForWidth(c.width), c.side);
        Window window(c.width);
        // The window is never shown, so the inner widget has not been stretched to its width; the
        // answers have to come from the window that holds it. The bottom padding stays 28 whatever
        // the side, and 18 is the top value passed in.
        auto* inner = window.add(new QWidget);
        EXPECT_EQ(AppTheme::isPhone(inner), c.phone);
        EXPECT_EQ(AppTheme::pagePadding(inner, 18), QMargins(c.side, 18, c.side, 28));
    }
}

TEST(AppThemeTest, GradientFallbackIsTheFirstColour)
{
    QLinearGradient gradient;
    gradient.setColorAt(0, QColor(0x11, 0x22, 0x33));
    gradient.setColorAt(1, Qt::black);
    EXPECT_EQ(AppTheme::webSafeGradientFallback(&gradient), QColor(0x11, 0x22, 0x33));
    // Without a gradient there is no first stop to take, so the colour passed as second argument
    // is returned.
    EXPECT_EQ(AppTheme::webSafeGradientFallback(nullptr, Qt::red), QColor(Qt::red));
}

TEST(PelveraButtonTest, LooksByState)
{
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setColorAt(0, Qt::blue);
    gradient.setColorAt(1, Qt::green);
    struct Case {
        const char* name;
        bool enabled, outlined, destructive, withGradient;
        // Left empty, the button falls back to the theme's own colour.
        std::optional<QColor> color;
        QColor fill, foreground, line;
        bool gradientFill, shadow;
    };
    const QColor none = Qt::transparent;
    // The rows fix which setting wins. Disabled beats the rest and gives the same grey look four
    // times. Destructive beats a custom colour, so yellow still comes out as danger. Destructive
    // with outlined keeps the solid danger fill and white text and loses only its shadow, unlike a
    // plain outlined button, which turns white with teal text.
    const Case cases[] = {
        {"filled", true, false, false, false, {}, AppTheme::primaryTeal, Qt::white, none, false, true},
        {"custom colour", true, false, false, false, QColor(Qt::red), Qt::red, Qt::white, none, false, true},
        {"gradient", true, false, false, true, {}, AppTheme::primaryTeal, Qt::white, none, true, true},
        {"outlined", true, true, false, false, {}, Qt::white, AppTheme::primaryTeal, AppTheme::primaryTeal, false, false},
        {"destructive", true, false, true, false, QColor(Qt::yellow), AppTheme::danger, Qt::white, none, false, true},
        {"destructive outlined", true, true, true, false, {}, AppTheme::danger, Qt::white, none, false, false},
        {"disabled", false, false, false, false, {}, AppTheme::line, AppTheme::mutedText, none, false, false},
        {"disabled outlined", false, true, false, false, {}, AppTheme::line, AppTheme::mutedText, none, false, false},
        {"disabled destructive", false, false, true, false, {}, AppTheme::line, AppTheme::mutedText, none, false, false},
        {"disabled gradient", false, false, false, true, {}, AppTheme::line, AppTheme::mutedText, none, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(1200);
        auto* button = window.add(new PelveraButton(QStringLiteral("Save")));
        // A button without an action is disabled, so leaving this call out is how the disabled
        // rows are made.
        if (c.enabled)
            button->setOnPressed([] {});
        button->setOutlined(c.outlined);
        button->setDestructive(c.destructive);
        button->setColor(c.color);
        if (c.withGradient)
            button->setGradient(gradient);
        const auto look = button->look();
        EXPECT_EQ(look.fill, c.fill);
        EXPECT_EQ(look.foreground, c.foreground);
        // Two fully transparent colours can still differ in red, green or blue, so zero alpha is
        // mapped to one value before comparing.
        EXPECT_EQ(look.lineColor.alpha() == 0 ? none : look.lineColor, c.line);
        // The width follows the outlined flag alone: a destructive or disabled outlined button
        // still reports 1.5, with a transparent line.
        EXPECT_EQ(look.lineWidth, c.outlined ? 1.5 : 0);
        EXPECT_EQ(look.gradientFill, c.gradientFill);
        EXPECT_EQ(look.shadow, c.shadow ? AppTheme::softShadow() : ShadowSet{});
        EXPECT_EQ(button->shadow()->shadows(), look.shadow);
        // The shadow falls outside the button's own rectangle, where the button cannot paint, so
        // the window around it is the host.
        EXPECT_EQ(button->shadow()->host(), window.widget.get());
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_EQ(look.radius, 18);
        EXPECT_EQ(button->height(), 54);
    }
}

TEST(PelveraButtonTest, PressesRunOnlyWhenEnabledAndNotLoading)
{
    Window window(1200);
    auto* button = window.add(new PelveraButton(QStringLiteral("Pay")));
    window.widget->show();
    int presses = 0;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 0) << "no action: disabled";

    button->setOnPressed([&] { ++presses; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    // Loading blocks presses without changing the look to the disabled one. The action stays set,
    // so ending the loading state is enough to make the button work again.
    button->setLoading(true);
    const auto look = button->look();
    EXPECT_EQ(look.fill, AppTheme::primaryTeal) << "a loading button keeps its enabled colours";
    EXPECT_EQ(look.shadow, AppTheme::softShadow());
    // Asserted because the lines below dereference it.
    ASSERT_NE(button->spinner(), nullptr);
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_EQ(button->spinner()->size(), QSize(24, 24));
    EXPECT_EQ(button->spinner()->strokeWidth(), 2.5);
    EXPECT_EQ(button->spinner()->color(), QColor(Qt::white));
    // Mouse and keyboard are both tried, since each reaches the button by its own event path.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(presses, 1) << "presses are ignored while loading";

    button->setLoading(false);
    // The spinner is hidden, not removed: the pointer is still there after loading ends.
    EXPECT_FALSE(button->spinner()->isVisible());
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
}

TEST(PelveraButtonTest, SizesFollowThePhoneWidthAndParameters)
{
    // One pixel on either side of the phone limit. The window is not shown, so the look is worked
    // out from the window's width when asked for, not from a finished layout.
    for (const int width : {699, 700}) {
        SCOPED_TRACE(width);
        const bool phone = width < 700;
        Window window(width);
        auto* button = window.add(new PelveraButton(QStringLiteral("Next")));
        button->setOnPressed([] {});
        EXPECT_EQ(button->look().fontSize, phone ? 15 : 16);
        EXPECT_EQ(button->look().padding, phone ? QMargins(18, 0, 18, 0) : QMargins(24, 0, 24, 0));
    }
    // The window narrowing later restyles the button.
    Window window(900);
    auto* button = window.add(new PelveraButton(QStringLiteral("Next")));
    window.widget->show();
    EXPECT_EQ(button->look().fontSize, 16);
    window.widget->resize(600, 600);
    // The new size reaches the button through events, so they have to run before the look is read.
    test::drainEvents();
    EXPECT_EQ(button->look().fontSize, 15);

    // The window is still 600 wide, where the phone rule would give a font of 15 and side padding
    // of 18; values set by hand win over it.
    button->setFontSize(19);
    button->setPadding(QMargins(4, 2, 4, 2));
    button->setButtonHeight(46);
    button->setButtonWidth(180);
    test::drainEvents();
    EXPECT_EQ(button->look().fontSize, 19);
    EXPECT_EQ(button->look().padding, QMargins(4, 2, 4, 2));
    EXPECT_EQ(button->size(), QSize(180, 46));
    button->setButtonWidth(PelveraButton::fullWidth);
    test::drainEvents();
    // The margins come from the style, so the expected width is worked out from the layout instead
    // of being written as a number.
    EXPECT_EQ(button->width(), window.widget->width() - window.layout->contentsMargins().left() -
                                   window.layout->contentsMargins().right());
}

// The spinner turns with the Clock: not at all while a set clock stands still (so pictures agree), by
// exactly what the set clock moves, and on its own on the system clock.
TEST(PelveraSpinnerTest, TurnsWithTheClock)
{
    using namespace std::chrono_literals;
    {
        // Set before the spinner exists, so that its phase starts from a clock that stands still
        // and reads exactly 0.
        Clock::set(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1));
        QWidget window;
        auto* spinner = new PelveraSpinner(24, 2.5, &window);
        window.show();
        test::drainEvents();
        EXPECT_EQ(spinner->phase(), 0);
        Clock::advance(500ms);
        // The phase counts milliseconds. The spinner picks up the new time on a later turn of the
        // event loop, hence the wait instead of a direct check.
        ASSERT_TRUE(test::waitUntil([&] { return spinner->phase() == 500; }));
        Clock::advance(std::chrono::hours(24 * 30));
        // Thirty days are 2,592,000,000 ms, more than a signed 32-bit integer holds, so the
        // product has to be worked out in long long.
        ASSERT_TRUE(test::waitUntil([&] { return spinner->phase() == 500 + 30LL * 24 * 3600 * 1000; }))
            << "a long jump turns it by all of it at once";
        test::drainEvents();
        // Checked again after more events, as the wait stops at the first match and would not
        // notice a spinner that went on turning.
        EXPECT_EQ(spinner->phase(), 500 + 30LL * 24 * 3600 * 1000);
        window.hide();
        Clock::advance(1s);
        test::drainEvents();
        EXPECT_EQ(spinner->phase(), 500 + 30LL * 24 * 3600 * 1000) << "a hidden spinner does not turn";
    }
    // The set clock is shared by the whole process. Without the reset the spinner below would
    // stand still and later tests would run on the set time. The first window is already gone by
    // now, as its block has ended.
    Clock::reset();
    QWidget window;
    auto* spinner = new PelveraSpinner(24, 2.5, &window);
    window.show();
    // Real time gives no exact value, so only a lower limit is checked.
    ASSERT_TRUE(test::waitUntil([&] { return spinner->phase() >= 100; })) << "it turns on the system clock";
}

TEST(PelveraCardTest, NestingMakesInnerCardsFlatter)
{
    Window window(1200);
    auto* outer = window.add(new PelveraCard);
    outer->setShadowLevel(PelveraShadowLevel::medium);
    auto* inner = new PelveraCard;
    inner->setShadowLevel(PelveraShadowLevel::premium);
    outer->setChild(inner);
    // A third level behind a plain container.
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    auto* third = new PelveraCard;
    holderLayout->addWidget(third);
    inner->setChild(holder);
    window.widget->show();
    test::drainEvents();

    EXPECT_FALSE(outer->isNested());
    const auto outerLook = outer->look();
    EXPECT_EQ(outerLook.radius, 28);
    EXPECT_EQ(outerLook.fill, QColor(Qt::white));
    EXPECT_EQ(outerLook.lineColor, AppTheme::withAlpha(AppTheme::line, 0.9));
    EXPECT_EQ(outerLook.lineWidth, 0.8);
    EXPECT_EQ(outerLook.shadow, AppTheme::mediumShadow());
    EXPECT_EQ(outerLook.padding, QMargins(24, 24, 24, 24));
    EXPECT_EQ(outer->shadow()->shadows(), AppTheme::mediumShadow());
    EXPECT_EQ(outer->shadow()->host(), window.widget.get());
    EXPECT_EQ(inner->shadow()->host(), outer) << "a card carries the shadows of what it holds";

    // The second and third levels get the same look: the style tells only outer from nested and
    // does not grow flatter with depth. The premium level set on the inner card is dropped as
    // well.
    for (PelveraCard* card : {inner, third}) {
        EXPECT_TRUE(card->isNested());
        const auto look = card->look();
        EXPECT_EQ(look.radius, 18);
        EXPECT_EQ(look.fill, AppTheme::softFill);
        EXPECT_EQ(look.lineColor, AppTheme::withAlpha(AppTheme::line, 0.45));
        EXPECT_TRUE(look.shadow.isEmpty());
        EXPECT_EQ(look.padding, QMargins(16, 16, 16, 16));
        EXPECT_TRUE(card->shadow()->shadows().isEmpty()) << "no shadow whatever the level";
        EXPECT_EQ(card->contentLayout()->contentsMargins(), QMargins(16, 16, 16, 16));
    }
}

TEST(PelveraCardTest, PhoneGradientAndExplicitValues)
{
    Window phone(699);
    auto* outer = phone.add(new PelveraCard);
    auto* inner = new PelveraCard;
    outer->setChild(inner);
    // On a phone the outer radius falls from 28 to 22 and its padding from 24 to 16. A nested card
    // tightens only its padding, from 16 to 12, and keeps its radius of 18.
    EXPECT_EQ(outer->look().radius, 22);
    EXPECT_EQ(outer->look().padding, QMargins(16, 16, 16, 16));
    EXPECT_EQ(inner->look().padding, QMargins(12, 12, 12, 12));
    EXPECT_EQ(inner->look().radius, 18);

    Window wide(1200);
    auto* card = wide.add(new PelveraCard);
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setColorAt(0, AppTheme::primaryTeal);
    gradient.setColorAt(1, Qt::black);
    card->setGradient(gradient);
    // The gradient was set first and still wins over the later colour. It also moves the default
    // border from the line colour to the page background at 0.55.
    card->setColor(Qt::red);
    EXPECT_TRUE(card->look().gradientFill);
    EXPECT_EQ(card->look().lineColor, AppTheme::withAlpha(AppTheme::pageBackground, 0.55));

    // Each value set by hand replaces its default, including the border colour that the gradient
    // had just changed.
    card->setBorderColor(Qt::blue);
    card->setBorderWidth(2);
    card->setBorderRadius(10);
    card->setPadding(QMargins(1, 2, 3, 4));
    card->setShadowLevel(PelveraShadowLevel::none);
    const auto look = card->look();
    EXPECT_EQ(look.lineColor, QColor(Qt::blue));
    EXPECT_EQ(look.lineWidth, 2);
    EXPECT_EQ(look.radius, 10);
    EXPECT_EQ(look.padding, QMargins(1, 2, 3, 4));
    EXPECT_TRUE(look.shadow.isEmpty());
    EXPECT_TRUE(card->shadow()->shadows().isEmpty());
}

TEST(PelveraCardTest, TapsReachOnlyCardsWithAnAction)
{
    Window window(1200);
    auto* card = window.add(new PelveraCard(new QLabel(QStringLiteral("content")), nullptr));
    card->setMinimumSize(200, 100);
    window.widget->show();
    test::drainEvents();
    int taps = 0;
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    // Setting the action later is enough; the card need not be built again.
    card->setOnTap([&] { ++taps; });
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

// Tab from a field reaches each control that acts in turn, a card that only shows text is passed
// over, and the control Tab reached draws the focus ring round itself (not one a click focused).
TEST(KeyboardFocusTest, TabReachesActingCardsAndButtonsAndDrawsTheRing)
{
    Window window(900);
    auto* field = window.add(new QLineEdit);
    // It stands between the field and the first acting card, so one Tab from the field landing on
    // that card proves that this one is skipped.
    window.add(new PelveraCard(new QLabel(QStringLiteral("Only text")), nullptr))->setMinimumHeight(80);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->addWidget(new QLabel(QStringLiteral("Visa card")));
    column->addWidget(new QLabel(QStringLiteral("Issue fee: 2")));
    auto* card = window.add(new PelveraCard(body, nullptr));
    card->setMinimumHeight(100);
    int taps = 0;
    card->setOnTap([&] { ++taps; });
    auto* button = window.add(new PelveraButton(QStringLiteral("Pay")));
    button->setOnPressed([] {});
    auto* cancel = window.add(new QPushButton(QStringLiteral("إلغاء والمتابعة")));
    cancel->setProperty("role", QStringLiteral("text"));
    window.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.widget.get()));
    // A widget gets keyboard focus only in the active window, so the window is exposed and
    // activated before the first focus check.
    window.widget->activateWindow();
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));

    // The order is the order in which the controls were added. Each Tab goes to whatever holds the
    // focus now, so a wrong stop fails at once instead of shifting the later ones.
    for (QWidget* next : std::initializer_list<QWidget*>{card, button, cancel}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(test::waitUntil([&] { return next->hasFocus(); })) << next->metaObject()->className() << " is the next stop";
        EXPECT_TRUE(test::focusRingBox(next).isValid()) << next->metaObject()->className() << " shows that it has the keyboard";
    }
    test::saveScreenshot(window.widget.get(), QStringLiteral("focus_ring_text_button"));
    // The name a screen reader gets is put together from the card's label texts, joined by a comma
    // and a space.
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Visa card, Issue fee: 2"));
    // The ring of a text button goes round its whole caption ("إلغاء والمتابعة" touched it, "إلغاء" lost a letter).
    const QRect ring = test::focusRingBox(cancel);
    const QFontMetrics metrics(cancel->font());
    // The caption's advance plus 8 leaves room for 4 pixels on each side. It is measured with the
    // button's own font, so it holds for other fonts too.
    EXPECT_GE(ring.width(), metrics.horizontalAdvance(cancel->text()) + 8);

    // The same card showed a ring when Tab reached it; only the focus reason differs here.
    card->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return card->hasFocus(); }));
    EXPECT_FALSE(test::focusRingBox(card).isValid()) << "a click shows no ring";
    // Moving the focus to the card must not run its action.
    EXPECT_EQ(taps, 0);
}

// Enter, the keypad's Enter and Space open a focused card and press a focused button, once per
// press; a held key repeating, another key or a modified Enter does nothing.
TEST(KeyboardFocusTest, EnterAndSpaceOpenAFocusedCardOrButtonOnce)
{
    Window window(900);
    auto* card = window.add(new PelveraCard(new QLabel(QStringLiteral("Ticket 12")), nullptr));
    card->setMinimumHeight(80);
    auto* button = window.add(new PelveraButton(QStringLiteral("Send code")));
    int taps = 0;
    int presses = 0;
    card->setOnTap([&] { ++taps; });
    button->setOnPressed([&] { ++presses; });
    window.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.widget.get()));
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        int runs;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, false, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, false, 1},
        {"a held Enter repeating", Qt::Key_Return, Qt::NoModifier, true, 0},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, false, 0},
        {"a letter", Qt::Key_A, Qt::NoModifier, false, 0},
    };
    for (QWidget* target : std::initializer_list<QWidget*>{card, button}) {
        // A reference, so the count read after the events is the live counter that the callback
        // raises.
        int& count = target == card ? taps : presses;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(target->metaObject()->className()) + ": " + c.name);
            target->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(test::waitUntil([&] { return target->hasFocus(); }));
            const int before = count;
            // Built by hand because the auto-repeat flag has to be set. The release is sent too: a
            // widget acting on both press and release would count 2 and fail.
            QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString(), c.repeat);
            QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, QString(), c.repeat);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
            test::drainEvents();
            EXPECT_EQ(count - before, c.runs);
        }
    }
    // An empty action undoes the earlier one, and the card leaves the Tab order with it.
    card->setOnTap({});
    EXPECT_EQ(card->focusPolicy(), Qt::NoFocus) << "a card without an action is no stop";
}

TEST(PelveraCardTest, OuterCardCastsItsShadowBelowIt)
{
    QWidget page;
    // A filled white page gives a lightness of exactly 255 wherever no shadow falls, which the
    // checks below rely on.
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    page.resize(400, 300);
    // The card fills a plain holder of its own size: its shadow still shows outside the holder.
    auto* holder = new QWidget(&page);
    // The holder covers x 100 to 300 and y 60 to 180. The sample at y 195 is thus 15 pixels below
    // the card and the one at y 45 is 15 above it, so with no offset the two would be equally
    // dark.
    holder->setGeometry(100, 60, 200, 120);
    // With one argument the widget is the card's parent; the two-argument form used above takes
    // the content first.
    auto* card = new PelveraCard(holder);
    card->setShadowLevel(PelveraShadowLevel::medium);
    card->setGeometry(0, 0, 200, 120);
    page.show();
    test::drainEvents();
    const QImage image = page.grab().toImage();
    const auto lightness = [&](int x, int y) { return QColor(image.pixel(x, y)).lightness(); };
    EXPECT_EQ(lightness(200, 120), 255) << "inside the card";
    EXPECT_LT(lightness(200, 195), 252) << "just below the card: shadow";
    EXPECT_EQ(lightness(200, 290), 255) << "far away: none";
    EXPECT_EQ(lightness(200, 5), 255);
    EXPECT_LT(lightness(200, 195), lightness(200, 45)) << "the offset pushes the shadow down";
}

// A shadow is drawn from blurred pieces kept between paints, its straight middle stretched: on
// a long or a short side, a large or a small card, and again from the kept pieces, it is the
// shadow blurred whole.
TEST(BoxShadowTest, TheKeptStretchedPiecesDrawTheWholeBlurredShadow)
{
    const BoxShadow shadow{QColor::fromRgba(0x300F172A), QPointF(0, 0), 22};
    const qreal radius = 16;
    // The sizes stretch one side, the other or both. At 60x40 the two corner radii of 16 leave
    // only 8 straight pixels of the height, so almost nothing is left to stretch.
    for (const QSize shape : {QSize(1000, 116), QSize(116, 700), QSize(60, 40), QSize(400, 300), QSize(700, 700)}) {
        SCOPED_TRACE(testing::Message() << shape.width() << "x" << shape.height());
        const QImage whole = wholeBoxShadow(shape, radius, shadow);
        // The reference image is larger than the shape by the room the blur needs. The shadow has
        // no offset, so that room is equal on both sides and half the difference is where the
        // shape starts.
        const int extent = (whole.width() - shape.width()) / 2;
        // The second round draws the same shape again, now from the pieces the first one left
        // behind.
        for (int paint = 0; paint < 2; ++paint) {
            QImage painted(whole.size(), QImage::Format_ARGB32_Premultiplied);
            painted.fill(Qt::transparent);
            {
                // The inner block ends the painter before the pixels are read.
                QPainter painter(&painted);
                paintBoxShadows(painter, QRectF(QPointF(extent, extent), QSizeF(shape)), radius, {shadow});
            }
            int worst = 0;
            for (int y = 0; y < whole.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
                for (int x = 0; x < whole.width(); ++x)
                    worst = std::max(worst, std::abs(qAlpha(a[x]) - qAlpha(b[x])));
            }
            // Only alpha is compared, since the colour is the same throughout. One step out of 255
            // is allowed for rounding.
            EXPECT_LE(worst, 1) << "paint " << paint;
        }
    }
}

TEST(PelveraLogoTest, FrameAndImageGeometry)
{
    PelveraLogo logo(86);
    EXPECT_EQ(logo.size(), QSize(86, 86));
    // A margin of 0.12 on both sides and 0.76 for the image add up to the whole: 10.32 + 65.36 +
    // 10.32 = 86. The values are not whole numbers, hence the tolerance.
    EXPECT_NEAR(logo.imageRect().x(), 86 * 0.12, 1e-9);
    EXPECT_NEAR(logo.imageRect().width(), 86 * 0.76, 1e-9);
    EXPECT_FALSE(QPixmap(PelveraLogo::imageResource()).isNull()) << "the icon asset is compiled in";

    // The image starts at 10.32, so y 3 is still in the white frame, while x 15 at half height is
    // already inside the icon.
    const QImage image = logo.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(43, 3)), QColor(Qt::white)) << "frame";
    EXPECT_NE(QColor(image.pixel(15, 43)), QColor(Qt::white)) << "icon";
}

TEST(ResponsiveScaffoldContainerTest, Geometry)
{
    struct Case {
        int width;
        qreal maxWidth;
        QMargins padding;
        int side, boxWidth, boxX, childLeft, childWidth;
    };
    // The side padding follows the full width, not the box: 1000 gives 24 even with a box of 620,
    // and 1500 gives 48 with a box of 1200. The box is centred, so (1000 - 620) / 2 = 190, the
    // child starts at 190 + 24 = 214 and is 620 - 48 = 572 wide. A left padding of 40 replaces the
    // side while the zero right one falls back to it: 1000 - 40 - 24 = 936.
    const Case cases[] = {
        {1000, 1200, {}, 24, 1000, 0, 24, 952},
        {1000, 620, {}, 24, 620, 190, 214, 572},
        {1000, 1200, {40, 0, 0, 0}, 24, 1000, 0, 40, 936},
        {600, 1200, {}, 16, 600, 0, 16, 568},
        {1500, 1200, {}, 48, 1200, 150, 198, 1104},
        {400, ResponsiveScaffoldContainer::unlimited, {}, 16, 400, 0, 16, 368},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const auto geometry = ResponsiveScaffoldContainer::layoutFor(QSize(c.width, 500), c.maxWidth, c.padding);
        EXPECT_EQ(geometry.side, c.side);
        EXPECT_EQ(geometry.box.width(), c.boxWidth);
        EXPECT_EQ(geometry.box.x(), c.boxX);
        EXPECT_EQ(geometry.child.left(), c.childLeft);
        EXPECT_EQ(geometry.child.width(), c.childWidth);
    }
    // The zero on the right becomes the side of 24, while top and bottom are taken as given: 500 -
    // 10 - 20 = 470.
    const auto padded = ResponsiveScaffoldContainer::layoutFor(QSize(1000, 500), 1200, QMargins(40, 10, 0, 20));
    EXPECT_EQ(padded.padding, QMargins(40, 10, 24, 20));
    EXPECT_EQ(padded.child.top(), 10);
    EXPECT_EQ(padded.child.height(), 470);

    // The widget places its child where the rule says, by its own width.
    QWidget window;
    auto* child = new QLabel(QStringLiteral("content"));
    auto* container = new ResponsiveScaffoldContainer(child, 620, {}, true, &window);
    // The container is narrower than its window on purpose. Worked out from 1400, the side would
    // be 32 and the child would start at 222 instead of 214.
    container->setGeometry(0, 0, 1000, 400);
    window.resize(1400, 400);
    window.show();
    test::drainEvents();
    EXPECT_EQ(child->geometry(), QRect(214, 0, 572, 400));
}

} // namespace
} // namespace pelvora
