#pragma once

#include "app/base/json.h"
#include "app/core/widgets/made_rows.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class ApiService;
class PageScaffold;

// The rules of the settlement screen, apart from its widgets.
namespace external_transfer_accounting {
struct Filters {
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString account = QStringLiteral("all");
};
// from, to (YYYY-MM-DD) and employeeId, each only when set.
Json query(const Filters& filters);
// A chosen from date pulls an earlier to date up to it; a chosen to date pulls a later from date back.
void chooseFrom(Filters& filters, const QDate& date);
void chooseTo(Filters& filters, const QDate& date);
// The text form read as a whole number; 0 when missing or unparsable.
qint64 wholeNumber(const Json& row, std::string_view key);
// The id a settlement is sent for: `employeeId`, else `id`; none when it does not parse.
std::optional<int> employeeId(const Json& row);
QString confirmationText(const Json& row);
QString settledText(const Json& settlement);
} // namespace external_transfer_accounting

// The primary trader's accounts with the followers: per employee what is open and what has arrived
// and can be closed, the daily movements with their totals and the log of closed periods; closes one
// employee's period at a time. Everything comes from the service; nothing is kept on the device.
class ExternalTransferAccountingScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/external-transfer-accounting");

    explicit ExternalTransferAccountingScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    // ---- For tests ----
    bool isLoading() const { return loading; }
    int completedLoads() const { return loadsDone; }
    const external_transfer_accounting::Filters& filters() const { return filter; }
    // The daily movements and the log of closed periods, a row each.
    RecordList* dailyList() const { return dailies; }
    RecordList* settlementList() const { return closings; }
    std::optional<int> closingEmployee() const { return closing; }

    QCoro::Task<void> load();
    QCoro::Task<void> pickDate(bool from);
    void setAccount(const QString& account);
    void clearFilters();
    QCoro::Task<void> closeAccount(Json row);

signals:
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildFrame();
    void rebuild();
    QWidget* headerCard(QWidget* parent);
    QWidget* employeeCard(const Json& row, QWidget* parent);
    void showLists();
    void detach(QCoro::Task<void> task);

    std::shared_ptr<ApiService> api;
    external_transfer_accounting::Filters filter;
    bool loading = true;
    bool filtersVisible = false;
    bool started = false;
    int loadsStarted = 0;
    int loadsDone = 0;
    std::optional<int> closing;
    QList<Json> employeeList, summary, dailyRows, settlements;
    Json dailyTotals = Json::object();

    PageScaffold* page = nullptr;
    QStackedWidget* stack = nullptr;
    QToolButton* filterToggle = nullptr;
    QToolButton* refreshButton = nullptr;
    QVBoxLayout* listLayout = nullptr;
    QWidget* listContent = nullptr;
    // Drawn again with every answer: the header, the open accounts and the day's totals.
    QVBoxLayout* topLayout = nullptr;
    RecordList* dailies = nullptr;
    QWidget* noDailies = nullptr;
    RecordList* closings = nullptr;
    QWidget* noClosings = nullptr;
    MadeRows dailyRowsMade;
    MadeRows closingRowsMade;
};

} // namespace pelvora
