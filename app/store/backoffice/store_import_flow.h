#pragma once

#include "app/base/json.h"
#include "app/store/service/store_management_service.h"
#include "app/store/spreadsheet/spreadsheet_reading.h"
#include "app/store/spreadsheet/store_import_rules.h"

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

// ---- The run ----

// The user, snapshot and rights of the screen as it shows them now.
ImportContext contextOf(const StoreManagementScreen& screen);

// What an import with the usual order tells the flow. Texts are in the user's language.
struct ImportSetup {
    SynonymTable synonyms;
    // The keys the header score counts.
    QStringList scoringKeys;
    // The keys without which the mapping form opens, and their labels in it (a key without a
    // label is labelled by itself). The form's texts follow a change of language while it is open.
    QStringList requiredKeys;
    std::function<QStringList(const AppLocalizer&)> requiredLabels;
    std::function<QString(const AppLocalizer&)> mappingTitle;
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
                                                    std::function<QStringList(const AppLocalizer&)> requiredLabels,
                                                    std::function<QString(const AppLocalizer&)> mappingTitle);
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
