#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QToolButton;

namespace pelvora {

class ApiService;
class LocationFormDialog;

// One location on the administrators' grid: name, type and address, status and activity pills,
// the linked and creating accounts, and square action buttons. An action that is not given has
// no button; a busy button spins and does not react.
class AdminLocationCard : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> edit;
        std::function<void()> remove;
        std::function<void()> openMap;
        std::function<void()> approve; // optional
        std::function<void()> reject;  // optional
    };
    AdminLocationCard(const Json& location, bool busy, bool deleteBusy, Actions actions, QWidget* parent = nullptr);
};

// The administrators' list of every supported location: create, edit, approve or reject a
// merchant's submission, delete. One moderation action at a time.
class AdminLocationsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-locations");

    explicit AdminLocationsScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    // ---- What the screen shows, for tests ----
    bool isLoading() const { return loading; }
    bool isPermitted() const { return permitted; }
    std::optional<QString> error() const
    {
        return errorText ? std::optional<QString>(ErrorMessageService::sanitize(*errorText)) : std::nullopt;
    }
    const JsonRecords& locations() const { return list; }
    const std::optional<QString>& busyId() const { return busy; }

    // ---- What the user does ----
    QCoro::Task<void> load();
    QCoro::Task<void> approveLocation(Json location);
    QCoro::Task<void> rejectLocation(Json location);
    QCoro::Task<void> deleteLocation(Json location);
    // None creates a new location.
    QCoro::Task<void> showLocationDialog(std::optional<Json> location);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Moderation { approve, reject, remove };
    QCoro::Task<void> moderate(Json location, Moderation action);
    static QCoro::Task<void> saveLocation(QPointer<LocationFormDialog> dialog, QPointer<AdminLocationsScreen> screen,
                                          std::optional<QString> id);
    void rebuild();
    QWidget* buildListPage();

    std::shared_ptr<ApiService> api;
    JsonRecords list;
    bool loading = true;
    bool permitted = false;
    bool started = false;
    std::optional<ErrorValue> errorText;
    std::optional<QString> busy;

    QStackedLayout* stack = nullptr;
    QPointer<QWidget> shownPage;
    PageRedraw redraw{this, [this] { rebuild(); }};
};

} // namespace pelvora
