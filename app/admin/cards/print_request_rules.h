#pragma once

#include "app/api/virtual_card.h"
#include "app/base/json.h"
#include "app/cards/issue/card_face.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace pelvora {

class AppLocalizer;

// What the administrators' print-request screen reads out of one request object, apart from its
// widgets: the workflow status and its chip, the buttons a card offers, the printable cards and
// the print design the merchant chose. No side effects.
namespace print_request_admin {

// The six workflow statuses, in the order the override dialog offers them.
const QStringList& workflowStatuses();
// The filter values: "all", the workflow statuses, then "archive".
const QStringList& filterValues();
// The text key naming a filter value or a workflow status.
QString statusTextKey(const QString& status);

// "status", or "pending_review" when missing.
QString statusOf(const Json& request);
// The chip: statusLabel, else status; the pending status reads as the short review text.
QString chipText(const Json& request, const AppLocalizer& texts);
QColor chipColor(const Json& request);
QString cardTypeLabel(const QString& cardType, const AppLocalizer& texts);

// The request's cards the sheet can print: the first non-empty card list among the known keys,
// its objects read as cards, those without a barcode left out.
QList<VirtualCard> printableCards(const Json& request);
// One card object as the card reader takes it, from camelCase or snake_case keys.
Json cardMap(const Json& card);
VirtualCard cardFromAny(const Json& card);
// The sheet's design from the request's print design; a design that is not an object throws.
// `productName` stands in for a request without a logo text or a requester's name.
CardDesignSettings designFromRequest(const Json& request, const QString& productName);

// Which buttons a request card shows, by name, in order ("print", "export", "override",
// "approve", "reject", "complete"), and whether the approval hint follows them.
struct CardActions {
    QStringList buttons;
    bool approvalHint = false;
};
CardActions actionsFor(const Json& request);

// The key a staff-created request is sent under stays while these values stay the same.
QString requestFingerprint(const QString& ownerId, const QString& chargeUserId, double value, int quantity,
                           const QString& cardType, const QString& notes);

} // namespace print_request_admin
} // namespace pelvora
