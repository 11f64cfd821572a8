#pragma once

#include <QString>

namespace pelvora {

// Masks what must never leave the device in a report: bearer tokens, credential assignments,
// e-mail addresses and phone or other long numbers. Stateless; the patterns are built once.
class TelemetryRedactionService {
public:
    // The value trimmed and masked, cut to maxLength characters followed by "..." when longer.
    static QString scrub(const QString& value, int maxLength = 500);
};

} // namespace pelvora
