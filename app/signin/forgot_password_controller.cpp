/*
 * Holds the checks and small conversions behind the forgot-password page, as static functions that
 * touch no widget and none of the controller's state fields. Each validate function stops at the
 * first rule that fails and answers its text key, which the screen translates and shows before it
 * sends a request. The date helpers share one text form, so what formatDate() writes can be read
 * back by the picker and by the lookup check.
 */
#include "app/signin/forgot_password_controller.h"

namespace pelvora {

namespace {

// The screen hands these keys to its translator unchanged, so the prefix has to match the one its
// own key() builds.
QString key(const char* number) { return QStringLiteral("screens_forgot_password_screen.") + QLatin1String(number); }

} // namespace

const QRegularExpression& ForgotPasswordController::datePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return pattern;
}

const QRegularExpression& ForgotPasswordController::nationalIdPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9-]+$"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& ForgotPasswordController::usernamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z\\x{0600}-\\x{06FF}0-9._@+\\-\\s]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& ForgotPasswordController::passwordLetterPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[A-Za-z\\x{0600}-\\x{06FF}]"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& ForgotPasswordController::passwordDigitPattern()
{
    // ASCII digits only: Arabic-Indic digits count as letters here.
    static const QRegularExpression pattern(QStringLiteral("[0-9]"));
    return pattern;
}

QString ForgotPasswordController::formatDate(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate ForgotPasswordController::initialPickerDate(const QString& fieldText, const QDate& today)
{
    QDate initial = QDate::fromString(fieldText.trimmed(), QStringLiteral("yyyy-MM-dd"));
    // Empty text parses to an invalid date, so with a today in 2030 the picker starts on January
    // 1, 2012.
    if (!initial.isValid())
        initial = QDate(today.year() - 18, 1, 1);
    return initial > today ? today : initial;
}

std::optional<QString> ForgotPasswordController::validateLookupInputs(const QString& birthDate,
                                                                      const QString& nationalId, const QString& phone)
{
    if (nationalId.isEmpty() || birthDate.isEmpty() || phone.isEmpty())
        return key("033");
    if (nationalId.size() > 32 || !nationalIdPattern().match(nationalId).hasMatch())
        return key("034");
    if (!datePattern().match(birthDate).hasMatch())
        return key("035");
    // The pattern proves only the shape: 2001-02-30 matches it but is no calendar date, so the
    // parse turns it down. Writing the date back must also give the same text.
    const QDate read = QDate::fromString(birthDate, QStringLiteral("yyyy-MM-dd"));
    if (!read.isValid() || formatDate(read) != birthDate)
        return key("001");
    if (phone.size() < 6 || phone.size() > 15)
        return key("002");
    return std::nullopt;
}

std::optional<QString> ForgotPasswordController::validateUsernameInput(const QString& username)
{
    if (username.isEmpty())
        return key("030");
    // Nothing is trimmed here, so spaces around the name would count towards the length; the
    // screen trims before it calls.
    if (username.size() < 3 || username.size() > 64)
        return key("031");
    if (!usernamePattern().match(username).hasMatch())
        return key("032");
    return std::nullopt;
}

std::optional<QString> ForgotPasswordController::validateResetInputs(const QString& newPassword, const QString& code,
                                                                     const QString& username)
{
    if (const std::optional<QString> invalid = validateUsernameInput(username))
        return invalid;
    const QString trimmedCode = code.trimmed();
    if (trimmedCode.size() < 4 || trimmedCode.size() > 10)
        return key("003");
    // Unlike the code, the password is measured as typed, because spaces at its ends are part of
    // it.
    if (newPassword.size() < 8 || newPassword.size() > 64)
        return key("036");
    // Either missing kind gives the same key: "abcdefgh" has no digit and "12345678" has no
    // letter, while "abcdefg1" passes.
    if (!passwordLetterPattern().match(newPassword).hasMatch() || !passwordDigitPattern().match(newPassword).hasMatch())
        return key("037");
    return std::nullopt;
}

std::optional<QString> ForgotPasswordController::lookedUpUsername(const Json& answer)
{
    const Json* user = json::find(answer, "user");
    if (!user || !user->is_object())
        return std::nullopt;
    return json::qtext(json::find(*user, "username")).value_or(QString());
}

Json ForgotPasswordController::errorContext(const QString& username, const QString& whatsapp)
{
    return Json{{"username", username.trimmed().toStdString()}, {"whatsapp", whatsapp.trimmed().toStdString()}};
}

} // namespace pelvora
