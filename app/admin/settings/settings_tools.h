#pragma once

// The rules of the editor's live tools (message gateway, prepaid payments report, external card
// store catalogue), as plain functions the tabs show and the tests check.

#include "app/base/json.h"
#include "app/core/error_message_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <exception>

#include <QColor>
#include <QString>

class QWidget;

namespace pelvora::settings_tools {

// The error alert under a title of its own. The options are built here, inside the coroutine: a
// braced options temporary in the caller's co_await expression is destroyed twice by g++ 12.
QCoro::Task<void> showErrorTitled(QPointer<QWidget> context, ErrorValue error, QString title);

// Whether the signed-in user may manage the system settings: the user in memory, else the stored one.
QCoro::Task<bool> canManageSystemSettings();

// A request's reply, or its failure.
struct Captured {
    Json reply;
    std::exception_ptr failure;
};
QCoro::Task<Captured> capture(QCoro::Task<Json> request);

// ---- Message gateway ----
// The Arabic status of one WhatsApp token; the first rule that matches wins: stopped by hand,
// stopped by the service, then its last health check.
QString channelStatusLabel(const Json& channel);
// Teal for healthy or enabled, amber for not checked, red for everything else.
QColor channelStatusColor(const QString& label);
// "MM/dd HH:mm" in local time; "—" for nothing; a text that is no time as it is.
QString shortDateTime(const Json* value);
// A counter as received, 0 when missing.
QString counter(const Json& object, std::initializer_list<const char*> path);

// ---- Prepaid payments report ----
// Buyer " ← " merchant, "-" for a missing name.
QString paymentParties(const Json& payment);
// The note, " · " and the time; the time alone without a note.
QString paymentDetails(const Json& payment);
double amountOf(const Json& object, const char* key);

// ---- External card store ----
struct CatalogCounts {
    int categories = 0;
    int cards = 0;
    int hidden = 0;      // hidden categories and hidden cards
    int unavailable = 0; // cards shown as unavailable
};
CatalogCounts countCatalog(const QList<Json>& categories, const QList<Json>& cards);
// "$" and 4 decimals when available with an amount; otherwise the unavailable text and the error.
QString providerBalanceText(const Json& balance);
// The key of a catalogue item: a card's EAN, a category's id, as text.
QString catalogKey(const Json& item, bool card);
int sortOrderOf(const Json& item);
// A typed whole number, 0 when it is not one.
int wholeNumberOrZero(const QString& text);

} // namespace pelvora::settings_tools
