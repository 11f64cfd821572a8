/*
 * Imports store accounts from a spreadsheet, matching them by name against those already in the
 * snapshot. The shared import helpers prepare the file from the setup built here, then
 * partyRequest turns a row into a request or rejects it, and the accepted requests go to the
 * service's queue. What the file leaves out is filled from the matched account, so a sparse file
 * does not wipe stored details.
 */
#include "app/store/backoffice/party_import.h"

#include "app/core/app_localizer.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/service/store_management_service.h"

namespace pelvora::store_import {

using store_screen::listOf;
using store_screen::normalizeSearch;
using store_screen::textOf;

namespace {

// Names are compared in normalised form on both sides, so spellings that normalise alike count as
// one account. The first match wins, and a copy of it is returned.
std::optional<Json> matchedParty(const Json& snapshot, const QString& name)
{
    const QString key = normalizeSearch(name);
    for (const Json& party : listOf(snapshot, "parties"))
        if (normalizeSearch(textOf(party, "name")) == key)
            return party;
    return std::nullopt;
}

ImportSetup partySetup(const AppLocalizer& texts)
{
    ImportSetup setup;
    setup.synonyms = partySynonyms();
    setup.scoringKeys = {QStringLiteral("name"), QStringLiteral("type")};
    setup.requiredKeys = setup.scoringKeys;
    // These labels follow the order of requiredKeys, name then type; a new required key needs its
    // label at the same place.
    setup.requiredLabels = [](const AppLocalizer& texts) {
        return QStringList{texts.text(QStringLiteral("اسم الحساب"), QStringLiteral("Account name")),
                           texts.text(QStringLiteral("نوع الحساب"), QStringLiteral("Account type"))};
    };
    setup.mappingTitle = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("مطابقة أعمدة الحسابات"), QStringLiteral("Match account columns")); };
    setup.emptyMessage = texts.text(QStringLiteral("ملف الاستيراد فارغ."), QStringLiteral("The import file is empty."));
    setup.confirmTitle = texts.text(QStringLiteral("استيراد الحسابات"), QStringLiteral("Import accounts"));
    setup.confirmLabel = setup.confirmTitle;
    setup.confirmMessage = [texts](qsizetype rows) {
        return texts.text(QStringLiteral("سيتم استيراد أو تحديث بيانات ما يصل إلى %1 حساب. تُطابق الحسابات بالاسم، ولا تُحمّل الأرصدة أو الحركات من هذا الملف."),
                          QStringLiteral("Up to %1 accounts will be imported or updated by name. Balances and transactions are not loaded from this file."))
            .arg(rows);
    };
    return setup;
}

// The account a row asks for; none for an invalid row.
std::optional<StorePartyRequest> partyRequest(const ImportRow& row, const ImportContext& context)
{
    StorePartyRequest request;
    request.name = row.value(QStringLiteral("name"));
    const std::optional<QString> type = partyTypeWord(row.value(QStringLiteral("type")));
    if (request.name.isEmpty() || !type)
        return std::nullopt;
    request.partyType = *type;
    // Looked up before the other columns are read, because the limit, phone, notes and identifiers
    // below all fall back on the stored account.
    const std::optional<Json> matched = matchedParty(context.snapshot, request.name);

    // An empty cell keeps the stored limit, or gives 0 for a new account. With 500 stored, an
    // empty cell gives 500, "0" gives 0, and text that is no number rejects the whole row.
    const QString limitText = row.value(QStringLiteral("credit_limit"));
    if (!limitText.isEmpty()) {
        const std::optional<double> limit = spreadsheet::parseNumber(limitText);
        if (!limit)
            return std::nullopt;
        request.creditLimit = *limit;
    } else {
        request.creditLimit = matched ? store_screen::numberOf(*matched, "creditLimit") : 0;
    }
    // Tested after both branches, so it applies to a stored limit as well as to one from the file.
    if (request.creditLimit < 0)
        return std::nullopt;

    // A file without a phone or notes column says nothing about them: the stored ones stay.
    const auto fromFileOrStored = [&](const char* key, const char* stored) {
        // The column's presence decides, not its content: an empty phone cell under a phone column
        // yields an empty phone, even for a matched account.
        if (row.hasColumn(QLatin1String(key)) || !matched)
            return row.value(QLatin1String(key));
        return textOf(*matched, stored);
    };
    request.phone = fromFileOrStored("phone", "phone");
    request.notes = fromFileOrStored("notes", "notes");
    // The stored identifiers tie the request to the existing account, so that it reads as an
    // update rather than a new account.
    if (matched) {
        request.serverId = serverIdOf(*matched);
        request.clientRef = nonEmptyText(textOf(*matched, "clientRef"));
        request.debtBookCustomerId = nonEmptyText(textOf(*matched, "debtBookCustomerId"));
    }
    // The file's reference is used only when the matched account supplied none; a stored "A1" wins
    // over "B2" in the row.
    if (!request.clientRef)
        request.clientRef = nonEmptyText(row.value(QStringLiteral("client_ref")));
    return request;
}

} // namespace

QCoro::Task<void> importParties(QPointer<StoreManagementScreen> screen, ImportOptions options)
{
    if (!screen || !screen->permissions().canManageStoreDebts())
        co_return;
    // Taken before the first wait, so the summary below can be worded without touching the screen
    // again.
    const AppLocalizer texts = AppLocalizer::of(screen);
    ImportSetup setup = partySetup(texts);
    // Has to be read before `options` is moved into prepareImport.
    const bool syncAfter = options.syncAfter;
    std::optional<PreparedImport> prepared = co_await prepareImport(screen, std::move(setup), std::move(options));
    if (!prepared)
        co_return;

    const RowCounts counts = co_await queueRows<StorePartyRequest>(std::move(*prepared), &partyRequest, &StoreManagementService::queueParty);
    const QString summary = texts.text(QStringLiteral("تم استيراد أو تحديث %1 حساب"), QStringLiteral("Imported or updated %1 accounts")).arg(counts.imported)
                            + invalidRowsClause(counts.invalid, texts)
                            + texts.text(QStringLiteral(". لم تُستورد الأرصدة الافتتاحية."), QStringLiteral(". Opening balances were not imported."));
    // The screen may have closed during the waits, so it is passed on as the guarded pointer and
    // not dereferenced here.
    co_await finishImport(screen, counts.imported > 0, syncAfter, summary);
}

} // namespace pelvora::store_import
