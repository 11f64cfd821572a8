/*
 * Builds error reports as JSON and posts them, with one path for errors shown to the user and one
 * for unhandled crashes; refused API answers take the first path, wrapped by reportApiFailure.
 * Each path checks the process-wide suppression state, gathers session, version headers and device
 * id, fills the fixed fields, then adds the user and the extra context before sending. The check
 * must run before the first co_await, and the extra context must come after the fixed fields,
 * because it writes into the same object. Exceptions from gathering or sending end in the two
 * report methods, so their callers get no sign of a lost report.
 */
#include "app/services/client_error_report_service.h"

#include "app/api/api_service.h"
#include "app/api/http_client.h"
#include "app/api/time_limits.h"
#include "app/auth/device_id.h"
#include "app/auth/session_store.h"
#include "app/core/app_config.h"
#include "app/core/app_version_service.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/services/connectivity_service.h"
#include "app/core/telemetry_redaction_service.h"

namespace pelvora {
namespace {

// Visible errors remember just the latest fingerprint, so A, B, A within 8 s sends three reports.
// Crashes keep an entry per fingerprint, so A, B, A within 5 minutes sends two.
struct SuppressionState {
    QString lastVisibleFingerprint;
    std::optional<MonotonicTime> lastVisibleAt;
    QHash<QString, MonotonicTime> recentCrashFingerprints;
};

// Access takes no lock, so the code that uses this state has to stay on one thread.
SuppressionState& suppression()
{
    static SuppressionState state;
    return state;
}

// What every report carries besides its own fields.
struct ReportContext {
    std::optional<QString> token;
    std::optional<SessionUser> user;
    HttpHeaders headers;
    std::optional<QString> deviceId;
};

// A report can do without a device id, so a failed or blank lookup gives none here; left to the
// caller's catch, the exception would drop the whole report.
QCoro::Task<std::optional<QString>> deviceIdOrNone()
{
    try {
        const QString id = (co_await DeviceIdentity::getOrCreateDeviceId()).trimmed();
        if (!id.isEmpty())
            co_return id;
    } catch (...) {
    }
    co_return std::nullopt;
}

// An exception from the session store or the version service is not caught here and ends the
// report.
QCoro::Task<ReportContext> readContext()
{
    ReportContext context;
    context.token = co_await SessionStore::token();
    context.user = co_await SessionStore::currentUser();
    const auto headers = co_await AppVersionService::publicHeaders(true);
    for (const auto& [name, value] : headers)
        context.headers.set(name, value);
    context.deviceId = co_await deviceIdOrNone();
    co_return context;
}

std::string utf8(const QString& text) { return text.toStdString(); }

// Without a user neither key is written; with a user who lacks an id or a role, the key is present
// and null. "roleLabel" wins over "role".
void addUser(Json& report, const std::optional<SessionUser>& user)
{
    if (!user)
        return;
    const auto id = json::qtext(json::find(*user, "id"));
    report["accountId"] = id ? Json(utf8(*id)) : Json(nullptr);
    auto role = json::qtext(json::find(*user, "roleLabel"));
    if (!role)
        role = json::qtext(json::find(*user, "role"));
    report["role"] = role ? Json(utf8(*role)) : Json(nullptr);
}

// Each entry becomes a top-level text field and replaces a field of the same name that is already
// in the report.
void addExtraContext(Json& report, const std::optional<Json>& extra)
{
    if (!extra || !extra->is_object())
        return;
    for (auto it = extra->begin(); it != extra->end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (const auto value = ClientErrorReportService::safeTelemetryValue(key, &it.value()))
            report[it.key()] = utf8(*value);
    }
}

// No route and a blank route both become the empty text, so they also give the same fingerprint.
QString trimmedRoute(const std::optional<QString>& route) { return route.value_or(QString()).trimmed(); }

} // namespace

std::optional<QString> ClientErrorReportService::safeTelemetryValue(const QString& key, const Json* value)
{
    if (!json::hasValue(value))
        return std::nullopt;
    // Matched as substrings of the lowercased key, so "userEmail" is masked, and so is
    // "shippingCode", which contains "pin". The value under such a key is never read.
    static const char* const sensitive[] = {"password", "otp",     "pin",      "token",   "secret",
                                            "whatsapp", "phone",   "mobile",   "email",   "address",
                                            "national", "identity", "barcode", "cardnumber", "card_number"};
    const QString lowered = key.toLower();
    for (const char* word : sensitive) {
        if (lowered.contains(QLatin1String(word)))
            return QStringLiteral("محجوب");
    }
    const QString scrubbed = TelemetryRedactionService::scrub(json::qtext(*value));
    if (scrubbed.isEmpty())
        return std::nullopt;
    return scrubbed;
}

QString ClientErrorReportService::detailsFromExtraContext(const std::optional<Json>& extraContext)
{
    if (!extraContext || !extraContext->is_object())
        return {};
    QStringList lines;
    for (auto it = extraContext->begin(); it != extraContext->end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (const auto value = safeTelemetryValue(key, &it.value()))
            lines.append(key + QStringLiteral(": ") + *value);
    }
    return lines.join(QLatin1Char('\n'));
}

// The caller passes scrubbed texts. A true result has already stored the fingerprint, so asking
// twice about one crash gives true, then false.
bool ClientErrorReportService::shouldReportCrash(const QString& message, const std::optional<QString>& routeName,
                                                 const QString& stackTrace)
{
    // The trace identifies a crash when there is one; the message counts only without it. The same
    // trace with two different messages on one route is therefore one crash.
    const QString fingerprint = (stackTrace.isEmpty() ? message : stackTrace) + QChar(0x1F) + trimmedRoute(routeName);
    const MonotonicTime now = Clock::monotonicNow();
    auto& recent = suppression().recentCrashFingerprints;
    for (auto it = recent.begin(); it != recent.end();) {
        // Expired entries go first, which also keeps the table from growing for good. A repeat
        // does not renew its entry: a crash seen at 0, 2 and 4 minutes is reported once, and at 5
        // minutes it is reported again.
        if (now - it.value() >= std::chrono::minutes(5))
            it = recent.erase(it);
        else
            ++it;
    }
    if (recent.contains(fingerprint))
        return false;
    recent.insert(fingerprint, now);
    return true;
}

QCoro::Task<void> ClientErrorReportService::send(Json report, std::optional<QString> token, HttpHeaders headers)
{
    if (token && !token->isEmpty())
        headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    // The answer is not read; failures reach the callers' guard.
    co_await withTimeout(NetworkClientService::client().post(AppConfig::apiUri(QStringLiteral("app/report-crash")),
                                                             headers, json::compactBytes(report)),
                         TimeLimits::errorReport());
}

namespace {

// The API client's refused answers are reported here; installed at load, before any request.
[[maybe_unused]] const bool apiFailureReporterInstalled = [] {
    // This runs during static initialisation, whose order across source files C++ leaves open, so
    // the call must not depend on another file's static objects.
    ApiService::setFailureReporter(&ClientErrorReportService::reportApiFailure);
    return true;
}();

} // namespace

// The URL is not part of the fingerprint: two requests that both fail with 503 and the same
// message within 8 s give one report, titled "API failure 503".
QCoro::Task<void> ClientErrorReportService::reportApiFailure(QString message, QString method, QString responsePreview,
                                                             int statusCode, QUrl url)
{
    Json extra = Json::object();
    // Replaces the "client_visible_error" that reportVisibleError sets, because the extra context
    // is merged last.
    extra["errorKind"] = "client_api_failure";
    extra["method"] = utf8(method);
    extra["url"] = utf8(url.toString());
    extra["statusCode"] = statusCode;
    if (!responsePreview.trimmed().isEmpty())
        extra["responsePreview"] = utf8(responsePreview.trimmed());
    // The report is raised outside any screen, so it names no route.
    co_await reportVisibleError(std::move(extra), message, std::nullopt,
                                QStringLiteral("API failure %1").arg(statusCode));
}

// Parameters are taken by value because the coroutine outlives the call expression; references to
// a caller's temporaries would dangle after the first suspension.
QCoro::Task<void> ClientErrorReportService::reportVisibleError(std::optional<Json> extraContext, QString message,
                                                               std::optional<QString> routeName, QString title)
{
    SuppressionState& state = suppression();
    const QString fingerprint = title.trimmed() + QLatin1Char('|') + message.trimmed() + QLatin1Char('|')
        + trimmedRoute(routeName);
    const MonotonicTime now = Clock::monotonicNow();
    if (fingerprint == state.lastVisibleFingerprint && state.lastVisibleAt
        && now - *state.lastVisibleAt < std::chrono::seconds(8))
        co_return;
    // Stored before the first suspension, so an identical error raised while this one is still
    // being sent is already suppressed. A report that then fails to go out counts as sent for the
    // 8 s.
    state.lastVisibleFingerprint = fingerprint;
    state.lastVisibleAt = now;

    try {
        const ReportContext context = co_await readContext();
        Json report = Json::object();
        report["title"] = utf8(TelemetryRedactionService::scrub(title, 120));
        report["message"] = utf8(TelemetryRedactionService::scrub(message, 4000));
        report["platform"] = "windows";
        report["route"] = utf8(trimmedRoute(routeName));
        report["errorKind"] = "client_visible_error";
        // Version and build are read back from the headers this request carries, so body and
        // headers agree; a missing header gives empty text.
        report["appVersion"] = utf8(context.headers.value(QStringLiteral("X-App-Version")).value_or(QString()));
        report["appBuild"] = utf8(context.headers.value(QStringLiteral("X-App-Build")).value_or(QString()));
        report["reportedAt"] = isoLocal(Clock::now());
        if (context.deviceId)
            report["deviceId"] = utf8(*context.deviceId);
        // Here the extra context is sent twice: as "key: value" lines in "details" and as separate
        // fields through addExtraContext.
        const QString details = detailsFromExtraContext(extraContext);
        if (!details.isEmpty())
            report["details"] = utf8(details);
        addUser(report, context.user);
        addExtraContext(report, extraContext);

        co_await send(std::move(report), context.token, context.headers);
    } catch (...) {
        // Best effort: a report that cannot be built or sent is dropped.
    }
}

QCoro::Task<void> ClientErrorReportService::reportUnhandledCrash(Json extraContext, QString message,
                                                                 std::optional<QString> routeName,
                                                                 std::optional<QString> stackTrace, QString title,
                                                                 std::optional<QString> details)
{
    try {
        const QString scrubbedTitle = TelemetryRedactionService::scrub(title, 120);
        const QString scrubbedMessage = TelemetryRedactionService::scrub(message, 4000);
        const QString trace = stackTrace.value_or(QString());
        // A trace of nothing but whitespace counts as none, which makes the message the crash's
        // fingerprint and leaves "stackTrace" out.
        const QString scrubbedTrace = trace.trimmed().isEmpty() ? QString() : TelemetryRedactionService::scrub(trace, 8000);
        // Asked before readContext, so a repeated crash costs no session or device lookup.
        if (!shouldReportCrash(scrubbedMessage, routeName, scrubbedTrace))
            co_return;

        const ReportContext context = co_await readContext();
        Json report = Json::object();
        report["title"] = utf8(scrubbedTitle);
        report["message"] = utf8(scrubbedMessage);
        report["platform"] = "windows";
        report["route"] = utf8(trimmedRoute(routeName));
        report["appVersion"] = utf8(context.headers.value(QStringLiteral("X-App-Version")).value_or(QString()));
        report["appBuild"] = utf8(context.headers.value(QStringLiteral("X-App-Build")).value_or(QString()));
        report["reportedAt"] = isoLocal(Clock::now());
        report["isOnline"] = ConnectivityService::instance().isOnline();
        report["isWeb"] = false;
        report["runtimeMode"] = "release";
        if (context.deviceId)
            report["deviceId"] = utf8(*context.deviceId);
        // Details come from the caller here, not from the extra context, which goes in as fields
        // only.
        const QString detailText = details.value_or(QString());
        if (!detailText.trimmed().isEmpty())
            report["details"] = utf8(TelemetryRedactionService::scrub(detailText, 4000));
        if (!scrubbedTrace.isEmpty())
            report["stackTrace"] = utf8(scrubbedTrace);
        addUser(report, context.user);
        addExtraContext(report, extraContext);

        co_await send(std::move(report), context.token, context.headers);
    } catch (...) {
    }
}

void ClientErrorReportService::resetForTesting()
{
    // Assigns a fresh value to the same object, so references handed out by suppression() stay
    // valid.
    suppression() = SuppressionState();
}

} // namespace pelvora
