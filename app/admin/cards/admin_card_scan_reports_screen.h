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

class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace pelvora {

class ApiService;
class PageScaffold;
class AppLocalizer;

// How the scan and attendance reports write their figures.
namespace scan_report {
// A count truncated to a whole number; 0 when missing.
QString count(const Json& row, std::string_view key);
// The use rate with exactly two decimals and "%".
QString ratio(const Json& row);
// "latitude, longitude" with five decimals each; `missing` when either is absent.
QString coordinates(const Json& row, const QString& missing);
// Worked minutes as "8h 5m"; `incomplete` when missing.
QString duration(const Json& daily, const AppLocalizer& texts, const QString& incomplete);
// The non-empty of employee name and code, joined by " - ".
QString employee(const Json& daily);
bool isCheckOut(const Json& event);
} // namespace scan_report

// The administrators' card-scan report (route "/admin-card-scan-reports"): in scan mode the users
// with the most private-card scans, each opening the places of its scans; in attendance mode the
// attendance-card log with its filters, summaries and two CSV exports.
class AdminCardScanReportsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-card-scan-reports");
    static constexpr int attendancePageSize = 25;
    static constexpr int exportPageSize = 100;
    static constexpr int exportPageLimit = 100;
    static constexpr int dailySummariesShown = 8;

    enum class Face { Loading, LoadError, NotAuthorised, Report };

    explicit AdminCardScanReportsScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    Face face() const;
    bool isAttendanceMode() const { return attendanceMode; }
    bool isExporting() const { return exporting; }
    std::optional<QString> error() const
    {
        return errorText ? std::optional<QString>(ErrorMessageService::sanitize(*errorText)) : std::nullopt;
    }
    int page() const { return pageValue; }
    int pageSize() const { return pageSizeValue; }
    int pageCount() const { return pageCountValue; }
    const QList<Json>& items() const { return rows; }
    const Json& summary() const { return summaryValue; }
    QList<Json> attendanceDailySummaries() const;
    QLineEdit* searchField() const { return searchText; }
    QLineEdit* fromField() const { return fromText; }
    QLineEdit* toField() const { return toText; }

    QCoro::Task<void> load(std::optional<int> page = std::nullopt);
    QCoro::Task<void> setMode(bool attendance);
    void openUserLocations(const Json& row);
    QCoro::Task<void> pickAttendanceDate(QPointer<QLineEdit> field);
    void clearAttendanceFilters();
    QCoro::Task<void> exportAttendance();
    QCoro::Task<void> exportAttendanceDailySummary();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Both exports: the daily summaries as they stand, or the events fetched again page by page.
    QCoro::Task<void> runExport(bool daily);
    void rebuild();
    QWidget* buildReportPage();
    QWidget* buildToolRow();
    QWidget* buildAttendanceSummary();
    QWidget* buildDailySummaries();
    QWidget* buildUserRow(const Json& row);
    QWidget* buildAttendanceRow(const Json& event);
    QString text(const char* arabic, const char* english) const;

    std::shared_ptr<ApiService> api;
    QPointer<QLineEdit> searchText;
    QPointer<QLineEdit> fromText;
    QPointer<QLineEdit> toText;
    bool loading = true;
    bool authorised = false;
    bool attendanceMode = false;
    bool exporting = false;
    std::optional<ErrorValue> errorText;
    int pageValue = 1;
    int pageSizeValue = 12;
    int pageCountValue = 1;
    QList<Json> rows;
    Json summaryValue = Json::object();
    bool started = false;
    QStackedLayout* stack = nullptr;
    QPointer<QWidget> shownPage;
    bool searchKeepsFocus = false;
    PageRedraw redraw{this, [this] { rebuild(); }};
};

// The places where one user's scans were counted, as a page of its own.
class UserLocationsScreen : public QWidget {
    Q_OBJECT

public:
    explicit UserLocationsScreen(QString userId, QWidget* parent = nullptr);

    bool isLoading() const { return loading; }
    std::optional<QString> error() const
    {
        return errorText ? std::optional<QString>(ErrorMessageService::sanitize(*errorText)) : std::nullopt;
    }
    const QList<Json>& items() const { return rows; }
    QCoro::Task<void> load();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    QString userId;
    std::shared_ptr<ApiService> api;
    bool loading = true;
    std::optional<ErrorValue> errorText;
    QList<Json> rows;
    bool started = false;
    QPointer<QVBoxLayout> column;
    PageScaffold* frame = nullptr;
    PageRedraw redraw{this, [this] { rebuild(); }};
};

} // namespace pelvora
