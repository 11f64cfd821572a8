#pragma once

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QObject>
#include <QString>

#include <optional>

namespace pelvora {

namespace testonly {
void resetAppLocaleService();
}

// The application's language, Arabic or English, for the whole process. The user's choice is kept
// in the preference "app_locale_code"; until the user has chosen, the operating system's language
// decides at every start. Every change is applied to the application at once (default locale and
// layout direction) and then announced through localeChanged().
class AppLocaleService : public QObject {
    Q_OBJECT

public:
    static inline const QString preferenceKey = QStringLiteral("app_locale_code");

    static AppLocaleService& instance();

    // Loads the stored choice, else English when the system's primary language is English, else
    // Arabic. Writes nothing. A failing preferences store fails the call and leaves the locale.
    QCoro::Task<void> init();
    // Switches to English when the locale's language is English, else to Arabic, and stores the
    // choice. The same language again does nothing.
    QCoro::Task<void> setLocale(QLocale locale);
    QCoro::Task<void> toggleLocale();

    // "ar" or "en"; none before init().
    std::optional<QString> languageCode() const { return code; }
    std::optional<QLocale> locale() const;
    // The locale the application shows: Arabic while none is set.
    QLocale effectiveLocale() const;
    // True for Arabic, and while no locale is set.
    bool isArabic() const { return !code || *code != QLatin1String("en"); }

    // "en" when the locale's language is English, else "ar"; deprecated subtags are read as
    // their current form ("iw" is Hebrew), so nothing else becomes English.
    static QString languageOf(const QLocale& locale);
    static QLocale localeFor(const QString& languageCode);

signals:
    void localeChanged();

private:
    AppLocaleService();
    void applyToApplication() const;
    friend void testonly::resetAppLocaleService();

    std::optional<QString> code;
};

} // namespace pelvora
