#pragma once

#include "app/base/json.h"

#include "support/fake_service.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <ostream>
#include <optional>

namespace pelvora {
class Navigator;
}

namespace pelvora::test {

// One row of the table over the route table: a route opened in the composed program as a user of
// these rights, the page its screen pushes, a field typed into, the screen's main action started with
// its answer held, the language switched both ways, the answer let go, then the action finished.
// Rows of each feature live in a file of their own in this folder and add themselves to the table.
struct RouteRow {
    QString name;  // what the row is called in failures (defaults to the route)
    QString route;
    QVariantMap arguments{};
    Json permissions = Json::object(); // the signed-in user's
    Json userExtra = Json::object();   // other fields of the user (role, fullName...)
    // Answers the screen's loads before it opens.
    std::function<void(FakeService& service)> arrange{};
    // Opens what the screen pushes (a chat, a form, a details page) and returns the page the rest of
    // the row works on, or null when it did not open; unset: the screen itself.
    std::function<QWidget*(QWidget* screen, Navigator* navigator)> pushPage{};
    // The field typed into, by object name (of the field or of a holder of it); empty: the first
    // editable line or text box of the page. No field at all: nothing is typed.
    QString field{};
    bool typeNothing = false;
    struct Action {
        QByteArray method;
        QString path;                       // the request the action sends, held until released
        FakeResponse answer;                // what the service then answers
        std::function<void(QWidget* page)> start;  // press what starts it
        std::function<void(QWidget* page)> finish; // what the user does after the answer (may be unset)
        // The result is shown, in the language `english` says (its own words, not the service's).
        std::function<bool(QWidget* page, bool english)> resultShown;
    };
    std::optional<Action> action{};
    // Set where the row's answers hold no Arabic: then in English the page shows Arabic letters only
    // in these texts (fixed Arabic by design). A caption written as a plain Arabic literal is neither
    // a table's key nor an inline pair, and only this finds it.
    std::optional<QStringList> arabicInEnglish{};
};

QList<RouteRow>& routeRows();
void PrintTo(const RouteRow& row, std::ostream* out);

// `static AddRouteRows rows({...});` in a file of this folder.
struct AddRouteRows {
    explicit AddRouteRows(QList<RouteRow> rows) { routeRows().append(std::move(rows)); }
};

} // namespace pelvora::test
