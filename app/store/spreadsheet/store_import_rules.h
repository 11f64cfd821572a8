#pragma once

#include "app/auth/app_permissions.h"
#include "app/base/json.h"
#include "app/store/spreadsheet/spreadsheet_reading.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pelvora {

// What every spreadsheet import of the store reads a table with: the canonical keys of its titles,
// its rows by key, and what the rows are matched against. Pure functions of their arguments.
namespace store_import {

// ---- Canonical keys ----

// Ordered (key, synonyms): the first key one of whose synonyms normalises to the title wins.
using SynonymTable = QList<std::pair<QString, QStringList>>;
// The title's key by the table; the normalised title itself when no synonym matches.
QString canonicalKey(const SynonymTable& table, const QString& title);
QStringList canonicalKeys(const SynonymTable& table, const QStringList& headers);
// The cells of a row whose key is one of `counted` (a key present twice counts twice).
int countKeys(const SynonymTable& table, const QStringList& counted, const QStringList& row);
HeaderScore headerScore(SynonymTable table, QStringList counted);

// ---- Rows ----

bool isBlankRow(const QStringList& row);
// The rows with at least one non-blank cell: what a confirmation counts.
qsizetype nonBlankRowCount(const QList<QStringList>& rows);
// A flag cell that says yes ("true", "1", "yes", "نعم", "فعال", "اساسي", "base"), compared after
// the search normalisation; anything else, blank included, is no.
bool isTrueWord(const QString& cell);

// One row read by canonical key: the trimmed cell of the first column with the key; empty when no
// column has it or the row is shorter.
class ImportRow {
public:
    ImportRow(QStringList keys, QStringList cells) : keys(std::move(keys)), cells(std::move(cells)) {}
    QString value(const QString& key) const;
    bool hasColumn(const QString& key) const { return keys.contains(key); }
    bool isBlank() const { return isBlankRow(cells); }

private:
    QStringList keys;
    QStringList cells;
};

// The text, none when it is empty.
std::optional<QString> nonEmptyText(const QString& text);
// The service's id of a matched record, sent as the upsert's server id; none for a record made on
// this device ("local:" ids) or without an id.
std::optional<QString> serverIdOf(const Json& record);

// What the rows of one run are matched against and queued for: taken once, when the rows begin,
// so that records queued by earlier rows of the same file are not matched.
struct ImportContext {
    QString userId;
    QString actorName;
    // The screen's snapshot as shown (redacted for the user's profits right).
    Json snapshot = Json::object();
    AppPermissions permissions = AppPermissions::fromUser(Json());
};

} // namespace store_import

} // namespace pelvora
