/*
 * Turns typed phone numbers into bare international digit strings and back into a readable form.
 * normalize does the main work, isSupportedMobile judges its result, and looksLikePhoneInput looks
 * at the raw text instead, because signs and letters matter there. No state is kept here, so the
 * calls need no order.
 */
#include "app/auth/phone_number_service.h"

#include "app/core/country_table.h"

namespace pelvora {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Only ASCII digits survive: other scripts' digits count as non-digits, as in the service.
QString asciiDigits(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (isAsciiDigit(c))
            digits.append(c);
    }
    return digits;
}

} // namespace

QString PhoneNumberService::normalize(const QString& dialCode, const QString& phone)
{
    const QString trimmed = phone.trimmed();
    QString digits = asciiDigits(trimmed);
    const QString code = asciiDigits(dialCode);
    if (digits.isEmpty())
        return {};
    // The sign has to be read from the typed text, since asciiDigits has already dropped it.
    if (trimmed.startsWith(QLatin1Char('+')))
        return digits;
    // Tested before the single zero below: otherwise "00970599123456" would lose one zero and gain
    // a second dial code.
    if (digits.startsWith(QLatin1String("00")))
        return digits.mid(2);
    if (!code.isEmpty() && digits.startsWith(code))
        return digits;
    // With code 970, "0599123456" drops its trunk zero and becomes "970599123456".
    if (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return code + digits;
}

bool PhoneNumberService::isSupportedMobile(const QString& phone, const QString& dialCode)
{
    const QString normalized = normalize(dialCode, phone);
    // The length test comes first because front() needs a non-empty string.
    return normalized.size() >= 6 && normalized.size() <= 15 && normalized.front() != QLatin1Char('0');
}

bool PhoneNumberService::looksLikePhoneInput(const QString& value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.startsWith(QLatin1Char('+')))
        return true;
    if (trimmed.isEmpty())
        return false;
    int digitCount = 0;
    for (const QChar c : trimmed) {
        if (isAsciiDigit(c)) {
            ++digitCount;
        } else if (!c.isSpace() && c != QLatin1Char('(') && c != QLatin1Char(')')
                   && c != QLatin1Char('+') && c != QLatin1Char('-')) {
            return false;
        }
    }
    return digitCount > 5;
}

QString PhoneNumberService::localDisplay(const std::optional<QString>& phone)
{
    QString digits = asciiDigits(phone.value_or(QString()));
    if (digits.isEmpty())
        return {};
    if (digits.startsWith(QLatin1String("00")))
        digits.remove(0, 2);
    // First match in table order, not the longest code: "1" and "7" are shared by several rows.
    for (const auto& row : countryOptions()) {
        // The strict size comparison leaves at least one digit after the code.
        if (row.dialCode.size() < digits.size() && digits.startsWith(row.dialCode))
            return QLatin1Char('+') + row.dialCode + QLatin1Char(' ') + digits.mid(row.dialCode.size());
    }
    return QLatin1Char('+') + digits;
}

} // namespace pelvora
