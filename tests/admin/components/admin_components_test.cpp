/*
 * Puts the pagination footer, the section header and the load-error card into a bare window of a
 * chosen width and checks their texts, enabled states, geometry and callbacks. A test builds a
 * Host, adds its components, and calls show() before measuring, because show() adds the closing
 * stretch and lets pending events settle the layout. Widths come in pairs one pixel apart, so a
 * threshold that moves by one fails. The last test renders all three components together for
 * screenshots in two languages and two widths.
 */
#include "app/admin/components/admin_load_error_card.h"
#include "app/admin/components/admin_pagination_footer.h"
#include "app/admin/components/admin_section_header.h"
#include "app/core/widgets/pelvera_button.h"

#include "support/layout_check.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace pelvora {
namespace {

using test::drainEvents;

// A window whose layout gives its one component exactly the window's width.
struct Host {
    explicit Host(int width, const QString& language = QStringLiteral("en"))
    {
        window = std::make_unique<QWidget>();
        // Set before a component is added, so one that reads the language or direction while it is
        // being built already finds it.
        test::setInterfaceLanguage(window.get(), language);
        column = new QVBoxLayout(window.get());
        // With no margins a Host of 360 gives its component 360 px, which the threshold tests rely
        // on to the pixel.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        window->resize(width, 500);
    }
    // The layout reparents the child to the window, so the window deletes it and callers keep only
    // a borrowed pointer. Returning the concrete type lets a test build and add in one expression.
    template <typename T>
    T* add(T* child)
    {
        column->addWidget(child);
        return child;
    }
    void show()
    {
        // The stretch takes the height left over in the 500 px window. Without it that space could
        // be shared among the components, and the height checks would measure the window instead.
        // Add the components first and call this once, or they land below the stretch.
        column->addStretch(1);
        window->show();
        drainEvents();
    }
    QWidget* parent() const { return window.get(); }

    // Owns the components and the layout through Qt's parent chain, so a Host made inside a loop
    // takes them all down at the end of the pass.
    std::unique_ptr<QWidget> window;
    QVBoxLayout* column;
};

TEST(AdminPaginationFooterTest, ButtonsAndPositionFollowThePage)
{
    struct Case {
        int current;
        int count;
        bool shown;
        QString position;
        bool previousEnabled;
        bool nextEnabled;
    };
    // No pages and a single page both hide the footer. From two pages on, the ends are what
    // matter: page 1 of 2 disables Previous, page 2 of 2 disables Next, and 3 of 5 leaves both
    // enabled.
    for (const Case& c : {Case{1, 0, false, {}, false, false}, Case{1, 1, false, {}, false, false},
                          Case{1, 2, true, "1 / 2", false, true}, Case{2, 2, true, "2 / 2", true, false},
                          Case{3, 5, true, "3 / 5", true, true}, Case{12, 12, true, "12 / 12", true, false}}) {
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(c.current).arg(c.count).toStdString());
        Host host(600);
        auto* footer = host.add(new AdminPaginationFooter(c.current, c.count, [](int) {}, host.parent()));
        host.show();
        EXPECT_EQ(footer->isVisible(), c.shown);
        // A hidden footer must also take no height, or it would leave a gap in the column. Its
        // button pointer is null in that state, so the pass ends before the checks that
        // dereference it.
        if (!c.shown) {
            EXPECT_EQ(footer->height(), 0);
            EXPECT_EQ(footer->sizeHint().height(), 0);
            EXPECT_EQ(footer->previousButton(), nullptr);
            continue;
        }
        EXPECT_EQ(footer->positionLabel()->text(), c.position);
        EXPECT_EQ(footer->previousButton()->isEnabled(), c.previousEnabled);
        EXPECT_EQ(footer->nextButton()->isEnabled(), c.nextEnabled);
        EXPECT_EQ(footer->previousButton()->label(), QStringLiteral("Previous"));
        EXPECT_EQ(footer->nextButton()->label(), QStringLiteral("Next"));
        EXPECT_EQ(footer->previousButton()->height(), 54);
    }
}

// The footer reports the wanted page and leaves its own alone. From 3 of 5, Next asks for 4 while
// the label still reads "3 / 5", so Previous then asks for 2 and not for 3.
TEST(AdminPaginationFooterTest, PressesAskForTheNeighbourPageOnceAndChangeNothing)
{
    Host host(600);
    QList<int> asked;
    auto* footer = host.add(new AdminPaginationFooter(3, 5, [&](int page) { asked.append(page); }, host.parent()));
    host.show();
    QTest::mouseClick(footer->nextButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(asked, QList<int>{4});
    EXPECT_EQ(footer->positionLabel()->text(), QStringLiteral("3 / 5"));
    QTest::mouseClick(footer->previousButton(), Qt::LeftButton);
    EXPECT_EQ(asked, (QList<int>{4, 2}));

    // A disabled button does nothing.
    Host last(600);
    auto* end = last.add(new AdminPaginationFooter(5, 5, [&](int page) { asked.append(page); }, last.parent()));
    last.show();
    QTest::mouseClick(end->nextButton(), Qt::LeftButton);
    // Still the two entries from the first footer, as both write into the same list.
    EXPECT_EQ(asked.size(), 2);
}

TEST(AdminPaginationFooterTest, StacksBelowTheRowWidth)
{
    // 360 is the first width that keeps label and buttons in one row; 359 already stacks.
    for (const auto& [width, stacked] : {std::pair{359, true}, std::pair{360, false}, std::pair{300, true}}) {
        SCOPED_TRACE(width);
        Host host(width);
        auto* footer = host.add(new AdminPaginationFooter(1, 3, [](int) {}, host.parent()));
        host.show();
        // Fatal on purpose: the geometry below means nothing if the footer did not get the full
        // width.
        ASSERT_EQ(footer->width(), width);
        EXPECT_EQ(footer->isStacked(), stacked);
        // geometry() is relative to a widget's parent, so the label's container is measured. The
        // label's own rectangle would be in the container's coordinates and could not be compared
        // with the buttons.
        const QRect label = footer->positionLabel()->parentWidget()->geometry();
        const QRect previous = footer->previousButton()->geometry();
        const QRect next = footer->nextButton()->geometry();
        if (stacked) {
            EXPECT_EQ(label.width(), width);
            EXPECT_LT(label.bottom(), previous.top());
            EXPECT_EQ(previous.top(), next.top());
            // The 1 px tolerance covers odd widths: 359 less the gap of 10 leaves 349, which
            // splits into 174 and 175.
            EXPECT_NEAR(previous.width(), next.width(), 1);
            EXPECT_NEAR(previous.width() + next.width() + 10, width, 1);
        } else {
            EXPECT_EQ(previous.top(), next.top());
            // One row of 54 px buttons with at most 40 px around it, 94 in total.
            EXPECT_LE(footer->geometry().height(), 54 + 40);
        }
        EXPECT_LE(footer->nextButton()->geometry().right(), width);
    }
}

TEST(AdminPaginationFooterTest, FollowsTheLanguageDirection)
{
    for (const auto& [language, previousOnRight] : {std::pair{"ar", true}, std::pair{"en", false}}) {
        Host host(600, QString::fromLatin1(language));
        auto* footer = host.add(new AdminPaginationFooter(2, 4, [](int) {}, host.parent()));
        host.show();
        // Previous sits at the start of the reading direction: on the right in Arabic, on the left
        // in English.
        EXPECT_EQ(footer->previousButton()->x() > footer->nextButton()->x(), previousOnRight) << language;
    }
}

TEST(AdminSectionHeaderTest, TrailingActionJoinsTheRowFromTheRowWidth)
{
    struct Case {
        int width;
        bool withTrailing;
        bool stacked;
        // Cases that leave this out use the header's own default, which the 819 and 820 pair pins
        // to 820. The last two pass 640 to show that the threshold follows the argument.
        int rowWidth = AdminSectionHeader::defaultRowWidth;
    };
    // A header without a trailing action reports itself as stacked at any width tried here, even
    // 1200.
    for (const Case& c : {Case{820, true, false}, Case{1200, true, false}, Case{819, true, true},
                          Case{1200, false, true}, Case{600, false, true}, Case{640, true, false, 640},
                          Case{639, true, true, 640}}) {
        SCOPED_TRACE(c.width);
        Host host(c.width);
        QWidget* action = c.withTrailing ? new PelveraButton(QStringLiteral("Add")) : nullptr;
        auto* header = host.add(new AdminSectionHeader(QStringLiteral("Customers"), QStringLiteral("All accounts"),
                                                       "groups"_icon, action, host.parent(), c.rowWidth));
        host.show();
        EXPECT_EQ(header->isStacked(), c.stacked);
        if (!action)
            continue;
        const QRect title = header->titleText()->geometry();
        // Mapped into the header's coordinates because the title may be nested deeper than the
        // action, whose y() it is compared with.
        const QPoint titleTop = header->titleText()->mapTo(header, QPoint(0, 0));
        if (c.stacked) {
            EXPECT_GT(action->y(), titleTop.y() + title.height());
            EXPECT_LT(action->x(), 20) << "under the texts at the start edge";
        } else {
            // Sharing a row means only that the action starts above the title's lower edge; the
            // two need not be aligned at the top.
            EXPECT_LT(action->y(), titleTop.y() + title.height());
            EXPECT_GT(action->geometry().right(), c.width - 20) << "at the end of the row";
        }
    }
}

TEST(AdminSectionHeaderTest, TextsAreClampedAndAnAbsentSubtitleLeavesNoLine)
{
    Host host(400);
    auto* bare = host.add(new AdminSectionHeader(QStringLiteral("Queue"), std::nullopt, "rule"_icon, nullptr,
                                                 host.parent()));
    // 34 characters repeated 12 times give 408, far more than two title lines or three subtitle
    // lines hold at 400 px.
    const QString longText = QStringLiteral("A long line of words that goes on ").repeated(12);
    auto* full = host.add(new AdminSectionHeader(longText, longText, "rule"_icon, nullptr, host.parent()));
    host.show();
    EXPECT_EQ(bare->subtitleText(), nullptr);
    // One clamped text in the whole header shows that a missing subtitle creates no widget, rather
    // than an empty one that still takes a line.
    EXPECT_EQ(bare->findChildren<ClampedText*>().size(), 1);

    // The lines are asked for at the width the layout gave the label, so this has to run after
    // show().
    const QStringList title = full->titleText()->linesAt(full->titleText()->width());
    const QStringList subtitle = full->subtitleText()->linesAt(full->subtitleText()->width());
    ASSERT_EQ(title.size(), 2);
    ASSERT_EQ(subtitle.size(), 3);
    // Qt writes the ellipsis as one character, or as three dots where the font lacks it.
    const auto cut = [](const QString& line) { return line.endsWith(QChar(0x2026)) || line.endsWith(QLatin1String("...")); };
    EXPECT_TRUE(cut(title.last()));
    EXPECT_TRUE(cut(subtitle.last()));
    EXPECT_FALSE(cut(title.first()));
    EXPECT_GT(full->height(), bare->height());

    // A text that fits is shown whole, with no ellipsis.
    EXPECT_EQ(bare->titleText()->linesAt(300), QStringList{QStringLiteral("Queue")});
}

TEST(AdminLoadErrorCardTest, LongMessageGrowsAndRetryAlwaysCallsBack)
{
    Host host(420);
    int retries = 0;
    // Both cards count into the same variable, but just the long one is pressed, so the total of 3
    // belongs to its button.
    auto* shortCard = host.add(new AdminLoadErrorCard(QStringLiteral("Offline"), [&] { ++retries; }, host.parent()));
    auto* longCard = host.add(new AdminLoadErrorCard(QStringLiteral("The service did not answer in time. ").repeated(8),
                                                     [&] { ++retries; }, host.parent()));
    host.show();
    EXPECT_EQ(shortCard->objectName(), QStringLiteral("admin-load-error"));
    EXPECT_EQ(shortCard->width(), 420);
    EXPECT_GT(longCard->height(), shortCard->height());
    EXPECT_EQ(shortCard->findChild<QLabel*>(QStringLiteral("adminLoadErrorTitle"))->text(),
              QStringLiteral("Data could not be loaded temporarily"));
    // The button is checked before each press: a retry must not disable it or use up its callback.
    for (int press = 0; press < 3; ++press) {
        ASSERT_TRUE(longCard->retryButton()->isEnabled());
        QTest::mouseClick(longCard->retryButton(), Qt::LeftButton);
    }
    EXPECT_EQ(retries, 3);
    EXPECT_EQ(longCard->retryButton()->label(), QStringLiteral("Retry"));
}

TEST(AdminComponentsScreenshots, ArabicAndEnglish)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // 900 is above the header's 820 and the footer's 360, and 340 is below both, so the
        // pictures cover the row and the stacked arrangement of each.
        for (const int width : {900, 340}) {
            Host host(width, language);
            host.column->setContentsMargins(0, 0, 0, 0);
            host.window->setStyleSheet(QStringLiteral("background: #F8FAFC;"));
            const bool arabic = language == QLatin1String("ar");
            host.add(new AdminSectionHeader(arabic ? QStringLiteral("طلبات التسجيل") : QStringLiteral("Registrations"),
                                            arabic ? QStringLiteral("راجع الطلبات الجديدة ووافق عليها أو ارفضها.")
                                                   : QStringLiteral("Review new requests and approve or reject them."),
                                            "how-to-register"_icon,
                                            new PelveraButton(arabic ? QStringLiteral("تحديث") : QStringLiteral("Refresh")),
                                            host.parent()));
            host.add(new AdminLoadErrorCard(arabic ? QStringLiteral("تحقق من الاتصال ثم أعد المحاولة.")
                                                   : QStringLiteral("Check the connection and try again."),
                                            [] {}, host.parent()));
            host.add(new AdminPaginationFooter(2, 7, [](int) {}, host.parent()));
            host.show();
            test::saveCheckedScreenshot(host.window.get(), QStringLiteral("admin_components_%1_%2").arg(width).arg(language),
                                 QSize(width, 720));
        }
    }
}

} // namespace
} // namespace pelvora
