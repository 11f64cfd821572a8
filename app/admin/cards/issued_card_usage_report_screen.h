#pragma once

#include "app/base/json.h"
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

class QDialog;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class ApiService;
class PageScaffold;
class UsageReportToolsSheet;

// The issuer's own report of the cards they issued and whether each was used (route
// "/card-usage-report"): four summary figures and 20 cards a page, filtered by scope, dates and a
// search set in the report-tools sheet.
class IssuedCardUsageReportScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/card-usage-report");
    static constexpr int perPage = 20;

    explicit IssuedCardUsageReportScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    bool isLoading() const { return loading; }
    bool isAuthorised() const { return authorised; }
    std::optional<QString> error() const
    {
        return errorText ? std::optional<QString>(ErrorMessageService::sanitize(*errorText)) : std::nullopt;
    }
    int page() const { return currentPage; }
    int lastPage() const { return lastPageValue; }
    const QList<Json>& items() const { return rows; }
    QString scope() const { return scopeValue; }

    // Empty page: the current one.
    QCoro::Task<void> load(std::optional<int> page = std::nullopt);
    void openReportTools();

    // What a card row says: its title, the line under it and its value (empty for none).
    struct RowText {
        bool used = false;
        QString title;
        QString detail;
        QString value;
    };
    static RowText rowText(const Json& card);

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class UsageReportToolsSheet;
    QCoro::Task<void> showSheet(QDialog* dialog);
    void setScope(const QString& scope);
    void rebuild();
    QWidget* buildSummary();
    QWidget* buildRow(const Json& card);
    QWidget* buildPager();

    std::shared_ptr<ApiService> api;
    QString fromText;
    QString toText;
    QString searchText;
    bool loading = true;
    bool authorised = false;
    QString scopeValue = QStringLiteral("all");
    int currentPage = 1;
    int lastPageValue = 1;
    Json summary = Json::object();
    QList<Json> rows;
    std::optional<ErrorValue> errorText;
    PageScaffold* frame = nullptr;
    bool started = false;
    QPointer<QToolButton> toolsButton;
    QPointer<QVBoxLayout> column;
    PageRedraw redraw{this, [this] { rebuild(); }};
    QPointer<UsageReportToolsSheet> sheet;
};

} // namespace pelvora
