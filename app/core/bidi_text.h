#pragma once

#include <QRegularExpression>
#include <QString>

namespace pelvora {

// Wraps a user-entered or service-given value in first-strong isolates, so that it keeps its own
// reading order inside a sentence of the other direction ("Ahmad - Card 1" in an Arabic message).
inline QString isolate(const QString& value) { return QChar(0x2068) + value + QChar(0x2069); }

// Wraps a number, amount, phone or date in a left-to-right isolate, so that its digits, signs and
// separators keep their order inside an Arabic sentence ("08:00 01-05-2026" otherwise).
inline QString isolateLeftToRight(const QString& value) { return QChar(0x2066) + value + QChar(0x2069); }

// `text` with every match of `pattern` wrapped by `wrap` (one of the isolate helpers above).
inline QString wrapMatches(const QString& text, const QRegularExpression& pattern, QString (*wrap)(const QString&))
{
    QString result;
    result.reserve(text.size() + 8);
    qsizetype last = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += wrap(match.captured());
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// A text of the tables with an example date or time in it ("مثال: 2026-04-10 14:30"): in a right-to-left
// text each date (with its time) and each lone time is held together left to right, or its digit runs
// and dashes, being weak, come out as "14:30 10-04-2026". A left-to-right text stays as it is.
inline QString isolateDateTimes(const QString& text)
{
    if (!text.isRightToLeft())
        return text;
    static const QRegularExpression example(
        QStringLiteral("\\d{4}-\\d{2}-\\d{2}(?: \\d{1,2}:\\d{2})?|\\b\\d{1,2}:\\d{2}\\b"));
    return wrapMatches(text, example, isolateLeftToRight);
}

// `text` with each number that leads with "+" (a dial code) and each run of numbers joined by spaces
// (a phone number "+970 59 123 4567", a date with its time) held together left to right. In a
// right-to-left line the groups of such a run come in reverse order ("4567 123 59 970+"); a lone
// number, "18/12/2026" or "1,250.50", already reads in order and is left as it is.
inline QString isolateNumberRuns(const QString& text)
{
    static const QString number = QStringLiteral("\\d+(?:[.,:/\\-]\\d+)*");
    static const QRegularExpression run(QStringLiteral("\\+%1(?:[ \\t]+\\+?%1)*|%1(?:[ \\t]+\\+?%1)+").arg(number));
    return wrapMatches(text, run, isolateLeftToRight);
}

// `text` as a wrapping label shows it: the spaces inside an isolated run without letters (a phone
// number, a date with its time) made no-break, so that the run stays whole on one line in its own
// order. A line broken inside it would end with "970+" and go on with "59 123 4567".
inline QString keepIsolatedNumbersWhole(QString text)
{
    qsizetype start = -1;
    bool letters = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x2066 && c <= 0x2068) {
            start = i;
            letters = false;
        } else if (c == 0x2069 && start >= 0) {
            if (!letters)
                for (qsizetype j = start + 1; j < i; ++j)
                    if (text.at(j) == QLatin1Char(' '))
                        text[j] = QChar(0x00A0);
            start = -1;
        } else if (start >= 0 && text.at(i).isLetter()) {
            letters = true;
        }
    }
    return text;
}

// The plain text of a shown sentence, for reports, logs and request bodies: every direction
// isolate (U+2066 to U+2069) removed.
inline QString stripIsolates(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

} // namespace pelvora
