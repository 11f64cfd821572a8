#pragma once

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>
#include <utility>

class QWidget;

namespace pelvora {

using TextTable = QHash<QString, QString>;

// The English and Arabic text tables. builtIn() holds the tables compiled into the application,
// read once on first use; both have the same keys.
struct TextTables {
    TextTable english;
    TextTable arabic;

    static const TextTables& builtIn();
};

// {name} placeholders and their texts, replaced in this order.
using TextParams = QList<std::pair<QString, QString>>;

// Text lookup for one locale. Cheap to make: it holds the locale and a reference to shared tables.
class AppLocalizer {
public:
    explicit AppLocalizer(QLocale locale, const TextTables& tables = TextTables::builtIn());

    // The application's language (Arabic while none is chosen).
    static AppLocalizer current();
    // The language of a screen: the nearest widget up the parent chain with a locale of its own,
    // else the application's.
    static AppLocalizer of(const QWidget* context);

    // The key's text in this language. A key missing from this language's table gives the
    // English text, then `fallback`, then the key itself. Each {name} of `params` is replaced in
    // turn; a placeholder without a parameter stays as it is.
    QString tr(const QString& key, const std::optional<QString>& fallback = std::nullopt,
               const TextParams& params = {}) const;
    QString tr(const QString& key, const TextParams& params) const { return tr(key, std::nullopt, params); }

    // An inline pair written at the call site.
    QString text(const QString& arabic, const QString& english) const
    {
        if (pairWatch)
            pairWatch(arabic, english);
        return isArabic() ? arabic : english;
    }
    // Tests: every inline pair asked for from now on is handed to `watch` (null: none), so that a
    // text a screen shows can be told to be the other language's side of a pair.
    using PairWatch = void (*)(const QString& arabic, const QString& english);
    static void watchInlinePairs(PairWatch watch) { pairWatch = watch; }

    // Any language but English reads as Arabic.
    bool isArabic() const { return localeValue.language() != QLocale::English; }
    Qt::LayoutDirection textDirection() const { return isArabic() ? Qt::RightToLeft : Qt::LeftToRight; }
    const QLocale& locale() const { return localeValue; }

    // The lookup of services that have no screen: the application's language (Arabic while none is
    // chosen); English reads the English table, any other the Arabic one and then the English one;
    // else the key. No fallback, placeholders or repair.
    static QString serviceText(const QString& key, const TextTables& tables = TextTables::builtIn());

private:
    QString resolveValue(const QString& key, const std::optional<QString>& fallback) const;
    const TextTable& strings() const { return isArabic() ? tables->arabic : tables->english; }
    // UTF-8 that was read as Latin-1 (Arabic letters showing as pairs starting with Ø or Ù) read
    // back as UTF-8; the text unchanged when that does not work.
    static QString repairMojibake(const QString& text);
    static bool looksBrokenArabic(const QString& text);

    QLocale localeValue;
    const TextTables* tables;
    static inline PairWatch pairWatch = nullptr;
};

// The lookup of a screen, as the screens write it: loc(this).tr("main.001").
inline AppLocalizer loc(const QWidget* context) { return AppLocalizer::of(context); }

} // namespace pelvora
