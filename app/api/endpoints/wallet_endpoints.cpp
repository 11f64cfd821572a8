// The wallet: balance and statement, transfers, the staff top-up, top-up and withdrawal requests
// with their review, the counterpart lookups and the ledger export.

#include "app/api/api_service.h"
#include "app/api/api_session.h"
#include "app/api/csv_export.h"
#include "app/api/endpoints/endpoint_support.h"
#include "app/api/response_text.h"
#include "app/core/app_config.h"

namespace pelvora {

using endpoints::addConfirmation;
using endpoints::addTrimmed;
using endpoints::QueryBuilder;

namespace {

// A transfer to a user or a top-up of one: who under `whoKey`, then the amount, the notes, the
// place it was made (if known) and the confirmation.
Json sendBody(const char* whoKey, Json who, double amount, const QString& notes, const std::optional<Json>& location,
              const MoneyRequestConfirmation& confirmation)
{
    Json body = Json::object();
    // The id stays a JSON value, so a numeric id is sent as a number and a textual one as a
    // string, without conversion.
    body[whoKey] = std::move(who);
    body["amount"] = amount;
    // Notes go out as typed; trimming, where wanted, is up to the caller. transferSubUserBalance
    // trims its own.
    body["notes"] = notes.toStdString();
    // An unknown place leaves the key out of the body instead of sending null.
    if (location)
        body["location"] = *location;
    addConfirmation(body, confirmation);
    return body;
}

// Builds the staff paths for top-up and withdrawal requests. Collection u"topup-requests", id "7"
// and action u"approve" give the segments admin, topup-requests, 7, approve. The id is not trimmed
// here, unlike in the support paths.
QString adminPath(QStringView collection, const QString& id, QStringView action = {})
{
    // The form without an action ends at the id, which is what deleteTopupRequest needs.
    if (action.isEmpty())
        return endpoints::path({u"admin", collection, id});
    return endpoints::path({u"admin", collection, id, action});
}

// Starts from an object, so the request body is a JSON object even if no notes are added.
Json notesBody(const QString& notes)
{
    Json body = Json::object();
    addTrimmed(body, "notes", notes);
    return body;
}

} // namespace

// ---- Own balance, transfers, staff top-up ---------------------------------------------------

QCoro::Task<BalancePage> ApiService::getMyBalance(QString locationFilter, int page, bool printingDebtOnly)
{
    // The page size is fixed at 8 here and at 10 in getMyTransactions, so the same page number
    // does not cover the same rows in both.
    QueryBuilder query;
    query.addUnlessAll(QStringLiteral("locationFilter"), locationFilter)
        .add(QStringLiteral("page"), page)
        .add(QStringLiteral("perPage"), 8)
        .addIf(printingDebtOnly, QStringLiteral("printingDebtOnly"), QStringLiteral("true"));
    const Json answer = co_await getObject(QStringLiteral("balance/me"), query);
    BalancePage result;
    // Both pointers lead into the answer, which must stay alive and unchanged until they are last
    // used. As a local of the coroutine it survives the co_awaits below.
    const Json* user = json::find(answer, "user");
    const Json* balance = json::find(answer, "balance");
    // A full user record replaces the cached one. Without it, the cached user is kept and at most
    // its balance is updated.
    if (user && user->is_object()) {
        co_await ApiSession::cacheCurrentUser(*user);
        result.user = *user;
    } else {
        // The type check guards the conversion below, which throws for a JSON string. A balance
        // sent as "12.5" therefore leaves the cached user as it was.
        if (balance && balance->is_number()) {
            Json patch = Json::object();
            patch["balance"] = balance->get<double>();
            co_await ApiSession::patchCurrentUser(std::move(patch));
        }
        // Read after the patch, so the returned user already carries the new balance. With nobody
        // cached the result is an empty object, not null.
        result.user = (co_await ApiSession::currentUser()).value_or(Json::object());
    }
    // A statement without a value leaves the transactions at their default, a list is copied, and
    // anything else ends in a type error that names the JSON type received.
    if (const Json* statement = json::find(answer, "statement"); json::hasValue(statement)) {
        if (!statement->is_array())
            endpoints::typeError(std::string("\"statement\" is a JSON ") + statement->type_name() + ", not a list");
        result.transactions = *statement;
    }
    // Copied in whatever JSON type it came, so readers of the page may meet a balance that was not
    // numeric enough for the cache patch.
    if (balance)
        result.balance = *balance;
    result.pagination = endpoints::mapFrom(answer, "pagination");
    result.summary = endpoints::mapFrom(answer, "summary");
    co_return result;
}

// Returns the service's object whole, without unpacking it as getMyBalance does, and leaves the
// cached user alone. The debt flag appears in the query only when it is set; false leaves the key
// out rather than sending "false".
QCoro::Task<Json> ApiService::getMyTransactions(QString locationFilter, QString q, QString dateFilter,
                                                bool printingDebtOnly, int page)
{
    QueryBuilder query;
    query.addUnlessAll(QStringLiteral("locationFilter"), locationFilter)
        .addTrimmed(QStringLiteral("q"), q)
        .addUnlessAll(QStringLiteral("dateFilter"), dateFilter)
        .addIf(printingDebtOnly, QStringLiteral("printingDebtOnly"), QStringLiteral("true"))
        .add(QStringLiteral("page"), page)
        .add(QStringLiteral("perPage"), 10);
    co_return co_await getObject(QStringLiteral("transactions/me"), query);
}

QCoro::Task<Json> ApiService::transferBalance(Json recipientId, double amount, QString notes,
                                              std::optional<Json> location, MoneyRequestConfirmation confirmation)
{
    const Json body = sendBody("recipientId", std::move(recipientId), amount, notes, location, confirmation);
    const Json answer = co_await postObject(QStringLiteral("wallet/transfer"), body);
    // Runs after the post has succeeded. If the post raises, this line is skipped and the cached
    // balance keeps its old value.
    co_await patchCachedBalanceFromPayload(answer);
    co_return answer;
}

// Shares the body layout with transferBalance but names the receiver under "userId". The cached
// balance is not patched from the answer.
QCoro::Task<Json> ApiService::topUpUser(Json userId, double amount, QString notes, std::optional<Json> location,
                                        MoneyRequestConfirmation confirmation)
{
    const Json body = sendBody("userId", std::move(userId), amount, notes, location, confirmation);
    co_return co_await postObject(QStringLiteral("wallet/topup"), body);
}

QCoro::Task<JsonRecords> ApiService::transferSubUserBalance(QString id, QString direction, double amount, QString notes,
                                                            MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    // Sent as given, without trimming or checking, so the caller must pass a direction the service
    // knows.
    body["direction"] = direction.toStdString();
    body["amount"] = amount;
    body["notes"] = notes.trimmed().toStdString();
    addConfirmation(body, confirmation);
    const QString path = endpoints::path({u"sub-users", id, u"balance-transfer"});
    const Json answer = co_await postObject(path, body);
    // The sender's own record is cached before the list is read, so it is kept even if reading
    // "subUsers" fails. When the record is missing or not an object, the cache stays as it was.
    if (const Json* user = json::find(answer, "currentUser"); user && user->is_object())
        co_await ApiSession::cacheCurrentUser(*user);
    co_return endpoints::recordsFrom(answer, "subUsers");
}

// ---- Counterparts ---------------------------------------------------------------------------

QCoro::Task<Json> ApiService::lookupUserByPhone(QString phone, QString countryCode, bool inviteIfMissing)
{
    QueryBuilder query;
    query.add(QStringLiteral("phone"), phone)
        .add(QStringLiteral("countryCode"), countryCode)
        .addIf(inviteIfMissing, QStringLiteral("invite"), QStringLiteral("1"));
    // Sends the request directly instead of through getObject, because a 404 is an ordinary result
    // here and its body has to reach the caller.
    HttpHeaders headers = co_await authenticatedHeaders();
    HttpRequest request = endpoints::jsonRequest("GET", AppConfig::apiUri(u"users/lookup-by-phone", query.items()),
                                                 std::move(headers));
    const HttpResponse response = co_await http.send(std::move(request));
    // Everything but a 404 takes the usual route, so a 200 and a 500 alike are left to
    // decodeObjectAsync.
    if (response.statusCode != 404)
        co_return co_await decodeObjectAsync(response);
    // Nobody has that number: the service says so (and may offer an invitation) in the body.
    cacheRefreshedSession(response);
    // The content type helps to turn the bytes into text, which is then encoded as UTF-8 for the
    // parser.
    const std::optional<Json> body = json::parse(decodeResponseText(response.header(QStringLiteral("content-type")),
                                                                    response.body).toUtf8());
    // A 404 that is not JSON, such as an HTML page from a proxy, must not pass for "nobody has
    // that number", so it becomes an error.
    if (!body)
        endpoints::typeError("the lookup's 404 answer is not JSON");
    if (!body->is_object())
        endpoints::typeError(std::string("the lookup's 404 answer is a JSON ") + body->type_name() + ", not an object");
    // Found and not found both come back as a plain object with no status beside it; the caller
    // has to tell them apart by the contents.
    co_return *body;
}

QCoro::Task<JsonRecords> ApiService::searchUsers(QString q)
{
    QueryBuilder query;
    query.add(QStringLiteral("q"), q);
    const Json answer = co_await getObject(QStringLiteral("users"), query);
    co_return endpoints::recordsFrom(answer, "users");
}

// ---- Top-up and withdrawal requests ---------------------------------------------------------

QCoro::Task<Json> ApiService::getTopupRequestSettings()
{
    const Json answer = co_await getPublicObject(QStringLiteral("app/topup-request-settings"));
    co_return endpoints::mapFrom(answer, "topupRequest");
}

QCoro::Task<Json> ApiService::getTopupRequestOptions()
{
    co_return co_await getObject(QStringLiteral("wallet/topup-request/options"));
}

// The four texts about the sender and the transfer are always present, "" when blank, while the
// transfer time goes through addTrimmed. There is no confirmation to add, and the cached balance
// is not patched, unlike in requestWithdrawal.
QCoro::Task<Json> ApiService::requestTopup(double amount, Json paymentMethodId, QString senderName, QString senderPhone,
                                           QString transferReference, QString notes, QString transferredAt)
{
    Json body = Json::object();
    body["amount"] = amount;
    body["paymentMethodId"] = std::move(paymentMethodId);
    body["senderName"] = senderName.trimmed().toStdString();
    body["senderPhone"] = senderPhone.trimmed().toStdString();
    body["transferReference"] = transferReference.trimmed().toStdString();
    body["notes"] = notes.trimmed().toStdString();
    addTrimmed(body, "transferredAt", transferredAt);
    co_return co_await postObject(QStringLiteral("wallet/topup-request"), body);
}

QCoro::Task<Json> ApiService::getWithdrawalRequestOptions()
{
    co_return co_await getObject(QStringLiteral("wallet/withdrawal/options"));
}

QCoro::Task<Json> ApiService::requestWithdrawal(double amount, QString destinationType, QString destinationAccount,
                                                QString accountHolderName, QString notes, QString bankName,
                                                std::optional<Json> location, MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["amount"] = amount;
    // This and the three texts after it are sent untrimmed; the bank name alone is passed to
    // addTrimmed.
    body["destinationType"] = destinationType.toStdString();
    body["destinationAccount"] = destinationAccount.toStdString();
    body["accountHolderName"] = accountHolderName.toStdString();
    body["notes"] = notes.toStdString();
    // A constant, not a parameter: each call declares the agreement accepted, so the caller must
    // have obtained it from the user beforehand.
    body["agreementAccepted"] = true;
    addTrimmed(body, "bankName", bankName);
    if (location)
        body["location"] = *location;
    addConfirmation(body, confirmation);
    const Json answer = co_await postObject(QStringLiteral("wallet/withdrawal"), body);
    // As with a transfer, the cached balance is touched only once the post has returned without
    // raising.
    co_await patchCachedBalanceFromPayload(answer);
    co_return answer;
}

// ---- Review by staff ------------------------------------------------------------------------

QCoro::Task<Json> ApiService::getTopupRequests(int page, std::optional<QString> status,
                                               std::optional<QString> accountingStatus, QString q)
{
    QueryBuilder query;
    query.add(QStringLiteral("page"), page)
        .add(QStringLiteral("perPage"), 8)
        .addFilter(QStringLiteral("status"), status)
        .addFilter(QStringLiteral("accountingStatus"), accountingStatus)
        .addTrimmed(QStringLiteral("q"), q);
    co_return co_await getObject(QStringLiteral("admin/topup-requests"), query);
}

QCoro::Task<Json> ApiService::getTopupRequestsReport(std::optional<QString> period)
{
    QueryBuilder query;
    query.addTrimmed(QStringLiteral("period"), period);
    co_return co_await getObject(QStringLiteral("admin/topup-requests/report"), query);
}

// The image is an optional that addOrNull places in the body, so a caller without a picture passes
// std::nullopt, not an empty string.
QCoro::Task<Json> ApiService::approvePendingTopupRequest(QString id, std::optional<QString> approvalImageBase64,
                                                         MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    endpoints::addOrNull(body, "approvalImageBase64", approvalImageBase64);
    addConfirmation(body, confirmation);
    const QString path = adminPath(u"topup-requests", id, u"approve");
    co_return co_await postObject(path, body);
}

// Takes no confirmation, whereas rejecting a withdrawal does.
QCoro::Task<Json> ApiService::rejectPendingTopupRequest(QString id, QString notes)
{
    const QString path = adminPath(u"topup-requests", id, u"reject");
    co_return co_await postObject(path, notesBody(notes));
}

// Delivery status and the checked flag are written on every call, so to change one of them the
// caller must also pass the current value of the other. The remaining three fields are sent only
// when given.
QCoro::Task<Json> ApiService::updateTopupFollowUp(QString id, QString deliveryStatus, bool checked,
                                                  std::optional<QString> accountingStatus,
                                                  std::optional<double> profitRate, std::optional<double> profitAmount)
{
    Json body = Json::object();
    body["deliveryStatus"] = deliveryStatus.toStdString();
    body["checked"] = checked;
    if (accountingStatus)
        body["accountingStatus"] = accountingStatus->toStdString();
    // Tests for presence, not for the value: a rate of 0.0 is sent as 0.0, and only an absent one
    // leaves the key out. The amount below works the same way.
    if (profitRate)
        body["profitRate"] = *profitRate;
    if (profitAmount)
        body["profitAmount"] = *profitAmount;
    const QString path = adminPath(u"topup-requests", id, u"follow-up");
    co_return co_await postObject(path, body);
}

// Uses the path without an action; the DELETE request itself says what is to happen to the id.
QCoro::Task<Json> ApiService::deleteTopupRequest(QString id)
{
    const QString path = adminPath(u"topup-requests", id);
    co_return co_await deleteObject(path);
}

QCoro::Task<Json> ApiService::getWithdrawalRequests(int page, std::optional<QString> status, QString q)
{
    QueryBuilder query;
    query.add(QStringLiteral("page"), page)
        .add(QStringLiteral("perPage"), 8)
        .addFilter(QStringLiteral("status"), status)
        .addTrimmed(QStringLiteral("q"), q);
    co_return co_await getObject(QStringLiteral("admin/withdrawals"), query);
}

QCoro::Task<Json> ApiService::approvePendingWithdrawalRequest(QString id, std::optional<QString> approvalImageBase64,
                                                              QString notes, MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    endpoints::addOrNull(body, "approvalImageBase64", approvalImageBase64);
    addTrimmed(body, "notes", notes);
    addConfirmation(body, confirmation);
    const QString path = adminPath(u"withdrawals", id, u"approve");
    co_return co_await postObject(path, body);
}

// The image is a plain string here, so "no picture" is an empty string, while the approval takes
// an optional for the same key.
QCoro::Task<Json> ApiService::rejectPendingWithdrawalRequest(QString id, QString notes, QString approvalImageBase64,
                                                             MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    addTrimmed(body, "notes", notes);
    addTrimmed(body, "approvalImageBase64", approvalImageBase64);
    addConfirmation(body, confirmation);
    const QString path = adminPath(u"withdrawals", id, u"reject");
    co_return co_await postObject(path, body);
}

// ---- Ledger export --------------------------------------------------------------------------

QCoro::Task<platform::FileSaveResult> ApiService::exportMyTransactionsCsv(Json transactions)
{
    // Takes the user from the session instead of from the caller, then hands over to
    // exportCustomerTransactionsCsv, so both exports share one format and naming scheme.
    std::optional<Json> user = co_await ApiSession::currentUser();
    Json customer = Json::object();
    if (user)
        customer = std::move(*user);
    else
        customer["username"] = "my";
    co_return co_await exportCustomerTransactionsCsv(customer, std::move(transactions));
}

QCoro::Task<platform::FileSaveResult> ApiService::exportCustomerTransactionsCsv(Json customer, Json transactions)
{
    // The ledger is built completely in memory before the save starts.
    const QByteArray bytes = csv::ledger(transactions);
    const Json* username = json::find(customer, "username");
    // The user name is preferred and the id is the fallback: a customer with a null user name and
    // id 15 gets a file named after 15.
    const QString owner = csv::valueText(json::hasValue(username) ? username : json::find(customer, "id"));
    // The user name comes from the service: it must not steer the file elsewhere.
    const QString name = QStringLiteral("customer_") + csv::safeFileBaseName(owner) + QStringLiteral("_transactions");
    // The name is passed without a file extension.
    co_return co_await csv::save(name, bytes);
}

} // namespace pelvora
