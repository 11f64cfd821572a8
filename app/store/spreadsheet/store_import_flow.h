#pragma once

#include "app/auth/app_permissions.h"
#include "app/base/json.h"
#include "app/store/service/store_management_service.h"
#include "app/store/spreadsheet/spreadsheet_reading.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace pelvora {

class AppLocalizer;
class StoreManagementScreen;

// The one flow every spreadsheet import of the store screen follows: take the table (picked, or
// handed over by the restore), turn its titles into canonical keys, ask for the columns only when a
// required one is missing, confirm once, queue the rows one after another, reload, and report one
// summary. Each import supplies its own tables, texts and per-row step; the steps below are also
// usable one by one by an import whose order differs (such as one that confirms after validating).
namespace store_import {

// How an import is started. The restore hands over a sheet already read, already confirmed, and
// reloads without synchronising until its own last step.
struct ImportOptions {
    std::optional<PickedSpreadsheet> selectedData;
    bool confirmed = false;
    bool syncAfter = true;
    // Products only: queue no stock adjustment at all (the restore sets stock itself).
    bool deferStockAdjustments = false;
};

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

// ---- The run ----

// What the rows of one run are matched against and queued for: taken once, when the rows begin,
// so that records queued by earlier rows of the same file are not matched.
struct ImportContext {
    QString userId;
    QString actorName;
    // The screen's snapshot as shown (redacted for the user's profits right).
    Json snapshot = Json::object();
    AppPermissions permissions = AppPermissions::fromUser(Json());
};
ImportContext contextOf(const StoreManagementScreen& screen);

// What an import with the usual order tells the flow. Texts are in the user's language.
struct ImportSetup {
    SynonymTable synonyms;
    // The keys the header score counts.
    QStringList scoringKeys;
    // The keys without which the mapping form opens, and their labels in it (a key without a
    // label is labelled by itself).
    QStringList requiredKeys;
    QStringList requiredLabels;
    QString mappingTitle;
    // Shown when the table has no header cells or no rows.
    QString emptyMessage;
    QString confirmTitle;
    QString confirmLabel;
    // The question, given the number of non-blank rows.
    std::function<QString(qsizetype rows)> confirmMessage;
};

// A table ready for its rows.
struct PreparedImport {
    // The chosen table, with every sheet of the file.
    PickedSpreadsheet table;
    // One canonical key per column (after the mapping form, when it opened).
    QStringList keys;
    ImportContext context;

    ImportRow row(qsizetype index) const { return ImportRow(keys, table.rows[index]); }
};

// The steps, in the usual order; each ends the run by giving none (or false).
// The handed-over table, else the picked file read by the score; none when nothing was read.
QCoro::Task<std::optional<PickedSpreadsheet>> takeTable(QPointer<StoreManagementScreen> screen,
                                                        std::optional<PickedSpreadsheet> selectedData,
                                                        HeaderScore score);
// True (after showing the message) when the table has no header cells or no rows.
bool reportEmpty(QPointer<StoreManagementScreen> screen, const PickedSpreadsheet& table, const QString& message);
// The canonical keys of the headers; the mapping form's keys when a required key is missing.
QCoro::Task<std::optional<QStringList>> resolveKeys(QPointer<StoreManagementScreen> screen, PickedSpreadsheet table,
                                                    SynonymTable synonyms, QStringList requiredKeys,
                                                    QStringList requiredLabels, QString mappingTitle);
// True when `confirmed`, else when the user confirms the question and the screen is still there.
QCoro::Task<bool> confirmImport(QPointer<StoreManagementScreen> screen, bool confirmed, QString title, QString label,
                                QString message);
// All of the above for an import with the usual order; the context is taken after confirming.
QCoro::Task<std::optional<PreparedImport>> prepareImport(QPointer<StoreManagementScreen> screen, ImportSetup setup,
                                                         ImportOptions options);
// After the rows: the reload (only when something was queued), synchronising when asked, then the
// summary. Nothing of it once the screen is gone.
QCoro::Task<void> finishImport(QPointer<StoreManagementScreen> screen, bool reload, bool syncAfter, QString summary);

// What a run of rows came to.
struct RowCounts {
    int imported = 0;
    int invalid = 0;
};

// The rows one after another, each queue call finished before the next row: a blank row is passed
// over, a row `build` cannot use counts as invalid, any other is queued with `queue` and counts as
// imported. A refusal of the service ends the run at that row, for the caller's error handling.
template <typename Request>
QCoro::Task<RowCounts> queueRows(PreparedImport prepared,
                                 std::optional<Request> (*build)(const ImportRow& row, const ImportContext& context),
                                 QCoro::Task<void> (StoreManagementService::*queue)(QString userId, Request request) const)
{
    const StoreManagementService store;
    RowCounts counts;
    for (qsizetype at = 0; at < prepared.table.rows.size(); ++at) {
        const ImportRow row = prepared.row(at);
        if (row.isBlank())
            continue;
        std::optional<Request> request = build(row, prepared.context);
        if (!request) {
            ++counts.invalid;
            continue;
        }
        co_await (store.*queue)(prepared.context.userId, std::move(*request));
        ++counts.imported;
    }
    co_return counts;
}

// The summaries' clause for rows skipped as invalid: "، وتجاوز N صف غير صالح" / "; skipped N
// invalid rows"; empty for none.
QString invalidRowsClause(int invalid, const AppLocalizer& texts);

} // namespace store_import

} // namespace pelvora
