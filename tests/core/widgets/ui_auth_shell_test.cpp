/*
 * Checks how the sign-in shell divides its width between a brand panel and a form card, and what
 * its subtitle shows when the given text is blank. Each test sets the language, resizes, shows and
 * drains events before it measures, because visibility and positions settle only once the layout
 * has run. Labels are reached by object name through findChild, so renaming one breaks these
 * tests.
 */
#include "app/core/app_theme.h"
#include "app/core/widgets/auth_screen_shell.h"
#include "app/core/widgets/pelvera_card.h"

#include "support/screenshot.h"
#include "support/wait.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

TEST(AuthScreenShellTest, BrandPanelFromAWindowOf828)
{
    struct Case {
        int width;
        bool showBrandPanel;
        bool wide;
    };
    // 828 and 827 stand on either side of the switch. 1400 without a brand panel stays narrow, so
    // width alone is not enough.
    for (const Case& c : {Case{828, true, true}, Case{827, true, false}, Case{1400, true, true}, Case{600, true, false},
                          Case{1400, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " brand " << c.showBrandPanel);
        auto* form = new QLineEdit;
        AuthScreenShell shell(QStringLiteral("Sign in"), QString(), form, c.showBrandPanel ? 520 : 760, c.showBrandPanel);
        test::setInterfaceLanguage(&shell, QStringLiteral("en"));
        shell.resize(c.width, 800);
        shell.show();
        test::drainEvents();
        EXPECT_EQ(shell.isWideLayout(), c.wide);
        EXPECT_EQ(shell.brandPanel()->isVisible(), c.wide);
        EXPECT_EQ(shell.compactBrand()->isVisible(), !c.wide);
        EXPECT_TRUE(shell.card()->isAncestorOf(form));
        if (c.wide) {
            EXPECT_LE(shell.card()->width(), 520);
            EXPECT_GT(shell.card()->mapTo(&shell, QPoint()).x(), shell.width() / 2) << "the card takes the far half";
            EXPECT_LT(shell.brandPanel()->mapTo(&shell, QPoint()).x(), shell.width() / 2);
            // Right to left, the brand stands on the right.
            test::setInterfaceLanguage(&shell, QStringLiteral("ar"));
            test::drainEvents();
            // The mapped point is the card's top right corner, so the whole card has to lie left
            // of the middle, not just its start.
            EXPECT_LT(shell.card()->mapTo(&shell, QPoint(shell.card()->width(), 0)).x(), shell.width() / 2);
            EXPECT_GT(shell.brandPanel()->mapTo(&shell, QPoint()).x(), shell.width() / 2);
        } else {
            EXPECT_LE(shell.card()->width(), c.showBrandPanel ? 520 : 760);
        }
    }
    // The rule turns at 780 while a window turns at 828: the gap of 48 is twice the side padding
    // of 24 that such a width gets.
    EXPECT_TRUE(AuthScreenShell::usesWideLayout(780, true));
    EXPECT_FALSE(AuthScreenShell::usesWideLayout(779, true));
    EXPECT_FALSE(AuthScreenShell::usesWideLayout(2000, false));
}

TEST(AuthScreenShellTest, BlankSubtitleFallsBackInThePanelOnly)
{
    AuthScreenShell shell(QStringLiteral("Sign in"), QStringLiteral("   "), new QLineEdit, 520, true);
    test::setInterfaceLanguage(&shell, QStringLiteral("en"));
    shell.resize(1200, 800);
    shell.show();
    test::drainEvents();
    EXPECT_EQ(shell.findChild<QLabel*>(QStringLiteral("brandSubtitle"))->text(),
              QStringLiteral("Digital cards and internal balance for everyday use"));
    EXPECT_EQ(shell.findChild<QLabel*>(QStringLiteral("brandName"))->text(), QStringLiteral("pelvora"));
    shell.resize(700, 800);
    test::drainEvents();
    EXPECT_FALSE(shell.isWideLayout());
    EXPECT_FALSE(shell.findChild<QLabel*>(QStringLiteral("compactSubtitle"))->isVisible());

    AuthScreenShell own(QStringLiteral("Verify"), QStringLiteral("  Code sent  "), new QLineEdit, 500, true);
    test::setInterfaceLanguage(&own, QStringLiteral("en"));
    own.resize(700, 800);
    own.show();
    test::drainEvents();
    // Real text does show in the same narrow layout, trimmed of its outer spaces, so the label
    // hidden above is down to the blank text.
    EXPECT_EQ(own.findChild<QLabel*>(QStringLiteral("compactSubtitle"))->text(), QStringLiteral("Code sent"));
    EXPECT_TRUE(own.findChild<QLabel*>(QStringLiteral("compactSubtitle"))->isVisible());
}

} // namespace
} // namespace pelvora
