/*
 * Collects the texts a page's widgets show and compares them with the built-in text tables and
 * with the inline Arabic/English pairs recorded while the program runs, to find what stayed in the
 * old language after a switch. The table sets are built once, on first use, while the pair sets
 * grow with each new pair reported by AppLocalizer, so a pair can be recognised only after it has
 * been asked for. The page checks return lists of offending texts, and an empty list means nothing
 * was found; the waiting check repeats one of them until its list is empty.
 */
#include "support/language_check.h"

#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"

#include "support/async.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <mutex>

namespace pelvora::test {

QStringList shownTexts(QWidget* page)
{
    QStringList texts;
    const auto add = [&](const QString& text) {
        // Isolates go before the trim, so that blanks just inside them are trimmed as well.
        const QString plain = stripIsolates(text).trimmed();
        if (!plain.isEmpty())
            texts.append(plain);
    };
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        // Visibility is judged relative to the page, so a page that is itself not on screen still
        // has its texts read, while parts hidden inside it are left out.
        if (!widget->isVisibleTo(page))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            add(button->text());
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            add(line->placeholderText());
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            add(group->title());
        else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            // All tabs, and below all choices of a drop-down, are read rather than the current
            // one, so an entry left in the old language is found without selecting it.
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        } else if (auto* choice = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < choice->count(); ++i)
                add(choice->itemText(i));
        }
    }
    return texts;
}

namespace {

// Every text of a table, trimmed.
QSet<QString> valuesOf(const TextTable& table)
{
    QSet<QString> values;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        values.insert(it.value().trimmed());
    return values;
}

// The table texts that occur in one language only, compared by value across all keys. A text that
// is a value in both tables, whichever keys hold it, goes into neither set, because seeing it on a
// page does not tell which language the page is in.
struct OneLanguageTexts {
    QSet<QString> arabicOnly;
    QSet<QString> englishOnly;

    OneLanguageTexts()
    {
        const TextTables& tables = TextTables::builtIn();
        const QSet<QString> english = valuesOf(tables.english);
        const QSet<QString> arabic = valuesOf(tables.arabic);
        for (const QString& text : arabic)
            if (!english.contains(text))
                arabicOnly.insert(text);
        for (const QString& text : english)
            if (!arabic.contains(text))
                englishOnly.insert(text);
    }
};

} // namespace

QStringList oldLanguageTexts(QWidget* page, bool nowEnglish)
{
    // Built at the first call and kept, as the sets come from the built-in tables and not from the
    // page. Repeats are kept in the result: a text shown by two labels is listed twice.
    static const OneLanguageTexts tables;
    QStringList found;
    for (const QString& text : shownTexts(page))
        if ((nowEnglish ? tables.arabicOnly : tables.englishOnly).contains(text))
            found.append(text);
    return found;
}

namespace {

// The old language's values of the keys that read otherwise in the new one, each direction.
struct KeyedLeftovers {
    QSet<QString> arabicLeft;  // shown in English, still Arabic
    QSet<QString> englishLeft; // shown in Arabic, still English
    QSet<QString> keptValues;  // the texts shown in Arabic in both languages on purpose

    KeyedLeftovers()
    {
        const TextTables& tables = TextTables::builtIn();
        // Texts the program shows in Arabic in both languages, by a key that holds them: the home
        // screen's verification reminder, the compact country picker, the merchant receive title and
        // the admin centre's tab, period chips, pills and empty texts.
        static const QSet<QString> keptArabic = {
            QStringLiteral("screens_balance_screen.120"),          QStringLiteral("screens_register_screen.013"),
            QStringLiteral("screens_quick_transfer_screen.057"),   QStringLiteral("screens_admin_dashboard_screen.001"),
            QStringLiteral("screens_admin_dashboard_screen.032"),  QStringLiteral("screens_admin_dashboard_screen.033"),
            QStringLiteral("screens_admin_dashboard_screen.037"),  QStringLiteral("screens_admin_dashboard_screen.038"),
            QStringLiteral("screens_admin_dashboard_screen.042"),  QStringLiteral("screens_admin_dashboard_screen.054"),
            QStringLiteral("screens_admin_dashboard_screen.055"),  QStringLiteral("screens_admin_dashboard_screen.059"),
            QStringLiteral("screens_admin_dashboard_screen.062"),  QStringLiteral("screens_admin_dashboard_screen.064"),
            QStringLiteral("screens_admin_dashboard_screen.066")};
        // The keys are turned into their Arabic values because a page yields only texts, not the
        // keys they came from. Another key with the same Arabic value is therefore exempt too.
        for (const QString& key : keptArabic)
            keptValues.insert(tables.arabic.value(key).trimmed());
        // Written inline, and a pair's Arabic side elsewhere: the quick transfer's compact country
        // picker, the system settings' card tabs and the administrators' customer profile captions.
        for (const char* text : {"الدولة", "متجر البطاقات", "بطاقات الدفع", "الاسم الشخصي الرباعي", "اسم المستخدم",
                                 "رقم الهاتف", "البريد الإلكتروني", "رقم الهوية", "تاريخ الميلاد", "العنوان",
                                 "اسم النشاط", "هاتف الإحالة", "يوجد شعار محفوظ", "لا يوجد شعار"})
            keptValues.insert(QString::fromUtf8(text));
        const QSet<QString> english = valuesOf(tables.english);
        const QSet<QString> arabic = valuesOf(tables.arabic);
        // The walk goes over the Arabic table's keys. A key missing from the English table gives
        // an empty text there and is skipped below, as nothing can be said about its other side.
        for (auto it = tables.arabic.cbegin(); it != tables.arabic.cend(); ++it) {
            const QString ar = it.value().trimmed();
            const QString en = tables.english.value(it.key()).trimmed();
            if (ar == en || ar.isEmpty() || en.isEmpty())
                continue;
            // An Arabic value that is also some key's English value may rightly be on an English
            // page, so it is no proof of a leftover.
            if (!english.contains(ar) && !keptValues.contains(ar))
                arabicLeft.insert(ar);
            // The kept values are not asked here: they are texts that stay Arabic, and this set
            // holds the English side.
            if (!arabic.contains(en))
                englishLeft.insert(en);
        }
    }
};

// Every inline Arabic/English pair the screens have asked for since the program started: a text
// shown after a switch that is the old side of one of them (and no text of the new language) was
// left as it was.
struct InlinePairs {
    // Guards all the sets below: record holds it while adding, oldSides while comparing.
    std::mutex mutex;
    QSet<QString> arabicSides;  // of pairs whose sides differ
    QSet<QString> englishSides; // of pairs whose sides differ
    QSet<QString> anyArabic;    // every pair's Arabic side
    QSet<QString> anyEnglish;   // every pair's English side
    QHash<QString, QString> lastSeen; // the pair met last, by its Arabic side: most calls repeat one

    static InlinePairs& instance()
    {
        static InlinePairs pairs;
        return pairs;
    }

    static void record(const QString& arabic, const QString& english)
    {
        InlinePairs& pairs = instance();
        std::lock_guard lock(pairs.mutex);
        // Looked up by the texts as given, before any stripping, so a repeated pair costs one
        // lookup. If one Arabic text comes with "Send" and then with "Transfer", the second
        // differs from the last one seen and both pairs are recorded.
        const auto seen = pairs.lastSeen.constFind(arabic);
        if (seen != pairs.lastSeen.constEnd() && *seen == english)
            return;
        pairs.lastSeen.insert(arabic, english);
        const QString ar = stripIsolates(arabic).trimmed();
        const QString en = stripIsolates(english).trimmed();
        // These two sets take every pair, even one whose sides are equal, because oldSides uses
        // them to recognise texts that belong to the new language. Only pairs with two different,
        // non-empty sides can show a leftover.
        pairs.anyArabic.insert(ar);
        pairs.anyEnglish.insert(en);
        if (ar != en && !ar.isEmpty() && !en.isEmpty()) {
            pairs.arabicSides.insert(ar);
            pairs.englishSides.insert(en);
        }
    }

    // Of `texts`, those that are the old language's side of a pair and nothing of the new one.
    QStringList oldSides(const QStringList& texts, bool nowEnglish)
    {
        // Built from the tables once, so later calls only do lookups.
        static const QSet<QString> tableArabic = valuesOf(TextTables::builtIn().arabic);
        static const QSet<QString> tableEnglish = valuesOf(TextTables::builtIn().english);
        std::lock_guard lock(mutex);
        // A text must be an old side and unknown to the new language. With the pairs X/OK and
        // OK/OK, "OK" is an English side, but also an Arabic side of the second pair, so it is not
        // reported after a switch to Arabic.
        const QSet<QString>& old = nowEnglish ? arabicSides : englishSides;
        const QSet<QString>& fresh = nowEnglish ? anyEnglish : anyArabic;
        const QSet<QString>& freshTable = nowEnglish ? tableEnglish : tableArabic;
        QStringList found;
        for (const QString& text : texts)
            if (old.contains(text) && !fresh.contains(text) && !freshTable.contains(text))
                found.append(text);
        return found;
    }
};

// The variable exists for its initialiser, which registers the recorder during static
// initialisation, so that pairs asked for before the first check are known. InlinePairs::instance
// builds its object on first use, so the recorder does not depend on initialisation order.
[[maybe_unused]] const bool pairsWatched = [] {
    AppLocalizer::watchInlinePairs(&InlinePairs::record);
    return true;
}();

} // namespace

QStringList oldLanguageLeftovers(QWidget* page, bool nowEnglish)
{
    static const KeyedLeftovers tables;
    QStringList texts = shownTexts(page);
    const auto add = [&](const QString& text) {
        const QString plain = stripIsolates(text).trimmed();
        if (!plain.isEmpty())
            texts.append(plain);
    };
    QList<QWidget*> widgets = page->findChildren<QWidget*>();
    // findChildren leaves out the page itself, whose own tooltip counts too; it is read without
    // the visibility test below.
    widgets.prepend(page);
    for (QWidget* widget : widgets) {
        if (widget != page && !widget->isVisibleTo(page))
            continue;
        add(widget->toolTip());
        if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
            add(box->placeholderText());
        else if (auto* box = qobject_cast<QTextEdit*>(widget))
            add(box->placeholderText());
    }
    QStringList found;
    // Texts are reported once each here, unlike in oldLanguageTexts, so one that is both a table
    // leftover and a pair leftover does not appear twice.
    const QSet<QString>& left = nowEnglish ? tables.arabicLeft : tables.englishLeft;
    for (const QString& text : texts)
        if (left.contains(text) && !found.contains(text))
            found.append(text);
    // The kept values were taken out of arabicLeft when it was built, but the recorded pairs know
    // nothing of them, so they are filtered here. Only a switch to English needs this.
    for (const QString& text : InlinePairs::instance().oldSides(texts, nowEnglish))
        if (!found.contains(text) && !(nowEnglish && tables.keptValues.contains(text)))
            found.append(text);
    return found;
}

bool arabicInBothLanguages(const QString& route)
{
    static const QSet<QString> routes = {QStringLiteral("/external-transfers"), QStringLiteral("/external-transfer-accounting"),
                                         QStringLiteral("/external-card-store")};
    // The whole route must match: one with a query or a further path segment is not in the set.
    return routes.contains(route);
}

QStringList withArabicLetters(const QStringList& texts)
{
    QStringList found;
    // One Arabic letter is enough, so a mixed text such as a Latin name with an Arabic word
    // counts, while "120.50" does not.
    for (const QString& text : texts)
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; }))
            found.append(text);
    return found;
}

QStringList wrongLanguageTexts(QWidget* page, bool nowEnglish, const QStringList& arabicBefore)
{
    QStringList wrong = oldLanguageTexts(page, nowEnglish);
    const QStringList shown = shownTexts(page);
    if (nowEnglish) {
        // This also catches inline texts that no table holds. The kept values are not consulted,
        // so a text shown in Arabic on purpose is listed as well.
        for (const QString& text : withArabicLetters(shown))
            if (!wrong.contains(text))
                wrong.append(text);
    } else if (shown != arabicBefore) {
        // The prefix tells the direction of the difference: with A and B before and B and C now,
        // this adds "now: C" and the loop after it "before: A".
        for (const QString& text : shown)
            if (!arabicBefore.contains(text))
                wrong.append(QStringLiteral("now: ") + text);
        for (const QString& text : arabicBefore)
            if (!shown.contains(text))
                wrong.append(QStringLiteral("before: ") + text);
        // Two lists can differ although each text is in both, as A, B and B, A do. Without this
        // entry the result would be empty and read as a match.
        if (wrong.isEmpty())
            wrong.append(QStringLiteral("(the same texts in another order)"));
    }
    return wrong;
}

::testing::AssertionResult readsInNewLanguage(const std::function<QWidget*()>& page, bool nowEnglish,
                                              const QStringList& arabicBefore, const std::function<bool()>& ready)
{
    QStringList wrong;
    // The page is asked for anew in each round, since a switch may replace or delete it. A null
    // page gives an empty list but does not end the wait, and ready is called only once the texts
    // are right. The list of the last round is what the failure prints.
    const bool done = waitUntil([&] {
        QWidget* shown = page();
        wrong = shown ? wrongLanguageTexts(shown, nowEnglish, arabicBefore) : QStringList();
        return shown && wrong.isEmpty() && (!ready || ready());
    });
    if (done)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (page() ? "still wrong: " + wrong.join(QStringLiteral(" | ")).toStdString()
                                                  : std::string("the page is gone"));
}

QString tableText(bool english, const QString& key)
{
    // A localizer of its own gives the text in the wanted language whatever the application is set
    // to, so both languages can be read without a switch.
    return AppLocalizer(QLocale(english ? QLocale::English : QLocale::Arabic)).tr(key);
}

void useLanguage(const char* code)
{
    await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(QString::fromLatin1(code))));
}

} // namespace pelvora::test
