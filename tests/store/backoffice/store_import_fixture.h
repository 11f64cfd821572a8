#pragma once

#include "tests/store/backoffice/store_screen_fixture.h"

#include "app/store/backoffice/store_import_flow.h"
#include "app/store/spreadsheet/spreadsheet_reading.h"

namespace pelvora::test {

// The store screen over a shop stored on the device, with the service refusing every
// synchronisation, so that what an import queues stays in the queue to be read.
class StoreImportTest : public StoreScreenTest {
protected:
    void SetUp() override
    {
        StoreScreenTest::SetUp();
        server->on("POST", "/store-management/sync", FakeResponse::json(Json{{"message", "offline"}}, 503));
        answerDialogs("confirmButton");
    }

    void openStore(Json shop, Json user = owner(), const QString& language = QStringLiteral("en"))
    {
        signIn(user);
        await(StoreStorage::storeSnapshot(json::qtext(user["id"]), shop));
        server->on("GET", "/store-management/snapshot", FakeResponse::json(shop));
        open(language);
        waitIdle();
    }

    // The queued operations of one entity, in queue order.
    Json queued(const char* entity) const
    {
        return recordsWith(await(StoreStorage::getPendingOperations(screen->userId(), StoreStorage::Read::Strict)), "entity", entity);
    }
    Json working() const { return await(StoreStorage::getSnapshot(screen->userId(), StoreStorage::Read::Strict)); }

    static PickedSpreadsheet table(QStringList headers, QList<QStringList> rows)
    {
        PickedSpreadsheet picked;
        picked.headers = headers;
        picked.rows = rows;
        picked.sheets.append({QStringLiteral("CSV"), SpreadsheetTable{headers, rows}});
        return picked;
    }
    static store_import::ImportOptions given(PickedSpreadsheet picked, bool confirmed = true)
    {
        store_import::ImportOptions options;
        options.selectedData = std::move(picked);
        options.confirmed = confirmed;
        options.syncAfter = false;
        return options;
    }

};

} // namespace pelvora::test
