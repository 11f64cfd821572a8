/*
 * Holds the process-wide language code and applies it to Qt. Construction applies Arabic, since no
 * code is set yet; init() then settles the code from the preference or the system, and setLocale()
 * changes and stores it. On each change the default locale and layout direction are set before
 * localeChanged() is emitted, so listeners already read the new language.
 */
#include "app/core/app_locale_service.h"

#include "app/core/foundation_testing.h"
#include "app/platform/platform.h"

#include <QGuiApplication>
#include <QStringList>

namespace pelvora {

namespace {

const QString arabic = QStringLiteral("ar");
const QString english = QStringLiteral("en");

// The first of the user's preferred languages, as the operating system lists them.
QLocale systemPrimaryLocale()
{
    const QLocale system = QLocale::system();
    const QStringList languages = system.uiLanguages();
    return languages.isEmpty() ? system : QLocale(languages.first());
}

} // namespace

AppLocaleService::AppLocaleService()
{
    applyToApplication();
}

AppLocaleService& AppLocaleService::instance()
{
    static AppLocaleService service;
    return service;
}

QString AppLocaleService::languageOf(const QLocale& locale)
{
    // Any language but English maps to Arabic, French for instance.
    return locale.language() == QLocale::English ? english : arabic;
}

QLocale AppLocaleService::localeFor(const QString& languageCode)
{
    // Palestine for Arabic: the calendar and week of the people who use the application.
    return languageCode == english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                   : QLocale(QLocale::Arabic, QLocale::PalestinianTerritories);
}

std::optional<QLocale> AppLocaleService::locale() const
{
    if (!code)
        return std::nullopt;
    return localeFor(*code);
}

QLocale AppLocaleService::effectiveLocale() const
{
    return localeFor(code.value_or(arabic));
}

QCoro::Task<void> AppLocaleService::init()
{
    // Kept to tell whether anything changed. The first init always announces, because an absent
    // code differs from any language; a later one that finds the same language is silent.
    const std::optional<QString> previous = code;
    // Read before `code` is touched, so an exception here leaves the current language in place.
    const std::optional<QString> stored = platform::Platform::preferences().getString(preferenceKey);
    QString language;
    // A stored value other than the two known codes, such as "fr", is treated like no choice.
    if (stored && (*stored == arabic || *stored == english))
        language = *stored;
    else
        language = languageOf(systemPrimaryLocale());
    code = language;
    if (previous != code) {
        applyToApplication();
        emit localeChanged();
    }
    co_return;
}

QCoro::Task<void> AppLocaleService::setLocale(QLocale locale)
{
    const QString language = languageOf(locale);
    if (code == language)
        co_return;
    code = language;
    applyToApplication();
    platform::Platform::preferences().setString(preferenceKey, language);
    emit localeChanged();
}

QCoro::Task<void> AppLocaleService::toggleLocale()
{
    // An unset language counts as Arabic, so toggling it gives English.
    co_await setLocale(localeFor(isArabic() ? english : arabic));
}

void AppLocaleService::applyToApplication() const
{
    QLocale::setDefault(effectiveLocale());
    // Layout direction belongs to the GUI application; a process with only a core application, or
    // none, skips it.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(isArabic() ? Qt::RightToLeft : Qt::LeftToRight);
}

void testonly::resetAppLocaleService()
{
    // Forgets the code and applies Arabic again, without a signal and without touching the stored
    // preference.
    AppLocaleService& service = AppLocaleService::instance();
    service.code.reset();
    service.applyToApplication();
}

} // namespace pelvora
