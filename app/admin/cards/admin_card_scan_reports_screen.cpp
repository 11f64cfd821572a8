/*
 * Draws the staff's reports on card scans: users with their scan counts, or, in attendance mode,
 * check-in and check-out events with filters, a summary and CSV export, plus a page of scan
 * locations for one user. The first show starts a load, which checks permissions, fetches a page
 * of rows into members and asks for a redraw; the redraw picks a face from those members and
 * builds a fresh page. Filter fields outlive these pages and are moved into each new tool row, so
 * their text is also the filter state that loading and exporting read. Work that waits on the
 * network holds a guard on the screen and checks it after resuming, before touching members. The
 * formatting helpers at the top turn loosely typed JSON into text and are shared by both screens.
 */
#include "app/admin/cards/admin_card_scan_reports_screen.h"

#include "app/admin/cards/card_admin_parts.h"
#include "app/admin/components/admin_load_error_card.h"
#include "app/admin/components/admin_pagination_footer.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/number_text.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/choice_dialogs.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelvora {

namespace {

using admin_page::textOf;

// Green goes with check-ins, used scans and complete days, amber with unused scans and incomplete
// days, teal with check-outs and neutral figures, slate with the count of the current page.
const QColor kTeal(0x0F, 0x76, 0x6E);
const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kAmber(0xB4, 0x53, 0x09);
const QColor kSlate(0x64, 0x74, 0x8B);

// A figure as the report shows it: the label, ": " and the value in bold in the chip's colour.
QWidget* metricChip(const QString& label, const QString& value, const QColor& color, QWidget* parent = nullptr)
{
    auto* chip = new QWidget(parent);
    chip->setObjectName(QStringLiteral("metricChip"));
    // The label is repeated as a property so that a chip can be told from its neighbours, which
    // all share one object name.
    chip->setProperty("metricLabel", label);
    chip->setAttribute(Qt::WA_StyledBackground);
    // The #metricChip selector keeps the border off the labels inside. HexArgb is needed because
    // QColor::name() without it drops the alpha, and the pale tint would come out as the full
    // colour.
    chip->setStyleSheet(QStringLiteral("#metricChip { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(AppTheme::withAlpha(color, 0.08).name(QColor::HexArgb), AppTheme::withAlpha(color, 0.12).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(0);
    row->addWidget(AppTheme::label(label + QStringLiteral(": "), {12, 600, AppTheme::ink, 0}, chip));
    auto* shown = AppTheme::label(value, {12, 800, color, 0}, chip);
    shown->setObjectName(QStringLiteral("metricValue"));
    row->addWidget(shown);
    return chip;
}

// Blank and missing text both end up empty here, so callers need one isEmpty() test to choose a
// fallback.
QString trimmedText(const Json& row, std::string_view key) { return textOf(row, key).trimmed(); }

// An input that opens the date picker when pressed instead of taking typing.
class DateField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // May stay empty; a press then acts as on an ordinary line edit.
    std::function<void()> onTap;

protected:
    // The base class handles the press first, so focus and cursor are settled before the callback
    // runs.
    void mousePressEvent(QMouseEvent* event) override
    {
        QLineEdit::mousePressEvent(event);
        if (onTap)
            onTap();
    }
};

} // namespace

namespace scan_report {

// Falls back to 0 when the field gives no integer, so a chip shows a number even for a sparse row.
QString count(const Json& row, std::string_view key) { return QString::number(json::toInt(json::find(row, key)).value_or(0)); }

// The field is already a percentage and is not scaled: 37.5 is shown as 37.50%, and a row without
// the field as 0.00%.
QString ratio(const Json& row)
{
    const double value = json::toDouble(json::find(row, "redeemRatioPercent")).value_or(0);
    return QString::fromStdString(fixedDecimals(value, 2)) + QLatin1Char('%');
}

// Both numbers are needed, as half a position is no position. The test is on presence, not on
// value, so a latitude of 0 on the equator is still printed: 0 and 32.5 give "0.00000, 32.50000".
QString coordinates(const Json& row, const QString& missing)
{
    const std::optional<double> latitude = json::toDouble(json::find(row, "latitude"));
    const std::optional<double> longitude = json::toDouble(json::find(row, "longitude"));
    if (!latitude || !longitude)
        return missing;
    return QString::fromStdString(fixedDecimals(*latitude, 5)) + QStringLiteral(", ") + QString::fromStdString(fixedDecimals(*longitude, 5));
}

// Splits whole minutes into hours and the rest: 485 gives "8h 5m" and 45 gives "0h 45m". Zero
// minutes is a real duration and shows "0h 0m"; the incomplete text is for a day without the
// field.
QString duration(const Json& daily, const AppLocalizer& texts, const QString& incomplete)
{
    const std::optional<std::int64_t> minutes = json::toInt(json::find(daily, "workedMinutes"));
    if (!minutes)
        return incomplete;
    return QString::number(*minutes / 60) + texts.text(QStringLiteral("س"), QStringLiteral("h")) + QLatin1Char(' ') +
           QString::number(*minutes % 60) + texts.text(QStringLiteral("د"), QStringLiteral("m"));
}

// Blank parts are skipped before joining, so no stray dash appears: a name with no code shows the
// name alone, and with neither the result is empty.
QString employee(const Json& daily)
{
    QStringList parts;
    for (std::string_view key : {"employeeName", "employeeCode"})
        if (const QString part = trimmedText(daily, key); !part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(" - "));
}

// Exactly "check_out" counts. A missing action, an action that is not an object, or another code
// gives false, and the attendance row is then drawn with the check-in icon and colour.
bool isCheckOut(const Json& event)
{
    const Json* action = json::find(event, "attendanceAction");
    return action && action->is_object() && textOf(*action, "action") == QLatin1String("check_out");
}

} // namespace scan_report

// Sets up the lasting parts only; no request goes out and no page is built until the first show.
AdminCardScanReportsScreen::AdminCardScanReportsScreen(QWidget* parent) : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("adminCardScanReportsScreen"));
    useReadingOrderFocus(this);
    stack = new QStackedLayout(this);
    // The three filter fields live as long as the screen; the tool rows that show them come and go.
    searchText = new QLineEdit(this);
    searchText->setObjectName(QStringLiteral("attendanceSearch"));
    searchText->hide();
    // Enter searches from page 1, because a narrower result may have fewer pages than the one now
    // open.
    connect(searchText, &QLineEdit::returnPressed, this, [this] { ErrorHooks::detach(load(1)); });
    for (QPointer<QLineEdit>* field : {&fromText, &toText}) {
        auto* date = new DateField(this);
        // Read-only stops typing but still lets mouse presses through, which is what opens the
        // picker. The text is therefore either empty or a date written by pickAttendanceDate.
        date->setReadOnly(true);
        date->hide();
        // The pointer is captured by value, so each of the two fields passes itself to the picker
        // and not the last one the loop made.
        date->onTap = [this, date] { ErrorHooks::detach(pickAttendanceDate(date)); };
        *field = date;
    }
    fromText->setObjectName(QStringLiteral("attendanceFrom"));
    toText->setObjectName(QStringLiteral("attendanceTo"));
    // Reloads with no page argument, which stays on the current page, unlike the filters and the
    // search.
    admin_page::onRefreshKey(this, [this] { ErrorHooks::detach(load()); });
}

QWidget* AdminCardScanReportsScreen::create(const QVariantMap&) { return new AdminCardScanReportsScreen; }

// The language is looked up at each call, so text made during a rebuild follows the current
// choice. Literals must be UTF-8 for the Arabic to survive.
QString AdminCardScanReportsScreen::text(const char* arabic, const char* english) const
{
    return loc(this).text(QString::fromUtf8(arabic), QString::fromUtf8(english));
}

// The order of the tests matters. An error counts as a full-page failure only while access has not
// been confirmed; once it has, the report stays up and carries the error as a card above its rows.
// An error-free state without access is a refusal.
AdminCardScanReportsScreen::Face AdminCardScanReportsScreen::face() const
{
    if (loading)
        return Face::Loading;
    if (errorText && !authorised)
        return Face::LoadError;
    return authorised ? Face::Report : Face::NotAuthorised;
}

void AdminCardScanReportsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget is shown again whenever it is uncovered or its window is restored; only the first
    // show may start the load.
    if (started)
        return;
    // Must be set before the redraw, since rebuild() returns at once while it is false and the
    // first page would not be drawn.
    started = true;
    redraw.now();
    ErrorHooks::detach(load());
}

// Read afresh from the last summary at each call. Scan mode stores an empty summary, so the list
// is empty there. Entries that are not objects are skipped, whereas a bad report row makes the
// whole load fail.
QList<Json> AdminCardScanReportsScreen::attendanceDailySummaries() const
{
    QList<Json> list;
    if (const Json* daily = json::find(summaryValue, "dailySummaries"); daily && daily->is_array())
        for (const Json& item : *daily)
            if (item.is_object())
                list.append(item);
    return list;
}

// Fetches one page for the current mode; without an argument it repeats the current page. The page
// number, rows and summary are replaced only after the whole answer has been read, so a failed
// load leaves the earlier ones as they were.
QCoro::Task<void> AdminCardScanReportsScreen::load(std::optional<int> page)
{
    LiveGuard self(this);
    // Page and mode are copied before the first wait, because the members can change while the
    // coroutine is suspended and the answer has to be read in the mode it was asked for.
    const int asked = page.value_or(pageValue);
    const bool attendance = attendanceMode;
    errorText.reset();
    // A reload over shown rows keeps them on screen.
    loading = rows.isEmpty();
    // Requested, not drawn on the spot: load() can be called from a button on the very page that
    // the redraw replaces.
    redraw.request();
    try {
        const std::optional<Json> user = co_await card_admin::peekOrReadCurrentUser();
        if (!self)
            co_return;
        const AppPermissions permissions = AppPermissions::fromUser(user);
        // Both rights are needed. A refusal is not an error, so the error is cleared and face()
        // gives the not-authorised page, without any report request being sent.
        if (!permissions.hasAdminWorkspaceAccess() || !permissions.canManageUsers()) {
            authorised = false;
            errorText.reset();
            loading = false;
            redraw.request();
            co_return;
        }
        // Set before the report is requested. If that request fails, face() still gives the
        // report, with its tools and an error card, and not the full-page error.
        authorised = true;
        // The local copy keeps the service alive through the wait even if the screen is destroyed
        // meanwhile.
        const std::shared_ptr<ApiService> client = api;
        Json answer;
        const QString from = fromText->text();
        const QString to = toText->text();
        const QString query = searchText->text();
        if (attendance)
            answer = co_await client->getAdminAttendanceCardReports(asked, attendancePageSize, from, to, query);
        else
            answer = co_await client->getAdminCardScanReportUsers(asked, pageSizeValue);
        if (!self)
            co_return;
        const Json* pagination = json::find(answer, "pagination");
        // A missing or malformed pagination block becomes an empty object, so the lookups below
        // find nothing and use their fallbacks.
        const Json pages = pagination && pagination->is_object() ? *pagination : Json::object();
        const Json* summary = json::find(answer, "summary");
        QList<Json> fetched;
        if (const Json* items = json::find(answer, "items"); items && items->is_array())
            for (const Json& item : *items) {
                // One bad row fails the load before any member is changed; the rows collected so
                // far are dropped with the local list.
                if (!item.is_object())
                    throw ResponseTypeError("TypeError: a report row is not an object");
                fetched.append(item);
            }
        errorText.reset();
        // The page moves only now. If page 3 fails to load while page 2 is shown, the footer still
        // says 2 and a retry from the error card asks for 2 again.
        pageValue = asked;
        // The page size named by the answer is kept and sent with the next scan request; without
        // one the earlier size stays. Attendance requests use their own fixed size.
        if (const std::optional<std::int64_t> perPage = json::toInt(json::find(pages, "perPage")))
            pageSizeValue = static_cast<int>(*perPage);
        pageCountValue = static_cast<int>(json::toInt(json::find(pages, "pages")).value_or(1));
        rows = std::move(fetched);
        // The summary is kept in attendance mode only, which also drops the attendance totals
        // after a change to scan mode.
        summaryValue = attendance && summary && summary->is_object() ? *summary : Json::object();
        loading = false;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // A failure that arrives after the screen is gone is dropped, as there is nowhere left to
        // show it.
        if (!self)
            co_return;
        errorText = ErrorValue(failure);
        loading = false;
    }
    redraw.now(shownPage);
}

QCoro::Task<void> AdminCardScanReportsScreen::setMode(bool attendance)
{
    // Pressing the segment of the current mode sends no request and keeps the page and rows.
    if (attendance == attendanceMode)
        co_return;
    attendanceMode = attendance;
    pageValue = 1;
    // The two modes have rows of different shape, so the old ones must not reach the other mode's
    // row builder. An empty list also makes load() show the loading page.
    rows.clear();
    co_await load(1);
}

// Without a user object or an id the tap does nothing, since the locations request is made by that
// id.
void AdminCardScanReportsScreen::openUserLocations(const Json& row)
{
    const Json* user = json::find(row, "user");
    const QString id = user && user->is_object() ? textOf(*user, "id") : QString();
    if (id.isEmpty())
        return;
    if (Navigator* navigator = AppAlertService::navigator())
        navigator->pushPage(new UserLocationsScreen(id));
}

// Opens the picker for the field that was pressed and reloads from page 1 once a date is chosen.
// Cancelling leaves both the field and the report as they were.
QCoro::Task<void> AdminCardScanReportsScreen::pickAttendanceDate(QPointer<QLineEdit> field)
{
    LiveGuard self(this);
    const QDate today = toQDateTime(Clock::nowLocal()).date();
    // An empty field parses to an invalid date, and the picker then opens on today.
    QDate initial = QDate::fromString(field->text().trimmed(), Qt::ISODate);
    if (!initial.isValid())
        initial = today;
    choice_dialogs::DateChoice choice;
    choice.initial = initial;
    choice.first = QDate(2020, 1, 1);
    // 31,536,000 seconds is 365 days of 86,400, so the range ends about a year ahead.
    choice.last = toQDateTime(Clock::nowLocal()).addSecs(31'536'000).date();
    const std::optional<QDate> picked = co_await choice_dialogs::pickDate(QPointer<QWidget>(this), choice);
    if (!self || !field || !picked)
        co_return;
    // Written in the ISO form that the parse above reads back and that load() sends as the filter.
    field->setText(picked->toString(Qt::ISODate));
    co_await load(1);
}

// Setting the text from code does not emit returnPressed, so clearing all three fields leads to
// the single reload below.
void AdminCardScanReportsScreen::clearAttendanceFilters()
{
    searchText->clear();
    fromText->clear();
    toText->clear();
    ErrorHooks::detach(load(1));
}

// This and the daily export share runExport() and its flag, so one cannot start while the other is
// running.
QCoro::Task<void> AdminCardScanReportsScreen::exportAttendance() { co_await runExport(false); }

QCoro::Task<void> AdminCardScanReportsScreen::exportAttendanceDailySummary() { co_await runExport(true); }

// The daily export writes the summaries already loaded; the event export walks the pages again
// with a larger page size. Both end in the same save, message and error path.
QCoro::Task<void> AdminCardScanReportsScreen::runExport(bool daily)
{
    // Copied before any wait, because a reload in the meantime may replace the summary.
    const QList<Json> days = attendanceDailySummaries();
    // Nothing waits between this test and setting the flag, so a second press cannot slip in and
    // start another export.
    if ((daily ? days.isEmpty() : rows.isEmpty()) || exporting)
        co_return;
    LiveGuard self(this);
    exporting = true;
    redraw.request();
    const std::shared_ptr<ApiService> client = api;
    // Keeps the error until after the catch block, because C++ does not allow co_await inside a
    // handler and the error dialog has to be awaited.
    std::exception_ptr failure;
    try {
        Json collected = Json::array();
        platform::FileSaveResult saved;
        if (daily) {
            for (const Json& day : days)
                collected.push_back(day);
            saved = co_await client->exportAttendanceDailySummaryCsv(collected);
        } else {
            // The listing's page count at 25 a page bounds the walk at 100 a page.
            const int pages = std::clamp(pageCountValue, 1, exportPageLimit);
            // The page count is only an upper bound. With 250 events listed as 10 pages of 25,
            // pages 1 to 3 of 100 hold them all, page 4 comes back empty and the loop stops there.
            for (int page = 1; page <= pages; ++page) {
                // The filters as they stand now, read again for each page.
                const QString from = fromText->text();
                const QString to = toText->text();
                const QString query = searchText->text();
                const Json answer = co_await client->getAdminAttendanceCardReports(page, exportPageSize, from, to, query);
                if (!self)
                    co_return;
                const Json* items = json::find(answer, "items");
                // An answer without a list of items ends the walk just as an empty page does; what
                // was collected up to then is still saved.
                if (!items || !items->is_array() || items->empty())
                    break;
                for (const Json& item : *items) {
                    // A malformed row stops the export before the save, so no partial file is
                    // written.
                    if (!item.is_object())
                        throw ResponseTypeError("TypeError: a report row is not an object");
                    collected.push_back(item);
                }
            }
            saved = co_await client->exportAttendanceCardReportsCsv(collected);
        }
        if (!self)
            co_return;
        // Only a file that was written is reported; a cancelled save dialog says nothing.
        if (saved.isFailed())
            throw std::runtime_error(saved.message().toStdString());
        if (saved.isSaved()) {
            const QString done = daily ? loc(this).text(QStringLiteral("تم تصدير %1 سجل من الملخص اليومي."),
                                                        QStringLiteral("Exported %1 records from the daily summary."))
                                       : loc(this).text(QStringLiteral("تم تصدير %1 سجل من تقرير الحضور والانصراف."),
                                                        QStringLiteral("Exported %1 records from the attendance report."));
            // The number given is that of the records collected for the file, not of the rows on
            // screen.
            AlertHost::showSnack(this, done.arg(collected.size()));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        AppAlertService::ErrorOptions options;
        options.title = daily ? text("تعذر تصدير الملخص", "Failed to export summary") : text("تعذر التصدير", "Export failed");
        const QString message = ErrorMessageService::sanitize(failure);
        // A failure of the dialog itself is swallowed; if it escaped, the flag below would stay
        // set and both export buttons would stay dead.
        try {
            co_await AppAlertService::showError(this, message, options);
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    // Cleared only after the error dialog has closed, so no new export can start behind it.
    exporting = false;
    // The export may end inside the press of its own button (a save that answers at once): the page
    // is drawn again once that press has returned.
    redraw.request();
}

// ---- The page ---------------------------------------------------------------------------------

void AdminCardScanReportsScreen::rebuild()
{
    // Redraws asked for before the first show are ignored; showEvent() makes the first one.
    if (!started)
        return;
    // Enter in the search reloads the report: the field keeps the keyboard across the redraws,
    // the loading page's included.
    const bool typing = searchText->hasFocus() || searchKeepsFocus;
    // The fields go back to the screen before the page is replaced, so that they are not children
    // of the old page when it goes. The focus was read above, as hiding a field takes it away.
    for (QLineEdit* field : {searchText.data(), fromText.data(), toText.data()}) {
        field->setParent(this);
        field->hide();
    }
    QWidget* page = nullptr;
    switch (face()) {
    case Face::Loading:
        page = new PelveraPageLoadingScaffold;
        break;
    case Face::LoadError: {
        // This retry starts at page 1, while the one on the error card inside the report repeats
        // the current page.
        auto* card = new AdminLoadErrorCard(ErrorMessageService::sanitize(*errorText), [this] { ErrorHooks::detach(load(1)); });
        page = admin_page::centred(card, 620);
        break;
    }
    case Face::NotAuthorised: {
        auto* message = AppTheme::label(text("لا تملك صلاحية عرض هذه الصفحة", "You are not authorized to view this page"),
                                        AppTheme::sectionTitle());
        message->setObjectName(QStringLiteral("scanReportsNotAuthorised"));
        message->setAlignment(Qt::AlignCenter);
        page = admin_page::centred(message, 620);
        break;
    }
    case Face::Report:
        page = buildReportPage();
        break;
    }
    admin_page::replacePage(stack, shownPage, page);
    // Remembers the focus over a page that has no search field. Enter with no rows shown draws the
    // loading page and sets the flag; the report page that follows contains the field, so it gets
    // the focus back and the flag is cleared.
    searchKeepsFocus = typing && !page->isAncestorOf(searchText);
    if (typing && page->isAncestorOf(searchText))
        searchText->setFocus();
}

// Builds the whole page from the members at each redraw; nothing in it is updated in place. In
// attendance mode the summaries stand between the tools and the rows.
QWidget* AdminCardScanReportsScreen::buildReportPage()
{
    auto* frame = new PageScaffold;
    frame->setTitle(text("تقارير فحص البطاقات", "Card scan reports"));
    QVBoxLayout* column = nullptr;
    frame->setBody(admin_page::scrollingBody(&column));
    // A failed reload puts its error above the rows that were already there, and its retry asks
    // for the same page again.
    if (errorText)
        column->addWidget(new AdminLoadErrorCard(ErrorMessageService::sanitize(*errorText), [this] { ErrorHooks::detach(load()); }));
    auto* heading = AppTheme::label(attendanceMode ? text("تقارير الحضور والانصراف", "Attendance reports")
                                                   : text("تقارير فحص البطاقات (خاصة)", "Card scan reports (private)"),
                                    AppTheme::pageTitle());
    heading->setObjectName(QStringLiteral("scanReportsHeading"));
    column->addWidget(heading);
    auto* line = AppTheme::label(attendanceMode ? text("سجل قراءات بطاقات الحضور والانصراف مع بيانات الموظف ومكان القراءة.",
                                                       "Attendance card scan log with employee data and scan location.")
                                                : text("ترتيب حسب أكثر قراءة. اضغط على المستخدم لعرض تفاصيل المواقع.",
                                                       "Sorted by most scans. Tap a user to view location details."),
                                 {14, 500, AppTheme::mutedText, 1.5});
    line->setWordWrap(true);
    column->addWidget(line);
    column->addWidget(buildToolRow());
    if (attendanceMode) {
        column->addWidget(buildAttendanceSummary());
        if (!attendanceDailySummaries().isEmpty())
            column->addWidget(buildDailySummaries());
    }
    for (const Json& row : rows)
        column->addWidget(attendanceMode ? buildAttendanceRow(row) : buildUserRow(row));
    // The footer shows the last page that loaded; a press only starts a load, and the number
    // changes when the answer is in.
    column->addWidget(new AdminPaginationFooter(pageValue, pageCountValue, [this](int page) { ErrorHooks::detach(load(page)); }, this));
    column->addStretch(1);
    return frame;
}

// Both modes get the switch; the filters and exports belong to attendance alone.
QWidget* AdminCardScanReportsScreen::buildToolRow()
{
    auto* tools = new admin_page::FlowRow(10);
    tools->setObjectName(QStringLiteral("scanReportsTools"));
    auto* modes = new QWidget(tools);
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(4);
    for (const auto& [attendance, label, name] : {std::tuple{false, text("الفحص", "Scan"), "mode:scan"},
                                                  std::tuple{true, text("الحضور", "Attendance"), "mode:attendance"}}) {
        auto* segment = new PelveraButton(label, modes);
        segment->setObjectName(QLatin1String(name));
        segment->setButtonHeight(42);
        // The segment of the current mode is filled and the other outlined.
        segment->setOutlined(attendance != attendanceMode);
        const bool chosen = attendance;
        segment->setOnPressed([this, chosen] { ErrorHooks::detach(setMode(chosen)); });
        modeRow->addWidget(segment);
    }
    tools->add(modes);
    // The filter fields are left where rebuild() put them, hidden under the screen with their text
    // intact, so returning to attendance brings the same filters back.
    if (!attendanceMode)
        return tools;
    // Moves a lasting field into this row. The show() is needed because rebuild() hid the field
    // explicitly, and such a widget does not appear along with its parent.
    const auto place = [&](QLineEdit* field, const QString& label, int width) {
        field->setParent(tools);
        field->setPlaceholderText(label);
        field->setFixedWidth(width);
        field->show();
        tools->add(field);
    };
    place(searchText, text("بحث", "Search"), 280);
    // The field outlives the row, so the icon is added once; without the test each redraw would
    // add another.
    if (searchText->actions().isEmpty())
        searchText->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    place(fromText, text("من تاريخ", "From date"), 170);
    place(toText, text("إلى تاريخ", "To date"), 170);
    const auto iconButton = [&](const QString& icon, const QString& tooltip, const char* name, std::function<void()> action) {
        auto* button = new QToolButton(tools);
        button->setObjectName(QLatin1String(name));
        button->setIcon(icons().icon(icon, AppTheme::primaryTeal));
        button->setIconSize(QSize(22, 22));
        button->setAutoRaise(true);
        button->setFixedSize(42, 42);
        button->setToolTip(tooltip);
        connect(button, &QToolButton::clicked, this, std::move(action));
        tools->add(button);
    };
    iconButton("filter"_icon, text("تطبيق الفلاتر", "Apply filters"), "attendanceApply", [this] { ErrorHooks::detach(load(1)); });
    iconButton("filter-off"_icon, text("مسح الفلاتر", "Clear filters"), "attendanceClear", [this] { clearAttendanceFilters(); });
    auto* exportEvents = new PelveraButton(exporting ? text("جارٍ التصدير", "Exporting...") : text("تصدير CSV", "Export CSV"), tools);
    exportEvents->setObjectName(QStringLiteral("attendanceExport"));
    exportEvents->setButtonIcon("download"_icon);
    exportEvents->setButtonHeight(42);
    // With no rows or with an export running the button gets no handler. runExport() tests the
    // same things again, since they may change between the redraw and the press.
    if (!rows.isEmpty() && !exporting)
        exportEvents->setOnPressed([this] { ErrorHooks::detach(exportAttendance()); });
    tools->add(exportEvents);
    auto* exportDaily = new PelveraButton(text("تصدير الملخص", "Export summary"), tools);
    exportDaily->setObjectName(QStringLiteral("attendanceExportSummary"));
    exportDaily->setOutlined(true);
    exportDaily->setButtonHeight(42);
    // Depends on the daily summaries and not on the rows, matching what this export writes.
    if (!attendanceDailySummaries().isEmpty() && !exporting)
        exportDaily->setOnPressed([this] { ErrorHooks::detach(exportAttendanceDailySummary()); });
    tools->add(exportDaily);
    return tools;
}

QWidget* AdminCardScanReportsScreen::buildAttendanceSummary()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("attendanceSummary"));
    auto* flow = new admin_page::FlowRow(8, card);
    const Json* truncated = json::find(summaryValue, "truncated");
    // The type is tested before get<bool>(), which throws on a value that is not a boolean. When
    // true, the label becomes "Total+" to say that there are more events than the number shows.
    const bool more = truncated && truncated->is_boolean() && truncated->get<bool>();
    const Json* total = json::find(summaryValue, "total");
    // Without a total from the server the count of rows on this page stands in, so the chip then
    // equals the last one, "This page".
    const QString totalText = json::hasValue(total) ? scan_report::count(summaryValue, "total") : QString::number(rows.size());
    const struct {
        QString label;
        QString value;
        QColor color;
    } chips[] = {
        {more ? text("الإجمالي+", "Total+") : text("الإجمالي", "Total"), totalText, kTeal},
        {text("حضور", "Check-in"), scan_report::count(summaryValue, "checkIns"), kGreen},
        {text("انصراف", "Check-out"), scan_report::count(summaryValue, "checkOuts"), kTeal},
        {text("موظفون", "Employees"), scan_report::count(summaryValue, "employeeCount"), kAmber},
        {text("أنظمة", "Systems"), scan_report::count(summaryValue, "systemCount"), kTeal},
        {text("أيام", "Days"), scan_report::count(summaryValue, "dailyCount"), kTeal},
        {text("مكتملة", "Complete"), scan_report::count(summaryValue, "completeDays"), kGreen},
        {text("ناقصة", "Incomplete"), scan_report::count(summaryValue, "incompleteDays"), kAmber},
        {text("هذه الصفحة", "This page"), QString::number(rows.size()), kSlate},
    };
    for (const auto& chip : chips)
        flow->add(metricChip(chip.label, chip.value, chip.color));
    card->contentLayout()->addWidget(flow);
    return card;
}

QWidget* AdminCardScanReportsScreen::buildDailySummaries()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("attendanceDailySummaries"));
    card->contentLayout()->addWidget(AppTheme::label(text("ملخص يومي مختصر", "Daily summary"), AppTheme::sectionTitle(), card));
    const QList<Json> daily = attendanceDailySummaries();
    const AppLocalizer texts = loc(this);
    // The card shows just the first few days, while the export writes all of them. mid() copes
    // with a list shorter than the limit.
    for (const Json& day : daily.mid(0, dailySummariesShown)) {
        const bool complete = textOf(day, "status") == QLatin1String("complete");
        // Any status other than "complete" is drawn as incomplete. The colour goes to the row's
        // border and the duration; the other chips keep theirs.
        const QColor color = complete ? kGreen : kAmber;
        auto* row = new admin_page::FlowRow(8, card);
        row->setObjectName(QStringLiteral("dailySummaryRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#dailySummaryRow { border: 1px solid %1; border-radius: 12px; }").arg(color.name()));
        row->add(metricChip(text("اليوم", "Date"), textOf(day, "date"), kTeal));
        row->add(metricChip(text("الموظف", "Employee"), scan_report::employee(day), kTeal));
        row->add(metricChip(text("الحضور", "Check-in"), admin_page::orDash(day, "firstCheckInAt"), kGreen));
        row->add(metricChip(text("الانصراف", "Check-out"), admin_page::orDash(day, "lastCheckOutAt"), kTeal));
        // A day without worked minutes shows the incomplete text in place of a duration.
        row->add(metricChip(text("المدة", "Duration"), scan_report::duration(day, texts, text("غير مكتمل", "Incomplete")), color));
        card->contentLayout()->addWidget(row);
    }
    return card;
}

QWidget* AdminCardScanReportsScreen::buildUserRow(const Json& row)
{
    const Json* user = json::find(row, "user");
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("scanUserRow"));
    // The handler holds its own copy of the row, because a reload may replace the list while this
    // card is still on screen.
    card->setOnTap([this, row] { openUserLocations(row); });
    auto* line = new QHBoxLayout;
    line->addWidget(new IconBadge("person"_icon, kTeal, AppTheme::selectedFill, 40, 12, card));
    auto* middle = new QVBoxLayout;
    // A row without a user still appears with its figures, but with an empty name, and tapping it
    // opens nothing.
    auto* name = AppTheme::label(user ? UserDisplayName::fromMap(*user) : QString(), {15, 800, AppTheme::ink, 0}, card);
    name->setObjectName(QStringLiteral("scanUserName"));
    middle->addWidget(name);
    auto* chips = new admin_page::FlowRow(8, card);
    chips->add(metricChip(text("قراءات", "Scans"), scan_report::count(row, "scanCount"), kTeal));
    chips->add(metricChip(text("استخدام", "Used"), scan_report::count(row, "redeemCount"), kGreen));
    chips->add(metricChip(text("بدون استخدام", "Unused"), scan_report::count(row, "scanWithoutUse"), kAmber));
    chips->add(metricChip(text("نسبة الاستخدام", "Usage rate"), scan_report::ratio(row), kTeal));
    middle->addWidget(chips);
    line->addLayout(middle, 1);
    auto* arrow = new QLabel(card);
    // The direction is passed along because the page reads right to left in Arabic and left to
    // right in English.
    arrow->setPixmap(icons().icon("chevron-forward"_icon, AppTheme::mutedText, loc(this).textDirection()).pixmap(20, 20));
    line->addWidget(arrow);
    card->contentLayout()->addLayout(line);
    return card;
}

// One check-in or check-out event. Missing details are left out of the subtitle, while the chips
// keep their places and show a dash or a fallback text.
QWidget* AdminCardScanReportsScreen::buildAttendanceRow(const Json& event)
{
    const bool checkOut = scan_report::isCheckOut(event);
    const QColor color = checkOut ? kTeal : kGreen;
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("attendanceRow"));
    auto* line = new QHBoxLayout;
    auto* icon = new IconBadge(checkOut ? "logout"_icon : "login"_icon, color, AppTheme::withAlpha(color, 0.1), 40, 12, card);
    icon->setObjectName(checkOut ? QStringLiteral("checkOutIcon") : QStringLiteral("checkInIcon"));
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* middle = new QVBoxLayout;
    const QString name = trimmedText(event, "employeeName");
    middle->addWidget(AppTheme::label(name.isEmpty() ? text("موظف غير مسمى", "Unnamed employee") : name, {15, 800, AppTheme::ink, 0}, card));
    // Joins what is known, so code 17 and department Sales without a system give "Code: 17 ·
    // Sales". With nothing known no label is added and no empty line is left.
    QStringList parts;
    if (const QString code = trimmedText(event, "employeeCode"); !code.isEmpty())
        parts.append(text("كود", "Code") + QStringLiteral(": ") + code);
    for (std::string_view key : {"department", "attendanceSystem"})
        if (const QString part = trimmedText(event, key); !part.isEmpty())
            parts.append(part);
    if (!parts.isEmpty()) {
        auto* subtitle = AppTheme::label(parts.join(QStringLiteral(" · ")), {13, 500, AppTheme::mutedText, 1.4}, card);
        subtitle->setObjectName(QStringLiteral("attendanceSubtitle"));
        subtitle->setWordWrap(true);
        middle->addWidget(subtitle);
    }
    const Json* action = json::find(event, "attendanceAction");
    // The action's own label is shown as it came; the icon and colour are decided separately by
    // its code, so an event without a label still gets them.
    const std::optional<QString> actionLabel = action && action->is_object() ? json::qtext(json::find(*action, "label")) : std::nullopt;
    const QString scanner = trimmedText(event, "scannerName");
    auto* chips = new admin_page::FlowRow(8, card);
    chips->add(metricChip(text("الحركة", "Action"), actionLabel.value_or(text("قراءة حضور", "Attendance scan")), color));
    chips->add(metricChip(text("البطاقة", "Card"), textOf(event, "barcode"), kTeal));
    chips->add(metricChip(text("القارئ", "Scanner"), scanner.isEmpty() ? QStringLiteral("-") : scanner, kTeal));
    chips->add(metricChip(text("الموقع", "Location"), json::qtext(json::find(event, "locationKey")).value_or(text("غير متوفر", "N/A")), kAmber));
    chips->add(metricChip(text("الوقت", "Time"), textOf(event, "createdAt"), kGreen));
    middle->addWidget(chips);
    line->addLayout(middle, 1);
    card->contentLayout()->addLayout(line);
    return card;
}

// ---- The locations page -----------------------------------------------------------------------

UserLocationsScreen::UserLocationsScreen(QString id, QWidget* parent)
    : QWidget(parent), userId(std::move(id)), api(std::make_shared<ApiService>())
{
    // The widgets are made on the first show, not here, so the screen is an empty shell until it
    // is displayed.
    setObjectName(QStringLiteral("userLocationsScreen"));
}

void UserLocationsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    // As on the report screen, later shows neither rebuild the frame nor load again.
    started = true;
    frame = new PageScaffold(this);
    QVBoxLayout* body = nullptr;
    frame->setBody(admin_page::scrollingBody(&body));
    // Has to be set before load() starts, since rebuild() does nothing while there is no column to
    // fill.
    column = body;
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(frame);
    ErrorHooks::detach(load());
}

// Fetches the user's locations in one request, without pages. It serves both the first show and
// the retry button.
QCoro::Task<void> UserLocationsScreen::load()
{
    LiveGuard self(this);
    loading = true;
    // Cleared at the start, so a retry replaces the error card with the spinner.
    errorText.reset();
    redraw.request();
    try {
        const std::shared_ptr<ApiService> client = api;
        const Json answer = co_await client->getAdminCardScanReportUserLocations(userId);
        if (!self)
            co_return;
        QList<Json> fetched;
        if (const Json* items = json::find(answer, "items"); items && items->is_array())
            for (const Json& item : *items) {
                if (!item.is_object())
                    throw ResponseTypeError("TypeError: a location row is not an object");
                fetched.append(item);
            }
        // Replaced only once every row has passed the check; a malformed one leads to the error
        // card instead of a partial list.
        rows = std::move(fetched);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        errorText = ErrorValue(failure);
    }
    // Reached on success and failure alike, otherwise the spinner would stay after an error.
    loading = false;
    redraw.now();
}

void UserLocationsScreen::rebuild()
{
    if (!column)
        return;
    const AppLocalizer texts = loc(this);
    // Here, not once: the page is pushed without a route and follows a change of language by this redraw.
    frame->setTitle(texts.text(QStringLiteral("تفاصيل المواقع"), QStringLiteral("Location details")));
    // The frame and its column stay; only their contents are emptied and built again, the closing
    // stretch included.
    admin_page::clearLayout(column);
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("userLocationsSheet"));
    QVBoxLayout* inside = card->contentLayout();
    inside->setSpacing(10);
    // Loading is tested before the error and the error before the rows, so rows kept from an
    // earlier load are not shown under a failure.
    if (loading) {
        inside->addWidget(new PelveraSpinner(32, 3), 0, Qt::AlignHCenter);
    } else if (errorText) {
        inside->addWidget(AppTheme::label(texts.text(QStringLiteral("تعذر تحميل التفاصيل"), QStringLiteral("Failed to load details")),
                                          AppTheme::sectionTitle(), card));
        auto* message = AppTheme::label(ErrorMessageService::sanitize(*errorText), {14, 500, AppTheme::mutedText, 1.5}, card);
        message->setObjectName(QStringLiteral("userLocationsError"));
        message->setWordWrap(true);
        inside->addWidget(message);
        auto* retry = new PelveraButton(texts.text(QStringLiteral("إعادة المحاولة"), QStringLiteral("Retry")), card);
        retry->setObjectName(QStringLiteral("userLocationsRetry"));
        retry->setButtonIcon("refresh"_icon);
        retry->setOnPressed([this] { ErrorHooks::detach(load()); });
        inside->addWidget(retry, 0, Qt::AlignLeading);
    } else {
        inside->addWidget(AppTheme::label(texts.text(QStringLiteral("تفاصيل المواقع"), QStringLiteral("Location details")),
                                          AppTheme::sectionTitle(), card));
        inside->addWidget(AppTheme::label(texts.text(QStringLiteral("يعرض أكثر الأماكن التي حصل فيها فحص بدون استخدام/مع استخدام."),
                                                     QStringLiteral("Shows locations with the most scans with/without usage.")),
                                          {14, 500, AppTheme::mutedText, 1.5}, card));
        const auto pair = [&](const char* arabic, const char* english) { return texts.text(QString::fromUtf8(arabic), QString::fromUtf8(english)); };
        // With no locations the card holds just its heading and explanation.
        for (const Json& row : rows) {
            auto* place = new PelveraCard(card);
            place->setObjectName(QStringLiteral("userLocationRow"));
            place->contentLayout()->addWidget(AppTheme::label(admin_page::orDash(row, "locationKey"), {15, 800, AppTheme::ink, 0}, place));
            auto* coordinates = AppTheme::label(scan_report::coordinates(row, pair("غير متوفر", "N/A")), {13, 500, AppTheme::mutedText, 0}, place);
            coordinates->setObjectName(QStringLiteral("userLocationCoordinates"));
            place->contentLayout()->addWidget(coordinates);
            auto* chips = new admin_page::FlowRow(8, place);
            chips->add(metricChip(pair("قراءات", "Scans"), scan_report::count(row, "scanCount"), kTeal));
            chips->add(metricChip(pair("استخدام", "Used"), scan_report::count(row, "redeemCount"), kGreen));
            chips->add(metricChip(pair("بدون استخدام", "Unused"), scan_report::count(row, "scanWithoutUse"), kAmber));
            chips->add(metricChip(pair("نسبة الاستخدام", "Usage rate"), scan_report::ratio(row), kTeal));
            place->contentLayout()->addWidget(chips);
            inside->addWidget(place);
        }
    }
    column->addWidget(card);
    // Takes up the spare height, so a short card stays at the top of the page.
    column->addStretch(1);
}

} // namespace pelvora
