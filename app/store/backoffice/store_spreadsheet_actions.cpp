#include "app/store/backoffice/store_spreadsheet_actions.h"

#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/file_preparation.h"
#include "app/platform/file_saver.h"
#include "app/platform/file_selector.h"
#include "app/platform/platform.h"
#include "app/services/app_alert_service.h"
#include "app/store/backoffice/store_management_privacy.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/spreadsheet/store_workbook.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <stdexcept>

namespace pelvora::store_spreadsheet {

namespace {

// The first ten characters of the local date-time, on the settable clock.
QDate localToday()
{
    return QDate::fromString(QString::fromStdString(isoLocal(Clock::now())).left(10), Qt::ISODate);
}

// The service's full history as it came; none when anything fails. It is redacted with the
// workbook's making, off the GUI thread.
QCoro::Task<std::optional<Json>> fetchFullHistory()
{
    ApiService api;
    try {
        co_return co_await api.getStoreManagementSnapshot(true);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Hands bytes made elsewhere to the file saver; a failed save is shown over `screen` with the
// saver's text. True when the file was written.
QCoro::Task<bool> saveXlsxBytes(QPointer<QWidget> screen, QByteArray bytes, QString name)
{
    // The screen was closed while the workbook was made: no save dialog over another page.
    if (!screen)
        co_return false;
    bool saved = false;
    std::exception_ptr failure;
    try {
        const platform::FileSaveResult result =
            co_await platform::Platform::fileSaver().saveFile(name, bytes, QStringLiteral("xlsx"), platform::MimeType::xlsx);
        if (result.isFailed())
            throw std::runtime_error(result.message().toStdString());
        saved = result.isSaved();
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed save is told, with the saver's text; a cancelled one says nothing.
    if (failure && screen)
        co_await AppAlertService::showError(screen, ErrorMessageService::sanitize(ErrorValue(failure)));
    co_return saved;
}

// The whole-store workbook's bytes, and whether they hold the local copy.
struct WorkspaceFile {
    QByteArray bytes;
    bool local = false;
};

} // namespace

QCoro::Task<std::optional<PickedSpreadsheet>> pickSpreadsheetRows(QPointer<QWidget> screen, HeaderScore headerScore)
{
    if (!screen)
        co_return std::nullopt;
    const AppLocalizer texts = AppLocalizer::of(screen);
    std::optional<QString> message;
    try {
        QStringList extensions = {QStringLiteral("csv"), QStringLiteral("xlsx")};
        const std::optional<platform::PickedFile> file =
            co_await platform::Platform::fileSelector().pickFile(std::move(extensions));
        if (!file || !screen || !screen->isVisible())
            co_return std::nullopt;
        co_return spreadsheet::readFile(file->name, file->bytes, headerScore);
    } catch (const SpreadsheetContentError& error) {
        message = error.message(texts);
    } catch (...) {
        message = texts.text(QStringLiteral("تعذر قراءة الملف"), QStringLiteral("Could not read the file")) + QStringLiteral(": ")
                  + ErrorMessageService::sanitize(ErrorValue(std::current_exception()));
    }
    if (screen)
        store_screen::showMessage(screen, *message);
    co_return std::nullopt;
}

QString columnChoiceText(qsizetype column, const QString& title, const QString& sample, const AppLocalizer& texts)
{
    const QString name = title.trimmed().isEmpty()
                             ? texts.text(QStringLiteral("عمود بلا عنوان"), QStringLiteral("Unnamed column"))
                             : title.trimmed();
    // File texts are isolated so that a title in the other script keeps its own order.
    QString text = QStringLiteral("%1. %2").arg(column + 1).arg(isolate(name));
    if (!sample.trimmed().isEmpty())
        text += QStringLiteral(" — ") + isolate(sample.trimmed());
    return text;
}

QCoro::Task<std::optional<QStringList>> mapImportHeaders(QPointer<QWidget> screen, QStringList keys,
                                                         std::function<QString(const QString&)> keyOf,
                                                         std::function<QString(const QString&, const AppLocalizer&)> label,
                                                         QStringList headers, QStringList requiredKeys,
                                                         QList<QStringList> rows, store_screen::FormText title)
{
    if (!screen)
        co_return std::nullopt;
    auto picks = std::make_shared<QList<std::optional<qsizetype>>>(spreadsheet::preselectColumns(keys, requiredKeys));
    QStringList sample;
    for (const QStringList& row : rows)
        if (std::any_of(row.begin(), row.end(), [](const QString& cell) { return !cell.trimmed().isEmpty(); })) {
            sample = row;
            break;
        }

    store_screen::StoreFormSetup setup;
    setup.title = std::move(title);
    setup.saveLabel = [](const AppLocalizer& texts) {
        return texts.text(QStringLiteral("متابعة الاستيراد"), QStringLiteral("Continue import"));
    };
    setup.canSubmit = [picks] { return spreadsheet::picksComplete(*picks); };
    setup.body = [picks, headers, sample, requiredKeys, label](QWidget* page, std::function<void()> rebuild) {
        const AppLocalizer texts = AppLocalizer::of(page);
        QStringList choices;
        for (qsizetype column = 0; column < headers.size(); ++column)
            choices.append(columnChoiceText(column, headers[column], sample.value(column), texts));
        auto* body = new QWidget(page);
        auto* layout = new QVBoxLayout(body);
        auto* intro = new QLabel(texts.text(
            QStringLiteral("اختر العمود المناسب لكل معلومة. تظهر قيمة من أول صف للتمييز بين الأعمدة."),
            QStringLiteral("Choose the matching column for each value. A sample from the first row helps distinguish columns.")),
            body);
        intro->setObjectName(QStringLiteral("mappingIntro"));
        intro->setWordWrap(true);
        layout->addWidget(intro);
        for (qsizetype r = 0; r < requiredKeys.size(); ++r) {
            QLabel* caption = AppTheme::label(label(requiredKeys[r], texts), AppTheme::mutedLabel(), body);
            auto* choice = new QComboBox(body);
            choice->setObjectName(QStringLiteral("mappingColumn_") + requiredKeys[r]);
            choice->addItems(choices);
            choice->setCurrentIndex((*picks)[r] ? int(*(*picks)[r]) : -1);
            QObject::connect(choice, &QComboBox::activated, body, [picks, r, rebuild](int index) {
                (*picks)[r] = index < 0 ? std::nullopt : std::optional<qsizetype>(index);
                rebuild();
            });
            layout->addWidget(caption);
            layout->addWidget(choice);
        }
        layout->addStretch();
        return body;
    };
    const std::optional<bool> saved = co_await store_screen::openFullScreenForm(screen, std::move(setup));
    if (!screen || saved != true)
        co_return std::nullopt;
    co_return spreadsheet::applyColumnPicks(headers, keyOf, requiredKeys, *picks);
}

QCoro::Task<bool> saveWorkbook(QPointer<QWidget> screen, XlsxWorkbook book, QString name)
{
    const auto encode = [book = std::move(book)] { return book.encode(); };
    QByteArray bytes = co_await prepareFileOffThread(screen, encode);
    co_return co_await saveXlsxBytes(std::move(screen), std::move(bytes), std::move(name));
}

QCoro::Task<void> exportWorkspace(QPointer<StoreManagementScreen> screen)
{
    if (!screen)
        co_return;
    const AppPermissions permissions = screen->permissions();
    const StoreWorkbookRights rights{permissions.canViewStoreReports(), permissions.canManageStoreDebts(),
                                     permissions.canViewStoreProfits()};
    // Shared, not copied: the screen only ever replaces its snapshot.
    std::shared_ptr<const Json> local = screen->sharedSnapshot();
    const AppLocalizer texts = AppLocalizer::of(screen);
    std::shared_ptr<Json> full;
    if (rights.reports || rights.debts || rights.profits)
        if (std::optional<Json> fetched = co_await fetchFullHistory())
            full = std::make_shared<Json>(std::move(*fetched));
    // Redacting, building and encoding a shop of thousands of records is long work: none of it
    // runs on the GUI thread, nor does freeing the fetched history, which the job alone holds. A
    // redaction that fails falls back to the local copy, as a failed fetch does.
    auto make = [local = std::move(local), full = std::move(full), rights, texts]() mutable {
        WorkspaceFile file;
        std::optional<Json> redacted;
        if (full) {
            try {
                redacted = StoreManagementPrivacy::redactSnapshotForStaff(std::move(*full), rights.profits);
            } catch (...) {
            }
            full.reset();
        }
        file.local = !redacted;
        file.bytes = store_workbook::build(redacted ? *redacted : *local, rights, texts).encode();
        local.reset();
        return file;
    };
    const QPointer<QWidget> context(screen.data());
    WorkspaceFile file = co_await prepareFileOffThread(context, std::move(make));
    const bool saved = co_await saveXlsxBytes(context, std::move(file.bytes), store_workbook::fileName(localToday()));
    // Said of a file that was written; a cancelled save says nothing.
    if (saved && file.local && screen)
        store_screen::showMessage(QPointer<QWidget>(screen.data()), texts.text(kLocalExportNotice, kLocalExportNoticeEnglish));
}

QCoro::Task<void> exportProducts(QPointer<StoreManagementScreen> screen)
{
    if (!screen)
        co_return;
    const auto make = [snapshot = screen->sharedSnapshot(), profits = screen->permissions().canViewStoreProfits()] {
        return store_workbook::itemsExport(*snapshot, profits).encode();
    };
    const QPointer<QWidget> context(screen.data());
    QByteArray bytes = co_await prepareFileOffThread(context, make);
    co_await saveXlsxBytes(context, std::move(bytes), store_workbook::itemsExportFileName(localToday()));
}

QCoro::Task<void> downloadProductsTemplate(QPointer<StoreManagementScreen> screen)
{
    if (!screen)
        co_return;
    XlsxWorkbook book = store_workbook::productsTemplate(screen->permissions().canViewStoreProfits());
    co_await saveWorkbook(QPointer<QWidget>(screen.data()), std::move(book), store_workbook::kProductsTemplateName);
}

QCoro::Task<void> downloadAccountsTemplate(QPointer<StoreManagementScreen> screen)
{
    XlsxWorkbook book = store_workbook::accountsTemplate();
    co_await saveWorkbook(QPointer<QWidget>(screen.data()), std::move(book), store_workbook::kAccountsTemplateName);
}

} // namespace pelvora::store_spreadsheet
