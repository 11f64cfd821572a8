#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"
#include "app/locations/public_stores.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace pelvora {

class ApiService;
class ClockTimer;
class PageScaffold;

// The buyer's side of the merchants' public stores: the stores a merchant shows to the public,
// one store's products into a cart bounded by each product's available quantity, the order sent
// to the merchant, and the buyer's orders until receipt is confirmed. Nothing is stored.
class PublicStoresScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/public-stores");
    static constexpr std::chrono::milliseconds searchDelay{350};

    explicit PublicStoresScreen(QWidget* parent = nullptr);
    ~PublicStoresScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    // ---- What the screen shows, for tests ----
    bool isStoresLoading() const { return storesLoading; }
    bool isProductsLoading() const { return productsLoading; }
    bool isSubmitting() const { return submitting; }
    // The load's error as shown now, in the language shown.
    std::optional<QString> error() const;
    const QString& query() const { return queryText; }
    const JsonRecords& stores() const { return storeItems; }
    const std::optional<Json>& selectedStore() const { return selected; }
    const JsonRecords& products() const { return productItems; }
    const JsonRecords& orders() const { return orderItems; }
    const public_stores::Cart& cart() const { return cartItems; }
    QLineEdit* searchField() const { return search; }
    int completedLoads() const { return loadsDone; }

    // ---- What the user does ----
    QCoro::Task<void> load();
    QCoro::Task<void> loadStores(bool showLoading = true);
    QCoro::Task<void> openStore(Json store);
    void backToStores();
    void setQuantity(const Json& product, double quantity);
    QCoro::Task<void> submitOrder();
    QCoro::Task<void> receiveOrder(QString orderId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> loadBuyerOrders();
    void searchChanged(const QString& text);
    void refresh();
    bool canView() const;
    bool canBuy() const;
    void rebuild();
    QWidget* buildHeader();
    QWidget* buildStores();
    QWidget* buildOrdersPanel();
    QWidget* buildProducts();
    QWidget* storeCard(const Json& store);
    QWidget* productCard(const Json& product);
    QWidget* cartSummary();
    void snack(const QString& text);

    std::shared_ptr<ApiService> api;
    bool storesLoading = true;
    bool productsLoading = false;
    bool submitting = false;
    bool started = false;
    int loadsDone = 0;
    QString queryText;
    // Kept as it came and worded when shown, so a change of language words it again.
    std::optional<ErrorValue> loadError;
    std::optional<Json> user;
    JsonRecords storeItems;
    std::optional<Json> selected;
    JsonRecords productItems;
    JsonRecords orderItems;
    public_stores::Cart cartItems;
    std::optional<bool> ordersExpanded;

    ClockTimer* searchTimer = nullptr;
    PageScaffold* page = nullptr;
    QWidget* searchRow = nullptr;
    QLineEdit* search = nullptr;
    QVBoxLayout* topLayout = nullptr;
    QVBoxLayout* bottomLayout = nullptr;
    QPointer<QWidget> topWidget;
    QPointer<QWidget> bottomWidget;
    PageRedraw redraw{this, [this] { rebuild(); }};
};

} // namespace pelvora
