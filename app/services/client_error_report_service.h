#pragma once

#include "app/api/http_client.h"
#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

namespace pelvora {

// Tells the service about failures users meet: visible errors, API answers of 500 and more and
// unhandled errors, each as one ClientErrorReport posted to "app/report-crash". Best effort: it
// shows nothing, never retries, gives up after 4 s and swallows every failure. Everything passes
// TelemetryRedactionService first, and keys that name sensitive data are sent masked. The same
// visible error within 8 s and the same crash within 5 minutes are sent once.
class ClientErrorReportService {
public:
    // An API answer of 500 or more: the user message, the request's method and URL, the cleaned
    // preview of the body and the status.
    static QCoro::Task<void> reportApiFailure(QString message, QString method, QString responsePreview,
                                              int statusCode, QUrl url);
    // An error dialog: its shown message and title, the screen's route and its extra context (a
    // JSON object; never a password).
    static QCoro::Task<void> reportVisibleError(std::optional<Json> extraContext, QString message,
                                                std::optional<QString> routeName, QString title);
    static QCoro::Task<void> reportUnhandledCrash(Json extraContext, QString message, std::optional<QString> routeName,
                                                  std::optional<QString> stackTrace, QString title,
                                                  std::optional<QString> details = std::nullopt);

    // None leaves the entry out; a sensitive key gives the fixed word "محجوب".
    static std::optional<QString> safeTelemetryValue(const QString& key, const Json* value);
    static QString detailsFromExtraContext(const std::optional<Json>& extraContext);
    // Records the crash and says whether it is new within the last 5 minutes.
    static bool shouldReportCrash(const QString& message, const std::optional<QString>& routeName,
                                  const QString& stackTrace);

    // Tests: forget the suppression state.
    static void resetForTesting();

private:
    static QCoro::Task<void> send(Json report, std::optional<QString> token, HttpHeaders headers);
};

} // namespace pelvora
