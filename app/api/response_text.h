#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace pelvora {

// Bytes of a body that are not valid in the charset its content type names.
class ResponseDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The body as text, decoded by the charset of the content type: the named charset when it is
// known, UTF-8 for "application/json" without one, ISO-8859-1 otherwise. Malformed bytes throw
// ResponseDecodingError.
QString decodeResponseText(const QString& contentType, const QByteArray& body);

} // namespace pelvora
