/*
 * Checks how the interface language is chosen, stored and announced. A start loads the stored
 * choice if it is exactly "ar" or "en" and otherwise follows the system language, with English
 * kept and the other languages tried here mapped to Arabic. The fixture puts an in-memory store
 * behind the platform, and start() imitates a new process by resetting the shared service and
 * loading again while that store lives on. Environment variables, default locale and layout
 * direction belong to the whole process, so they are saved before and restored after each test.
 */
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/foundation_testing.h"
#include "app/platform/platform.h"

#include "support/async.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHash>
#include <QSignalSpy>

#include <memory>
#include <stdexcept>

using namespace pelvora;

namespace {

// Preferences in memory that can be told to fail.
class MemoryPreferences : public platform::Preferences {
public:
    std::optional<QString> getString(const QString& key) const override
    {
        if (failing)
            throw std::runtime_error("preferences unavailable");
        return strings.contains(key) ? std::optional<QString>(strings.value(key)) : std::nullopt;
    }
    std::optional<bool> getBool(const QString&) const override { return std::nullopt; }
    std::optional<qint64> getInt(const QString&) const override { return std::nullopt; }
    void setString(const QString& key, const QString& value) override
    {
        // Thrown before the count and the insert, so a failed write leaves both writes and strings
        // as they were.
        if (failing)
            throw std::runtime_error("preferences unavailable");
        ++writes;
        strings.insert(key, value);
    }
    void setBool(const QString&, bool) override {}
    void setInt(const QString&, qint64) override {}
    void remove(const QString& key) override { strings.remove(key); }
    bool contains(const QString& key) const override { return strings.contains(key); }

    QHash<QString, QString> strings;
    // Looked at by getString() and setString() alone; contains() and remove() keep working while
    // it is set.
    bool failing = false;
    int writes = 0;
};

// Whether a task ends with a runtime_error. (Waiting on a task that throws never returns with
// this QCoro's waitFor, so the failure is caught inside the awaited coroutine.)
QCoro::Task<bool> endsWithRuntimeError(QCoro::Task<void> task)
{
    // False stands for two outcomes: the task finished normally, or it threw something else, which
    // the empty catch-all swallows before falling through to the last line.
    try {
        co_await std::move(task);
    } catch (const std::runtime_error&) {
        co_return true;
    } catch (...) {
    }
    co_return false;
}

// The task is moved into the wrapper's by-value parameter, so it lives in that coroutine's frame
// until the wait is over.
bool failsWithRuntimeError(QCoro::Task<void>&& task)
{
    return test::await(endsWithRuntimeError(std::move(task)));
}

// The operating system's language as Qt reads it on this platform.
void setSystemLanguage(const char* locale)
{
    qputenv("LC_ALL", locale);
    qputenv("LANG", locale);
    // Left as they were, these two could bring in the machine's own language beside the one under
    // test.
    qunsetenv("LANGUAGE");
    qunsetenv("LC_MESSAGES");
}

class AppLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"LC_ALL", "LANG", "LANGUAGE", "LC_MESSAGES"})
            savedEnvironment.insert(name, qgetenv(name));
        savedDefaultLocale = QLocale();
        savedDirection = QGuiApplication::layoutDirection();
        preferences = std::make_shared<MemoryPreferences>();
        platform::Platform::setPreferences(preferences);
        testonly::resetAppLocaleService();
    }
    void TearDown() override
    {
        for (auto it = savedEnvironment.constBegin(); it != savedEnvironment.constEnd(); ++it) {
            // qgetenv() gives an empty value for an unset variable, so empty means unset here and
            // the variable is removed again.
            if (it.value().isEmpty())
                qunsetenv(it.key());
            else
                qputenv(it.key(), it.value());
        }
        // Has to come before the locale and direction are restored, since a reset turns both to
        // Arabic.
        testonly::resetAppLocaleService();
        platform::Platform::setPreferences(nullptr);
        // Other suites in this program read the default locale.
        QLocale::setDefault(savedDefaultLocale);
        QGuiApplication::setLayoutDirection(savedDirection);
    }

    // A process start: the service as it is before its first load, then the load.
    void start()
    {
        testonly::resetAppLocaleService();
        test::await(service().init());
    }
    static AppLocaleService& service() { return AppLocaleService::instance(); }

    // Shared with the platform, so a test can change stored values or switch on failures after the
    // service has begun to use it.
    std::shared_ptr<MemoryPreferences> preferences;
    // Keyed by pointer, not by text. That is enough because the entries are only walked through in
    // TearDown(), and string literals live as long as the program.
    QHash<const char*, QByteArray> savedEnvironment;
    QLocale savedDefaultLocale;
    Qt::LayoutDirection savedDirection = Qt::LeftToRight;
};

} // namespace

TEST_F(AppLocale, ArabicBeforeTheFirstLoad)
{
    // No language is chosen yet, so the code is empty while the answers derived from it already
    // say Arabic.
    EXPECT_FALSE(service().languageCode().has_value());
    EXPECT_TRUE(service().isArabic());
    EXPECT_EQ(service().effectiveLocale().language(), QLocale::Arabic);
    EXPECT_EQ(QLocale().language(), QLocale::Arabic);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
}

TEST_F(AppLocale, FirstStartFollowsTheSystemLanguageAndStoresNothing)
{
    const struct {
        const char* system;
        const char* expected;
    } cases[] = {
        {"en_US.UTF-8", "en"},
        {"en_GB.UTF-8", "en"},
        {"fr_FR.UTF-8", "ar"},
        {"ar_PS.UTF-8", "ar"},
        {"he_IL.UTF-8", "ar"},
    };
    for (const auto& c : cases) {
        setSystemLanguage(c.system);
        // Attached before start(), as the load itself sends the signal. The reset in start()
        // clears the language each time, so a case that ends in Arabic is also a change and counts
        // once.
        QSignalSpy changed(&service(), &AppLocaleService::localeChanged);
        start();
        EXPECT_EQ(service().languageCode(), QString(c.expected)) << c.system;
        EXPECT_EQ(changed.count(), 1) << c.system;
    }
    // A language taken from the system is not a choice by the user. Storing it would pin the first
    // one and keep later starts from following a changed system setting.
    EXPECT_EQ(preferences->writes, 0);
    EXPECT_TRUE(preferences->strings.isEmpty());
}

TEST_F(AppLocale, ToggleStoresTheChoiceForLaterStarts)
{
    setSystemLanguage("fr_FR.UTF-8");
    start();
    ASSERT_TRUE(service().isArabic());
    QSignalSpy changed(&service(), &AppLocaleService::localeChanged);
    test::await(service().toggleLocale());
    EXPECT_EQ(service().languageCode(), QString("en"));
    EXPECT_EQ(preferences->strings.value(AppLocaleService::preferenceKey), "en");
    EXPECT_EQ(changed.count(), 1);
    // The application follows at once.
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_FALSE(AppLocalizer::current().isArabic());
    EXPECT_EQ(AppLocalizer::serviceText("main.001"), "pelvora");

    // The system now says Arabic, but the stored "en" wins on the next start.
    setSystemLanguage("ar_PS.UTF-8");
    start();
    EXPECT_EQ(service().languageCode(), QString("en"));

    test::await(service().toggleLocale());
    EXPECT_EQ(preferences->strings.value(AppLocaleService::preferenceKey), "ar");
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(AppLocalizer::serviceText("main.001"), "بيلفورا");
}

TEST_F(AppLocale, SetLocaleMapsEveryOtherLanguageToArabicAndIgnoresTheSameLanguage)
{
    setSystemLanguage("en_US.UTF-8");
    start();
    QSignalSpy changed(&service(), &AppLocaleService::localeChanged);
    // British and American English are the same language here, so there is no signal and no write,
    // although nothing had been stored before.
    test::await(service().setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(preferences->writes, 0);

    // French becomes Arabic, and the mapped "ar" is what gets stored, not "fr".
    test::await(service().setLocale(QLocale(QLocale::French)));
    EXPECT_EQ(service().languageCode(), QString("ar"));
    EXPECT_EQ(preferences->strings.value(AppLocaleService::preferenceKey), "ar");
    EXPECT_EQ(changed.count(), 1);

    test::await(service().setLocale(QLocale(QLocale::Arabic)));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(preferences->writes, 1);
}

TEST_F(AppLocale, StoredValuesOtherThanArOrEnAreIgnored)
{
    setSystemLanguage("en_US.UTF-8");
    // The comparison is exact, case included, so "EN" is ignored as well. Each of these starts
    // falls back to the system's English.
    for (const char* stored : {"fr", "EN", "", "arabic"}) {
        preferences->strings.insert(AppLocaleService::preferenceKey, stored);
        start();
        EXPECT_EQ(service().languageCode(), QString("en")) << stored;
    }
    // The system is still English, so this "ar" can only come from the store, which shows that
    // valid values are read.
    preferences->strings.insert(AppLocaleService::preferenceKey, "ar");
    start();
    EXPECT_EQ(service().languageCode(), QString("ar"));
}

TEST_F(AppLocale, AFailingStoreFailsTheCallAndTellsNoListener)
{
    setSystemLanguage("en_US.UTF-8");
    preferences->failing = true;
    QSignalSpy changed(&service(), &AppLocaleService::localeChanged);
    EXPECT_TRUE(failsWithRuntimeError(service().init()));
    EXPECT_FALSE(service().languageCode().has_value());

    preferences->failing = false;
    // The same service loads again without a reset: a failed load does not block a later one.
    test::await(service().init());
    // The single signal belongs to the load that worked; the failed one sent none.
    ASSERT_EQ(changed.count(), 1);

    // The new language is already in memory when the write fails; nobody is told.
    preferences->failing = true;
    EXPECT_TRUE(failsWithRuntimeError(service().setLocale(QLocale(QLocale::Arabic))));
    EXPECT_EQ(service().languageCode(), QString("ar"));
    EXPECT_EQ(changed.count(), 1);
}
