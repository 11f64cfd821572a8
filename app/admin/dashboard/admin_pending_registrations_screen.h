#pragma once

#include "app/api/api_service.h"
#include "app/auth/auth_service.h"
#include "app/base/json.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <memory>

class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace pelvora {

class LanguageTexts;

// The administrators' queue of self-registrations waiting for a decision: approve (the service
// creates the account), confirm the phone without the code, resend the code, correct the number,
// copy it, or reject. One action at a time in the whole screen.
class AdminPendingRegistrationsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-pending-registrations");
    static QWidget* create(const QVariantMap& arguments);

    explicit AdminPendingRegistrationsScreen(QWidget* parent = nullptr);

    // The requests whose names, username, number or national id hold the trimmed, lower-cased search.
    static QList<Json> filtered(const QList<Json>& requests, const QString& search);
    // The number as copied: unchanged after a leading "+", else "+" and its digits; empty for none.
    static QString copyableNumber(const Json& request);
    static bool isPhoneConfirmed(const Json& request);

    const QList<Json>& requests() const { return list; }
    bool isLoading() const { return loading; }
    bool hasAccess() const { return access; }
    std::optional<QString> error() const
    {
        return errorText ? std::optional<QString>(ErrorMessageService::sanitize(*errorText)) : std::nullopt;
    }
    std::optional<QString> busyId() const { return busy; }
    QLineEdit* searchField() const { return search; }

    QCoro::Task<void> load();
    QCoro::Task<void> approve(Json request);
    QCoro::Task<void> confirmWithoutOtp(Json request);
    QCoro::Task<void> resendOtp(Json request);
    QCoro::Task<void> reject(Json request);
    QCoro::Task<void> editWhatsapp(Json request);
    void copyNumber(const Json& request);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Action { Approve, Confirm, Resend, Reject, EditNumber };
    // Sends the action's request, then the shared ending: the result dialog, a reload after
    // success, and the busy id cleared.
    QCoro::Task<void> finish(Action action, QString id, QString value, QString countryCode);
    QCoro::Task<Json> send(Action action, QString id, QString value, QString countryCode);
    // An action held while its dialog was open: sent with the dialog's answer, or released when it
    // gave none.
    QCoro::Task<void> finishWith(Action action, QString id, std::optional<QString> value);

    // The request's id when no action runs; empty otherwise.
    QString freeId(const Json& request) const;
    // The one running action's request id, set and cleared, each shown at once.
    void hold(const QString& id);
    void release();
    void rebuild();
    void refreshList();
    QWidget* buildCard(const Json& request);

    // Each request holds a copy, so closing the screen meanwhile frees nothing it still reads.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    AuthService auth;
    QList<Json> list;
    bool loading = true;
    bool access = false;
    std::optional<ErrorValue> errorText;
    LanguageTexts* ownTexts = nullptr;
    std::optional<QString> busy;
    bool started = false;
    QStackedLayout* stack = nullptr;
    QPointer<QWidget> shownPage;
    QPointer<QWidget> queuePage;
    QString searchText;
    QPointer<QLineEdit> search;
    QPointer<QWidget> listBox;
    QPointer<QWidget> errorSlot;
    PageRedraw redraw{this, [this] { rebuild(); }};
};

} // namespace pelvora
