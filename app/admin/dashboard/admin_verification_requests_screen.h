#pragma once

#include "app/api/api_service.h"
#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace pelvora {

class LanguageTexts;
class PageScaffold;
class PelveraSpinner;

// The administrators' queue of identity verification requests. A tap on a card opens the
// request's details page, where its files are downloaded and it is approved or rejected.
class AdminVerificationRequestsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-verification-requests");
    static QWidget* create(const QVariantMap& arguments);

    explicit AdminVerificationRequestsScreen(QWidget* parent = nullptr);

    // The account's full name, else "@" and the username ("-" without one).
    static QString displayName(const Json& request);
    // The saved file's name: "identity-" or "selfie-" and the id as one clean file-name component.
    static QString fileNameFor(const QString& kind, const QString& id);

    const QList<Json>& requests() const { return list; }
    bool isLoading() const { return loading; }
    bool isRefreshing() const { return refreshing; }
    std::optional<QString> busyId() const { return busy; }

    QCoro::Task<void> load(bool silent = false);
    QCoro::Task<void> approve(Json request);
    QCoro::Task<void> reject(Json request);
    QCoro::Task<void> download(Json request, QString kind);
    // Pushes the details page of a request over the queue.
    QWidget* openDetails(const Json& request);

signals:
    void busyChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildList();
    void setBusy(std::optional<QString> id);
    // The result dialog of a decision; after a success the reload and the details page closed.
    QCoro::Task<void> finishDecision(std::optional<Json> answer, std::exception_ptr failure, QString defaultMessage,
                                     QString successTitle, QString errorTitle, QPointer<QWidget> page);
    // Closes the details page after a decision, only when it is still the page on top.
    void closeDetails(QPointer<QWidget> details);

    // Each request holds a copy, so closing the screen meanwhile frees nothing it still reads.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    QList<Json> list;
    bool loading = true;
    bool refreshing = false;
    std::optional<QString> busy;
    LanguageTexts* ownTexts = nullptr;
    PageScaffold* frame = nullptr;
    QVBoxLayout* column = nullptr;
    QLabel* countLabel = nullptr;
    PelveraSpinner* refreshSpinner = nullptr;
    QPointer<QWidget> listBox;
    QPointer<QWidget> details;
};

} // namespace pelvora
