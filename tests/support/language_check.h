#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

class QWidget;

namespace pelvora::test {

// The texts a page shows: labels, buttons, field hints, tabs, choices and group titles of every
// widget on show, plain (without direction isolates) and trimmed.
QStringList shownTexts(QWidget* page);

// The shown texts of `page` that are in the old language: texts of the tables that only that
// language has. (Some screens show fixed Arabic texts in both languages on purpose, so Arabic
// letters alone prove nothing.)
QStringList oldLanguageTexts(QWidget* page, bool nowEnglish);

// What a route's screen or pushed page still shows in the old language after a switch: every shown
// text, tooltip and field hint (line or text box) that is the old language's value of a key of the
// tables whose new-language value differs, and that is no table's value in the new language; and
// every one that is the old side of an inline Arabic/English pair some screen has asked for (the
// two sides differing) and no pair's or table's text in the new language. The keys the program
// shows in Arabic in both languages stay out.
QStringList oldLanguageLeftovers(QWidget* page, bool nowEnglish);

// The routes whose screen shows only fixed Arabic texts, in both languages.
bool arabicInBothLanguages(const QString& route);

// The texts among `texts` that have Arabic letters: a page in English shows none (the tables above
// do not hold the texts written inline in both languages).
QStringList withArabicLetters(const QStringList& texts);

// What keeps `page` from reading wholly in the language just switched to, empty when nothing does:
// in English every text of the old language or with Arabic letters; back in Arabic every text that
// differs from what the page showed in Arabic before (`arabicBefore`).
QStringList wrongLanguageTexts(QWidget* page, bool nowEnglish, const QStringList& arabicBefore);

// Waits until `page` reads wholly in the language just switched to (see above), and `ready` holds
// when given; the failure lists what still does not.
::testing::AssertionResult readsInNewLanguage(const std::function<QWidget*()>& page, bool nowEnglish,
                                              const QStringList& arabicBefore, const std::function<bool()>& ready = {});

template <typename Page>
::testing::AssertionResult readsInNewLanguage(const QPointer<Page>& page, bool nowEnglish, const QStringList& arabicBefore,
                                              const std::function<bool()>& ready = {})
{
    return readsInNewLanguage([&page]() -> QWidget* { return page.data(); }, nowEnglish, arabicBefore, ready);
}

// The text of a table's key in English or in Arabic, as a screen in that language shows it.
QString tableText(bool english, const QString& key);

// Switches the application's language ("ar" or "en") and waits until the switch has been made.
void useLanguage(const char* code);

} // namespace pelvora::test
