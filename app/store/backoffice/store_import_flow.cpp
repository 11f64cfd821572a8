/*
 * Walks a spreadsheet import for the store screen through its questions to the user and hands back
 * the table, its column keys and the context the rows will need. prepareImport chains takeTable,
 * reportEmpty, resolveKeys and confirmImport, and an empty optional or a refusal from a step stops
 * the chain there. The rows are queued by the caller between prepareImport and finishImport. The
 * steps share no state except the screen, held through a QPointer because it can be destroyed
 * while a coroutine is suspended; hence the null checks after the awaits.
 */
#include "app/store/backoffice/store_import_flow.h"

#include "app/base/async.h"
#include "app/core/app_localizer.h"
#include "app/store/backoffice/invoice_draft.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/backoffice/store_spreadsheet_actions.h"

#include <algorithm>

namespace pelvora::store_import {

ImportContext contextOf(const StoreManagementScreen& screen)
{
    ImportContext context;
    context.userId = screen.userId();
    context.actorName = store_invoice::actorName(screen.signedInUser());
    context.snapshot = screen.snapshot();
    context.permissions = screen.permissions();
    return context;
}

QCoro::Task<std::optional<PickedSpreadsheet>> takeTable(QPointer<StoreManagementScreen> screen,
                                                        std::optional<PickedSpreadsheet> selectedData,
                                                        HeaderScore score)
{
    // A handed-over table returns before the screen is looked at, so this path needs no live
    // screen and leaves the score unused.
    if (selectedData)
        co_return selectedData;
    if (!screen)
        co_return std::nullopt;
    std::optional<PickedSpreadsheet> picked =
        co_await store_spreadsheet::pickSpreadsheetRows(QPointer<QWidget>(screen.data()), std::move(score));
    // The picker suspends this coroutine, so the earlier check no longer holds; a table picked for
    // a screen that has since gone is dropped.
    if (!screen)
        co_return std::nullopt;
    co_return picked;
}

bool reportEmpty(QPointer<StoreManagementScreen> screen, const PickedSpreadsheet& table, const QString& message)
{
    if (!table.headers.isEmpty() && !table.rows.isEmpty())
        return false;
    // The result does not depend on the screen: an empty table still gives true when nobody is
    // left to see the message.
    if (screen)
        store_screen::showMessage(QPointer<QWidget>(screen.data()), message);
    return true;
}

QCoro::Task<std::optional<QStringList>> resolveKeys(QPointer<StoreManagementScreen> screen, PickedSpreadsheet table,
                                                    SynonymTable synonyms, QStringList requiredKeys,
                                                    std::function<QStringList(const AppLocalizer&)> requiredLabels,
                                                    std::function<QString(const AppLocalizer&)> mappingTitle)
{
    QStringList keys = canonicalKeys(synonyms, table.headers);
    // With no required keys all_of is true for the empty range, so the mapping form never opens.
    if (std::all_of(requiredKeys.begin(), requiredKeys.end(), [&keys](const QString& key) { return keys.contains(key); }))
        co_return keys;
    if (!screen)
        co_return std::nullopt;
    // Both callbacks capture by value, so they hold their own synonyms, keys and labels however
    // long the form keeps them.
    std::function<QString(const QString&)> keyOf = [synonyms](const QString& title) { return canonicalKey(synonyms, title); };
    std::function<QString(const QString&, const AppLocalizer&)> label = [requiredKeys, requiredLabels](const QString& key,
                                                                                                         const AppLocalizer& texts) {
        const qsizetype at = requiredKeys.indexOf(key);
        const QStringList labels = requiredLabels ? requiredLabels(texts) : QStringList();
        // Labels pair with required keys by position. With keys name and price but a single label,
        // price is at 1, which is not below the size 1, so it is shown as price; a key that is not
        // required gives -1 and also falls back to itself.
        return at >= 0 && at < labels.size() ? labels[at] : key;
    };
    std::optional<QStringList> mapped =
        co_await store_spreadsheet::mapImportHeaders(QPointer<QWidget>(screen.data()), std::move(keys), std::move(keyOf),
                                                     std::move(label), table.headers, requiredKeys, table.rows,
                                                     std::move(mappingTitle));
    if (!screen)
        co_return std::nullopt;
    co_return mapped;
}

QCoro::Task<bool> confirmImport(QPointer<StoreManagementScreen> screen, bool confirmed, QString title, QString label,
                                QString message)
{
    if (confirmed)
        co_return true;
    if (!screen)
        co_return false;
    const std::optional<bool> answer =
        co_await store_screen::confirm(QPointer<QWidget>(screen.data()), std::move(label), std::move(message), std::move(title));
    // A dismissed question (no value) and an explicit no both compare unequal to true, so both
    // decline.
    co_return answer == true && screen;
}

QCoro::Task<std::optional<PreparedImport>> prepareImport(QPointer<StoreManagementScreen> screen, ImportSetup setup,
                                                         ImportOptions options)
{
    HeaderScore score = headerScore(setup.synonyms, setup.scoringKeys);
    std::optional<PickedSpreadsheet> table = co_await takeTable(screen, std::move(options.selectedData), std::move(score));
    if (!table || !screen)
        co_return std::nullopt;
    if (reportEmpty(screen, *table, setup.emptyMessage))
        co_return std::nullopt;
    // The table is passed as a copy because its rows are still counted and then moved into the
    // result below.
    std::optional<QStringList> keys = co_await resolveKeys(screen, *table, setup.synonyms, setup.requiredKeys,
                                                           setup.requiredLabels, setup.mappingTitle);
    if (!keys || !screen)
        co_return std::nullopt;
    // Calling an empty std::function would throw, so a setup without a question gets an empty
    // message. The text is built even when the import is already confirmed.
    const QString message = setup.confirmMessage ? setup.confirmMessage(nonBlankRowCount(table->rows)) : QString();
    const bool go = co_await confirmImport(screen, options.confirmed, setup.confirmTitle, setup.confirmLabel, message);
    if (!go || !screen)
        co_return std::nullopt;
    PreparedImport prepared;
    prepared.table = std::move(*table);
    prepared.keys = std::move(*keys);
    // Read only after the last await, so the rows run with the screen's current user, snapshot and
    // permissions rather than those from before the dialogs.
    prepared.context = contextOf(*screen);
    co_return prepared;
}

QCoro::Task<void> finishImport(QPointer<StoreManagementScreen> screen, bool reload, bool syncAfter, QString summary)
{
    if (!screen)
        co_return;
    // Without a reload syncAfter has no effect, but the summary is still shown.
    if (reload) {
        co_await screen->showLocalThenSync(syncAfter);
        if (!screen)
            co_return;
    }
    store_screen::showMessage(QPointer<QWidget>(screen.data()), summary);
}

QString invalidRowsClause(int invalid, const AppLocalizer& texts)
{
    if (invalid <= 0)
        return QString();
    // The clause starts with its own separator, so it can be appended straight to a summary; 3
    // gives "; skipped 3 invalid rows" in English.
    return texts.text(QStringLiteral("، وتجاوز %1 صف غير صالح"), QStringLiteral("; skipped %1 invalid rows")).arg(invalid);
}

} // namespace pelvora::store_import
