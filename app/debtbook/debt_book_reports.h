#pragma once

#include "app/base/json.h"
#include "app/core/app_localizer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace pelvora {

// A stored date and time as the debt book shows it: local time as "yyyy/MM/dd - hh:mm a" with
// the Arabic locale's digits and AM/PM markers whatever the interface language; `noneText` when
// absent or blank; a text that is not an ISO 8601 date-time as stored (trimmed).
QString debtBookDateText(const Json* value, const QString& noneText);

// The two faces of the report PDFs, read from the application's assets the first time a report
// needs them and kept by the screen that holds this. A face that fails to load stays unheld, so
// the next report tries again; ensureLoaded then throws.
class DebtReportFonts {
public:
    void ensureLoaded();
    bool loaded() const { return regular.has_value() && bold.has_value(); }
    const QString& regularFamily() const { return *regular; }
    const QString& boldFamily() const { return *bold; }
    // How many font files were read so far.
    int reads() const { return readCount; }

private:
    std::optional<QString> regular;
    std::optional<QString> bold;
    int readCount = 0;
};

// ---- One customer's statement ----

// The statement as copied text: one line per fact, each ended by a line feed; empty without a
// customer (a non-object).
QString customerStatementText(const Json& customer, const Json& entries, const AppLocalizer& texts);
// The same as an A4 right-to-left PDF with the entries table (header repeated on every page).
QByteArray customerStatementPdf(const Json& customer, const Json& entries, const AppLocalizer& texts,
                                const DebtReportFonts& fonts);
// "debt_book_" and the name (fallback "customer"), blanks and characters a file name may not hold
// replaced by "_"; the print job's name and, with ".pdf", the exported file's.
QString customerStatementName(const Json& customer);

// ---- The administrators' archive report ----

// `summary` and `syncedAt` describe the whole book; `customers` are the visible customers in
// their order, of whom only those still owing are listed.
QString archiveReportText(const Json& summary, const Json* syncedAt, const Json& customers, const AppLocalizer& texts);
QByteArray archiveReportPdf(const Json& summary, const Json* syncedAt, const Json& customers, const AppLocalizer& texts,
                            const DebtReportFonts& fonts);

} // namespace pelvora
