/*
 * Checks the card ticket at two levels: its label functions, called directly on cards of different
 * type, scope and value, and a shown ticket whose child widgets are read back by object name.
 * Cards come from JSON by way of cardOf, so the tests also run through VirtualCard::fromMap. The
 * second test changes the time zone of the whole process, puts it back, and then scans the painted
 * barcode with ZXing.
 */
#include "app/cards/issue/thermal_card_ticket.h"

#include "app/api/currency_formatter.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "tests/support/screenshot.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <ctime>

using namespace pelvora;

namespace {

// The map is taken by value, so adding the barcode leaves the caller's JSON alone. The barcode
// test expects these same digits back from the scan.
VirtualCard cardOf(Json map)
{
    map["barcode"] = "4820193746501928";
    return VirtualCard::fromMap(map);
}

} // namespace

TEST(ThermalCardTicket, LabelsByTypeScopeAndValue)
{
    // A queue card with value 0 shows what the ticket is for and with 5 shows the amount, while
    // single_use shows its fixed text even with value 9. The restricted and general rows take
    // their type label from the scope.
    const struct {
        Json card;
        const char* type;
        QString value;
    } cases[] = {
        {Json{{"cardType", "queue"}, {"value", 0}}, "تذكرة طابور", QStringLiteral("تنظيم دور")},
        {Json{{"cardType", "queue"}, {"value", 5}}, "تذكرة طابور", CurrencyFormatter::ils(5)},
        {Json{{"cardType", "appointment"}, {"value", 0}}, "تذكرة موعد", QStringLiteral("حجز موعد")},
        {Json{{"cardType", "single_use"}, {"value", 9}}, "بطاقة دخول", QStringLiteral("استخدام مرة واحدة")},
        {Json{{"cardType", "subscription"}, {"visibilityScope", "restricted"}, {"value", 0}}, "بطاقة خاصة", CurrencyFormatter::ils(0)},
        {Json{{"cardType", "attendance"}, {"visibilityScope", "general"}, {"value", 0}}, "بطاقة عامة", CurrencyFormatter::ils(0)},
        {Json{{"cardType", "delivery"}, {"value", 12}}, "بطاقة توصيل", CurrencyFormatter::ils(12)},
    };
    for (const auto& c : cases) {
        const VirtualCard card = cardOf(c.card);
        EXPECT_EQ(ThermalCardTicket::typeLabel(card), QString::fromUtf8(c.type)) << c.card.dump();
        EXPECT_EQ(ThermalCardTicket::valueLabel(card), c.value) << c.card.dump();
    }
    EXPECT_EQ(ThermalCardTicket::originalTypeLabel(cardOf(Json{{"cardType", "standard"}})), QStringLiteral("بطاقة رصيد"));
}

TEST(ThermalCardTicket, DriverNoteUtcDateAndABarcodeThatDecodes)
{
    AppTheme::applyLightTheme(*qApp);
    // A device two hours east of UTC, where 23:30 UTC is already the next day.
    const QByteArray zone = qgetenv("TZ");
    // POSIX zone strings count westwards, so the minus sign means east: 23:30 UTC becomes 01:30 on
    // 2 March.
    qputenv("TZ", "EET-2");
    tzset();
    const VirtualCard loaded = cardOf(Json{{"cardType", "delivery"}, {"originalCardType", "Queue"}, {"value", 0},
                                           {"createdAt", "2025-03-01T23:30:00Z"}, {"details", {{"title", " شباك 2 "}}}});
    ThermalCardTicket ticket(loaded, QStringLiteral("متجر النور"), QStringLiteral("متجر النور"));
    ticket.show();
    test::drainEvents();
    const QLabel* note = ticket.findChild<QLabel*>(QStringLiteral("ticketDriverNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().endsWith(QStringLiteral("تذكرة طابور")));
    EXPECT_EQ(stripIsolates(ticket.findChild<QLabel*>(QStringLiteral("ticketDate"))->text()), QStringLiteral("التاريخ: 2025-03-01"))
        << "the UTC date, wherever the device is";
    EXPECT_EQ(toQDateTime(loaded.createdAt).toLocalTime().date(), QDate(2025, 3, 2)) << "the fixture is past midnight locally";
    // An unset variable has to be removed again, since an empty TZ is not the same as none.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    EXPECT_EQ(ticket.width(), 320);

    const QWidget* bars = ticket.findChild<QWidget*>(QStringLiteral("ticketBarcode"));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->height(), 56);
    // The 40 extra pixels leave a white margin of 20 on each side, the quiet zone a Code 128
    // reader needs to find the bars.
    QImage picture(bars->width() + 40, bars->height() + 40, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    const_cast<QWidget*>(bars)->render(&picture, QPoint(20, 20));
    const ZXing::Result decoded = ZXing::ReadBarcode(
        ZXing::ImageView(picture.constBits(), picture.width(), picture.height(), ZXing::ImageFormat::Lum, int(picture.bytesPerLine())),
        ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::Code128));
    ASSERT_TRUE(decoded.isValid());
    EXPECT_EQ(decoded.text(), "4820193746501928");
    test::saveScreenshot(&ticket, QStringLiteral("thermal_card_ticket"));

    // With the original type equal to the current one there is nothing to tell the driver, so the
    // note label is not created at all.
    const VirtualCard plain = cardOf(Json{{"cardType", "delivery"}, {"originalCardType", "delivery"}});
    ThermalCardTicket second(plain, QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(second.findChild<QLabel*>(QStringLiteral("ticketDriverNote")), nullptr);
}
