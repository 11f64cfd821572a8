#pragma once

#include "app/api/virtual_card.h"
#include "app/base/iso_time.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class ApiService;
class PageScaffold;
class PelveraButton;

// The merchant's subscription cards (route "/subscriptions"), soonest expiry first: filtered by
// state and text, renewed for 30, 90 or 365 days after the confirmation, and new ones issued
// through the card wizard preset to the subscription type.
class SubscriptionManagementScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/subscriptions");
    static inline const QString createCardRoute = QStringLiteral("/create-card");
    static constexpr int pageSize = 100;
    static constexpr qint64 expiringWithinSeconds = 2'592'000;

    explicit SubscriptionManagementScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    static bool isExpired(const VirtualCard& card, TimePoint now);
    static bool isExpiringSoon(const VirtualCard& card, TimePoint now);
    // The subscription cards among `cards`, by expiry, cards without one last.
    static QList<VirtualCard> subscriptionsOf(QList<VirtualCard> cards);
    // `filter` is "all", "active", "expiring" or "expired"; `query` as typed.
    static QList<VirtualCard> visible(const QList<VirtualCard>& cards, const QString& filter, const QString& query, TimePoint now);

    bool isLoading() const { return loading; }
    bool hasAccess() const { return access; }
    std::optional<QString> error() const
    {
        return errorText ? std::optional<QString>(ErrorMessageService::sanitize(*errorText)) : std::nullopt;
    }
    const QList<VirtualCard>& subscriptions() const { return list; }
    QList<VirtualCard> visibleSubscriptions() const;
    QLineEdit* searchField() const { return search; }
    void setStateFilter(const QString& filter);
    void toggleFilters();

    QCoro::Task<void> load();
    QCoro::Task<void> renew(VirtualCard card);
    QCoro::Task<void> createSubscription();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // The cards the state filter and the search let through, drawn again in place.
    void fillCards();
    void placeCreateButton();
    QWidget* buildFilters();
    QWidget* buildCard(const VirtualCard& card);
    QString text(const char* arabic, const char* english) const;

    std::shared_ptr<ApiService> api;
    QList<VirtualCard> list;
    bool loading = true;
    bool access = false;
    std::optional<ErrorValue> errorText;
    QString stateFilter = QStringLiteral("all");
    bool filtersShown = false;
    bool started = false;
    QPointer<QLineEdit> search;
    QPointer<QVBoxLayout> column;
    QPointer<QWidget> cardsBox;
    PageRedraw redraw{this, [this] { rebuild(); }};
    QPointer<QToolButton> filterButton;
    QPointer<QToolButton> refreshButton;
    QPointer<PelveraButton> createButton;
    QPointer<PageScaffold> frame;
};

} // namespace pelvora
