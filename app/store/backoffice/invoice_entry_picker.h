#pragma once

#include "app/base/json.h"
#include "app/store/backoffice/invoice_draft.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QListWidget;

namespace pelvora::store_invoice {

// The dialog's suggestions under its search field: the matches of the query (at most 12), each
// with the product's name, the unit's name and barcode and its sale price, the highlighted one
// marked. Gives the matches shown.
QList<int> fillSuggestionList(QListWidget* list, const InvoiceSearchIndex& index, const QString& query, int highlight);

struct EntryPickerSetup {
    QString title;
    QString hint;
    QString addLabel;
    Json entries = Json::array();
    // Runs after the sheet has closed with nothing.
    std::function<void()> addAction;
};

// The picker's sheet as the picker opens it, not yet opened (its search field is "pickerSearch").
QDialog* makeEntryPickerSheet(const EntryPickerSetup& setup, const AppLocalizer& texts);

// A searchable sheet from the bottom of the window: the chosen entry, or none when it is closed or
// its add button is used.
QCoro::Task<std::optional<Json>> pickStoreEntry(QPointer<QWidget> context, EntryPickerSetup setup);

// The camera scanner on a full-screen page: the code it read, trimmed; none without a code. On a
// desktop without a camera the scanner shows its error state and the user closes the page.
QCoro::Task<std::optional<QString>> scanBarcode(QPointer<QWidget> context, QString hint, QString title);

// The form of an item outside the catalogue: its accepted fields, or none when cancelled.
QCoro::Task<std::optional<ManualItemInput>> askManualItem(QPointer<QWidget> context, bool purchase, bool withSalePrice);

} // namespace pelvora::store_invoice
