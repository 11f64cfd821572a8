// Pictures of the design system and the shared screens in both interface languages, for review.
#include "app/base/clock.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/auth_screen_shell.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/pelvera_logo.h"
#include "app/core/widgets/responsive_scaffold_container.h"

#include "support/layout_check.h"
#include "support/screenshot.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

// Builds one tall page of samples, with Arabic words for "ar" and English words for any other
// code. The page comes back without a parent, so the caller has to delete it; the widgets made
// here end up below it through the layouts and go with it.
QWidget* gallery(const QString& language)
{
    auto* page = new QWidget;
    test::setInterfaceLanguage(page, language);
    const bool ar = language == QLatin1String("ar");
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(18);
    auto* header = new QHBoxLayout;
    header->addWidget(new PelveraLogo(56));
    header->addWidget(AppTheme::label(ar ? QStringLiteral("نظام التصميم") : QStringLiteral("Design system"),
                                      AppTheme::displayTitle()));
    header->addStretch();
    column->addLayout(header);

    auto* buttons = new QGridLayout;
    buttons->setSpacing(14);
    // Takes configure as auto because each sample passes a lambda of its own type. The empty
    // action is set first, so every button made here has one and differs from the others only in
    // its label and what configure changes.
    const auto button = [&](const QString& label, auto configure) {
        auto* b = new PelveraButton(label);
        b->setOnPressed([] {});
        configure(b);
        return b;
    };
    buttons->addWidget(button(ar ? QStringLiteral("حفظ") : QStringLiteral("Save"), [](PelveraButton* b) {
        b->setButtonIcon("check-circle"_icon);
    }), 0, 0);
    buttons->addWidget(button(ar ? QStringLiteral("التالي") : QStringLiteral("Next"), [](PelveraButton* b) {
        // The icon set mirrors this icon in right-to-left, unlike check-circle, so the sample
        // covers an icon whose direction matters.
        b->setButtonIcon("arrow-forward"_icon);
        b->setIconAfterLabel(true);
        b->setOutlined(true);
    }), 0, 1);
    buttons->addWidget(button(ar ? QStringLiteral("حذف") : QStringLiteral("Delete"), [](PelveraButton* b) {
        b->setDestructive(true);
    }), 0, 2);
    buttons->addWidget(button(ar ? QStringLiteral("انتظار") : QStringLiteral("Wait"), [](PelveraButton* b) {
        b->setLoading(true);
    }), 1, 0);
    // Made without the helper and therefore without an action; nothing else is set on it, so that
    // absence is what this sample shows.
    auto* disabled = new PelveraButton(ar ? QStringLiteral("غير متاح") : QStringLiteral("Unavailable"));
    buttons->addWidget(disabled, 1, 1);
    buttons->addWidget(button(ar ? QStringLiteral("تدرج") : QStringLiteral("Gradient"), [](PelveraButton* b) {
        // Both end points have y 0, so the colour changes only from side to side. The span is 0 to
        // 1 and not a pixel width, which is not settled before the page is laid out.
        QLinearGradient g(0, 0, 1, 0);
        g.setColorAt(0, AppTheme::primaryTeal);
        g.setColorAt(1, QColor(0x14, 0xB8, 0xA6));
        b->setGradient(g);
    }), 1, 2);
    // Until this call the grid belongs to no widget and its buttons have no parent; adding it to
    // the column hands them to content.
    column->addLayout(buttons);

    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    // One outer card for each shadow level. The inner card sets no level, so the same nested card
    // can be compared inside all three.
    for (const auto level : {PelveraShadowLevel::soft, PelveraShadowLevel::medium, PelveraShadowLevel::premium}) {
        auto* card = new PelveraCard;
        card->setShadowLevel(level);
        card->contentLayout()->addWidget(AppTheme::label(ar ? QStringLiteral("بطاقة خارجية") : QStringLiteral("Outer card"),
                                                         AppTheme::sectionTitle()));
        card->contentLayout()->addSpacing(10);
        auto* inner = new PelveraCard;
        inner->setChild(AppTheme::label(ar ? QStringLiteral("بطاقة داخلية أبسط") : QStringLiteral("Flatter inner card"),
                                        AppTheme::body()));
        card->contentLayout()->addWidget(inner);
        row->addWidget(card);
    }
    column->addLayout(row);
    auto* field = new QLineEdit;
    field->setPlaceholderText(ar ? QStringLiteral("رقم الهاتف") : QStringLiteral("Phone number"));
    column->addWidget(field);
    column->addWidget(new PelveraPageLoadingContent);
    // Takes up the spare height, so the samples keep together at the top of a picture taller than
    // they need.
    column->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ResponsiveScaffoldContainer(content, 1000, QMargins(0, 24, 0, 24)));
    return page;
}

TEST(ScreenshotTest, DesignSystemGallery)
{
    // The loading spinner stands still on its first frame while the clock does.
    struct StillClock {
        // Setting the clock to the time it already shows stops it without a jump. The destructor
        // undoes this however the test ends, so later tests in the process do not inherit a
        // stopped clock; each page is destroyed inside the loop, before that happens.
        StillClock() { Clock::set(Clock::now()); }
        ~StillClock() { Clock::reset(); }
    } still;
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        std::unique_ptr<QWidget> page(gallery(language));
        test::saveCheckedScreenshot(page.get(), QStringLiteral("design_system_") + language, QSize(1100, 900));
    }
}

// Draws four pictures, two languages at two widths, building the form and the shell anew for each
// so that nothing carries over from one to the next.
TEST(ScreenshotTest, AuthScreenShell)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const int width : {1280, 600}) {
            const bool ar = language == QLatin1String("ar");
            auto* form = new QWidget;
            auto* column = new QVBoxLayout(form);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(14);
            auto* identifier = new QLineEdit;
            identifier->setPlaceholderText(ar ? QStringLiteral("رقم الهاتف أو اسم المستخدم") : QStringLiteral("Phone or username"));
            auto* password = new QLineEdit;
            password->setEchoMode(QLineEdit::Password);
            // No text is entered, so the picture shows this placeholder, which the password echo
            // mode does not mask.
            password->setPlaceholderText(ar ? QStringLiteral("كلمة المرور") : QStringLiteral("Password"));
            column->addWidget(identifier);
            column->addWidget(password);
            auto* submit = new PelveraButton(ar ? QStringLiteral("تسجيل الدخول") : QStringLiteral("Sign in"));
            submit->setOnPressed([] {});
            submit->setButtonWidth(PelveraButton::fullWidth);
            column->addWidget(submit);
            AuthScreenShell shell(ar ? QStringLiteral("تسجيل الدخول") : QStringLiteral("Sign in"), QString(), form, 520, true);
            test::setInterfaceLanguage(&shell, language);
            // Width and language are both in the name, as in auth_screen_shell_1280_ar, so the
            // four pictures do not overwrite each other.
            test::saveCheckedScreenshot(&shell, QStringLiteral("auth_screen_shell_%1_%2").arg(width).arg(language), QSize(width, 820));
            // Checked after the picture because the width is handed over only in that call. 1280
            // expects the wide layout and 600 the other, so the pair covers both sides of 828.
            EXPECT_EQ(shell.isWideLayout(), width >= 828);
        }
    }
}

} // namespace
} // namespace pelvora
