/*
 * Derives what the inventory shows from the state that InventoryModel::load() leaves behind: the
 * order of rows, the menu entries, the labels and the offline figures. It also turns typed or
 * picked input into filter dates and a creation request. The functions hold no state and build no
 * widgets; results are returned, except that applyPickedDate() changes the dates passed to it.
 */
#include "app/cards/issue/inventory_rules.h"

#include "app/api/currency_formatter.h"
#include "app/base/json.h"
#include "app/cards/issue/inventory_model.h"
#include "app/core/app_localizer.h"

namespace pelvora::inventory_rules {

namespace {

// Builds a translation key from its last part: "005" becomes "screens_inventory_screen.005".
QString key(const char* number) { return QStringLiteral("screens_inventory_screen.") + QLatin1String(number); }

// A missing entry and a blank one both come back as an empty string, so callers need only one test
// before using a fallback.
QString trimmedText(const Json& map, const char* name)
{
    return json::qtext(json::find(map, name)).value_or(QString()).trimmed();
}

} // namespace

// The order of the appends is the order on screen. Two cards for an ordinary online user with no
// extra rights give card 0, card 1 and pagination. Card rows carry an index into state.cards, so
// the rows must be rebuilt whenever that list changes.
QList<Row> listRows(const InventoryModel& state)
{
    QList<Row> rows;
    if (state.offline)
        rows.append({RowKind::offlineBanner});
    // The model may hold an overview for an administrator too, but the administrator view leaves
    // the panel out.
    if (state.mayMonitorOfflineCards && state.overview && !state.adminMode)
        rows.append({RowKind::offlineFollowup});
    if (state.adminMode)
        rows.append({RowKind::adminActions});
    if (!state.adminMode && state.mayPrint && !printableCards(state.cards).isEmpty())
        rows.append({RowKind::userPrintAction});
    // An empty list ends here, so the pagination row appears only below cards.
    if (state.cards.isEmpty()) {
        rows.append({RowKind::empty});
        return rows;
    }
    for (int i = 0; i < state.cards.size(); ++i)
        rows.append({RowKind::card, i});
    rows.append({RowKind::pagination});
    return rows;
}

QList<VirtualCard> printableCards(const QList<VirtualCard>& cards)
{
    QList<VirtualCard> unused;
    for (const VirtualCard& card : cards)
        if (card.status == CardStatus::unused)
            unused.append(card);
    return unused;
}

// The entries are fixed identifiers, not display text, and their order is the menu order. An
// administrator with the print right gets print, transfer and admin_delete on an unused card, but
// only transfer on a used one. canDelete matters only outside the administrator view.
QStringList menuEntries(const VirtualCard& card, bool canPrint, bool canDelete, bool adminMode)
{
    const bool unused = card.status == CardStatus::unused;
    QStringList entries;
    if (canPrint && unused)
        entries.append(QStringLiteral("print"));
    if (!adminMode && canDelete && unused)
        entries.append(QStringLiteral("delete"));
    if (adminMode)
        entries.append(QStringLiteral("transfer"));
    if (adminMode && unused)
        entries.append(QStringLiteral("admin_delete"));
    return entries;
}

// The card type is tested before the scope, so a delivery card limited to a branch is still
// labelled as delivery.
QString kindLabel(const VirtualCard& card, const AppLocalizer& texts)
{
    if (card.cardType == QLatin1String("delivery"))
        return texts.tr(QStringLiteral("shared.delivery_card_label"));
    if (card.cardType == QLatin1String("appointment"))
        return texts.text(QStringLiteral("تذكرة موعد"), QStringLiteral("Appointment ticket"));
    if (card.cardType == QLatin1String("queue"))
        return texts.text(QStringLiteral("تذكرة طابور"), QStringLiteral("Queue ticket"));
    // Normalised for the place scopes below: " Branch " matches "branch".
    const QString scope = card.visibilityScope.trimmed().toLower();
    if (card.cardType == QLatin1String("single_use") || scope == QLatin1String("location") ||
        scope == QLatin1String("place") || scope == QLatin1String("branch") || scope == QLatin1String("specific"))
        return texts.tr(QStringLiteral("screens_scan_card_screen.065"));
    if (card.visibilityScope == QLatin1String("restricted"))
        return texts.tr(QStringLiteral("screens_scan_card_screen.066"));
    return texts.tr(QStringLiteral("screens_scan_card_screen.067"));
}

// Works from the type text alone, without a scope, and ignores case and outer spaces. An unknown
// or empty type ends as a balance card.
QString rawCardTypeLabel(const QString& type, const AppLocalizer& texts)
{
    const QString code = type.trimmed().toLower();
    if (code == QLatin1String("delivery"))
        return texts.tr(QStringLiteral("shared.delivery_card_label"));
    if (code == QLatin1String("appointment"))
        return texts.text(QStringLiteral("تذكرة موعد"), QStringLiteral("Appointment ticket"));
    if (code == QLatin1String("queue"))
        return texts.text(QStringLiteral("تذكرة طابور"), QStringLiteral("Queue ticket"));
    if (code == QLatin1String("single_use"))
        return texts.text(QStringLiteral("بطاقة دخول"), QStringLiteral("Entry card"));
    return texts.tr(QStringLiteral("shared.balance_card_label"));
}

// A ticket without a price is headed by its kind; one with a value above zero shows the amount, as
// other cards do even at zero.
QString headline(const VirtualCard& card, const AppLocalizer& texts)
{
    if (card.value <= 0 && card.isQueueTicket())
        return texts.text(QStringLiteral("تذكرة طابور"), QStringLiteral("Queue ticket"));
    if (card.value <= 0 && card.isAppointment())
        return texts.text(QStringLiteral("تذكرة موعد"), QStringLiteral("Appointment ticket"));
    return CurrencyFormatter::ils(card.value);
}

// For 40 cards on the second of four pages the English text reads "40 card • page 2 of 4".
QString pagingText(std::int64_t total, int page, int lastPage, const AppLocalizer& texts)
{
    return QString::number(total) + QLatin1Char(' ') + texts.text(QStringLiteral("بطاقة"), QStringLiteral("card")) +
           QStringLiteral(" • ") + texts.text(QStringLiteral("صفحة"), QStringLiteral("page")) + QLatin1Char(' ') +
           QString::number(page) + QLatin1Char(' ') + texts.text(QStringLiteral("من"), QStringLiteral("of")) +
           QLatin1Char(' ') + QString::number(lastPage);
}

// pageSize must be the size the page was fetched with, or the range shifts. Page 3 with size 12
// and 5 cards shown starts at 2 * 12 + 1 = 25 and ends at 29.
QString rangeText(int page, int pageSize, int shown, std::int64_t total, const AppLocalizer& texts)
{
    // Without this test an empty first page would read "1 - 0".
    if (shown == 0)
        return texts.text(QStringLiteral("لا توجد بطاقات ضمن هذا القسم"), QStringLiteral("No cards in this section"));
    const int first = (page - 1) * pageSize + 1;
    const int last = first + shown - 1;
    return texts.text(QStringLiteral("عرض"), QStringLiteral("Showing")) + QLatin1Char(' ') + QString::number(first) +
           QStringLiteral(" - ") + QString::number(last) + QLatin1Char(' ') +
           texts.text(QStringLiteral("من"), QStringLiteral("of")) + QLatin1Char(' ') + QString::number(total);
}

QString statusLabel(CardStatus status, const AppLocalizer& texts)
{
    // Having no default branch lets compilers warn when a new status is added without a case here.
    switch (status) {
    case CardStatus::unused:
        return texts.tr(key("005"));
    case CardStatus::used:
        return texts.tr(key("006"));
    case CardStatus::archived:
        break;
    }
    return texts.tr(key("007"));
}

QString footerDate(const DateTime& time)
{
    const QDate date = toQDateTime(time).date();
    // Day, month, year without zero padding, so the fifth of March starts with 5/3.
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString localDateTime(const std::optional<DateTime>& time)
{
    if (!time)
        return QStringLiteral("-");
    const QDateTime moment = toQDateTime(*time);
    // A time can be present and still not form a valid date; both cases show "-" rather than an
    // empty text.
    if (!moment.isValid())
        return QStringLiteral("-");
    return moment.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString localDateTime(const QString& isoText) { return localDateTime(parseIso(isoText.trimmed())); }

// The end picker opens on the chosen end date, or on the start date while no end is set. Today is
// used only when the selected date is missing.
QDate initialPickDate(bool isFrom, const std::optional<QDate>& from, const std::optional<QDate>& to, const QDate& today)
{
    const std::optional<QDate> start = (isFrom || !to) ? from : to;
    return start.value_or(today);
}

void applyPickedDate(bool isFrom, const QDate& picked, std::optional<QDate>& from, std::optional<QDate>& to)
{
    if (!isFrom) {
        to = picked;
        return;
    }
    from = picked;
    // A start moved past the end drags the end along: with an end on the 10th, picking the 15th as
    // start sets both to the 15th.
    if (to && *to < picked)
        to = picked;
}

// Unreadable input is replaced, not reported: "abc" as value gives 0, a blank count gives 1 and a
// blank type gives "standard". Numbers that parse are passed on without a range check.
CreateRequest createRequest(const QString& valueText, const QString& countText, const QString& cardType)
{
    CreateRequest request;
    request.value = json::parseDouble(valueText.trimmed()).value_or(0);
    request.quantity = int(json::parseInt(countText.trimmed().toStdString()).value_or(1));
    request.cardType = cardType.trimmed().isEmpty() ? QStringLiteral("standard") : cardType.trimmed();
    return request;
}

Followup followup(const std::optional<OfflineCardOverview>& overview, int revealedCount, const AppLocalizer& texts)
{
    Followup figures;
    figures.revealed = revealedCount;
    // Without an overview only the revealed count is filled in, since it comes from the caller.
    if (!overview)
        return figures;
    const Json& settings = overview->settings.toJson();
    figures.saved = overview->cachedCount;
    figures.awaiting = overview->summary.count;
    figures.pendingAmount = overview->summary.amount;
    // A setting that is absent becomes 0, and the panel prints that number.
    figures.maxPendingCount = json::toInt(json::find(settings, "maxPendingCount")).value_or(0);
    figures.syncIntervalMinutes = json::toInt(json::find(settings, "syncIntervalMinutes")).value_or(0);
    figures.lastSyncAt = trimmedText(settings, "lastSyncAt");
    figures.lastSyncSource = trimmedText(settings, "lastSyncSource");
    const Json& unknown = overview->unknownLookups;
    // Counts the whole list, while the loop below keeps the first three: seven unknown cards give
    // the figure 7 and three alerts. Anything but an array counts as none, since the size of an
    // object would be its number of keys.
    figures.unknown = unknown.is_array() ? std::int64_t(unknown.size()) : 0;
    for (std::size_t i = 0; unknown.is_array() && i < unknown.size() && i < 3; ++i) {
        const QString barcode = trimmedText(unknown[i], "barcode");
        const QString message = trimmedText(unknown[i], "message");
        figures.alerts.append({barcode.isEmpty() ? QStringLiteral("-") : barcode,
                               message.isEmpty() ? texts.text(QStringLiteral("بانتظار التحقق عند توفر الإنترنت."),
                                                              QStringLiteral("Awaiting verification when internet is available."))
                                                 : message});
    }
    const Json& history = overview->history;
    // Takes the first three entries in stored order, without sorting.
    for (std::size_t i = 0; history.is_array() && i < history.size() && i < 3; ++i) {
        const QString barcode = trimmedText(history[i], "barcode");
        QString text = trimmedText(history[i], "message");
        // The text falls back from the message to the status and then to a fixed sentence, so no
        // row is left blank.
        if (text.isEmpty())
            text = trimmedText(history[i], "status");
        if (text.isEmpty())
            text = texts.text(QStringLiteral("تمت مزامنة نشاط أوفلاين."), QStringLiteral("Offline activity synced."));
        // An entry without a barcode is titled as a batch.
        figures.history.append(
            {barcode.isEmpty() ? texts.text(QStringLiteral("دفعة مزامنة"), QStringLiteral("Sync batch")) : barcode, text});
    }
    return figures;
}

} // namespace pelvora::inventory_rules
