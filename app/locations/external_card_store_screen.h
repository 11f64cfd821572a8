#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"
#include "app/core/widgets/page_redraw.h"
#include "app/locations/external_card_store.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QLineEdit;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class ApiService;
class ClockTimer;
class PageScaffold;

// The buyer's side of the external digital-card store: the provider's catalogue level by level
// with a trail and a local search, one card bought at a time with the wallet after the transfer
// confirmation, and the purchases with their delivered card data. Nothing is stored.
class ExternalCardStoreScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/external-card-store");
    static constexpr std::chrono::milliseconds searchDelay{350};
    enum Tab { storeTab = 0, purchasesTab = 1 };

    explicit ExternalCardStoreScreen(QWidget* parent = nullptr);
    ~ExternalCardStoreScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    // ---- What the screen shows, for tests ----
    bool isLoading() const { return loading; }
    bool isCategoryLoading() const { return categoryLoading; }
    bool isOrdersLoading() const { return ordersLoading; }
    bool isPurchasing() const { return purchasing; }
    int tab() const { return selectedTab; }
    int currentCategoryId() const { return categoryId; }
    const std::optional<Json>& currentCategory() const { return category; }
    const JsonRecords& trail() const { return trailItems; }
    const QString& query() const { return queryText; }
    // The lists of the level as shown: filtered by the query.
    JsonRecords shownCategories() const;
    JsonRecords shownCards() const;
    const JsonRecords& orders() const { return orderItems; }
    const external_card_store::Pagination& pagination() const { return pages; }
    QLineEdit* searchField() const { return search; }

    // ---- What the user does ----
    QCoro::Task<void> load();
    void selectTab(int tab);
    QCoro::Task<void> openCategory(Json category);
    QCoro::Task<void> openTrailIndex(int index);
    QCoro::Task<void> goBackOneLevel();
    void goBackToRoot();
    QCoro::Task<void> loadOrders(std::optional<int> page = std::nullopt);
    QCoro::Task<void> purchase(Json card);
    QCoro::Task<void> showOrderDetails(Json order, Json details);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> loadCategoryCatalog(int id, std::optional<Json> target, JsonRecords newTrail, bool preserveScreen);
    QCoro::Task<void> loadCurrentCatalog();
    void searchChanged(const QString& text);
    void scheduleSearch();
    void clearSearchForNavigation();
    void showMessage(const QString& text, bool isError = false);
    // One page of the purchases and its pagination (the total is the page's count when the service gives none).
    void takeOrders(ExternalCardOrdersPage page);
    void rebuild();
    QWidget* buildTabs();
    QWidget* buildLevel();
    QWidget* buildTrail();
    QWidget* buildCategoriesSection(const JsonRecords& categories);
    QWidget* buildCardsSection(const JsonRecords& cards);
    QWidget* categoryTile(const Json& item);
    QWidget* cardTile(const Json& card);
    QWidget* buildOrders();
    QWidget* orderTile(const Json& order);

    std::shared_ptr<ApiService> api;
    bool loading = true;
    bool categoryLoading = false;
    bool ordersLoading = false;
    bool purchasing = false;
    bool suppressSearch = false;
    bool started = false;
    int selectedTab = storeTab;
    int categoryId = external_card_store::rootCategoryId;
    external_card_store::Pagination pages;
    JsonRecords rootCategories, rootCards;
    JsonRecords currentCategories, currentCards;
    JsonRecords orderItems;
    JsonRecords trailItems;
    std::optional<Json> category;
    QString queryText;

    ClockTimer* searchTimer = nullptr;
    PageScaffold* page = nullptr;
    QToolButton* refreshButton = nullptr;
    QStackedLayout* stack = nullptr;
    QWidget* tabsHolder = nullptr;
    QLineEdit* search = nullptr;
    QToolButton* clearSearch = nullptr;
    QVBoxLayout* levelLayout = nullptr;
    QPointer<QWidget> tabsWidget;
    QPointer<QWidget> levelWidget;
    PageRedraw redraw{this, [this] { rebuild(); }};
};

} // namespace pelvora
