/*
 * Loads the stored user, the print requests, the fees and the card usage report, and searches for
 * users to pick as recipients. load() publishes the stored user early, then replaces the state in
 * one go once the requests, the refreshed user and the fees have all arrived, and leaves the usage
 * report to follow on its own. Coroutines that touch members after a wait check a LiveGuard first,
 * because their object may be gone by then. Listeners learn of new state through changed(),
 * emitted after the fields are set.
 */
#include "app/cards/issue/card_print_requests_model.h"

#include "app/base/async.h"
#include "app/services/error_hooks.h"

#include <QColor>

namespace pelvora {

namespace {

QString idOf(const Json& user) { return json::qtext(json::find(user, "id")).value_or(QString()); }

bool allowsPrinting(const std::optional<Json>& user)
{
    return AppPermissions::fromUser(user).canRequestCardPrinting();
}

} // namespace

CardPrintRequestsModel::CardPrintRequestsModel(QObject* parent) : QObject(parent) {}

// Static, with the service passed by value: the coroutine keeps the client alive without needing
// the model. A failure becomes an empty object, so missing fees do not fail load().
QCoro::Task<Json> CardPrintRequestsModel::feesOrEmpty(std::shared_ptr<ApiService> service)
{
    try {
        co_return co_await service->getFeeSettings();
    } catch (...) {
        co_return Json::object();
    }
}

QCoro::Task<std::optional<Json>> CardPrintRequestsModel::refreshAndReadCurrentUser()
{
    LiveGuard self(this);
    std::optional<Json> stored = co_await auth.currentUser();
    if (!self)
        co_return stored;
    bool refreshed = false;
    bool failed = false;
    try {
        refreshed = co_await auth.tryRefreshCurrentUser();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return stored;
    // Reads again after a successful refresh, or when the refresh threw and the first read found
    // nobody. If a user was stored and the refresh threw or returned false, the first reading is
    // the answer.
    if (refreshed || (failed && !stored))
        stored = co_await auth.currentUser();
    co_return stored;
}

QCoro::Task<CardPrintRequestsModel::LoadOutcome> CardPrintRequestsModel::load()
{
    LiveGuard self(this);
    firstLoad = true;
    listLoading = true;
    emit changed();
    bool hadStoredUser = false;
    try {
        const std::optional<Json> stored = co_await auth.currentUser();
        if (!self)
            co_return LoadOutcome{};
        // Kept for the catch block, which reports a failure only when there was no stored user to
        // show.
        hadStoredUser = stored.has_value();
        if (stored) {
            user = stored;
            mayRequestPrinting = allowsPrinting(stored);
            firstLoad = false;
            emit changed();
        }
        // The three requests run together.
        const std::shared_ptr<ApiService> client = service;
        QCoro::Task<Json> requestsTask = client->getMyCardPrintRequests();
        QCoro::Task<std::optional<Json>> userTask = refreshAndReadCurrentUser();
        QCoro::Task<Json> feesTask = feesOrEmpty(client);
        // A QCoro task starts when it is created, so awaiting the three in turn still lets them
        // overlap. If this one throws, the catch block runs before any assignment below, and the
        // earlier requests and fees stay in place.
        const Json answer = co_await std::move(requestsTask);
        if (!self)
            co_return LoadOutcome{};
        const std::optional<Json> refreshed = co_await std::move(userTask);
        if (!self)
            co_return LoadOutcome{};
        const Json fees = co_await std::move(feesTask);
        if (!self)
            co_return LoadOutcome{};

        QList<Json> loaded;
        if (const Json* list = json::find(answer, "requests"); list && list->is_array())
            for (const Json& record : *list)
                if (record.is_object())
                    loaded.append(record);
        requests = loaded;
        user = refreshed;
        feeSettings = fees.is_object() ? fees : Json::object();
        // Emptied here so that old figures do not stand beside the new list; the detached call
        // below fills it and emits changed() again.
        usageReport = Json::object();
        mayRequestPrinting = allowsPrinting(refreshed);
        firstLoad = false;
        listLoading = false;
        emit changed();
        ErrorHooks::detach(loadUsageReport(AppPermissions::fromUser(refreshed)));
        co_return LoadOutcome{};
    } catch (...) {
        if (!self)
            co_return LoadOutcome{};
        firstLoad = false;
        listLoading = false;
        emit changed();
        co_return LoadOutcome{hadStoredUser ? nullptr : std::current_exception()};
    }
}

QCoro::Task<void> CardPrintRequestsModel::loadUsageReport(AppPermissions permissions)
{
    if (!permissions.canRequestCardPrinting() && !permissions.canIssueCards() && !permissions.canViewInventory())
        co_return;
    LiveGuard self(this);
    Json report = Json::object();
    try {
        const std::shared_ptr<ApiService> client = service;
        report = co_await client->getMyIssuedCardUsageReport(8, QStringLiteral("all"), 1);
    } catch (...) {
        report = Json::object();
    }
    if (!self)
        co_return;
    usageReport = report.is_object() ? report : Json::object();
    emit changed();
}

QString CardPrintRequestsModel::statusLabelKey(const QString& status)
{
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("pending_review"), QStringLiteral("035")}, {QStringLiteral("approved"), QStringLiteral("036")},
        {QStringLiteral("printing"), QStringLiteral("037")},       {QStringLiteral("ready"), QStringLiteral("038")},
        {QStringLiteral("completed"), QStringLiteral("039")},      {QStringLiteral("rejected"), QStringLiteral("040")}};
    // "ready" gives the key ending in 038, while an unlisted status such as "paused" comes back
    // unchanged. Callers compare the result with the status to tell a key from plain text.
    for (const auto& [name, number] : labels)
        if (name == status)
            return QStringLiteral("screens_card_print_requests_screen.") + number;
    return status;
}

QColor CardPrintRequestsModel::statusColor(const QString& status)
{
    if (status == QLatin1String("approved"))
        return QColor(0x0F, 0x76, 0x6E);
    if (status == QLatin1String("printing"))
        return QColor(0xB4, 0x53, 0x09);
    if (status == QLatin1String("ready") || status == QLatin1String("completed"))
        return QColor(0x16, 0xA3, 0x4A);
    if (status == QLatin1String("rejected"))
        return QColor(0xDC, 0x26, 0x26);
    // "pending_review" and any unlisted status share this grey.
    return QColor(0x64, 0x74, 0x8B);
}

PrintTargetUsersSearch::PrintTargetUsersSearch(QList<Json> chosenUsers, QObject* parent)
    : QObject(parent), chosen(std::move(chosenUsers))
{
}

QCoro::Task<void> PrintTargetUsersSearch::search(QString text)
{
    LiveGuard self(this);
    searching = true;
    emit changed();
    QList<Json> found;
    const QString query = text.trimmed();
    // Blank text asks nothing and empties the results without waiting.
    if (!query.isEmpty()) {
        try {
            const std::shared_ptr<ApiService> client = service;
            found = co_await client->searchUsers(query);
        } catch (...) {
            found.clear();
        }
        if (!self)
            co_return;
    }
    // No answer is dropped: the one that arrives last stays on the page.
    results = found;
    searching = false;
    emit changed();
}

bool PrintTargetUsersSearch::isSelected(const Json& user) const
{
    // Users are compared by id alone, so two records of one user with different other fields count
    // as the same choice.
    const QString id = idOf(user);
    return std::any_of(chosen.cbegin(), chosen.cend(), [&id](const Json& c) { return idOf(c) == id; });
}

void PrintTargetUsersSearch::toggle(const Json& user, bool ticked)
{
    if (!ticked) {
        remove(idOf(user));
        return;
    }
    if (!isSelected(user)) {
        chosen.append(user);
        emit changed();
    }
}

void PrintTargetUsersSearch::remove(const QString& id)
{
    chosen.removeIf([&id](const Json& c) { return idOf(c) == id; });
    // Emitted even when no entry matched, whereas ticking a user who is already chosen emits
    // nothing.
    emit changed();
}

} // namespace pelvora
