#pragma once

#include "app/base/json.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class QWidget;

namespace pelvora {

// The rules of the administrators' customer list and its cards, without widgets.
namespace customer_list {

// One page of the customer answer; every key may be missing.
struct Page {
    QList<Json> customers;
    Json summary = Json::object();
    int currentPage = 1; // clamped into 1..lastPage
    int lastPage = 1;
};
Page read(const Json& answer);

// `customersCount`, else `totalCustomers`, else the customers on the page shown.
qint64 customerCount(const Json& summary, qsizetype shown);
// A summary amount; absent or unreadable counts as 0.
double summaryAmount(const Json& summary, const char* key);

// The card's texts.
QString contactLine(const Json& customer);
bool isAdminAccount(const Json& customer);
QString verificationStatus(const Json& customer); // "approved", "pending" or "unverified"
// Year/month/day hours:minutes in local time; "-" when the text is no date and time.
QString formatCreatedAt(const Json& customer);
// Balance colour: teal above 0, amber below, ink at 0.
QColor balanceColor(double balance);

// Why a new user cannot be created from these entries (the key of the message under
// screens_admin_customers_screen), or none: the username is taken trimmed and lower-cased, the
// phone already normalised with its dial code.
std::optional<QString> creationProblem(const QString& username, const QString& phone);

// The question before a one-time code is sent: the same Arabic text in both languages.
QString otpQuestionText();

// The ids of the customers one credential action is being run for. A second request for a
// customer still being served is refused; the end of one request frees only its own customer.
class InFlight {
public:
    bool begin(const QString& id);
    void end(const QString& id) { ids.remove(id); }
    bool contains(const QString& id) const { return ids.contains(id); }

private:
    QSet<QString> ids;
};

} // namespace customer_list
} // namespace pelvora
