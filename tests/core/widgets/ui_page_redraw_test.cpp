#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/pelvera_button.h"

#include "support/wait.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

// A screen of the common shape: a page that is drawn anew, holding a search field whose Enter
// reloads the screen and a button of the design system.
class SearchScreen : public QWidget {
public:
    SearchScreen()
    {
        root = new QVBoxLayout(this);
        redraw.now();
    }

    void draw()
    {
        ++draws;
        retirePage(page);
        page = new QWidget(this);
        auto* column = new QVBoxLayout(page);
        field = new QLineEdit(page);
        column->addWidget(field);
        button = new PelveraButton(QStringLiteral("Reload"), page);
        button->setOnPressed([this] { redraw.request(); });
        column->addWidget(button);
        root->addWidget(page);
        connect(field, &QLineEdit::returnPressed, this, [this] { redraw.request(); });
        connect(field, &QLineEdit::textEdited, this, [this] {
            redraw.request();
            redraw.request();
        });
    }

    QVBoxLayout* root = nullptr;
    QPointer<QWidget> page;
    QPointer<QLineEdit> field;
    QPointer<PelveraButton> button;
    int draws = 0;
    PageRedraw redraw{this, [this] { draw(); }};
};

TEST(PageRedrawTest, EnterInAFieldOfThePageRedrawsAfterTheKeyEventAndFreesTheOldPageLater)
{
    SearchScreen screen;
    screen.show();
    ASSERT_EQ(screen.draws, 1);
    QPointer<QWidget> oldPage = screen.page;
    QPointer<QLineEdit> oldField = screen.field;

    QTest::keyClick(oldField, Qt::Key_Return);
    // Still inside the same turn: nothing was drawn or freed under the key event.
    EXPECT_EQ(screen.draws, 1);
    EXPECT_FALSE(oldPage.isNull());

    ASSERT_TRUE(test::waitUntil([&] { return oldPage.isNull(); }));
    EXPECT_EQ(screen.draws, 2);
    EXPECT_NE(screen.page, nullptr);
    EXPECT_EQ(screen.root->count(), 1);
}

TEST(PageRedrawTest, AsksInOneTurnGiveOneRedraw)
{
    SearchScreen screen;
    screen.show();
    QTest::keyClicks(screen.field, QStringLiteral("a"));
    screen.redraw.request();
    EXPECT_TRUE(screen.redraw.pending());
    test::drainEvents();
    EXPECT_EQ(screen.draws, 2);
    EXPECT_FALSE(screen.redraw.pending());
}

TEST(PageRedrawTest, CurrentSenderIsKnownOnlyInsideTheSlot)
{
    SearchScreen screen;
    QObject* seen = nullptr;
    QObject::connect(screen.field, &QLineEdit::returnPressed, &screen, [&] { seen = currentSender(&screen); });
    QTest::keyClick(screen.field, Qt::Key_Return);
    EXPECT_EQ(seen, screen.field.data());
    EXPECT_EQ(currentSender(&screen), nullptr);
    test::drainEvents();
}

// A button of the page that takes the page away in its own action: the page, and the button Qt is
// still inside, stay until the action has returned and are freed after.
TEST(PageRedrawTest, RetiringThePageFromASlotOfAWidgetInsideItFreesItAfterTheSlot)
{
    SearchScreen screen;
    screen.show();
    QPointer<QWidget> page = screen.page;
    bool aliveInSlot = false;
    screen.button->setOnPressed([&] {
        retirePage(screen.page);
        aliveInSlot = !page.isNull();
    });
    screen.button->click();
    EXPECT_TRUE(aliveInSlot);
    ASSERT_FALSE(page.isNull()) << "deleted under the button's own slot";
    EXPECT_TRUE(page->isHidden());
    EXPECT_EQ(screen.root->count(), 0) << "taken out of its layout at once";
    ASSERT_TRUE(test::waitUntil([&] { return page.isNull(); }));
}

// A design-system button runs its action from a slot of its own (the button is the context), not of
// the screen: its press still counts as a signal of the page.
TEST(PageRedrawTest, APressOfADesignSystemButtonCountsAsASignalOfThePage)
{
    SearchScreen screen;
    screen.show();
    QWidget elsewhere;
    const QObject* seen = nullptr;
    const QObject* seenElsewhere = &elsewhere;
    screen.button->setOnPressed([&] {
        seen = signalFromInside(&screen, screen.page);
        seenElsewhere = signalFromInside(&screen, &elsewhere);
    });
    screen.button->click();
    EXPECT_EQ(seen, screen.button.data());
    EXPECT_EQ(seenElsewhere, nullptr) << "a press of another page's button";
    EXPECT_EQ(signalFromInside(&screen, screen.page), nullptr) << "outside the slot";
}

#ifndef NDEBUG
TEST(PageRedrawDeathTest, RedrawingAtOnceFromASignalOfThePageStopsADebugBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SearchScreen screen;
            QObject::connect(screen.field, &QLineEdit::returnPressed, &screen,
                             [&] { screen.redraw.now(screen.page); });
            QTest::keyClick(screen.field, Qt::Key_Return);
        },
        "use request");
    EXPECT_DEATH(
        {
            SearchScreen screen;
            screen.button->setOnPressed([&] { screen.redraw.now(screen.page); });
            screen.button->click();
        },
        "use request");
}
#endif

} // namespace
} // namespace pelvora
