#pragma once

#include "app/base/json.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace pelvora {

// The rules of the forgot-password screen, apart from its widgets. Checks answer the text key of
// the first failing rule, or none.
class ForgotPasswordController {
public:
    // ---- State ----
    bool isSendingOtp = false;
    bool isResetting = false;
    bool isLookingUp = false;
    std::optional<QString> debugOtpCode;
    std::optional<QString> supportWhatsapp;
    QString dialCode = QStringLiteral("970");

    static const QRegularExpression& datePattern();
    static const QRegularExpression& nationalIdPattern();
    static const QRegularExpression& usernamePattern();
    static const QRegularExpression& passwordLetterPattern();
    static const QRegularExpression& passwordDigitPattern();

    // "YYYY-MM-DD" with leading zeros.
    static QString formatDate(const QDate& date);
    // The birth date field's text read as a date, else January 1, 18 years before today; never after today.
    static QDate initialPickerDate(const QString& fieldText, const QDate& today);
    static QDate firstPickerDate() { return QDate(1940, 1, 1); }

    // `phone` is the number already in international digits.
    static std::optional<QString> validateLookupInputs(const QString& birthDate, const QString& nationalId,
                                                       const QString& phone);
    static std::optional<QString> validateUsernameInput(const QString& username);
    static std::optional<QString> validateResetInputs(const QString& newPassword, const QString& code,
                                                      const QString& username);

    // The username of a lookup answer: its "user" object's "username" as text ("" when absent);
    // none when there is no "user" object, which the screen treats as a failure.
    static std::optional<QString> lookedUpUsername(const Json& answer);
    // What travels with a request's error report.
    static Json errorContext(const QString& username, const QString& whatsapp);
};

} // namespace pelvora
