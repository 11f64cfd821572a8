/*
 * Turns a failure of whatever form into either the key of a fixed text or its own cleaned words,
 * by an ordered chain of substring tests in which the first match wins. The public entry points
 * lead into wordingOf(); response bodies first pass through messageOf() and wordingOfRefusal(). A
 * Wording becomes text only when text() is called, so the language is the one in force at that
 * moment. isNetworkIssue() and requiresFreshLogin() work the other way round: they word the error
 * and then look for the texts of certain keys in the result.
 */
#include "app/core/error_message_service.h"

#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/base/json.h"

#include <QRegularExpression>

#include <initializer_list>

namespace pelvora {

namespace {

const QString emptyInput = QStringLiteral("services_error_message_service.001");
const QString permissionRefused = QStringLiteral("services_error_message_service.002");
const QString timedOut = QStringLiteral("services_error_message_service.003");
const QString connectionFailed = QStringLiteral("services_error_message_service.004");
const QString realtimeFailed = QStringLiteral("services_error_message_service.005");
const QString notUnderstood = QStringLiteral("services_error_message_service.006");
const QString technicalFailure = QStringLiteral("services_error_message_service.007");
// This key and the next name texts that wordingOf() searches for inside an error, in the wording
// tr() gives, rather than the outcomes of its tests.
const QString unauthorizedPattern = QStringLiteral("services_error_message_service.008");
const QString notPermittedPattern = QStringLiteral("services_error_message_service.009");
const QString deviceNotApproved = QStringLiteral("services_error_message_service.010");
const QString sessionGone = QStringLiteral("services_error_message_service.011");
const QString registrationClosed = QStringLiteral("services_error_message_service.012");
const QString offlineDataUnreadable = QStringLiteral("services_error_message_service.013");

// The comparison is case sensitive: callers pass lower-cased text, so a needle with a capital
// letter would not match. Needles are read as UTF-8, which lets the Arabic ones work.
bool containsAny(const QString& text, std::initializer_list<const char*> needles)
{
    for (const char* needle : needles) {
        if (text.contains(QString::fromUtf8(needle)))
            return true;
    }
    return false;
}

// The lower-cased text of a key, none when the tables give nothing to look for.
bool containsText(const QString& lowerText, const QString& lookedUp)
{
    const QString needle = lookedUp.toLower();
    return !needle.isEmpty() && lowerText.contains(needle);
}

} // namespace

ErrorValue::ErrorValue(const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it has to leave here; the value
    // stays none.
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        value = QString::fromUtf8(e.what());
    } catch (...) {
        value = QStringLiteral("Unknown error");
    }
}

QString ErrorMessageService::tr(const QString& key)
{
    return AppLocalizer::serviceText(key);
}

QString ErrorMessageService::keyedForm(const QString& key) { return QStringLiteral("[text:%1]").arg(key); }

QString ErrorMessageService::emptyErrorKey() { return emptyInput; }

std::optional<QString> ErrorMessageService::keyOfForm(const QString& text)
{
    // Both anchors matter: only a text that is nothing but the form counts, apart from one
    // "Exception:" in front. "Exception: [text:shared.cancel]" yields "shared.cancel", while the
    // same brackets inside a sentence yield none.
    static const QRegularExpression form(QStringLiteral("^(?:Exception:\\s*)?\\[text:([A-Za-z0-9_.]+)\\]$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString key = match.captured(1);
    const TextTables& tables = TextTables::builtIn();
    // A key that neither table holds is not taken as a key, so wordingOf() goes on to treat the
    // text like any other message.
    if (!tables.arabic.contains(key) && !tables.english.contains(key))
        return std::nullopt;
    return key;
}

QString ErrorMessageService::Wording::text() const { return key ? tr(*key) : words; }

QString ErrorMessageService::sanitize(const ErrorValue& error) { return wordingOf(error).text(); }

ErrorMessageService::Wording ErrorMessageService::wordingOf(const ErrorValue& error)
{
    const auto keyed = [](const QString& key) { return Wording{key, {}}; };
    const QString raw = error.text().trimmed();
    if (raw.isEmpty())
        return keyed(emptyInput);
    // Looked up before lower-casing, because the captured key is compared with the tables in its
    // own case, and before the needle tests, so that a word inside a key cannot trigger one of
    // them.
    if (const std::optional<QString> key = keyOfForm(raw))
        return keyed(*key);
    const QString lower = raw.toLower();

    // Stands ahead of the session test because such a refusal may also carry its status: "401:
    // device not approved" must name the device rather than a lost session.
    if (containsAny(lower, {"هذا الجهاز غير معتمد", "device is not approved", "device not approved"}))
        return keyed(deviceNotApproved);
    // The bare Arabic phrase counts only as the whole text or with its full stop; as the start of
    // a longer sentence it does not match these two tests.
    if (lower.contains(QStringLiteral("غير مصرح.")) || lower == QStringLiteral("غير مصرح")
        || looksLikeAuthenticationSessionError(lower) || containsAny(lower, {"401", "unauthorized"})
        || containsText(lower, tr(unauthorizedPattern)))
        return keyed(sessionGone);
    // "not authorized" does not contain "unauthorized", so it passes the session test and ends
    // here. A text with both 401 and 403 has already been answered as a lost session.
    if (containsAny(lower, {"403", "forbidden", "not authorized", "not permitted"})
        || containsText(lower, tr(notPermittedPattern)))
        return keyed(permissionRefused);
    // Has to precede the connection test: "net::ERR_CONNECTION_TIMED_OUT" also contains
    // "net::err_" and would otherwise be worded as a failed connection.
    if (containsAny(lower, {"timed out", "timeout", "err_connection_timed_out", "operation timed out"}))
        return keyed(timedOut);
    if (containsAny(lower, {"failed host lookup", "connection refused", "connection reset", "connection closed",
                            "connection aborted", "connection terminated", "network is unreachable",
                            "network unreachable", "no address associated with hostname",
                            "software caused connection abort", "broken pipe", "httpexception", "handshakeexception",
                            "connection terminated during handshake", "clientexception", "xmlhttprequest error",
                            "net::err_", "socketexception", "failed to fetch"}))
        return keyed(connectionFailed);
    // Reached only when no connection needle matched, as with "WebSocket closed". isNetworkIssue()
    // counts both outcomes.
    if (containsAny(lower, {"websocket", "socket.io"}))
        return keyed(realtimeFailed);
    // "platformexception" alone is too general to mean unreadable data, so "read" must occur as
    // well.
    if (containsAny(lower, {"badpaddingexception", "bad_decrypt", "failed to unwrap key"})
        || (lower.contains(QStringLiteral("platformexception")) && lower.contains(QStringLiteral("read"))))
        return keyed(offlineDataUnreadable);

    // Unicode white space ends an address, as it does for the service's own texts.
    static const QRegularExpression webAddress(QStringLiteral("https?://\\S+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // The optional word covers named exceptions: in "FormatException: Exception: Bad date" this
    // takes "FormatException: " and barePrefix then takes the second "Exception: ", leaving "Bad
    // date".
    static const QRegularExpression exceptionPrefix(
        QStringLiteral("^(?:[A-Za-z_]+\\s*)?Exception:\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression barePrefix(
        QStringLiteral("^exception:\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Starts from `raw` rather than `lower`, since these words are shown to the user in their own
    // case.
    QString cleaned = raw;
    // Addresses go first, followed by a trim: one at the very start would keep the anchored
    // prefixes from matching.
    cleaned.remove(webAddress);
    cleaned = cleaned.trimmed();
    cleaned.replace(exceptionPrefix, QString());
    cleaned.replace(barePrefix, QString());
    cleaned = cleaned.trimmed();

    // A message that was only an address or a prefix is empty by now and gets a fixed text instead
    // of a blank one.
    if (cleaned.isEmpty() || cleaned.startsWith(QLatin1String("<!DOCTYPE html")) || cleaned.startsWith(QLatin1String("<html")))
        return keyed(notUnderstood);
    // Tested after the cleaning, so "payload" or "stack" within a removed address does not count.
    if (containsAny(cleaned.toLower(), {"typeerror", "stack", "payload"}))
        return keyed(technicalFailure);
    return Wording{std::nullopt, cleaned};
}

QString ErrorMessageService::forUser(const ErrorValue& error)
{
    return normalizeMixedDirection(sanitize(error));
}

QString ErrorMessageService::sanitizeRegistration(const QString& text) { return wordingOfRefusal(text, true).text(); }

ErrorMessageService::Wording ErrorMessageService::wordingOfRefusal(const QString& message, bool registration)
{
    const QString trimmed = message.trimmed();
    // Outside registration a blank message goes on to wordingOf(), which answers with emptyInput.
    if (registration && trimmed.isEmpty())
        return Wording{registrationClosed, {}};
    return wordingOf(trimmed);
}

namespace {

// The "message" of a JSON object body, when it has a non-blank text form.
std::optional<QString> messageOf(const QString& body)
{
    const std::optional<Json> decoded = json::parse(body.toUtf8());
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    const std::optional<QString> message = json::qtext(json::find(*decoded, "message"));
    // A blank message counts as none, which makes wordingOfResponseBody() fall back to the whole
    // body.
    if (!message || message->trimmed().isEmpty())
        return std::nullopt;
    return message;
}

} // namespace

QString ErrorMessageService::fromResponseBody(const QString& body) { return wordingOfResponseBody(body, false).text(); }

QString ErrorMessageService::fromRegistrationResponseBody(const QString& body)
{
    return wordingOfResponseBody(body, true).text();
}

ErrorMessageService::Wording ErrorMessageService::wordingOfResponseBody(const QString& body, bool registration)
{
    // A body that is not a JSON object, such as an HTML page, is passed on whole; if no earlier
    // needle matches, wordingOf() recognises the page by its opening tag.
    return wordingOfRefusal(messageOf(body).value_or(body), registration);
}

bool ErrorMessageService::isNetworkIssue(const ErrorValue& error)
{
    return matchesAnyMessage(sanitize(error), {timedOut, connectionFailed, realtimeFailed});
}

bool ErrorMessageService::requiresFreshLogin(const ErrorValue& error)
{
    const QString shown = sanitize(error);
    // The original text is examined beside the shown one because the wording can hide the status:
    // "401: device not approved" is shown as a device problem, yet still asks for a new login.
    // Without an original, the shown text stands in for it.
    const QString raw = (error.isNone() ? shown : error.text()).toLower();
    return containsAny(raw, {"401", "unauthorized"}) || looksLikeAuthenticationSessionError(raw)
        || matchesAnyMessage(shown, {sessionGone});
}

// Tries the current wording and both built-in languages, so a text worded before a change of
// language is still recognised. It looks for containment, so the wording may sit inside a longer
// text.
bool ErrorMessageService::matchesAnyMessage(const QString& text, const QStringList& keys)
{
    const TextTables& tables = TextTables::builtIn();
    for (const QString& key : keys) {
        for (const QString& candidate : {tr(key), tables.arabic.value(key), tables.english.value(key)}) {
            // The empty text is contained in every text, so an empty candidate must be skipped or
            // it would match anything.
            if (!candidate.isEmpty() && text.contains(candidate))
                return true;
        }
    }
    return false;
}

// Expects text that is already lower-cased, as both callers provide.
bool ErrorMessageService::looksLikeAuthenticationSessionError(const QString& lowerText)
{
    return containsAny(lowerText, {"session version", "bearer token", "jwt", "access token expired",
                                   "expired access token", "invalid access token", "authentication token expired",
                                   "unauthenticated", "انتهت الجلسة", "تجديد جلسة الجهاز", "تسجيل الدخول صالح"});
}

QString ErrorMessageService::normalizeMixedDirection(const QString& text)
{
    // While no language is set the text is handled as Arabic; for another language it is returned
    // unchanged.
    if (AppLocaleService::instance().languageCode().value_or(QStringLiteral("ar")) != QLatin1String("ar"))
        return text;
    // ASCII letters and digits only: Arabic-Indic digits already read right to left. A run is one
    // word or number (a code, an address, "1,250.50", "2026-04-10", "14:30", "+970") and every
    // further one joined to it by spaces or ASCII punctuation only, so that "Card Owner", "Card 1", a
    // phone number or a date with its time is isolated whole: isolated word by word, the space between
    // two Latin words would take the Arabic direction and swap them. A number's leading "+" belongs to
    // it; a word ends on a letter, digit or one of "/_@+-", so the sentence's own ".", ",", ":" or ";"
    // after a run stays outside it and takes the sentence's direction.
    static const QString word =
        QStringLiteral("(?:[A-Za-z](?:[A-Za-z0-9._@:/+\\-]*[A-Za-z0-9/_@+\\-])?|\\+?\\d+(?:[.,:/\\-]\\d+)*)");
    // In "Ref A-12, 14:30." the run is "Ref A-12, 14:30": the comma lies between two words and
    // joins them, while the final full stop has no word after it and stays outside.
    static const QRegularExpression run(word + QStringLiteral("(?:[ \\t.,:;'\"()\\[\\]/+\\-_@#&]+") + word +
                                        QStringLiteral(")*"));
    return wrapMatches(text, run, isolate);
}

} // namespace pelvora
