#pragma once

#include "app/base/json.h"
#include "app/platform/file_saver.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace pelvora {

// The one form of the application's local CSV exports: UTF-8 with a byte-order mark, a fixed
// header line, columns joined by commas, a line feed after every line.
//
// A quoted column is wrapped in double quotes with every inner quote doubled. An unquoted column
// (ids, numbers, codes) keeps its bytes; only a value that holds a comma, a quote or a line break,
// which would break the row apart, is quoted the same way.
class CsvWriter {
public:
    struct Cell {
        QString text;
        bool quoted = false;
    };

    explicit CsvWriter(QString headerLine);
    void addRow(const QList<Cell>& cells);
    QByteArray bytes() const;

private:
    QString content;
};

namespace csv {

// A member's text as it came: numbers in the form they were received in (10.0 stays "10.0",
// 10 stays "10"), a missing or null value as the empty text.
QString valueText(const Json* value);

// The four exports; each element of the list must be an object (a type error otherwise).
QByteArray ledger(const Json& transactions);
QByteArray prepaidPayments(const Json& payments);
QByteArray attendanceEvents(const Json& events);
QByteArray attendanceDailySummaries(const Json& summaries);

// A name that can only ever be one file name: path separators, characters the desktop systems
// refuse and control characters become "_", and so does every run of two or more dots.
QString safeFileBaseName(const QString& name);

// Hands the bytes to the platform's file saver as a CSV file.
QCoro::Task<platform::FileSaveResult> save(QString name, QByteArray bytes);

} // namespace csv
} // namespace pelvora
