#pragma once

#include "app/base/json.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelvora {

// A refused store change or a store storage failure: the message is a finished sentence for the
// user, and what() is the same text in UTF-8.
class StoreStateError : public std::runtime_error {
public:
    explicit StoreStateError(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    QString message() const { return text; }

private:
    QString text;
};

// The local effect of every store operation on a snapshot: what makes a queued change visible at
// once, and what rebuilds the working snapshot from the confirmed one. Pure functions of the
// snapshot and the operation (apart from the fresh UUIDs and the current time they use); they touch
// no storage and take no lock.
class StoreLocalRules {
public:
    // The maintenance orders' own rule, changing the working copy in place. The maintenance part
    // installs it; without it a maintenance operation changes nothing of its own.
    using MaintenanceRule = std::function<void(Json& working, const Json& operation)>;
    static void setMaintenanceRule(MaintenanceRule rule);

    // A new snapshot with the operation applied and the summary recomputed; `snapshot` is not
    // touched. Throws StoreStateError when the operation cannot be applied.
    static Json applyLocalOperation(const Json& snapshot, const Json& operation);
    // The same on a snapshot the caller owns: when it throws, `snapshot` is as it was, and the work
    // grows with what the operation changes rather than with the whole snapshot.
    static void applyLocalOperationInPlace(Json& snapshot, const Json& operation);

    // What one change did to a record list of the snapshot, where the rule knows it exactly: the
    // records it changed (by their index before the change), how many it put first and how many it
    // added at the end; no other record of the list was touched.
    struct ListChange {
        std::vector<size_t> changed;
        size_t prepended = 0;
        size_t appended = 0;
    };
    // By list name. A list not named, and every other member, may have changed in any way.
    using Changes = std::map<std::string, ListChange, std::less<>>;
    // The same, telling in `changes` what it did to the lists it knows (filled only when it succeeds).
    static void applyLocalOperationInPlace(Json& snapshot, const Json& operation, Changes& changes);

    // The value rounded to `places` decimals in binary floating point, halves away from zero
    // (1.005 gives 1.0, 12.345 gives 12.35); text is read as a decimal number, anything else is 0.
    static double decimal(const Json& value, int places);
    static double money(const Json& value) { return decimal(value, 2); }
    // An invoice line's total as the invoice record keeps it: quantity × unit price, to the cent.
    static double lineTotal(double quantity, double unitPrice) { return money(Json(quantity * unitPrice)); }
    // The subtotal of invoice lines ("quantity", "unitPrice") as the record keeps it: each line's
    // total to the cent, then their sum to the cent. The one rule of every figure shown, checked,
    // stored and sent, so a sale paid at its shown total is recorded as paid.
    static double invoiceSubtotal(const Json& lines);

    // The record-list rule: the object elements of an array, in order; anything else gives none.
    static Json list(const Json& value);

    // The record's id text equals `id`, or its clientRef text equals `clientRef` (each when given).
    static bool matchesRef(const Json& record, const std::optional<std::string>& clientRef,
                           const std::optional<std::string>& id);

    // The headline figures of a snapshot, over its products, parties and today's sale invoices.
    static Json summaryFor(const Json& snapshot);

    // The display name of a unit code ("piece" gives "حبة"); an unknown code is its own name.
    static QString unitName(const QString& code);

    static constexpr double kStockSlack = 0.000001;
};

} // namespace pelvora
