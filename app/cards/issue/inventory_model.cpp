/*
 * Loads the inventory in one coroutine: it resolves the user and the rights, checks the
 * connection, fetches from one of three sources and then replaces the published state in one go.
 * Listeners hear changed() when a load starts and again when it ends, and read the public fields
 * then. Filters and page are inputs that must be set before load() is called.
 */
#include "app/cards/issue/inventory_model.h"

#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/base/async.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/services/connectivity_service.h"

#include <stdexcept>

namespace pelvora {

InventoryModel::InventoryModel(QObject* parent) : QObject(parent) {}

QString InventoryModel::formatDate(const std::optional<QDate>& date)
{
    return date ? date->toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Blank and unreadable are kept apart: blank means no limit, while a bad number throws. Inside
// load() that exception ends the load before the administrator request is sent, so a mistyped
// limit is not silently ignored.
std::optional<double> InventoryModel::parseValueFilter(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<double> value = json::parseDouble(text.trimmed());
    if (!value)
        throw std::invalid_argument("not a number: " + text.toStdString());
    return value;
}

QCoro::Task<void> InventoryModel::load()
{
    LiveGuard self(this);
    // Only an empty list shows as loading; a refresh leaves the present cards on display.
    loading = cards.isEmpty();
    emit changed();
    // Kept as a copy because the page field can change during the waits below, and the answer has
    // to be compared with the page that was requested.
    const int asked = page;
    try {
        AuthService auth;
        const std::optional<Json> user = co_await auth.currentUser();
        if (!self)
            co_return;
        const AppPermissions permissions = AppPermissions::fromUser(user);
        // Either right is enough for the administrator view, which also opens the inventory
        // without the ordinary viewing right.
        const bool admin = permissions.canManageUsers() || permissions.canManageCardPrintRequests();
        const bool monitor = permissions.canMonitorOfflineCards();
        if (!permissions.canViewInventory() && !admin) {
            access = false;
            loading = false;
            emit changed();
            co_return;
        }
        const QString userId = user ? json::qtext(json::find(*user, "id")).value_or(QString()) : QString();
        const bool online = co_await ConnectivityService::instance().checkNow();
        if (!self)
            co_return;

        const OfflineCardService store;
        QList<VirtualCard> list;
        Json pagination = Json::object();
        Json summary = Json::object();
        QStringList revealed;
        bool fromCache = false;
        // The stored copy serves only a known, ordinary user without a connection. Administrators,
        // and users without an id, go to the server even then.
        if (!admin && !userId.isEmpty() && !online) {
            const QList<VirtualCard> cached = co_await store.getCachedCards(userId);
            revealed = co_await store.getRevealedCards(userId);
            for (const VirtualCard& card : cached)
                if (card.status == statusFilter)
                    list.append(card);
            // The stored copy is one single page. With 30 cached cards of which 12 match the
            // status, total is 12 and the summary total 30.
            pagination = Json{{"lastPage", 1}, {"currentPage", 1}, {"total", list.size()}};
            summary = Json{{"total", cached.size()}};
            fromCache = true;
        } else if (admin) {
            ApiService api;
            const AdminCardPage answer = co_await api.getAdminCards(
                asked, adminPageSize, cardStatusName(statusFilter), issuerFilter.trimmed(), parseValueFilter(minimumValue),
                parseValueFilter(maximumValue), formatDate(issuedFrom), formatDate(issuedTo));
            list = answer.cards;
            pagination = answer.pagination;
            summary = answer.summary;
        } else {
            ApiService api;
            const CardListPage answer = co_await api.getMyCards(asked, merchantPageSize, cardStatusName(statusFilter));
            list = answer.cards;
            pagination = answer.pagination;
            summary = answer.summary;
            if (!userId.isEmpty()) {
                // The page shown becomes the offline copy; its age stays that of the last
                // synchronisation, so a page never renews an expired copy.
                co_await store.cacheShownCards(list, userId);
                co_await store.syncRevealedCards(userId, list);
                // Read after the sync so that the list reflects its outcome.
                revealed = co_await store.getRevealedCards(userId);
            }
        }
        if (!self)
            co_return;
        // Stays empty for users who may not monitor, which also clears an overview left from an
        // earlier load.
        std::optional<OfflineCardOverview> followUp;
        if (!userId.isEmpty() && monitor) {
            followUp = co_await store.offlineOverview(userId);
            if (!self)
                co_return;
        }

        const int last = int(json::toInt(json::find(pagination, "lastPage")).value_or(1));
        int current = int(json::toInt(json::find(pagination, "currentPage")).value_or(1));
        // std::clamp needs its upper bound to be no lower than the lower one, so a last page below
        // 1 is handled first.
        current = last < 1 ? 1 : std::clamp(current, 1, last);
        // The list may have shrunk: asking for page 5 when 3 is the last loads page 3 instead, and
        // nothing from this pass is published. A last page of 0 means an empty result and must not
        // trigger another load.
        if (last > 0 && last < asked) {
            page = last;
            co_await load();
            co_return;
        }
        // No wait occurs from here to changed(), so listeners cannot see new rights beside old
        // cards.
        access = true;
        mayRequestPrinting = permissions.canRequestCardPrinting();
        mayPrint = permissions.canPrintCards();
        mayDelete = permissions.canDeleteCards();
        adminMode = admin;
        mayMonitorOfflineCards = monitor;
        cards = list;
        page = current;
        lastPage = last;
        total = json::toInt(json::find(pagination, "total")).value_or(list.size());
        // Falls back from the summary to the page total, then to the number of cards loaded.
        summaryTotal = json::toInt(json::find(summary, "total"))
                           .value_or(json::toInt(json::find(pagination, "total")).value_or(list.size()));
        offline = fromCache;
        revealedBarcodes = revealed;
        overview = followUp;
        revealedCount = int(revealed.size());
        loading = false;
        emit changed();
    } catch (...) {
        // A failure can also arrive after a wait, so the model's existence is checked again before
        // loading is reset.
        if (!self)
            co_return;
        loading = false;
        emit changed();
    }
}

} // namespace pelvora
