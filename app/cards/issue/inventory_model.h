#pragma once

#include "app/api/virtual_card.h"
#include "app/cards/scan/offline_card_records.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

namespace pelvora {

// The state and load of the inventory of issued cards: who may see it, which list is fetched (the
// user's own cards, every card for administrators, or the offline card copy when the device is
// offline), how an online page is kept for offline use, and the offline follow-up overview. The
// inventory screen draws it and sets the filters and the page before running the load again.
class InventoryModel : public QObject {
    Q_OBJECT

public:
    explicit InventoryModel(QObject* parent = nullptr);

    QList<VirtualCard> cards;
    CardStatus statusFilter = CardStatus::unused;
    bool loading = true;
    bool access = false;
    bool mayRequestPrinting = false;
    bool mayPrint = false;
    bool mayDelete = false;
    bool adminMode = false;
    bool mayMonitorOfflineCards = false;
    int page = 1;
    int lastPage = 1;
    std::int64_t total = 0;
    std::int64_t summaryTotal = 0;
    bool offline = false;
    QStringList revealedBarcodes;
    std::optional<OfflineCardOverview> overview;
    int revealedCount = 0; // kept with the overview's settings
    QString issuerFilter;
    QString minimumValue;
    QString maximumValue;
    std::optional<QDate> issuedFrom;
    std::optional<QDate> issuedTo;

    static constexpr int merchantPageSize = 12;
    static constexpr int adminPageSize = 24;

    // Silent on failure: the previous list, counts and rights stay.
    QCoro::Task<void> load();
    // "" for none, else "yyyy-MM-dd".
    static QString formatDate(const std::optional<QDate>& date);
    // None for a blank text; throws std::invalid_argument for a text that is not a number.
    static std::optional<double> parseValueFilter(const QString& text);

signals:
    void changed();
};

} // namespace pelvora
