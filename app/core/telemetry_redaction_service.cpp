#include "app/core/telemetry_redaction_service.h"

#include "app/core/bidi_text.h"

#include <QRegularExpression>

namespace pelvora {
namespace {

struct Patterns {
    QRegularExpression bearerToken{QStringLiteral(R"(\bbearer\s+[^\s,;]+)"),
                                   QRegularExpression::CaseInsensitiveOption};
    QRegularExpression sensitiveAssignment{
        QStringLiteral(R"(["']?(password|passwd|otp|otpcode|pin|securitypin|token|authorization|secret|nationalid|cardnumber|barcode)["']?\s*[:=]\s*["']?[^"'\s,;&}]+["']?)"),
        QRegularExpression::CaseInsensitiveOption};
    QRegularExpression email{QStringLiteral(R"(\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)"),
                             QRegularExpression::CaseInsensitiveOption};
    QRegularExpression phoneOrLongNumber{QStringLiteral(R"((?<!\d)\+?\d[\d\s().-]{7,}\d(?!\d))")};
};

const Patterns& patterns()
{
    static const Patterns compiled;
    return compiled;
}

} // namespace

QString TelemetryRedactionService::scrub(const QString& value, int maxLength)
{
    // Shown texts carry direction isolates around their Latin runs and numbers; what leaves the
    // device is the plain text, and an isolate between a number's groups must not hide it from the
    // number pattern.
    QString text = stripIsolates(value).trimmed();
    if (text.isEmpty())
        return text;
    const Patterns& p = patterns();
    text.replace(p.bearerToken, QStringLiteral("Bearer [REDACTED]"));
    text.replace(p.sensitiveAssignment, QStringLiteral("\\1=[REDACTED]"));
    text.replace(p.email, QStringLiteral("[REDACTED_EMAIL]"));
    text.replace(p.phoneOrLongNumber, QStringLiteral("[REDACTED_NUMBER]"));
    if (maxLength >= 0 && text.size() > maxLength)
        return text.left(maxLength) + QStringLiteral("...");
    return text;
}

} // namespace pelvora
