#include "app/store/backoffice/warehouse_import.h"

#include "app/core/app_localizer.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/service/store_management_service.h"

namespace pelvora::store_import {

using store_screen::listOf;
using store_screen::normalizeSearch;
using store_screen::textOf;

namespace {

// The first warehouse that the row's reference, code or name names, in list order.
std::optional<Json> matchedWarehouse(const Json& snapshot, const QString& ref, const QString& code, const QString& name)
{
    const QString codeKey = normalizeSearch(code);
    const QString nameKey = normalizeSearch(name);
    for (const Json& warehouse : listOf(snapshot, "warehouses")) {
        if (!ref.isEmpty() && textOf(warehouse, "clientRef") == ref)
            return warehouse;
        if (!code.isEmpty() && normalizeSearch(textOf(warehouse, "code")) == codeKey)
            return warehouse;
        if (normalizeSearch(textOf(warehouse, "name")) == nameKey)
            return warehouse;
    }
    return std::nullopt;
}

ImportSetup warehouseSetup(const AppLocalizer& texts)
{
    ImportSetup setup;
    setup.synonyms = warehouseSynonyms();
    setup.scoringKeys = {QStringLiteral("name"), QStringLiteral("code"), QStringLiteral("client_ref")};
    setup.requiredKeys = {QStringLiteral("name")};
    setup.requiredLabels = [](const AppLocalizer& texts) {
        return QStringList{texts.text(QStringLiteral("اسم المخزن"), QStringLiteral("Warehouse name"))};
    };
    setup.mappingTitle = [](const AppLocalizer& texts) { return texts.text(QStringLiteral("مطابقة أعمدة المخازن"), QStringLiteral("Match warehouse columns")); };
    setup.emptyMessage = texts.text(QStringLiteral("ملف المخازن فارغ أو غير صالح."), QStringLiteral("The warehouse file is empty or invalid."));
    setup.confirmTitle = texts.text(QStringLiteral("استيراد المخازن"), QStringLiteral("Import warehouses"));
    setup.confirmLabel = setup.confirmTitle;
    setup.confirmMessage = [texts](qsizetype rows) {
        return texts.text(QStringLiteral("سيتم إضافة أو تحديث %1 مخزن. تتم المطابقة بمرجع المخزن ثم الرمز والاسم."),
                          QStringLiteral("%1 warehouses will be added or updated, matching by reference, code, then name."))
            .arg(rows);
    };
    return setup;
}

// The warehouse a row asks for; none for a row without a name.
std::optional<StoreWarehouseRequest> warehouseRequest(const ImportRow& row, const ImportContext& context)
{
    StoreWarehouseRequest request;
    request.name = row.value(QStringLiteral("name"));
    if (request.name.isEmpty())
        return std::nullopt;
    request.code = row.value(QStringLiteral("code"));
    const QString ref = row.value(QStringLiteral("client_ref"));
    const std::optional<Json> matched = matchedWarehouse(context.snapshot, ref, request.code, request.name);

    if (matched)
        request.clientRef = nonEmptyText(textOf(*matched, "clientRef"));
    if (!request.clientRef)
        request.clientRef = nonEmptyText(ref);
    if (!request.clientRef)
        request.clientRef = warehouseImportRef(context.userId, request.code, request.name);

    const QString active = row.value(QStringLiteral("is_active"));
    request.isActive = active.isEmpty() || isTrueWord(active);
    if (row.hasColumn(QStringLiteral("is_default")))
        request.isDefault = isTrueWord(row.value(QStringLiteral("is_default")));
    // A file without a notes column says nothing about them: the stored ones stay.
    request.notes = row.hasColumn(QStringLiteral("notes")) || !matched ? row.value(QStringLiteral("notes"))
                                                                       : textOf(*matched, "notes");
    if (matched)
        request.serverId = serverIdOf(*matched);
    return request;
}

} // namespace

QCoro::Task<void> importWarehouses(QPointer<StoreManagementScreen> screen, ImportOptions options)
{
    if (!screen || !screen->permissions().canManageStoreInventory())
        co_return;
    const AppLocalizer texts = AppLocalizer::of(screen);
    ImportSetup setup = warehouseSetup(texts);
    const bool syncAfter = options.syncAfter;
    std::optional<PreparedImport> prepared = co_await prepareImport(screen, std::move(setup), std::move(options));
    if (!prepared)
        co_return;

    const RowCounts counts = co_await queueRows<StoreWarehouseRequest>(std::move(*prepared), &warehouseRequest, &StoreManagementService::queueWarehouse);
    const QString summary = texts.text(QStringLiteral("تم استيراد أو تحديث %1 مخزن"), QStringLiteral("Imported or updated %1 warehouses")).arg(counts.imported)
                            + invalidRowsClause(counts.invalid, texts) + QStringLiteral(".");
    co_await finishImport(screen, counts.imported > 0, syncAfter, summary);
}

} // namespace pelvora::store_import
