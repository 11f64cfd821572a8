/*
 * Runs the file side of the store screen's spreadsheet work: picking and reading a table, and
 * building and saving exports and templates. The screen is held by a guarded pointer because it
 * can be destroyed while a coroutine waits, so what is needed from it is read before the first
 * wait and the pointer is tested again before a message is shown. The exports and templates end in
 * saveWorkbook, which turns a failed save into an exception for the caller, while
 * pickSpreadsheetRows reports its own errors and gives none.
 */
#include "app/store/spreadsheet/store_spreadsheet_actions.h"

#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/core/app_localizer.h"
#include "app/core/error_message_service.h"
#include "app/platform/file_selector.h"
#include "app/platform/file_saver.h"
#include "app/platform/platform.h"
#include "app/store/backoffice/store_management_privacy.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/spreadsheet/store_workbook.h"

#include <stdexcept>

namespace pelvora::store_spreadsheet {

namespace {

// The first ten characters of the local date-time, on the settable clock.
QDate localToday()
{
    return QDate::fromString(QString::fromStdString(isoLocal(Clock::now())).left(10), Qt::ISODate);
}

// The service's full history, redacted for the profits right; none when anything fails.
QCoro::Task<std::optional<Json>> fetchFullHistory(bool canViewProfits)
{
    // The redaction stands inside the try as well, so a failure there gives none and not the
    // unredacted snapshot.
    ApiService api;
    try {
        const Json snapshot = co_await api.getStoreManagementSnapshot(true);
        co_return StoreManagementPrivacy::redactSnapshotForStaff(snapshot, canViewProfits);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::optional<PickedSpreadsheet>> pickSpreadsheetRows(QPointer<QWidget> screen, HeaderScore headerScore)
{
    if (!screen)
        co_return std::nullopt;
    // Taken before the wait, since the error texts below are made when the screen may already be
    // gone.
    const AppLocalizer texts = AppLocalizer::of(screen);
    std::optional<QString> message;
    try {
        QStringList extensions = {QStringLiteral("csv"), QStringLiteral("xlsx")};
        const std::optional<platform::PickedFile> file =
            co_await platform::Platform::fileSelector().pickFile(std::move(extensions));
        // No file, or a screen closed or hidden during the picking, ends quietly without a
        // message.
        if (!file || !screen || !screen->isVisible())
            co_return std::nullopt;
        co_return spreadsheet::readFile(file->name, file->bytes, headerScore);
    } catch (const SpreadsheetContentError& error) {
        // This handler must come before the general one, which would otherwise take the error and
        // lose its own wording.
        message = error.message(texts);
    } catch (...) {
        message = texts.text(QStringLiteral("تعذر قراءة الملف"), QStringLiteral("Could not read the file")) + QStringLiteral(": ")
                  + ErrorMessageService::sanitize(ErrorValue(std::current_exception()));
    }
    // Reached only through one of the handlers, as both ways out of the try return; the message is
    // therefore set here.
    if (screen)
        store_screen::showMessage(screen, *message);
    co_return std::nullopt;
}

// The workbook and name are taken by value, so they live in the coroutine's own frame however long
// the save waits.
QCoro::Task<void> saveWorkbook(XlsxWorkbook book, QString name)
{
    const QByteArray bytes = book.encode();
    const platform::FileSaveResult saved =
        co_await platform::Platform::fileSaver().saveFile(name, bytes, QStringLiteral("xlsx"), platform::MimeType::xlsx);
    if (saved.isFailed())
        throw std::runtime_error(saved.message().toStdString());
}

QCoro::Task<void> exportWorkspace(QPointer<StoreManagementScreen> screen)
{
    if (!screen)
        co_return;
    const AppPermissions permissions = screen->permissions();
    const StoreWorkbookRights rights{permissions.canViewStoreReports(), permissions.canManageStoreDebts(),
                                     permissions.canViewStoreProfits()};
    // A copy, used when the full history can't be had; the screen may be gone by the time it is
    // needed.
    const Json local = screen->snapshot();
    const AppLocalizer texts = AppLocalizer::of(screen);
    std::optional<Json> full;
    // With none of the three rights the service is not asked, so the local data is exported and
    // the notice below is shown.
    if (rights.reports || rights.debts || rights.profits)
        full = co_await fetchFullHistory(rights.profits);
    XlsxWorkbook book = store_workbook::build(full ? *full : local, rights, texts);
    co_await saveWorkbook(std::move(book), store_workbook::fileName(localToday()));
    // Comes after the save, so a save that throws shows no notice. A screen closed meanwhile loses
    // the notice but not the file.
    if (!full && screen)
        store_screen::showMessage(QPointer<QWidget>(screen.data()), texts.text(kLocalExportNotice, kLocalExportNoticeEnglish));
}

QCoro::Task<void> exportProducts(QPointer<StoreManagementScreen> screen)
{
    if (!screen)
        co_return;
    // Built from what the screen holds, with no call to the service, and complete before the wait,
    // after which the screen is not touched.
    XlsxWorkbook book = store_workbook::itemsExport(screen->snapshot(), screen->permissions().canViewStoreProfits());
    co_await saveWorkbook(std::move(book), store_workbook::itemsExportFileName(localToday()));
}

QCoro::Task<void> downloadProductsTemplate(QPointer<StoreManagementScreen> screen)
{
    if (!screen)
        co_return;
    XlsxWorkbook book = store_workbook::productsTemplate(screen->permissions().canViewStoreProfits());
    co_await saveWorkbook(std::move(book), store_workbook::kProductsTemplateName);
}

// Needs no screen, because this template is the same whatever the user's rights.
QCoro::Task<void> downloadAccountsTemplate()
{
    XlsxWorkbook book = store_workbook::accountsTemplate();
    co_await saveWorkbook(std::move(book), store_workbook::kAccountsTemplateName);
}

} // namespace pelvora::store_spreadsheet
