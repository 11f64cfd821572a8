/*
 * Checks that texts registered with a LanguageTexts object are rewritten inside the same widgets
 * when the language goes from Arabic to English and back. Beside them stand typed text, a cursor
 * position and a label that was never registered, which must come through the first switch
 * unchanged. One registered button is deleted before that switch, so the rewriting also has to
 * cope with a widget that no longer exists.
 */
#include "app/core/widgets/language_texts.h"

#include "app/core/foundation_testing.h"

#include "support/fake_platform.h"
#include "support/language_check.h"
#include "support/wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

// The screen's own texts follow the language in place; the widgets, what was typed and the texts
// the service gave stay as they are.
TEST(LanguageTextsTest, OwnTextsFollowTheLanguageInPlaceAndTheRestStays)
{
    const test::FakePlatform fakes = test::installFakePlatform();
    testonly::resetAppLocaleService();
    test::useLanguage("ar");
    QWidget screen;
    auto* column = new QVBoxLayout(&screen);
    LanguageTexts texts(&screen);
    QPointer<QLabel> title = texts.text(new QLabel(&screen), [](const AppLocalizer& t) { return t.text("العنوان", "Title"); });
    QPointer<QLineEdit> field = texts.set(new QLineEdit(&screen), &QLineEdit::setPlaceholderText,
                                          [](const AppLocalizer& t) { return t.text("ابحث", "Search"); });
    // Not handed to texts, so nothing ties this label to the language.
    auto* fromService = new QLabel(QStringLiteral("مرحبا"), &screen);
    QPointer<QPushButton> gone = texts.text(new QPushButton(&screen), [](const AppLocalizer& t) { return t.text("زر", "Button"); });
    int extraRuns = 0;
    texts.alsoOnChange([&](const AppLocalizer&) { ++extraRuns; });
    for (QWidget* w : {static_cast<QWidget*>(title.data()), static_cast<QWidget*>(field.data()), static_cast<QWidget*>(fromService)})
        column->addWidget(w);
    screen.show();
    EXPECT_EQ(title->text(), QStringLiteral("العنوان"));
    field->setText(QStringLiteral("abc"));
    // setText leaves the cursor at the end, here 3; position 1 is neither end, so setting the text
    // again during the switch would move it and show up below.
    field->setCursorPosition(1);
    field->setFocus();
    delete gone.data();

    test::useLanguage("en");
    // The checks that follow read their values once without waiting, so they depend on the title
    // having changed first; a timeout ends the test here.
    ASSERT_TRUE(test::waitUntil([&] { return title->text() == QStringLiteral("Title"); }));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    EXPECT_EQ(field->cursorPosition(), 1);
    EXPECT_EQ(fromService->text(), QStringLiteral("مرحبا"));
    EXPECT_EQ(extraRuns, 2) << "once when added, once for the change";

    test::useLanguage("ar");
    ASSERT_TRUE(test::waitUntil([&] { return title->text() == QStringLiteral("العنوان"); }));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("ابحث"));
}

} // namespace
} // namespace pelvora
