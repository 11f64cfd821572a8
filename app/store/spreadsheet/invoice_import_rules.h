#pragma once

#include "app/base/iso_time.h"
#include "app/base/json.h"
#include "app/store/spreadsheet/store_import_rules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace pelvora {

// The vocabulary of the invoice, payment and payment-method imports and their small value rules.
// Pure functions of their arguments; cell values are compared after the store's search
// normalisation, column titles after the header normalisation.
namespace invoice_import {

// Canonical keys with their synonyms, in order: the first key with a matching synonym wins.
using store_import::SynonymTable;
const SynonymTable& invoiceSynonyms();
const SynonymTable& paymentSynonyms();
const SynonymTable& paymentMethodSynonyms();

QString canonicalInvoiceHeader(const QString& title);
QString canonicalPaymentHeader(const QString& title);
QString canonicalPaymentMethodHeader(const QString& title);

// Header scores: how many cells of a row carry one of the table's scoring keys.
int invoiceHeaderScore(const QStringList& row);
int paymentHeaderScore(const QStringList& row);
int paymentMethodHeaderScore(const QStringList& row);
inline constexpr int kPaymentSheetMinimumScore = 4;
inline constexpr int kPaymentMethodSheetMinimumScore = 2;
// The keys without which the invoice table goes to the mapping form.
const QStringList& requiredInvoiceKeys();

// "sale", "purchase" or "" for a type cell; a text naming both is a purchase.
QString invoiceType(const QString& text);
// "in", "out" or "".
QString importPaymentDirection(const QString& text);
// A payment-status cell saying the invoice is paid in full.
bool isPaidStatus(const QString& text);
// A payment-method "active" cell saying the method is not.
bool isInactiveWord(const QString& text);

// ISO date or date-time as written; a plain number from 1 to 100000 as a spreadsheet day serial
// (UTC midnight); day/month/year in any of the three digit sets as a local midnight.
std::optional<DateTime> parseImportDate(const QString& text);

// ---- Matching against the snapshot (lists of records) ----
struct LineProduct {
    QString productRef;
    QString sku;
    QString barcode;
    QString name;
};
// The first product, in list order, that matches by reference, sku, a unit's barcode or name.
std::optional<Json> findProduct(const Json& products, const LineProduct& line);
// By normalised name; else the default warehouse, else the first; none without warehouses.
std::optional<Json> findWarehouse(const Json& warehouses, const QString& name);
// By normalised name; none when no account has it.
std::optional<Json> findParty(const Json& parties, const QString& name);
// By reference (when given) or normalised name, active or not.
std::optional<Json> findPaymentMethod(const Json& methods, const QString& clientRef, const QString& name);

// ---- References of imported records, the same for the same file ----
// The row's own reference, else a name-based one from the number; none without either.
std::optional<QString> invoiceReference(const QString& clientRefCell, const QString& ownerId, const QString& type,
                                        const QString& invoiceNumber);
struct PaymentReferenceInput {
    QString clientRefCell;
    QString ownerId;
    QString invoiceNumber;
    QString party;
    QString direction;
    QString date; // the cell as written
    double amount = 0;
    QString method;
    qsizetype row = 0; // among the table's data rows, blank rows counted
};
QString paymentReference(const PaymentReferenceInput& input);
QString paymentMethodReference(const std::optional<Json>& existing, const QString& clientRefCell,
                               const QString& ownerId, const QString& name);

} // namespace invoice_import

class StoreInvoiceImportMatching {
public:
    using Normalize = std::function<QString(const QString&)>;
    // Blank reference and name: the base unit, else the first. Otherwise the first unit matching
    // the reference or the name or code; none when nothing matches.
    static std::optional<Json> resolveUnit(const QString& unitRef, const QString& unitName, const Normalize& normalize,
                                           const Json& units);
    // The store holds an invoice of the type under the (normalised) number; never for no number.
    static bool hasDuplicateInvoice(const Json& invoices, const QString& type, const QString& normalizedNumber,
                                    const Normalize& normalize);
};

} // namespace pelvora
