#pragma once

#include "app/api/api_service.h"
#include "app/auth/auth_service.h"
#include "app/core/error_message_service.h"
#include "app/base/json.h"
#include "app/core/widgets/page_redraw.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <memory>

class QStackedLayout;
class QToolButton;

namespace pelvora {

class AdminFormDialog;
class PageScaffold;

// The administrators' list of prepaid multipay cards: approve or reject new cards, freeze,
// reactivate, cancel, credit or debit them and set their transaction alerts. Every action runs the
// transfer-security confirmation first and holds the card lock until it ends, however it ends.
class AdminPrepaidApprovalsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-prepaid-multipay-approvals");
    static inline const QString addCardRoute = QStringLiteral("/prepaid-multipay-cards");
    static QWidget* create(const QVariantMap& arguments);

    explicit AdminPrepaidApprovalsScreen(QWidget* parent = nullptr);

    static QString statusLabel(const QString& status);
    // The buttons a card of this status offers, in order, by name.
    static QStringList actionsFor(const QString& status);
    // The typed credit (positive) or debit (negative); none when it is no usable amount.
    static std::optional<double> adjustmentAmount(const QString& typed);

    const QList<Json>& cards() const { return list; }
    bool isLoading() const { return loading; }
    std::optional<QString> lockedId() const { return locked; }
    std::optional<QString> error() const
    {
        return errorText ? std::optional<QString>(ErrorMessageService::sanitize(*errorText)) : std::nullopt;
    }
    QLineEdit* searchField() const { return search; }
    void setStatusFilter(const QString& status);
    void toggleFilters();

    QCoro::Task<void> load();
    QCoro::Task<void> review(Json card, QString action);
    QCoro::Task<void> setStatus(Json card, QString action);
    QCoro::Task<void> cancel(Json card);
    QCoro::Task<void> adjustBalance(Json card);
    QCoro::Task<void> configureNotifications(Json card);
    void openAddCard();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool lockCard(const Json& card);
    void unlock();
    // A dialog with one note field of up to 3 lines; none (and the card freed) unless confirmed.
    QCoro::Task<std::optional<QString>> askNote(QString title, QString text, QString cancelLabel, QString confirmLabel,
                                                QString fieldLabel, QString hint, QString fieldName);
    // A card action's dialog: true for its confirm; closed or refused, the card is freed.
    QCoro::Task<bool> runCardDialog(AdminFormDialog* dialog);
    // The transfer-security confirmation; none (and the card freed) unless approved.
    QCoro::Task<std::optional<MoneyRequestConfirmation>> confirmed();
    // Every action's ending: awaits its request, reloads and shows the success dialog, or the error
    // dialog on failure; then the card is free again.
    QCoro::Task<void> finishAction(QCoro::Task<Json> request, QString successTitle, QString successText, QString errorTitle);
    // finishAction under the shared "Done" and "Operation failed" titles.
    QCoro::Task<void> runAdminAction(QCoro::Task<Json> request, QString successText);

    void buildFrame();
    void rebuild();
    void refreshBody();
    void updateTopBar();
    QWidget* buildFilters();
    QWidget* buildCard(const Json& card);

    // Each request holds a copy, so closing the screen meanwhile frees nothing it still reads.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    AuthService auth;
    std::optional<Json> user;
    QList<Json> list;
    bool loading = true;
    bool filtersShown = false;
    std::optional<ErrorValue> errorText;
    std::optional<QString> locked;
    QString statusFilter = QStringLiteral("all");
    bool started = false;
    QStackedLayout* stack = nullptr;
    QPointer<QWidget> shownPage;
    QPointer<QLineEdit> search;
    QPointer<QWidget> body;
    bool restoreSearchFocus = false;
    PageRedraw redraw{this, [this] { rebuild(); }};
    QPointer<QToolButton> addButton;
    QPointer<QToolButton> filterButton;
    QPointer<QToolButton> refreshButton;
    QPointer<PageScaffold> frame;
};

} // namespace pelvora
