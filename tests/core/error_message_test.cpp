/*
 * Checks how a raw error, be it a string, an exception or a response body, becomes the text a user
 * sees. sanitize() tries its rules in a fixed order and gives either a numbered text in the
 * current language or the input with its technical parts removed; the functions for response
 * bodies and registration first choose what to judge. forUser() then wraps Latin and number runs
 * in invisible direction marks when the interface is Arabic. The language lives in the shared
 * locale service, so the fixture resets it around each test and a test that needs English selects
 * it first.
 */
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/error_message_service.h"
#include "app/core/foundation_testing.h"

#include "support/async.h"
#include "support/fake_platform.h"
#include "support/text_places.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <stdexcept>

using namespace pelvora;

namespace {

// Reads the built-in tables directly, so the expected text does not depend on the language in use
// at the moment. A language other than "en" gives the Arabic text.
QString text(const char* number, const char* language)
{
    const TextTables& tables = TextTables::builtIn();
    const QString key = QStringLiteral("services_error_message_service.") + QLatin1String(number);
    return QLatin1String(language) == QLatin1String("en") ? tables.english.value(key) : tables.arabic.value(key);
}

// U+2068 opens a first-strong isolate and U+2069 closes it. Text between them is ordered on its
// own, and the line around it treats it as a single unit.
const QChar fsi(0x2068);
const QChar pdi(0x2069);

class ErrorMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the reset below, because a reset service makes Arabic and right-to-left the
        // application's defaults.
        savedLocale = QLocale();
        savedDirection = QGuiApplication::layoutDirection();
        fakes = test::installFakePlatform();
        testonly::resetAppLocaleService();
    }
    void TearDown() override
    {
        // The reset changes the default locale and the layout direction, so both are restored
        // after it; the other way round the suite would leave Arabic behind.
        testonly::resetAppLocaleService();
        QLocale::setDefault(savedLocale);
        QGuiApplication::setLayoutDirection(savedDirection);
        platform::Platform::clear();
    }
    void useLanguage(QLocale::Language language)
    {
        // setLocale() also writes the choice to the platform's preferences, so the fake platform
        // has to be installed by then.
        test::await(AppLocaleService::instance().setLocale(QLocale(language)));
    }

    test::FakePlatform fakes;
    QLocale savedLocale;
    Qt::LayoutDirection savedDirection = Qt::LeftToRight;
};

} // namespace

TEST_F(ErrorMessages, RulesInOrderGiveTheirTexts)
{
    useLanguage(QLocale::English);
    // The first rule that matches wins, and the mixed texts fix the order: 010 comes before 011
    // ("device not approved (401)"), 011 before 003, 002 before 004 and 003 before 005. A new rule
    // placed earlier can take over inputs that now belong to a later one. In the cleaned texts, a
    // removed link leaves the spaces on both its sides, which is why "See  for help" has two, and
    // a text with nothing left after cleaning becomes 006.
    const struct {
        const char* input;
        const char* result; // a key number, or the text itself
    } cases[] = {
        {"", "001"},
        {"   \n\t", "001"},
        {"Device not approved for login", "010"},
        {"هذا الجهاز غير معتمد", "010"},
        {"HTTP 401", "011"},
        {"Unauthorized", "011"},
        {"غير مصرح", "011"},
        {"الوصول غير مصرح.", "011"},
        {"JWT expired", "011"},
        {"Invalid access token", "011"},
        {"انتهت الجلسة، سجل الدخول", "011"},
        {"403 Forbidden", "002"},
        {"You are not authorized to do this", "002"},
        {"Operation timed out", "003"},
        {"TimeoutException after 0:00:10", "003"},
        {"SocketException: Failed host lookup: 'api.example'", "004"},
        {"Connection refused", "004"},
        {"net::ERR_NAME_NOT_RESOLVED", "004"},
        {"WebSocket closed", "005"},
        {"socket.io handshake failed", "005"},
        {"BadPaddingException: pad block corrupted", "013"},
        {"PlatformException(read_failed)", "013"},
        {"PlatformException(thread, already)", "013"},
        // The order decides mixed texts.
        {"401 after request timeout", "011"},
        {"403 and connection refused", "002"},
        {"timeout on websocket", "003"},
        {"device not approved (401)", "010"},
        // Cleaned texts.
        {"Exception: Card not found", "=Card not found"},
        {"FormatException: Bad amount", "=Bad amount"},
        {"exception:   spaced out", "=spaced out"},
        {"Exception: Exception: twice", "=twice"},
        {"StateError: x", "=StateError: x"},
        {"PlatformException(no_entry)", "=PlatformException(no_entry)"},
        {"See https://help.example.com/x?a=1 for help", "=See  for help"},
        {"https://example.com/only", "006"},
        {"<html><body>Bad gateway</body></html>", "006"},
        {"<!DOCTYPE html><html></html>", "006"},
        {"Exception: ", "006"},
        // A lower-case doctype is judged by the next rules.
        {"<!doctype html><p>stack</p>", "007"},
        {"<!doctype html><p>down</p>", "=<!doctype html><p>down</p>"},
        {"TypeError: null is not a subtype of String", "007"},
        {"Invalid payload sent", "007"},
        {"Your STACK of requests is full", "007"},
        {"Card not found", "=Card not found"},
    };
    for (const auto& c : cases) {
        // A leading '=' marks a literal result and is skipped: "=Bad amount" expects Bad amount,
        // while "006" is looked up in the English table.
        const QString expected =
            c.result[0] == '=' ? QString::fromUtf8(c.result + 1) : text(c.result, "en");
        EXPECT_EQ(ErrorMessageService::sanitize(QString::fromUtf8(c.input)), expected) << c.input;
    }
    // An empty error value and a null exception pointer count as blank text, like "" in the table
    // above.
    EXPECT_EQ(ErrorMessageService::sanitize(ErrorValue()), text("001", "en"));
    EXPECT_EQ(ErrorMessageService::sanitize(std::exception_ptr()), text("001", "en"));
}

TEST_F(ErrorMessages, ExceptionsAreReadThroughTheirText)
{
    useLanguage(QLocale::English);
    // The exception's what() goes through the same cleaning as a plain string, so the "Exception:
    // " prefix is dropped.
    EXPECT_EQ(ErrorMessageService::sanitize(std::runtime_error("Exception: Card not found")), "Card not found");
    try {
        throw std::runtime_error("connection reset by peer");
    } catch (...) {
        EXPECT_EQ(ErrorMessageService::sanitize(std::current_exception()), text("004", "en"));
    }
    try {
        throw 42;
    } catch (...) {
        // A thrown int carries no message to read, so the result is this fixed text and not one of
        // the numbered ones.
        EXPECT_EQ(ErrorMessageService::sanitize(std::current_exception()), "Unknown error");
    }
}

TEST_F(ErrorMessages, LanguageDecidesTheTextsAndTheArabicMatchPatterns)
{
    // No locale yet: Arabic.
    EXPECT_EQ(ErrorMessageService::sanitize(QString()), text("001", "ar"));
    EXPECT_EQ(ErrorMessageService::sanitize("غير مصرح بالدخول"), text("011", "ar"));
    EXPECT_EQ(ErrorMessageService::sanitize("غير مخول بهذا الإجراء"), text("002", "ar"));
    // In English the same two sentences match no rule and come back as they are, so switching the
    // language changes the matching as well as the wording.
    useLanguage(QLocale::English);
    EXPECT_EQ(ErrorMessageService::sanitize("غير مصرح بالدخول"), "غير مصرح بالدخول");
    EXPECT_EQ(ErrorMessageService::sanitize("غير مخول بهذا الإجراء"), "غير مخول بهذا الإجراء");
}

// A text may be sanitized more than once on its way to the screen, so a finished text must not
// trip a rule itself. If the wording of one numbered text contained a phrase that another rule
// looks for, a second pass would replace it with a different message. Anyone changing a table text
// or a rule has to keep this true in both languages.
TEST_F(ErrorMessages, EveryResultComesBackUnchangedFromASecondPass)
{
    for (QLocale::Language language : {QLocale::Arabic, QLocale::English}) {
        useLanguage(language);
        for (int n = 1; n <= 14; ++n) {
            // Pads the number to three digits: 1 gives 001 and 14 gives 014.
            const QString key = QStringLiteral("services_error_message_service.%1").arg(n, 3, 10, QLatin1Char('0'));
            const QString once = ErrorMessageService::sanitize(AppLocalizer::serviceText(key));
            EXPECT_EQ(ErrorMessageService::sanitize(once), once) << key.toStdString();
        }
        for (const char* input : {"401", "timeout", "websocket", "Exception: x", "<html>", "payload", "bad_decrypt",
                                  "device not approved", "403"}) {
            const QString once = ErrorMessageService::sanitize(input);
            EXPECT_EQ(ErrorMessageService::sanitize(once), once) << input;
        }
    }
}

TEST_F(ErrorMessages, RegistrationAndResponseBodies)
{
    useLanguage(QLocale::English);
    // Blank registration errors get their own text, 012, where sanitize() gives 001.
    EXPECT_EQ(ErrorMessageService::sanitizeRegistration("  "), text("012", "en"));
    EXPECT_EQ(ErrorMessageService::sanitizeRegistration(" Exception: Closed "), "Closed");
    EXPECT_EQ(ErrorMessageService::fromRegistrationResponseBody(""), text("012", "en"));
    // The message inside is blank but the body is not, so the whole body is shown in place of 012.
    EXPECT_EQ(ErrorMessageService::fromRegistrationResponseBody(R"({"message":"  "})"), R"({"message":"  "})");

    // A usable "message" is taken out and then judged by the same rules, so "Unauthenticated."
    // becomes 011 and the number 42 becomes "42". With {"error":"timeout"} there is no message,
    // the whole body is judged, and the word timeout in it gives 003. An array is not an object
    // with a message, so it too is judged whole.
    const struct {
        const char* body;
        QString expected;
    } cases[] = {
        {R"({"message":"Card not found","code":404})", "Card not found"},
        {R"({"message":"Unauthenticated."})", text("011", "en")},
        {R"({"message":42})", "42"},
        // No usable message: the whole body is judged.
        {R"({"message":"   ","error":"x"})", R"({"message":"   ","error":"x"})"},
        {R"({"message":null})", R"({"message":null})"},
        {R"({"error":"timeout"})", text("003", "en")},
        {R"(["message"])", R"(["message"])"},
        {"not json at all", "not json at all"},
        {"<html>502</html>", text("006", "en")},
        {"", text("001", "en")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorMessageService::fromResponseBody(c.body), c.expected) << c.body;
}

TEST_F(ErrorMessages, NetworkIssuesInEitherLanguage)
{
    useLanguage(QLocale::English);
    // The three kinds that count are a failed connection (004), a timeout (003) and a socket
    // problem (005). A 401 is an answer from the server, so it does not.
    EXPECT_TRUE(ErrorMessageService::isNetworkIssue("Connection refused"));
    EXPECT_TRUE(ErrorMessageService::isNetworkIssue("timed out"));
    EXPECT_TRUE(ErrorMessageService::isNetworkIssue("websocket"));
    EXPECT_FALSE(ErrorMessageService::isNetworkIssue("Card not found"));
    EXPECT_FALSE(ErrorMessageService::isNetworkIssue("401"));
    // A server message that quotes the texts, in either language.
    EXPECT_TRUE(ErrorMessageService::isNetworkIssue(QStringLiteral("Server said: ") + text("004", "ar")));
    // With Arabic in use the English text is still recognized, so an error worded before a
    // language switch keeps its meaning.
    useLanguage(QLocale::Arabic);
    EXPECT_TRUE(ErrorMessageService::isNetworkIssue(text("003", "en")));
    EXPECT_TRUE(ErrorMessageService::isNetworkIssue(text("005", "ar")));
}

TEST_F(ErrorMessages, FreshLoginFromTheRawTextOrTheShownText)
{
    useLanguage(QLocale::English);
    // 401 decides even when another rule picks the shown text.
    EXPECT_TRUE(ErrorMessageService::requiresFreshLogin("device not approved (401)"));
    EXPECT_TRUE(ErrorMessageService::requiresFreshLogin("Bearer token missing"));
    // The Arabic session text is recognized while English is in use, so a caller that holds only
    // the shown text gets the same answer.
    EXPECT_TRUE(ErrorMessageService::requiresFreshLogin(text("011", "ar")));
    EXPECT_TRUE(ErrorMessageService::requiresFreshLogin(std::runtime_error("Unauthorized")));
    // A 403 refuses one action without ending the session, so it asks for no new login.
    EXPECT_FALSE(ErrorMessageService::requiresFreshLogin("403 Forbidden"));
    EXPECT_FALSE(ErrorMessageService::requiresFreshLogin(ErrorValue()));
    EXPECT_FALSE(ErrorMessageService::requiresFreshLogin("Card not found"));
}

TEST_F(ErrorMessages, ArabicInterfaceIsolatesLatinRunsAndNumbers)
{
    // Words joined by spaces and punctuation only make one run; Arabic between them ends it.
    const QString input = "Code AB-12 failed";
    // No language has been set in this test, so the interface is Arabic. The whole message is one
    // run and gets a single pair of marks.
    EXPECT_EQ(ErrorMessageService::forUser(input), QString(fsi) + "Code AB-12 failed" + pdi);
    EXPECT_EQ(ErrorMessageService::forUser("المبلغ 1,250.50 للحساب user@shop.ps"),
              QString("المبلغ ") + fsi + "1,250.50" + pdi + " للحساب " + fsi + "user@shop.ps" + pdi);
    // The brackets and the full stop belong to the Arabic sentence and stay outside the run, as
    // does the colon after the store name below. The + of the phone number belongs to the number
    // and stays inside.
    EXPECT_EQ(ErrorMessageService::forUser("البطاقة (Card 1)."), QString("البطاقة (") + fsi + "Card 1" + pdi + ").");
    EXPECT_EQ(ErrorMessageService::forUser("الهاتف +970 599 000 111"), QString("الهاتف ") + fsi + "+970 599 000 111" + pdi);
    EXPECT_EQ(ErrorMessageService::forUser("للمستخدم Ahmad Saleh Store:"),
              QString("للمستخدم ") + fsi + "Ahmad Saleh Store" + pdi + ":");
    useLanguage(QLocale::English);
    EXPECT_EQ(ErrorMessageService::forUser(input), input);
}

// Where each word lands on the drawn line: a multi-word Latin name, a code or a date keeps its own
// left-to-right order, and the Arabic words around it stay before and after it in reading order.
TEST_F(ErrorMessages, ArabicMessagesKeepNamesCodesAndDatesInTheirOwnOrder)
{
    const struct {
        const char* message;
        const char* first; // the Arabic word read first: rightmost
        QStringList latin; // left to right
        const char* last;  // the Arabic word read last: leftmost
        const char* after = nullptr; // the sentence's punctuation read right after the run: left of it
    } cases[] = {
        {"المالك Card Owner أوقفها", "المالك", {"Card", "Owner"}, "أوقفها"},
        {"البطاقة Card 1 موقوفة", "البطاقة", {"Card", "1"}, "موقوفة"},
        {"المستخدم Ahmad Al-Khalil (ahmad.k@shop.ps) غير نشط", "المستخدم", {"Ahmad", "Al-Khalil", "ahmad.k@shop.ps"}, "نشط"},
        {"انتهت الصلاحية في 2026-04-10 14:30 بتوقيت القدس", "انتهت", {"2026", "04", "10", "14:30"}, "القدس"},
        {"الرمز AB-12 / X9 غير صالح", "الرمز", {"AB-12", "X9"}, "صالح"},
        {"المبلغ 1,250.50 ILS للحساب", "المبلغ", {"1,250.50", "ILS"}, "للحساب"},
        {"اتصل على +970 599 000 111 للمساعدة", "اتصل", {"+", "970", "599", "000", "111"}, "للمساعدة"},
        {"تعذر الإرسال للمستخدم Ahmad Saleh Store: الحساب موقوف", "تعذر", {"Ahmad", "Saleh", "Store"}, "موقوف", ":"},
        {"راجع الطلب REQ-7. ثم أعد المحاولة", "راجع", {"REQ-7"}, "المحاولة", "."},
    };
    for (const auto& one : cases) {
        const QString message = QString::fromUtf8(one.message);
        const QString shown = ErrorMessageService::forUser(message);
        // Only marks may be added: with them stripped, the message is the input again, character
        // for character.
        EXPECT_EQ(stripIsolates(shown), message);
        QStringList parts{QString::fromUtf8(one.first)};
        parts += one.latin;
        parts.append(QString::fromUtf8(one.last));
        // Added last so that its position is the last in the result and can be taken off again
        // below.
        if (one.after)
            parts.append(QString::fromUtf8(one.after));
        QList<qreal> x = test::placesOf(shown, parts, Qt::RightToLeft, QFont());
        if (one.after) {
            // With the punctuation taken off, x.last() is the final Arabic word again. For
            // "REQ-7." the four positions shrink to three: first word, REQ-7, last word.
            const qreal after = x.takeLast();
            parts.removeLast();
            // x[1] is the leftmost Latin part. Punctuation caught inside the isolate would be
            // drawn at the run's right end, so a colon after "Ahmad Saleh Store" would land right
            // of Ahmad and fail here.
            EXPECT_LT(after, x[1]) << one.message << ": \"" << one.after << "\" after the run";
            EXPECT_GT(after, x.last()) << one.message << ": \"" << one.after << "\" before the last word";
        }
        // Indexes 1 to size - 2 are the Latin parts, between the first and last Arabic words. For
        // "Card Owner" there are four positions: i = 1 and 2 are checked against both ends, and
        // only i = 1 has a Latin neighbour to its right to compare with.
        for (qsizetype i = 1; i + 1 < x.size(); ++i) {
            EXPECT_LT(x[i], x[0]) << one.message << ": " << parts[i].toStdString() << " after the first word";
            EXPECT_GT(x[i], x.last()) << one.message << ": " << parts[i].toStdString() << " before the last word";
            if (i + 2 < x.size()) {
                EXPECT_LT(x[i], x[i + 1]) << one.message << ": " << parts[i].toStdString() << " left of "
                                           << parts[i + 1].toStdString();
            }
        }
    }
}
