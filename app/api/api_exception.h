#pragma once

#include <QString>

#include <exception>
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

} // namespace pelvora
