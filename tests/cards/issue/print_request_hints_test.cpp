/*
 * Builds the print request page once in Arabic and once in English and checks the placeholder
 * texts of its two validity fields. The text is compared with the translation table first, then
 * the horizontal places of its parts are measured, because right-to-left layout can reorder a date
 * even when the characters are correct. A screenshot is saved for each language.
 */
#include "app/cards/issue/card_print_requests_model.h"
#include "app/cards/issue/print_request_page.h"

#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "tests/api/service_test_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/text_places.h"
#include "tests/support/wait.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <gtest/gtest.h>

using namespace pelvora;
using test::FakeResponse;

namespace {

class PrintRequestHintsTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        server->on("GET", "/contact-info", FakeResponse::json(Json{{"supportWhatsapp", "+970 599 111 222"}}));
    }
};

} // namespace

// The validity hints show the table's text; in Arabic the word comes first (rightmost), then the
// dash, then the example date and time as one left-to-right unit; the English hint is the table's
// text as it is.
TEST_F(PrintRequestHintsTest, ValidityHintsReadTheWordThenTheDateTimeInOrder)
{
    CardPrintRequestsModel model;
    // The user is set straight on the model, so the page can be built without signing in or
    // loading anything.
    model.user = Json{{"id", 5}, {"canRequestCardPrinting", true}, {"cardIssuanceOptions", {"queue"}},
                      {"transferVerificationStatus", "approved"}};
    const struct {
        const char* field;
        const char* key;
        const char* time;
    } hints[] = {{"validFromField", "091", "08:00"}, {"validUntilField", "093", "18:00"}};
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // A new window for each language starts the page afresh. It owns the page and is destroyed
        // before the model, which the page points to.
        QWidget window;
        // The language is set before the page exists, so its texts are created in that language
        // from the start.
        test::setInterfaceLanguage(&window, language);
        auto* page = new PrintRequestPage(&model, &window);
        auto* frame = new QVBoxLayout(&window);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(page);
        window.resize(800, 900);
        window.show();
        const AppLocalizer texts = AppLocalizer::of(page);
        const bool arabic = language == QLatin1String("ar");
        for (const auto& hint : hints) {
            auto* edit = page->findChild<QLineEdit*>(QLatin1String(hint.field));
            ASSERT_NE(edit, nullptr) << hint.field;
            const QString table = texts.tr(QStringLiteral("screens_card_print_requests_screen.") + QLatin1String(hint.key));
            const std::string what = language.toStdString() + " " + hint.field;
            if (arabic) {
                // The Arabic hint holds invisible isolate marks that the table text lacks, so they
                // are removed before comparing. The English one is compared as it is, so a stray
                // mark there fails.
                EXPECT_EQ(stripIsolates(edit->placeholderText()), table) << what;
            } else {
                EXPECT_EQ(edit->placeholderText(), table) << what;
            }
            const QString word = arabic ? QStringLiteral("اختياري") : QStringLiteral("Optional");
            // The places come back in the order asked: 0 is the word, 1 to 3 the date and 4 the
            // time.
            const QList<qreal> x = test::placesOf(edit->placeholderText(),
                                            {word, QStringLiteral("2026"), QStringLiteral("05"), QStringLiteral("01"), QLatin1String(hint.time)},
                                            edit->layoutDirection(), edit->font());
            EXPECT_TRUE(x[1] < x[2] && x[2] < x[3] && x[3] < x[4]) << what << ": year, month, day, time left to right";
            // The parts are already known to ascend, so one comparison is enough: right of the
            // time in Arabic, left of the year in English.
            EXPECT_TRUE(arabic ? x[0] > x[4] : x[0] < x[1]) << what << ": the word first in reading order";
        }
        auto* scroll = page->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // Scrolls to the second field so that it is in the picture.
        scroll->ensureWidgetVisible(page->findChild<QLineEdit*>(QStringLiteral("validUntilField")));
        test::saveScreenshot(&window, QStringLiteral("print_request_validity_hints_") + language);
    }
}
