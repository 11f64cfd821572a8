/*
 * Checks the texts, file names and PDFs made from debt book data, for one customer's statement and
 * for the archive report. Text output is compared as a whole string, while PDFs are read back and
 * searched for words, page sizes and embedded fonts. Tests whose expected text contains a
 * converted time hold a ZoneAhead object, so the result does not depend on the zone of the
 * machine. The shared customer and entry data contain blank, missing and unreadable values on
 * purpose, and the expected strings show what becomes of each.
 */
#include "app/debtbook/debt_book_reports.h"
#include "tests/support/pdf_pages.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace pelvora {
namespace {

const AppLocalizer kEnglish{QLocale(QLocale::English)};
const AppLocalizer kArabic{QLocale(QLocale::Arabic)};
// The Unicode marks that open and close a left-to-right isolate. The reports put them around
// amounts, so digits and separators keep their order inside Arabic text; they are invisible but
// count in a string comparison.
const QString kLri = QString(QChar(0x2066));
const QString kPdi = QString(QChar(0x2069));

QString isolated(const char* amount) { return kLri + QLatin1String(amount) + kPdi; }

// The device two hours ahead of UTC while a test runs.
class ZoneAhead {
public:
    ZoneAhead() : previous(qgetenv("TZ"))
    {
        // The sign in a POSIX zone is reversed: UTC-2 means two hours ahead of UTC, so 21:05Z
        // becomes 23:05 local time.
        qputenv("TZ", "UTC-2");
        // The C library takes the changed variable over here; the destructor calls it again after
        // restoring the old value.
        tzset();
    }
    ~ZoneAhead()
    {
        // A null value means that TZ was not set before, so it is removed again rather than left
        // behind as an empty variable.
        if (previous.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", previous);
        tzset();
    }

private:
    QByteArray previous;
};

// The spaces around name and phone are deliberate: the statement trims the name but prints the
// phone as it is stored. The amounts agree: 1500 less 12.5 leaves 1487.5.
Json customer()
{
    return Json{{"id", 17},        {"fullName", "  Sara Ali "}, {"phone", " 0599 111 "},     {"notes", "Pays Fridays"},
                {"totalDebt", 1500}, {"totalPaid", 12.5},        {"remainingAmount", 1487.5}, {"lastEntryAt", "2024-01-31T21:05:00Z"}};
}

// The first entry is complete. The second has an unknown type, a blank note and a date that cannot
// be read; the third has neither note nor date. In the statement a type other than debt reads as
// Payment, blank and missing notes both read "No notes", and the unreadable date is printed as it
// stands.
Json entries()
{
    return Json::array({Json{{"type", "debt"}, {"amount", 1500}, {"note", "Flour"}, {"occurredAt", "2024-01-31T06:30:00Z"}},
                        Json{{"type", "paymnet"}, {"amount", 12.5}, {"note", "  "}, {"occurredAt", "yesterday"}},
                        Json{{"type", "payment"}, {"amount", 7.001}}});
}

TEST(DebtBookDateText, ArabicDigitsAndMarkersInEitherLanguage)
{
    ZoneAhead zone;
    const QString none = QStringLiteral("None");
    struct Case {
        Json value;
        QString expected;
    };
    // With the zone two hours ahead, 21:05Z reads as 11:05 in the evening. A time without a zone
    // is taken as local, so 08:15:30 stays 08:15 and loses its seconds. Text that is no date comes
    // back trimmed, and blank or null gives the fallback.
    const std::vector<Case> cases{
        {"2024-01-31T21:05:00Z", QStringLiteral("٢٠٢٤/٠١/٣١ - ١١:٠٥ م")},
        {"2024-02-01T08:15:30.120", QStringLiteral("٢٠٢٤/٠٢/٠١ - ٠٨:١٥ ص")},
        {"  not a date ", QStringLiteral("not a date")},
        {"   ", none},
        {Json(), none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(debtBookDateText(&c.value, none), c.expected) << c.value.dump();
    // A null pointer, which stands for an absent value, gives the fallback as well.
    EXPECT_EQ(debtBookDateText(nullptr, none), none);
}

TEST(CustomerStatement, TextLinesInBothLanguages)
{
    ZoneAhead zone;
    // Amounts show two decimals only when something is left after rounding: 1500 gives 1,500 and
    // 12.5 gives 12.50, but 7.001 gives 7. The dates keep Arabic digits in the English statement
    // too.
    const QString english = QStringLiteral("Debt book statement\n"
                                           "Customer name: Sara Ali\n"
                                           "Phone number:  0599 111 \n"
                                           "Last activity: ٢٠٢٤/٠١/٣١ - ١١:٠٥ م\n"
                                           "Notes: Pays Fridays\n"
                                           "\n"
                                           "Total debt: ")
                            + isolated("1,500") + QStringLiteral("\nTotal paid: ") + isolated("12.50")
                            + QStringLiteral("\nRemaining: ") + isolated("1,487.50")
                            + QStringLiteral("\n\nEntries:\n- Debt | ") + isolated("1,500")
                            + QStringLiteral(" | ٢٠٢٤/٠١/٣١ - ٠٨:٣٠ ص | Flour\n- Payment | ") + isolated("12.50")
                            + QStringLiteral(" | yesterday | No notes\n- Payment | ") + isolated("7")
                            + QStringLiteral(" | None | No notes\n");
    EXPECT_EQ(customerStatementText(customer(), entries(), kEnglish), english);

    // Blank fields are not treated alike: the name becomes a dash, the phone gets its own wording,
    // and the notes line disappears altogether. Missing amounts count as 0.
    Json bare = Json{{"fullName", " "}, {"phone", ""}, {"notes", "  "}};
    const QString arabic = QStringLiteral("كشف دفتر ديون\n"
                                          "اسم العميل: -\n"
                                          "رقم الجوال: بدون رقم\n"
                                          "آخر حركة: لا يوجد\n"
                                          "\n"
                                          "إجمالي الديون: ")
                           + isolated("0") + QStringLiteral("\nإجمالي السداد: ") + isolated("0")
                           + QStringLiteral("\nالمتبقي: ") + isolated("0") + QStringLiteral("\n\nسجل الحركات:\n");
    EXPECT_EQ(customerStatementText(bare, Json::array(), kArabic), arabic);
    // Without a customer there is no statement at all, even when entries are passed.
    EXPECT_EQ(customerStatementText(Json(), entries(), kArabic), QString());
}

TEST(CustomerStatement, FileNames)
{
    EXPECT_EQ(customerStatementName(Json{{"fullName", "Sara Ali"}}), "debt_book_Sara_Ali");
    EXPECT_EQ(customerStatementName(Json::object()), "debt_book_customer");
    // Each forbidden character becomes one underscore and runs are not merged, so the six between
    // e and f give six underscores.
    EXPECT_EQ(customerStatementName(Json{{"fullName", "a/b\\c:d*e?\"<>|\tf"}}), "debt_book_a_b_c_d_e______f");
    // A name made of dots alone would not do as a file name, so it falls back to the same word as
    // a missing name.
    EXPECT_EQ(customerStatementName(Json{{"fullName", ".."}}), "debt_book_customer");
}

// Every page's text, read back with Qt PDF, without white space (the reader breaks right-to-left
// runs at places of its own).
struct ReadBack {
    int pages = 0;
    QList<QSizeF> sizes;
    QStringList texts;
};

// The buffer is declared before the document and so outlives it, which matters because the
// document reads from that device.
ReadBack readPdf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    ReadBack result;
    result.pages = document.pageCount();
    for (int i = 0; i < result.pages; ++i) {
        result.sizes.append(document.pagePointSize(i));
        // With white space removed, expected words have to be written joined together, as in
        // "Row59" or "Lastentry".
        result.texts.append(document.getAllText(i).text().remove(QRegularExpression(QStringLiteral("\\s"))));
    }
    return result;
}

TEST(CustomerStatement, LongStatementRunsOverSeveralA4PagesWithTheHeaderOnEach)
{
    DebtReportFonts fonts;
    fonts.ensureLoaded();
    // The second call must read nothing: the two faces are read once each, so the counter stays at
    // 2.
    fonts.ensureLoaded();
    EXPECT_EQ(fonts.reads(), 2);

    Json many = Json::array();
    // Enough rows to fill more than one page, with debts and payments taking turns. They are
    // numbered from 0, so the last is Row 59.
    for (int i = 0; i < 60; ++i)
        many.push_back(Json{{"type", i % 2 ? "payment" : "debt"}, {"amount", 10 + i}, {"note", "Row " + std::to_string(i)},
                            {"occurredAt", "2024-01-31T06:30:00"}});
    const ReadBack read = readPdf(customerStatementPdf(customer(), many, kEnglish, fonts));
    ASSERT_GE(read.pages, 2);
    for (int i = 0; i < read.pages; ++i) {
        // A4 in points, 210 by 297 mm, with one point of tolerance for rounding.
        EXPECT_NEAR(read.sizes[i].width(), 595.28, 1);
        EXPECT_NEAR(read.sizes[i].height(), 841.89, 1);
        // "Description" is a column heading, so finding it on each page shows that the table
        // header is repeated.
        EXPECT_TRUE(read.texts[i].contains(QStringLiteral("Description"))) << "page " << i;
    }
    EXPECT_TRUE(read.texts[0].contains(QStringLiteral("Customerdebtbookstatement")));
    // The pages are searched together, since the page on which the last row lands is not fixed;
    // finding it shows that the rows were not cut off.
    EXPECT_TRUE(read.texts.join(u' ').contains(QStringLiteral("Row59")));

    // Without entries a sentence takes the place of the table, so the column heading must be
    // absent.
    const ReadBack empty = readPdf(customerStatementPdf(customer(), Json::array(), kEnglish, fonts));
    EXPECT_EQ(empty.pages, 1);
    EXPECT_TRUE(empty.texts[0].contains(QStringLiteral("Therearenoentriesrecordedforthiscustomer")));
    EXPECT_FALSE(empty.texts[0].contains(QStringLiteral("Description")));
}

TEST(ArchiveReport, TextListsTheVisibleDebtorsInOrder)
{
    ZoneAhead zone;
    const Json summary = {{"customersCount", 4}, {"openCustomersCount", 3}, {"totalDebt", 2500}, {"totalPaid", 120.25}};
    const Json syncedAt = "2024-01-31T21:05:00Z";
    // Two of these four rows are listed. The second has no remainingAmount, so its balance of 30
    // is used; the rows with 0 and -20 owe nothing and are left out.
    const Json visible = Json::array({Json{{"fullName", "Abdullah"}, {"phone", " 0599 "}, {"remainingAmount", 1234.5}},
                                      Json{{"fullName", "Omar"}, {"balance", 30}},
                                      Json{{"fullName", "Zero"}, {"remainingAmount", 0}},
                                      Json{{"fullName", "Credit"}, {"remainingAmount", -20}}});
    // The counts 4 and 3 come straight from the summary and are not recounted from the rows, which
    // is why three debtors can stand above a list of two. Unlike the statement, this report trims
    // the phone.
    EXPECT_EQ(archiveReportText(summary, &syncedAt, visible, kEnglish),
              QStringLiteral("Admin report - Debt book\nCustomers: 4\nDebtors: 3\nTotal debt: ") + isolated("2,500")
                  + QStringLiteral("\nTotal paid: ") + isolated("120.25")
                  + QStringLiteral("\nLast sync: ٢٠٢٤/٠١/٣١ - ١١:٠٥ م\n\nDebtors:\n- Abdullah | 0599 | ")
                  + isolated("1,234.50") + QStringLiteral("\n- Omar | No phone | ") + isolated("30") + QStringLiteral("\n"));

    // With no data the totals read 0, the date gets its fallback, and one line says that there are
    // no open debts instead of an empty list.
    EXPECT_EQ(archiveReportText(Json::object(), nullptr, Json::array(), kArabic),
              QStringLiteral("تقرير إداري - دفتر الديون\nعدد العملاء: 0\nعدد المديونين: 0\nإجمالي الديون: ") + isolated("0")
                  + QStringLiteral("\nإجمالي السداد: ") + isolated("0")
                  + QStringLiteral("\nآخر مزامنة: لا يوجد\n\nالعملاء المديونون:\n- لا توجد ديون مفتوحة حاليًا\n"));

    DebtReportFonts fonts;
    fonts.ensureLoaded();
    const ReadBack pdf = readPdf(archiveReportPdf(summary, &syncedAt, visible, kEnglish, fonts));
    ASSERT_EQ(pdf.pages, 1);
    EXPECT_TRUE(pdf.texts[0].contains(QStringLiteral("Adminarchive-Debtbook")));
    EXPECT_TRUE(pdf.texts[0].contains(QStringLiteral("Lastentry")));
    EXPECT_TRUE(pdf.texts[0].contains(QStringLiteral("Abdullah")));
    // The PDF leaves out settled customers just as the text does.
    EXPECT_FALSE(pdf.texts[0].contains(QStringLiteral("Zero")));
}

TEST(DebtReports, BothPdfsEmbedOnlyTheTwoCarriedFacesInEitherLanguage)
{
    DebtReportFonts fonts;
    // The notes mix Latin, Arabic, a dash, guillemets and Arabic digits. A character that the
    // carried faces lack could bring in another font, which the comparison below would reveal.
    const Json entries = Json::array({Json{{"type", "debt"}, {"amount", 1250.5}, {"note", "Sugar 5 kg – «Ahmad»"},
                                           {"occurredAt", "2024-01-31T06:30:00"}},
                                      Json{{"type", "payment"}, {"amount", 20}, {"note", "دفعة نقدية ١٢"},
                                           {"occurredAt", "2024-02-01T10:00:00"}}});
    const Json summary = {{"customersCount", 2}, {"openCustomersCount", 1}, {"totalDebt", 1230.5}, {"totalPaid", 20}};
    const Json syncedAt = "2024-01-31T21:05:00Z";
    const Json visible = Json::array({Json{{"fullName", "Abdullah"}, {"phone", "0599"}, {"remainingAmount", 1230.5}},
                                      Json{{"fullName", "عبد الله"}, {"remainingAmount", 3}}});
    // Compared as a whole set, so a missing face fails the test just as an extra one does.
    const QSet<QString> carried{QStringLiteral("PelvoraSans-Regular"), QStringLiteral("PelvoraSans-Bold")};
    // One font object serves both languages, and the flag in the failure message tells which pass
    // went wrong.
    for (const AppLocalizer* texts : {&kArabic, &kEnglish}) {
        fonts.ensureLoaded();
        const QByteArray statement = customerStatementPdf(customer(), entries, *texts, fonts);
        const QByteArray archive = archiveReportPdf(summary, &syncedAt, visible, *texts, fonts);
        EXPECT_EQ(test::embeddedFonts(statement), carried) << texts->isArabic();
        EXPECT_EQ(test::embeddedFonts(archive), carried) << texts->isArabic();
        const QString language = texts->isArabic() ? QStringLiteral("ar") : QStringLiteral("en");
        // The pictures are for looking at; nothing here compares them. The language suffix keeps
        // the second pass from writing over the first.
        test::savePicture(test::RenderedPdf(statement).page(0, 100), QStringLiteral("debt_statement_pdf_") + language);
        test::savePicture(test::RenderedPdf(archive).page(0, 100), QStringLiteral("debt_archive_pdf_") + language);
    }
}

} // namespace
} // namespace pelvora
