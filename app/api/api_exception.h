#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace pelvora {

// The error of every endpoint for an answer it refuses. It carries either the words the user will
// see, already cleaned (the service's own message, or a finished text), or only a kind: the key of
// the text that words it, with the answer's status. A kind is worded each time it is read, so an
// error kept on a screen reads in the language it is shown in, not the one it happened in. Its
// text form is "Exception: " and the words, or the kind's form the error texts word when they show
// it.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message, int status = 0);
    // A refusal without words of its own: the tables' `textKey` words it when it is shown.
    static ApiException ofKind(const QString& textKey, int status = 0);
    // A refusal whose answer carried no message: worded as the error texts word an empty error.
    static ApiException withoutMessage(int status);

    // The words in the language of this moment.
    QString message() const;
    QString toString() const { return QStringLiteral("Exception: ") + message(); }
    const char* what() const noexcept override { return form.c_str(); }
    // The answer's status, 0 when the failure came before or without one.
    int status() const { return code; }
    // The key of the text that words this error, none when it carries words of its own.
    std::optional<QString> kind() const { return key; }

private:
    ApiException() = default;

    QString text;
    std::optional<QString> key;
    int code = 0;
    std::string form;
};

// A body that is JSON but not the object the caller reads (an array, a number, a text), or a member
// of the wrong type where a method converts it. Its text starts with "TypeError", which the error
// texts show as their generic message.
class ResponseTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace pelvora
