#pragma once

#include <QString>

namespace pelvora {

// Wraps a user-entered or service-given value in first-strong isolates, so that it keeps its own
// reading order inside a sentence of the other direction ("Ahmad - Card 1" in an Arabic message).
inline QString isolate(const QString& value) { return QChar(0x2068) + value + QChar(0x2069); }

// Wraps a number, amount, phone or date in a left-to-right isolate, so that its digits, signs and
// separators keep their order inside an Arabic sentence ("08:00 01-05-2026" otherwise).
inline QString isolateLeftToRight(const QString& value) { return QChar(0x2066) + value + QChar(0x2069); }

// The plain text of a shown sentence, for reports, logs and request bodies: every direction
// isolate (U+2066 to U+2069) removed.
inline QString stripIsolates(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

} // namespace pelvora
