#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace pelvora {

// A failure of any kind as the error texts read it: the text form of an exception (its what()),
// a message or a response text, or none.
class ErrorValue {
public:
    ErrorValue() = default;
    ErrorValue(std::nullopt_t) {}
    ErrorValue(const QString& text) : value(text) {}
    ErrorValue(const char* text) : value(QString::fromUtf8(text)) {}
    ErrorValue(const std::exception& error) : value(QString::fromUtf8(error.what())) {}
    // A caught exception; one that is not a std::exception reads as "Unknown error".
    ErrorValue(const std::exception_ptr& error);

    bool isNone() const { return !value.has_value(); }
    // The text form; none gives the empty text.
    QString text() const { return value.value_or(QString()); }

private:
    std::optional<QString> value;
};

// The one place where a failure becomes the text a user sees: known technical and security
// situations map to fixed texts in the user's language, everything else is cleaned of web
// addresses and exception prefixes, and no HTML page, stack trace or payload dump is ever shown.
// Never fails.
class ErrorMessageService {
public:
    // What sanitize() makes of a failure before it is worded: the key of the text that words it, or
    // its own words, cleaned. Kept in an error so that it is worded when shown, in the language of
    // that moment.
    struct Wording {
        std::optional<QString> key;
        QString words;
        // The text shown now.
        QString text() const;
    };

    static QString sanitize(const ErrorValue& error);
    static Wording wordingOf(const ErrorValue& error);
    // The text form of a failure that has no words of its own, only the key of the text that words
    // it: sanitize() words it in the language of the moment it is shown, as it does a connection
    // failure, so an error kept on a screen follows a change of language.
    static QString keyedForm(const QString& key);
    // The key of the text an empty error is worded with.
    static QString emptyErrorKey();
    // sanitize(), then codes, names and numbers isolated so that they read in their own order
    // inside Arabic text.
    static QString forUser(const ErrorValue& error);
    // A blank registration refusal gets its own text.
    static QString sanitizeRegistration(const QString& text);
    // The "message" of a JSON object body when it has one, else the whole body.
    static QString fromResponseBody(const QString& body);
    static QString fromRegistrationResponseBody(const QString& body);
    // What those word a refusal's message and its body with; a registration's blank refusal gets
    // its own text.
    static Wording wordingOfRefusal(const QString& message, bool registration);
    static Wording wordingOfResponseBody(const QString& body, bool registration);

    static bool isNetworkIssue(const ErrorValue& error);
    static bool requiresFreshLogin(const ErrorValue& error);

private:
    static std::optional<QString> keyOfForm(const QString& text);
    static bool matchesAnyMessage(const QString& text, const QStringList& keys);
    static bool looksLikeAuthenticationSessionError(const QString& lowerText);
    static QString normalizeMixedDirection(const QString& text);
    static QString tr(const QString& key);
};

} // namespace pelvora
