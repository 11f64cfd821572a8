// Staff's card inventory across all users, print requests opened for a user, the card-scan and
// attendance reports and the attendance exports.

#include "app/api/api_service.h"
#include "app/api/csv_export.h"
#include "app/api/endpoints/endpoint_support.h"
#include "app/base/number_text.h"

namespace pelvora {

using endpoints::addConfirmation;
using endpoints::addTrimmed;
using endpoints::QueryBuilder;

namespace {

// A date alone covers the whole day.
QString widenedDate(const QString& value, QStringView time)
{
    const QString trimmed = value.trimmed();
    // Ten characters is the length of YYYY-MM-DD, and only the length is tested. Such a value gets
    // the time added, giving "YYYY-MM-DD 00:00:00"; one that already has a time is left alone, and
    // an empty one stays empty instead of becoming a bare time.
    return trimmed.size() == 10 ? trimmed + time.toString() : trimmed;
}

} // namespace

QCoro::Task<AdminCardPage> ApiService::getAdminCards(int page, int perPage, QString status, QString creator,
                                                     std::optional<double> valueMin, std::optional<double> valueMax,
                                                     QString issuedFrom, QString issuedTo)
{
    QueryBuilder query;
    query.add(QStringLiteral("page"), page)
        .add(QStringLiteral("perPage"), perPage)
        .addFilter(QStringLiteral("status"), status)
        .addTrimmed(QStringLiteral("creator"), creator);
    // Each bound is sent only if the caller set it. The test is for presence, not for the number,
    // so a minimum of 0 is sent as a real bound.
    if (valueMin)
        query.add(QStringLiteral("valueMin"), QString::fromStdString(numberText(*valueMin)));
    if (valueMax)
        query.add(QStringLiteral("valueMax"), QString::fromStdString(numberText(*valueMax)));
    // These dates are trimmed but not widened to a whole day; in this file only the attendance
    // report uses widenedDate.
    query.addTrimmed(QStringLiteral("issuedFrom"), issuedFrom).addTrimmed(QStringLiteral("issuedTo"), issuedTo);
    const Json answer = co_await getObject(QStringLiteral("admin/cards"), query);
    AdminCardPage result;
    result.cards = endpoints::cardsFrom(answer, "cards");
    result.pagination = endpoints::mapFrom(answer, "pagination");
    result.summary = endpoints::mapFrom(answer, "summary");
    result.filters = endpoints::mapFrom(answer, "filters");
    co_return result;
}

// The confirmation travels in the body of the DELETE. The task has no value and the answer is
// dropped, so a failure can reach the caller only as an exception.
QCoro::Task<void> ApiService::deleteAdminCard(QString id, MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    addConfirmation(body, confirmation);
    const QString path = endpoints::path({u"admin", u"cards", id});
    co_await deleteObject(path, body);
}

QCoro::Task<CardAnswer> ApiService::transferAdminCard(QString id, QString targetUserId,
                                                      MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    body["targetUserId"] = targetUserId.toStdString();
    addConfirmation(body, confirmation);
    const QString path = endpoints::path({u"admin", u"cards", id, u"transfer"});
    CardAnswer result;
    result.object = co_await postObject(path, body);
    // card points into result.object, so the object has to be stored first and left unchanged
    // until the card is parsed. When "card" is missing or is not an object, result.card keeps its
    // default and the caller still has the whole answer.
    if (const Json* card = json::find(result.object, "card"); card && card->is_object())
        result.card = cardFromApi(*card);
    co_return result;
}

QCoro::Task<CardBatchAnswer> ApiService::createAdminCardForUser(QString userId, double value, int quantity,
                                                                QString cardType)
{
    Json body = Json::object();
    body["value"] = value;
    body["quantity"] = quantity;
    body["cardType"] = cardType.toStdString();
    const QString path = endpoints::path({u"admin", u"users", userId, u"cards"});
    CardBatchAnswer result;
    result.object = co_await postObject(path, body);
    // Read from the stored answer, so this must come after result.object is filled. The caller
    // gets both the parsed cards and the raw object.
    result.cards = endpoints::cardsFrom(result.object, "cards");
    co_return result;
}

QCoro::Task<Json> ApiService::createAdminCardPrintRequest(QString userId, double value, int quantity, QString cardType,
                                                          QString chargeUserId, QString notes, QString idempotencyKey,
                                                          MoneyRequestConfirmation confirmation)
{
    Json body = Json::object();
    // The key comes from the caller and is not made here, because a retry of the same print
    // request has to repeat the same key; a fresh key would mark it as a new request.
    body["idempotencyKey"] = idempotencyKey.trimmed().toStdString();
    body["userId"] = userId.toStdString();
    body["value"] = value;
    body["quantity"] = quantity;
    body["cardType"] = cardType.toStdString();
    addTrimmed(body, "chargeUserId", chargeUserId);
    body["notes"] = notes.trimmed().toStdString();
    addConfirmation(body, confirmation);
    co_return co_await postObject(QStringLiteral("admin/card-print-requests"), body);
}

QCoro::Task<Json> ApiService::getAdminCardScanReportUsers(int page, int perPage)
{
    QueryBuilder query;
    // The scope is fixed to "private" here and in the locations call below. The two must agree, or
    // the locations shown for a user would not match the list the user was picked from.
    query.add(QStringLiteral("scope"), QStringLiteral("private")).add(QStringLiteral("page"), page).add(QStringLiteral("perPage"), perPage);
    co_return co_await getObject(QStringLiteral("admin/reports/card-scans/users"), query);
}

QCoro::Task<Json> ApiService::getAdminCardScanReportUserLocations(QString userId)
{
    QueryBuilder query;
    query.add(QStringLiteral("scope"), QStringLiteral("private"));
    const QString path = endpoints::path({u"admin", u"reports", u"card-scans", u"users", userId, u"locations"});
    co_return co_await getObject(path, query);
}

QCoro::Task<Json> ApiService::getAdminAttendanceCardReports(int page, int perPage, QString from, QString to, QString q)
{
    QueryBuilder query;
    query.add(QStringLiteral("page"), page)
        .add(QStringLiteral("perPage"), perPage)
        .addTrimmed(QStringLiteral("from"), widenedDate(from, u" 00:00:00"))
        .addTrimmed(QStringLiteral("to"), widenedDate(to, u" 23:59:59"))
        .addTrimmed(QStringLiteral("q"), q);
    co_return co_await getObject(QStringLiteral("admin/reports/attendance-cards"), query);
}

QCoro::Task<platform::FileSaveResult> ApiService::exportAttendanceCardReportsCsv(Json events)
{
    // Nothing is fetched here: the file is built from the events the caller already holds, so a
    // caller that has loaded one page exports that page.
    const QByteArray bytes = csv::attendanceEvents(events);
    co_return co_await csv::save(QStringLiteral("attendance_card_reports"), bytes);
}

QCoro::Task<platform::FileSaveResult> ApiService::exportAttendanceDailySummaryCsv(Json summaries)
{
    const QByteArray bytes = csv::attendanceDailySummaries(summaries);
    // The base name differs from the event export's, which keeps the two kinds of file apart.
    co_return co_await csv::save(QStringLiteral("attendance_daily_summary"), bytes);
}

} // namespace pelvora
