#pragma once

#include "app/base/json.h"
#include "app/core/app_localizer.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <set>

namespace pelvora::store_invoice {

// The line's key: its product part, "-", its unit part (ids, else client references, else "null").
QString lineKey(const Json& line);

struct LinesEditorSetup {
    QString invoiceType;
    bool canEditStorePrices = false;
    bool canOverrideSalePrice = false;
    int width = 0; // the width available to the editor
    // Lines whose product the store no longer has, by position.
    std::set<int> unknown;
    // Runs a change of the lines and redraws the dialog; never written straight into the list.
    std::function<void(std::function<void(Json& lines)>)> update;
    // Runs a change typed into a line's field: what follows it is updated in place and the field
    // stays as it is. Without it a typed change goes through `update`.
    std::function<void(std::function<void(Json& lines)>)> edited;
    // What the user is typing per field key ("qty-", "price-", "sale-" + line key): kept while it
    // still reads as the line's value, so a redraw never rewrites a half-typed number.
    std::map<QString, QString>* typed = nullptr;
};

// The editable list of the invoice's lines: a table from 760 px, one card per line below.
QWidget* invoiceLinesEditor(const Json& lines, const LinesEditorSetup& setup, const AppLocalizer& texts);

// Writes each line's total into its cell of an editor made by `invoiceLinesEditor` (for a change
// typed into one of its fields).
void refreshLineTotals(QWidget* editor, const Json& lines);

// The totals box: subtotal, discount and due in a row from 620 px, then the invoice total.
QWidget* invoiceDraftSummary(double discount, double due, double subtotal, double total, int width, const AppLocalizer& texts);

// The width of one card field at the editor's width.
double cardFieldWidth(int width);

} // namespace pelvora::store_invoice
