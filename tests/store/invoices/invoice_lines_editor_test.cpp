/*
 * Drives the invoice line editor as a user would, typing into fields and clicking buttons found by
 * object name, and checks both the JSON lines and the rebuilt widgets. A field's name is a prefix
 * plus the key of its line, such as qty-1-11. An edit changes the lines through the setup's update
 * callback, which queues a rebuild, so events must be drained before widgets are looked up again.
 * The layout checks use widths just on either side of a limit.
 */
#include "app/store/backoffice/invoice_lines_editor.h"

#include "tests/support/screenshot.h"
#include "tests/support/wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace pelvora::test {
namespace {

using namespace store_invoice;

const AppLocalizer kEnglish{QLocale(QLocale::English)};

Json threeLines()
{
    return Json::array({Json{{"productId", "1"}, {"unitId", "11"}, {"name", "Tea"}, {"unitName", "حبة"}, {"quantity", 1.0}, {"unitPrice", 4.0}},
                        Json{{"productId", "2"}, {"unitId", nullptr}, {"name", "Rice"}, {"quantity", 2.0}, {"unitPrice", 3.0}},
                        Json{{"productClientRef", "m-1"}, {"unitClientRef", "u-1"}, {"manualEntry", true}, {"name", "Pen"},
                             {"unitName", "kg"}, {"quantity", 1.0}, {"unitPrice", 1.0}}});
}

// The editor over lines the test owns; every update rebuilds it, as the dialog does.
struct Editor {
    Json lines;
    LinesEditorSetup setup;
    // The raw text of the fields outlives each rebuild here. The setup points at this map and its
    // callback captures this, so an Editor must stay where it was made.
    std::map<QString, QString> typed;
    std::unique_ptr<QWidget> view;

    explicit Editor(Json start, QString type = QStringLiteral("sale"), int width = 900) : lines(std::move(start))
    {
        setup.invoiceType = type;
        setup.width = width;
        setup.typed = &typed;
        setup.update = [this](std::function<void(Json&)> change) {
            change(lines);
            // The change comes from a widget inside the view; rebuilding at once would delete that
            // widget while its signal is still being handled.
            QTimer::singleShot(0, [this] { build(); });
        };
        build();
    }
    void build()
    {
        view.reset(invoiceLinesEditor(lines, setup, kEnglish));
        view->resize(setup.width, 600);
        view->show();
    }
    template <typename T>
    T* find(const QString& name) const { return view->findChild<T*>(name); }
    void typeInto(const QString& name, const QString& text)
    {
        QLineEdit* edit = find<QLineEdit>(name);
        // A failure here leaves only typeInto; the calling test goes on.
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        drainEvents();
    }
};

TEST(InvoiceLinesEditor, KeysFieldsAndTotalsFollowTheLines)
{
    EXPECT_EQ(lineKey(threeLines()[1]), QStringLiteral("2-null"));
    EXPECT_EQ(lineKey(threeLines()[2]), QStringLiteral("m-1-u-1"));

    Editor empty(Json::array());
    EXPECT_EQ(empty.find<QLabel>(QStringLiteral("invoiceLineCount"))->text(), QStringLiteral("0"));
    EXPECT_NE(empty.find<QLabel>(QStringLiteral("invoiceLinesPlaceholder")), nullptr);

    Editor editor(threeLines());
    EXPECT_NE(editor.find<QLabel>(QStringLiteral("price-1-11")), nullptr) << "a sale without the override right: read only";
    // At a price of 4, "1,5" reads as 1.5 and gives 6.00, while text that is no number counts as
    // 0.
    for (const auto& [text, quantity, total] : {std::tuple{"abc", 0.0, "0.00 ₪"}, std::tuple{"1,5", 1.5, "6.00 ₪"}, std::tuple{"2.5", 2.5, "10.00 ₪"}}) {
        editor.typeInto(QStringLiteral("qty-1-11"), QString::fromUtf8(text));
        EXPECT_EQ(editor.lines[0]["quantity"], quantity) << text;
        EXPECT_EQ(editor.find<QLabel>(QStringLiteral("total-1-11"))->text(), QString::fromUtf8(total)) << text;
    }
    // Removing the first line moves the others up, so typed texts stay right only if they are kept
    // by line key and not by position.
    editor.typeInto(QStringLiteral("qty-2-null"), QStringLiteral("7.50"));
    editor.typeInto(QStringLiteral("qty-m-1-u-1"), QStringLiteral("3.0"));
    QMetaObject::invokeMethod(editor.find<QObject>(QStringLiteral("remove-1-11")), "click");
    drainEvents();
    ASSERT_EQ(editor.lines.size(), 2u);
    EXPECT_EQ(editor.find<QLineEdit>(QStringLiteral("qty-2-null"))->text(), QStringLiteral("7.50")) << "typed texts stay with their lines";
    EXPECT_EQ(editor.find<QLineEdit>(QStringLiteral("qty-m-1-u-1"))->text(), QStringLiteral("3.0"));
    // The typed 7.50 gives way because the line's number is no longer 7.5.
    editor.lines[0]["quantity"] = 8.0;
    editor.build();
    EXPECT_EQ(editor.find<QLineEdit>(QStringLiteral("qty-2-null"))->text(), QStringLiteral("8.0")) << "a value changed elsewhere shows";

    Editor purchase(threeLines(), QStringLiteral("purchase"));
    EXPECT_NE(purchase.find<QLineEdit>(QStringLiteral("price-1-11")), nullptr) << "purchase prices are editable";
    EXPECT_EQ(purchase.find<QLineEdit>(QStringLiteral("sale-1-11")), nullptr) << "no future price without the edit right";
    purchase.setup.canEditStorePrices = true;
    purchase.build();
    EXPECT_NE(purchase.find<QLineEdit>(QStringLiteral("sale-1-11")), nullptr);
}

TEST(InvoiceLinesEditor, LayoutsFollowTheWidth)
{
    // At 760 the lines still form a table; one pixel less, tried further down, gives cards.
    Editor wide(threeLines(), QStringLiteral("sale"), 760);
    EXPECT_NE(wide.find<QWidget>(QStringLiteral("invoiceLinesTable")), nullptr);
    Editor narrow(threeLines(), QStringLiteral("purchase"), 430);
    narrow.setup.canEditStorePrices = true;
    narrow.view->setLayoutDirection(Qt::RightToLeft);
    narrow.build();
    // build() replaced the view, so the direction has to be set again before the screenshot.
    narrow.view->setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(narrow.find<QWidget>(QStringLiteral("invoiceLinesTable")), nullptr);
    EXPECT_EQ(narrow.view->findChildren<QWidget*>(QStringLiteral("invoiceLineCard")).size(), 3);
    saveScreenshot(narrow.view.get(), QStringLiteral("invoice_line_cards_ar"));
    Editor below(threeLines(), QStringLiteral("sale"), 759);
    EXPECT_EQ(below.find<QWidget>(QStringLiteral("invoiceLinesTable")), nullptr);
    // At 440 three fields share a row, (440 - 2 * 8) / 3 = 141.33; at 439 two do, (439 - 8) / 2 =
    // 215.5.
    EXPECT_NEAR(cardFieldWidth(440), 141.33, 0.01);
    EXPECT_DOUBLE_EQ(cardFieldWidth(439), 215.5);

    for (const auto& [width, layout] : {std::pair{620, "row"}, std::pair{619, "column"}}) {
        std::unique_ptr<QWidget> summary(invoiceDraftSummary(1, 2, 10, 9, width, kEnglish));
        EXPECT_EQ(summary->property("summaryLayout").toString(), QString::fromUtf8(layout)) << width;
        EXPECT_EQ(summary->findChild<QLabel*>(QStringLiteral("summaryTotal"))->text(), QStringLiteral("9.00 ₪"));
    }
}

} // namespace
} // namespace pelvora::test
