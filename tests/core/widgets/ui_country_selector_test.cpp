// The country field looks like the other inputs of the forms and shows its globe and search icons
// from the icon set; the shared sheet stands along the window's bottom at a fixed height and
// closes when pulled down.
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/country_selector.h"

#include "support/async.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

QToolButton* buttonOf(QAction* action)
{
    for (QObject* object : action->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(object))
            return button;
    return nullptr;
}

// The outer columns of an entry's picture, short of its icons: its frame, corners and fill.
QImage frameEdge(QLineEdit* entry)
{
    return entry->grab().toImage().copy(0, 0, 6, entry->height());
}

// Drags the sheet by its handle `dy` pixels down (up when negative), in one move.
void dragHandle(CountrySelectionSheet* sheet, int dy)
{
    const QPoint grip(sheet->width() / 2, 16);
    QTest::mousePress(sheet, Qt::LeftButton, {}, grip);
    QTest::mouseMove(sheet, grip + QPoint(0, dy));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, grip + QPoint(0, dy));
    test::drainEvents();
}

class CountryFieldTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CountryFieldTest, LooksLikeTheFormsInputsAndShowsItsIcons)
{
    const QString language = QString::fromLatin1(GetParam());
    QWidget window;
    test::setInterfaceLanguage(&window, language);
    auto* column = new QVBoxLayout(&window);
    auto* field = new CountrySelectorField(QStringLiteral("970"), QStringLiteral("الدولة"), false, &window);
    auto* compact = new CountrySelectorField(QStringLiteral("962"), QStringLiteral("الدولة"), true, &window);
    compact->setFixedWidth(132);
    // Another input of the forms, as the sign-in screens build theirs.
    auto* other = new QLineEdit(&window);
    other->setFont(AppTheme::font(15, 600));
    other->setMinimumHeight(50);
    column->addWidget(field);
    column->addWidget(compact);
    column->addWidget(other);
    window.resize(460, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    test::drainEvents();

    QLineEdit* entry = field->entry();
    EXPECT_TRUE(entry->isReadOnly());
    EXPECT_EQ(entry->font(), other->font());
    EXPECT_EQ(entry->height(), other->height());
    EXPECT_TRUE(stripIsolates(entry->text()).contains(QStringLiteral("فلسطين (+970)")));
    EXPECT_TRUE(compact->entry()->text().contains(QStringLiteral("+962"))) << "fits beside its icons uncut";

    // The same frame, corners and fill as the other input, and the same colour when focused.
    other->resize(entry->size());
    compact->entry()->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return compact->entry()->hasFocus(); }));
    EXPECT_EQ(frameEdge(entry), frameEdge(other));
    entry->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return entry->hasFocus(); }));
    const QImage focused = frameEdge(entry);
    EXPECT_EQ(focused.pixelColor(0, entry->height() / 2).rgb(), AppTheme::primaryTeal.rgb());
    other->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return other->hasFocus(); }));
    EXPECT_EQ(focused, frameEdge(other));

    // A globe before the text and a search icon after it, both from the icon set.
    auto* globe = entry->findChild<QAction*>(QStringLiteral("countryGlobeIcon"));
    auto* search = entry->findChild<QAction*>(QStringLiteral("countrySearchIcon"));
    ASSERT_TRUE(globe && search);
    EXPECT_EQ(globe->icon().name(), QStringLiteral("globe"));
    EXPECT_EQ(search->icon().name(), QStringLiteral("search"));
    QToolButton* start = buttonOf(globe);
    QToolButton* end = buttonOf(search);
    ASSERT_TRUE(start && end);
    EXPECT_TRUE(start->isVisible() && end->isVisible());
    EXPECT_EQ(start->x() > end->x(), language == QLatin1String("ar")) << "the globe stands at the start";

    entry->setFocus();
    test::saveScreenshot(&window, QStringLiteral("country_field_") + language);
}

TEST_P(CountryFieldTest, TheSharedSheetStandsAtTheBottomAndClosesWhenPulledDown)
{
    const QString language = QString::fromLatin1(GetParam());
    QWidget window;
    test::setInterfaceLanguage(&window, language);
    window.resize(800, 1000);
    window.show();

    auto task = showCountrySelectionSheet(&window);
    CountrySelectionSheet* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = window.findChild<CountrySelectionSheet*>()) && sheet->isVisible(); }));
    EXPECT_EQ(sheet->geometry(), QRect(80, 220, 640, 780));
    EXPECT_EQ(sheet->layoutDirection(), window.layoutDirection());
    test::saveScreenshot(&window, QStringLiteral("country_sheet_") + language);

    dragHandle(sheet, -200);
    EXPECT_EQ(sheet->geometry(), QRect(80, 220, 640, 780)) << "its height is fixed";
    dragHandle(sheet, 120);
    EXPECT_EQ(sheet->geometry(), QRect(80, 220, 640, 780)) << "a short pull springs back";
    EXPECT_TRUE(sheet->isVisible());

    dragHandle(sheet, 400);
    EXPECT_FALSE(test::await(std::move(task))) << "pulled down, it closes without a choice";
}

INSTANTIATE_TEST_SUITE_P(Languages, CountryFieldTest, ::testing::Values("ar", "en"));

} // namespace
} // namespace pelvora
