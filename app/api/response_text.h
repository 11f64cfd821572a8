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

// Whether the body's bytes already are the UTF-8 form of what `decodeResponseText` gives (its
// charset is UTF-8, or JSON names none; the bytes are valid and open with no byte order mark), so
// that a long answer is read without a round trip through UTF-16.
bool isPlainUtf8Text(const QString& contentType, const QByteArray& body);

} // namespace pelvora
