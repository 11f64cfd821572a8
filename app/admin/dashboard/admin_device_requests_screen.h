#pragma once

#include "app/api/api_service.h"
#include "app/base/json.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

class QStackedLayout;

namespace pelvora {

class PelveraButton;

// One pending device access request: who asked, from which device and when, with approve and
// reject. Busy shows both buttons spinning and disabled.
class AdminDeviceRequestCard : public QWidget {
    Q_OBJECT

public:
    AdminDeviceRequestCard(Json request, bool busy, std::function<void(bool approve)> onDecision,
                           QWidget* parent = nullptr);
    PelveraButton* approveButton() const { return approve; }
    PelveraButton* rejectButton() const { return reject; }

private:
    PelveraButton* approve = nullptr;
    PelveraButton* reject = nullptr;
};

// The administrators' queue of device access requests. One decision at a time.
class AdminDeviceRequestsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-device-requests");
    static QWidget* create(const QVariantMap& arguments);

    explicit AdminDeviceRequestsScreen(QWidget* parent = nullptr);

    const QList<Json>& requests() const { return list; }
    bool isLoading() const { return loading; }
    bool mayReview() const { return canReview; }
    std::optional<QString> error() const
    {
        return errorText ? std::optional<QString>(ErrorMessageService::sanitize(*errorText)) : std::nullopt;
    }
    std::optional<QString> busyId() const { return busy; }

    QCoro::Task<void> load();
    QCoro::Task<void> decide(Json request, bool approve);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* buildQueuePage();

    // Each request holds a copy, so closing the screen meanwhile frees nothing it still reads.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    QList<Json> list;
    bool loading = true;
    bool canReview = false;
    std::optional<ErrorValue> errorText;
    std::optional<QString> busy;
    bool started = false;
    QStackedLayout* stack = nullptr;
    QPointer<QWidget> shownPage;
    PageRedraw redraw{this, [this] { rebuild(); }};
};

} // namespace pelvora
