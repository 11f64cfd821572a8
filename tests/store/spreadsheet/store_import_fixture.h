#pragma once

#include "tests/store/backoffice/store_screen_fixture.h"

#include "app/store/spreadsheet/spreadsheet_reading.h"
#include "app/store/spreadsheet/store_import_flow.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QTimer>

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
    void TearDown() override
    {
        AppAlertService::clearTestHook();
        StoreScreenTest::TearDown();
    }

    void openStore(Json shop, Json user = owner(), const QString& language = QStringLiteral("en"))
    {
        signIn(user);
        await(StoreStorage::storeSnapshot(json::qtext(user["id"]), shop));
        server->on("GET", "/store-management/snapshot", FakeResponse::json(shop));
        open(language);
        waitIdle();
    }

    // Every dialog is answered with the named button (or closed when it has none); the texts of the
    // questions and the snack bars are recorded.
    void answerDialogs(const char* button)
    {
        AppAlertService::TestHook hook;
        hook.dialogOpened = [this, button](QDialog* dialog) {
            QStringList texts;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                texts.append(label->text());
            questions.append(texts.join(QLatin1Char('\n')));
            QPointer<QDialog> guard(dialog);
            QTimer::singleShot(0, dialog, [guard, button] {
                if (!guard)
                    return;
                if (auto* pressed = guard->findChild<QAbstractButton*>(QLatin1String(button)))
                    pressed->click();
                else
                    guard->reject();
            });
        };
        hook.snackShown = [this](const AppAlertService::SnackRecord& snack) { snacks.append(snack.text); };
        AppAlertService::setTestHook(hook);
    }

    // The queued operations of one entity, in queue order.
    Json queued(const char* entity) const
    {
        Json found = Json::array();
        for (const Json& operation : await(StoreStorage::getPendingOperations(screen->userId())))
            if (operation.value("entity", "") == entity)
                found.push_back(operation);
        return found;
    }
    Json working() const { return await(StoreStorage::getSnapshot(screen->userId())); }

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

    QStringList questions;
    QStringList snacks;
};

} // namespace pelvora::test
