#include "app/api/csv_export.h"

#include "app/api/api_exception.h"
#include "app/platform/platform.h"

#include <QRegularExpression>

namespace pelvora {

namespace {

QString quotedText(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool breaksTheRow(const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    }
    return false;
}

[[noreturn]] void typeError(const std::string& what) { throw ResponseTypeError("TypeError: " + what); }

// The records of an export; none for null.
const Json& recordList(const Json& records)
{
    static const Json empty = Json::array();
    if (records.is_null())
        return empty;
    if (!records.is_array())
        typeError(std::string("the records are a JSON ") + records.type_name() + ", not a list");
    for (const Json& record : records) {
        if (!record.is_object())
            typeError(std::string("a record is a JSON ") + record.type_name() + ", not an object");
    }
    return records;
}

const Json* member(const Json* object, const char* key)
{
    return object && object->is_object() ? json::find(*object, key) : nullptr;
}

CsvWriter::Cell quoted(const Json& record, const char* key) { return {csv::valueText(json::find(record, key)), true}; }
CsvWriter::Cell plain(const Json& record, const char* key) { return {csv::valueText(json::find(record, key)), false}; }

// "near_branch", "outside_branches", or nothing when the transaction has no location audit.
QString locationStatus(const Json& transaction)
{
    const Json* audit = member(member(&transaction, "metadata"), "locationAudit");
    if (!audit || !audit->is_object() || audit->empty())
        return {};
    const Json* near = json::find(*audit, "isNearSupportedBranch");
    return near && near->is_boolean() && near->get<bool>() ? QStringLiteral("near_branch")
                                                           : QStringLiteral("outside_branches");
}

} // namespace

CsvWriter::CsvWriter(QString headerLine) : content(QChar(0xFEFF) + headerLine + QLatin1Char('\n')) {}

void CsvWriter::addRow(const QList<Cell>& cells)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            content += QLatin1Char(',');
        const Cell& cell = cells[i];
        content += cell.quoted || breaksTheRow(cell.text) ? quotedText(cell.text) : cell.text;
    }
    content += QLatin1Char('\n');
}

QByteArray CsvWriter::bytes() const { return content.toUtf8(); }

namespace csv {

QString valueText(const Json* value) { return json::qtext(value).value_or(QString()); }

QByteArray ledger(const Json& transactions)
{
    CsvWriter writer(QStringLiteral("id,type,amount,fee,description,location_status,nearest_branch,created_at"));
    for (const Json& transaction : recordList(transactions)) {
        const Json* branch = member(member(member(&transaction, "metadata"), "locationAudit"), "nearestBranch");
        writer.addRow({plain(transaction, "id"),
                       plain(transaction, "type"),
                       plain(transaction, "amount"),
                       plain(transaction, "fee"),
                       quoted(transaction, "description"),
                       {locationStatus(transaction), false},
                       {valueText(member(branch, "title")), true},
                       plain(transaction, "createdAt")});
    }
    return writer.bytes();
}

QByteArray prepaidPayments(const Json& payments)
{
    CsvWriter writer(QStringLiteral("id,buyer,merchant,card_label,card_number,card_status,amount,status,note,created_at"));
    for (const Json& payment : recordList(payments)) {
        writer.addRow({quoted(payment, "id"),
                       quoted(payment, "buyerUsername"),
                       quoted(payment, "merchantUsername"),
                       quoted(payment, "cardLabel"),
                       quoted(payment, "cardNumber"),
                       quoted(payment, "cardStatus"),
                       plain(payment, "amount"),
                       quoted(payment, "status"),
                       quoted(payment, "note"),
                       quoted(payment, "createdAt")});
    }
    return writer.bytes();
}

QByteArray attendanceEvents(const Json& events)
{
    CsvWriter writer(QStringLiteral("event_id,barcode,action,employee_name,employee_code,department,attendance_system,"
                                    "integration_reference,scanner,owner,created_at,location,latitude,longitude,accuracy"));
    for (const Json& event : recordList(events)) {
        const Json* action = json::find(event, "attendanceAction");
        if (json::hasValue(action) && !action->is_object())
            typeError(std::string("\"attendanceAction\" is a JSON ") + action->type_name() + ", not an object");
        writer.addRow({quoted(event, "id"),
                       quoted(event, "barcode"),
                       {valueText(member(action, "label")), true},
                       quoted(event, "employeeName"),
                       quoted(event, "employeeCode"),
                       quoted(event, "department"),
                       quoted(event, "attendanceSystem"),
                       quoted(event, "integrationReference"),
                       quoted(event, "scannerName"),
                       quoted(event, "ownerName"),
                       quoted(event, "createdAt"),
                       quoted(event, "locationKey"),
                       plain(event, "latitude"),
                       plain(event, "longitude"),
                       plain(event, "accuracy")});
    }
    return writer.bytes();
}

QByteArray attendanceDailySummaries(const Json& summaries)
{
    CsvWriter writer(QStringLiteral("date,barcode,employee_name,employee_code,department,attendance_system,"
                                    "first_check_in,last_check_out,worked_minutes,scan_count,status"));
    for (const Json& summary : recordList(summaries)) {
        writer.addRow({quoted(summary, "date"),
                       quoted(summary, "barcode"),
                       quoted(summary, "employeeName"),
                       quoted(summary, "employeeCode"),
                       quoted(summary, "department"),
                       quoted(summary, "attendanceSystem"),
                       quoted(summary, "firstCheckInAt"),
                       quoted(summary, "lastCheckOutAt"),
                       plain(summary, "workedMinutes"),
                       plain(summary, "scanCount"),
                       quoted(summary, "status")});
    }
    return writer.bytes();
}

QString safeFileBaseName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool refused = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('|') || c.category() == QChar::Other_Control;
        safe += refused ? QLatin1Char('_') : c;
    }
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    safe.replace(dots, QStringLiteral("_"));
    return safe;
}

QCoro::Task<platform::FileSaveResult> save(QString name, QByteArray bytes)
{
    co_return co_await platform::Platform::fileSaver().saveFile(name, bytes, QStringLiteral("csv"),
                                                               QString(platform::MimeType::csv));
}

} // namespace csv
} // namespace pelvora
