#include "app/core/bidi_text.h"
#include "app/core/country_table.h"

#include "support/text_places.h"

#include <gtest/gtest.h>

#include <QFont>

using namespace pelvora;

namespace {

// Dates, times and dial codes inside Arabic texts land on the line in their own left-to-right order,
// after the Arabic word that leads the sentence.
TEST(BidiText, DatesTimesAndDialCodesReadLeftToRightInArabicTexts)
{
    const struct {
        QString shown;
        QString plain;
        QString word; // read first: rightmost
        QStringList parts; // left to right
    } cases[] = {
        {isolateDateTimes(QStringLiteral("مثال: 2026-04-10 14:30")), QStringLiteral("مثال: 2026-04-10 14:30"),
         QStringLiteral("مثال"), {QStringLiteral("2026"), QStringLiteral("04"), QStringLiteral("10"), QStringLiteral("14:30")}},
        {countryOptions().front().label(), QStringLiteral("فلسطين (+970)"), QStringLiteral("فلسطين"),
         {QStringLiteral("+"), QStringLiteral("970")}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.plain.toStdString());
        EXPECT_EQ(stripIsolates(one.shown), one.plain);
        QStringList parts{one.word};
        parts += one.parts;
        const QList<qreal> x = test::placesOf(one.shown, parts, Qt::RightToLeft, QFont());
        for (qsizetype i = 1; i < x.size(); ++i) {
            EXPECT_LT(x[i], x[0]) << parts[i].toStdString() << " after the leading word";
            if (i + 1 < x.size()) {
                EXPECT_LT(x[i], x[i + 1]) << parts[i].toStdString() << " left of " << parts[i + 1].toStdString();
            }
        }
    }
    // A left-to-right text already reads in order and is left alone.
    EXPECT_EQ(isolateDateTimes(QStringLiteral("Example: 2026-04-10 14:30")), QStringLiteral("Example: 2026-04-10 14:30"));
}

// A phone number, a dial code or a date with its time reads in its own order in a right-to-left
// line, alone or after a word; a lone number and a left-to-right text are left as they are.
TEST(BidiText, NumberRunsReadInTheirOwnOrderInARightToLeftLine)
{
    const struct {
        QString plain;
        QStringList parts; // left to right
    } cases[] = {
        {QStringLiteral("+970 59 123 4567"), {QStringLiteral("+"), QStringLiteral("970"), QStringLiteral("59"), QStringLiteral("123"), QStringLiteral("4567")}},
        {QStringLiteral("+970599000100"), {QStringLiteral("+"), QStringLiteral("970599000100")}},
        {QStringLiteral("الهاتف 0599 123 456"), {QStringLiteral("0599"), QStringLiteral("123"), QStringLiteral("456"), QStringLiteral("الهاتف")}},
        // Each group of a date with its time, the minutes too: a run cut short at the colon would put them first.
        {QStringLiteral("18/12/2026 10:00"), {QStringLiteral("18"), QStringLiteral("12"), QStringLiteral("2026"), QStringLiteral("10"), QStringLiteral("00")}},
        {QStringLiteral("الموعد 18/12/2026 10:45"),
         {QStringLiteral("18"), QStringLiteral("12"), QStringLiteral("2026"), QStringLiteral("10"), QStringLiteral("45"), QStringLiteral("الموعد")}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.plain.toStdString());
        const QString shown = isolateNumberRuns(one.plain);
        EXPECT_EQ(stripIsolates(shown), one.plain);
        const QList<qreal> x = test::placesOf(shown, one.parts, Qt::RightToLeft, QFont());
        for (qsizetype i = 0; i + 1 < x.size(); ++i)
            EXPECT_LT(x[i], x[i + 1]) << one.parts[i].toStdString() << " left of " << one.parts[i + 1].toStdString();
    }
    for (const char* alone : {"18/12/2026", "1,250.50", "12", "SKU-12", "شاي 3"})
        EXPECT_EQ(isolateNumberRuns(QString::fromUtf8(alone)), QString::fromUtf8(alone));
}

} // namespace
