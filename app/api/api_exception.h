#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace pelvora {

// The error of every endpoint for an answer it refuses. It carries only the message the user will
// see, already cleaned or localised; its text form is "Exception: " and the message, which the
// error texts strip again when they show it.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message) : text(std::move(message)), form(("Exception: " + text).toStdString()) {}

    QString message() const { return text; }
    QString toString() const { return QStringLiteral("Exception: ") + text; }
    const char* what() const noexcept override { return form.c_str(); }

private:
    QString text;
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
