// What the layout gives a page's parts at once, before anything else of the turn runs: a card
// centred on a page is as tall as its word-wrapped text needs at the width the card really gets, and
// a page frame's new body takes the old one's place under the top bar.
#include "app/core/app_theme.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"

#include "support/wait.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace pelvora {
namespace {

struct CentredCase {
    const char* name;
    const char* text;
    int maximumWidth; // 0: none
    bool icon;        // an icon above the text, as the locked pages have
    Qt::Alignment alignment;
};

class CentredCardTest : public ::testing::TestWithParam<CentredCase> {};

TEST_P(CentredCardTest, HoldsItsWrappedTextWhole)
{
    const CentredCase& shown = GetParam();
    for (const int pageWidth : {939, 620}) {
        SCOPED_TRACE(pageWidth);
        // As a page lays out a notice: the card between two stretches of a column.
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        column->addStretch(1);
        auto* card = new PelveraCard(&page);
        if (shown.maximumWidth)
            card->setMaximumWidth(shown.maximumWidth);
        IconBadge* badge = nullptr;
        if (shown.icon) {
            badge = new IconBadge("lock"_icon, AppTheme::mutedText, AppTheme::softFill, 72, 22, card);
            card->contentLayout()->addWidget(badge, 0, Qt::AlignHCenter);
        }
        QLabel* label = AppTheme::label(QString::fromUtf8(shown.text), AppTheme::sectionTitle(), card);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        card->contentLayout()->addWidget(label);
        column->addWidget(card, 0, shown.alignment);
        column->addStretch(1);
        page.resize(pageWidth, 650);
        page.show();
        test::drainEvents();

        EXPECT_LT(card->width(), pageWidth);
        EXPECT_GE(label->height() + 1, label->heightForWidth(label->width()))
            << label->width() << " wide, " << card->height() << " tall card";
        if (badge) {
            EXPECT_FALSE(badge->geometry().intersects(label->geometry()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Notices, CentredCardTest,
    ::testing::Values(
        CentredCase{"NarrowedByItsMaximum",
                    "Access unavailable\nThis screen is available only to accounts that review top-up requests.", 520, false,
                    Qt::AlignHCenter},
        CentredCase{"AsWideAsItsText", "You do not have permission to view card inventory.", 460, true, Qt::AlignHCenter},
        CentredCase{"ArabicText", "لا تملك صلاحية عرض مخزون البطاقات. هذه الشاشة متاحة فقط للحسابات التي تراجع طلبات الشحن.", 0,
                    true, Qt::AlignHCenter},
        CentredCase{"CentredBothWays", "You do not have permission to view card inventory.", 460, true, Qt::AlignCenter}),
    [](const ::testing::TestParamInfo<CentredCase>& info) { return std::string(info.param.name); });

TEST(PageScaffoldTest, ANewBodyTakesTheOldOnesPlaceAtOnce)
{
    PageScaffold frame;
    frame.setShellChromeEnabled(false);
    frame.setTitle(QStringLiteral("Balance"));
    auto* first = new QWidget;
    frame.setBody(first);
    frame.resize(900, 700);
    frame.show();
    test::drainEvents();
    QPointer<QWidget> old = first;

    // A layout pass already asked for runs before anything else of the turn: the new body must be
    // in it.
    auto* second = new QWidget;
    frame.setBody(second);
    frame.layout()->activate();

    EXPECT_TRUE(second->isVisible());
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->isVisible());
    EXPECT_EQ(frame.appBar()->geometry(), QRect(0, 0, 900, PageScaffold::toolbarHeight));
    EXPECT_EQ(second->geometry(), QRect(0, PageScaffold::toolbarHeight, 900, 700 - PageScaffold::toolbarHeight));

    test::drainEvents();
    EXPECT_FALSE(old);
    EXPECT_EQ(frame.body(), second);
    EXPECT_EQ(second->geometry(), QRect(0, PageScaffold::toolbarHeight, 900, 700 - PageScaffold::toolbarHeight));
}

} // namespace
} // namespace pelvora
