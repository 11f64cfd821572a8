// The admin centre tab of the dashboard: the period report of the service.
#include "app/admin/components/admin_section_header.h"
#include "app/admin/dashboard/admin_dashboard_screen.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/services/connectivity_service.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/split_row.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pelvora {

namespace {

using namespace admin_report;
using admin_page::pill;

// Reads a nested object without null checks: a missing key or a value of another type gives one
// shared empty object, so calls can be chained. With no "overview" in the report, asking for
// "stats" inside it still yields an empty object. Otherwise the reference points into parent and
// is valid only while that value stays in place.
const Json& objectAt(const Json& parent, std::string_view key)
{
    static const Json empty = Json::object();
    const Json* value = json::find(parent, key);
    return value && value->is_object() ? *value : empty;
}

// Copies out the objects of an array, in order, and skips other elements: an object, a null and a
// 5 give one item. A missing key or a value that is not an array gives an empty list, so the
// callers only have to handle the empty case.
QList<Json> objectsAt(const Json& parent, std::string_view key)
{
    QList<Json> items;
    const Json* value = json::find(parent, key);
    if (value && value->is_array())
        for (const Json& item : *value)
            if (item.is_object())
                items.append(item);
    return items;
}

// No parent is passed here; the label gets one when the layout it joins belongs to a widget.
// Callers that need a single line pass false for wrap, so the text does not break.
QLabel* line(const QString& text, const TextStyle& style, bool wrap = true)
{
    auto* label = AppTheme::label(text, style);
    label->setWordWrap(wrap);
    return label;
}

QWidget* metricCard(const QString& icon, const QString& label, const QString& value, const QString& second,
                    const QColor& color, const QString& name)
{
    auto* card = new PelveraCard;
    card->setObjectName(name);
    // The tile is 136 tall: the badge row, the figure and its second line need that less a little
    // padding, or the figure is pushed up over the badge.
    card->setPadding(QMargins(24, 18, 24, 18));
    QVBoxLayout* column = card->contentLayout();
    // Of the 136 a tile has, the padding takes 18 + 18 and leaves 100 for three rows and two gaps
    // of 6, so a larger spacing or badge cuts into the room for the text.
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* badge = new IconBadge(icon, color, AppTheme::withAlpha(color, 0.12), 34, 10);
    top->addWidget(badge);
    top->addWidget(line(label, {14, 700, AppTheme::mutedText, 0}, false), 1);
    column->addLayout(top);
    auto* shown = line(value, {22, 900, color, 0}, false);
    shown->setObjectName(QStringLiteral("metricValue"));
    column->addWidget(shown);
    auto* detail = line(second, {13, 500, AppTheme::hint, 0}, false);
    detail->setObjectName(QStringLiteral("metricDetail"));
    column->addWidget(detail);
    return card;
}

QWidget* summaryPill(const QString& label, const QString& value, const QColor& color)
{
    QWidget* box = admin_page::roundedBox(QStringLiteral("adminSummaryPill"), AppTheme::withAlpha(color, 0.08), 16);
    // With the gaps of 10 in pillRow, this sets the least width of a row: four pills need 4 * 150
    // + 3 * 10 = 630 and five need 5 * 150 + 4 * 10 = 790.
    box->setMinimumWidth(150);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(4);
    column->addWidget(line(label, {12, 700, color, 0}, false));
    auto* shown = line(value, {16, 900, color, 0}, false);
    shown->setObjectName(QStringLiteral("summaryValue"));
    column->addWidget(shown);
    // The texts are also kept as properties of the box, so they can be read without searching its
    // child labels.
    box->setProperty("summaryLabel", label);
    box->setProperty("summaryValue", value);
    return box;
}

// Pills side by side, sharing the width.
QWidget* pillRow(const QList<QWidget*>& pills)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* item : pills)
        layout->addWidget(item, 1);
    return row;
}

// Lays out one operation as badge, texts and amounts. The trimmed type picks both icon and colour,
// and the texts column has the only stretch, so it takes the width that the badge and amounts
// leave.
QWidget* operationRow(const Json& operation)
{
    const QString type = text(json::find(operation, "type")).trimmed();
    const QColor color = operationColor(type);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("adminOperationRow"));
    row->setProperty("operationType", type);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    layout->addWidget(new IconBadge(operationIcon(type), color, AppTheme::withAlpha(color, 0.12), 42, 12), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // The title falls back to a dash, so the row keeps its first line when the label has no value.
    const Json* typeLabel = json::find(operation, "typeLabel");
    auto* title = new ClampedText(json::hasValue(typeLabel) ? text(typeLabel) : QStringLiteral("-"),
                                  {14, 800, AppTheme::ink, 0}, 2);
    title->setObjectName(QStringLiteral("operationTitle"));
    texts->addWidget(title);
    const QString description = text(json::find(operation, "description")).trimmed();
    if (!description.isEmpty())
        texts->addWidget(new ClampedText(description, {13, 500, AppTheme::mutedText, 0}, 2));
    // Only the parts that exist are joined, so there is no stray separator: a name and a date read
    // "name · date", a date alone stands by itself, and with neither the line is left out.
    QStringList parts;
    const QString who = text(json::find(operation, "userDisplayName")).trimmed();
    if (!who.isEmpty())
        parts.append(who);
    const QString when = dateTime(json::find(operation, "createdAt"));
    if (!when.trimmed().isEmpty())
        parts.append(when);
    if (!parts.isEmpty()) {
        auto* meta = new ClampedText(parts.join(QStringLiteral(" · ")), {12, 500, AppTheme::hint, 0}, 1);
        meta->setObjectName(QStringLiteral("operationMeta"));
        texts->addWidget(meta);
    }
    layout->addLayout(texts, 1);
    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(2);
    auto* amount = line(money(json::find(operation, "amount")), {15, 900, color, 0}, false);
    amount->setObjectName(QStringLiteral("operationAmount"));
    // AlignTrailing follows the layout direction, so the amount and the fee line up at the row's
    // outer end in Arabic as in English.
    amounts->addWidget(amount, 0, Qt::AlignTrailing);
    // A fee of zero or below adds no line, and the amount then stands alone.
    if (number(json::find(operation, "fee")) > 0) {
        auto* fee = line(QStringLiteral("رسوم ") + money(json::find(operation, "fee")), {12, 600, AppTheme::mutedText, 0}, false);
        fee->setObjectName(QStringLiteral("operationFee"));
        amounts->addWidget(fee, 0, Qt::AlignTrailing);
    }
    layout->addLayout(amounts);
    return row;
}

// Stands in for the rows of a list that has none; both lists below use it with their own message.
QWidget* greyBox(const QString& message)
{
    QWidget* box = admin_page::roundedBox(QStringLiteral("adminGreyBox"), AppTheme::softFill, 14);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 14, 14, 14);
    auto* label = line(message, {13, 600, AppTheme::mutedText, 1.5});
    label->setObjectName(QStringLiteral("adminEmptyText"));
    column->addWidget(label);
    return box;
}

QWidget* operationsList(const QList<Json>& operations, const QString& periodLabel, const AppLocalizer& texts)
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("adminOperationsList"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new IconBadge("receipt"_icon, teal, AppTheme::withAlpha(teal, 0.12), 36, 10));
    heading->addWidget(line(texts.text(QStringLiteral("تفاصيل آخر العمليات"), QStringLiteral("Latest transactions details")),
                            {16, 800, AppTheme::ink, 0}), 1);
    // Counts the operations listed here, which are the objects that objectsAt kept; it is not a
    // total sent by the service.
    heading->addWidget(pill(QString::number(operations.size()) + QStringLiteral(" عملية"), teal));
    column->addLayout(heading);
    // A blank label adds no empty line under the heading.
    if (!periodLabel.trimmed().isEmpty())
        column->addWidget(line(periodLabel, {13, 500, AppTheme::mutedText, 0}));
    // With no operations the hint box takes their place and the loop after it adds nothing.
    if (operations.isEmpty())
        column->addWidget(greyBox(QStringLiteral(
            "لا توجد عمليات ضمن هذه الفترة. جرّب الأسبوعي أو الشهري إذا كنت تبحث عن حركات أقدم.")));
    for (const Json& operation : operations)
        column->addWidget(operationRow(operation));
    return card;
}

QWidget* miniChip(const QString& label, const QString& value, const QColor& color)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(line(label, {12, 500, AppTheme::mutedText, 0}, false));
    row->addWidget(line(value, {12, 800, color, 0}, false));
    return box;
}

// Shows how the period divides by operation type, one tinted box per entry in the order received,
// without sorting or summing here.
QWidget* breakdownList(const QList<Json>& entries, const AppLocalizer& texts)
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("adminBreakdownList"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(8);
    column->addWidget(line(texts.text(QStringLiteral("توزيع أنواع العمليات"), QStringLiteral("Transaction type distribution")),
                           {16, 800, AppTheme::ink, 0}));
    if (entries.isEmpty())
        column->addWidget(greyBox(QStringLiteral("لا توجد بيانات كافية لعرض التوزيع.")));
    // At most eight boxes: three entries give three, while twelve give the first eight and the
    // remaining four are not shown.
    for (qsizetype i = 0; i < qMin<qsizetype>(8, entries.size()); ++i) {
        const Json& entry = entries[i];
        const QString type = text(json::find(entry, "type"));
        const QColor color = operationColor(type);
        QWidget* box = admin_page::roundedBox(QStringLiteral("adminBreakdownEntry"), AppTheme::withAlpha(color, 0.06), 14);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(12, 10, 12, 10);
        auto* top = new QHBoxLayout;
        top->addWidget(new IconBadge(operationIcon(type), color, AppTheme::withAlpha(color, 0.12), 32, 10));
        // The label falls back to the type and then to a dash: a label of spaces with the type
        // "transfer" shows "transfer", and with both blank it shows "-".
        QString label = text(json::find(entry, "label")).trimmed().isEmpty() ? type : text(json::find(entry, "label"));
        if (label.trimmed().isEmpty())
            label = QStringLiteral("-");
        top->addWidget(new ClampedText(label, {14, 800, AppTheme::ink, 0}, 1), 1);
        top->addWidget(line(money(json::find(entry, "amount")), {14, 900, color, 0}, false));
        inner->addLayout(top);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(14);
        chips->addWidget(miniChip(QStringLiteral("عدد الحركات"), integerText(json::find(entry, "count")), color));
        // The fees chip appears only above zero, whereas the count and the amount are shown for
        // each box regardless.
        if (number(json::find(entry, "fees")) > 0) {
            auto* fees = miniChip(QStringLiteral("الرسوم"), money(json::find(entry, "fees")), slate);
            fees->setObjectName(QStringLiteral("breakdownFees"));
            chips->addWidget(fees);
        }
        // The stretch takes the spare width, so the chips stay together at the start side.
        chips->addStretch(1);
        inner->addLayout(chips);
        column->addWidget(box);
    }
    return card;
}

} // namespace

// The quiet first load: it shows the loading state, asks for the current period and rebuilds the
// tab, whether the request worked or not. A failure leaves report as it was.
QCoro::Task<void> AdminDashboardScreen::loadInitialAdminReport()
{
    // Offline it returns before reportLoading is set, so no loading state is left behind and no
    // request is sent.
    if (!ConnectivityService::instance().isOnline())
        co_return;
    // Made before the first wait, while the screen surely exists. It is tested after the co_await,
    // because the screen may be deleted meanwhile and its members must not be touched then.
    LiveGuard self(this);
    reportLoading = true;
    rebuildAdminCenter();
    try {
        // A local copy of the pointer keeps the service alive until the request ends, even if the
        // screen and its own pointer are gone.
        const std::shared_ptr<ApiService> client = api;
        Json answer = co_await client->getAdminDashboard(period);
        if (!self)
            co_return;
        report = std::move(answer);
    } catch (...) {
        // Silent at opening: the empty state offers the refresh.
    }
    // Needed again here because a request that throws skips the test inside the try.
    if (!self)
        co_return;
    reportLoading = false;
    rebuildAdminCenter();
}

// Loads the report for a period picked with a chip or repeated by the refresh button, and tells
// the user of a failure. The period is taken by value, so the coroutine keeps its own copy while
// it waits.
QCoro::Task<void> AdminDashboardScreen::loadAdminReport(QString chosen)
{
    // A press while a load is running, the first one included, is dropped and leaves period as it
    // was.
    if (reportLoading)
        co_return;
    LiveGuard self(this);
    // Set before the rebuild, so the chosen chip can be marked while the request runs. It is kept
    // on failure, while report still holds the earlier answer.
    period = chosen;
    reportLoading = true;
    rebuildAdminCenter();
    // C++ does not allow co_await inside a catch block, so the exception is kept here and the
    // alert is awaited after it.
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        Json answer = co_await client->getAdminDashboard(chosen);
        if (!self)
            co_return;
        report = std::move(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const AppLocalizer texts = loc(this);
        AppAlertService::ErrorOptions options;
        options.title = texts.text(QStringLiteral("تعذر تحميل تقرير الإدارة"), QStringLiteral("Failed to load admin report"));
        // reportLoading is still true during this wait, so further period presses are ignored
        // until the alert call completes.
        co_await AppAlertService::showError(this, ErrorMessageService::sanitize(failure), options);
        if (!self)
            co_return;
    }
    reportLoading = false;
    rebuildAdminCenter();
}

// Builds the whole tab from report, period and reportLoading, and returns it without a parent, so
// the caller has to place it. The load methods change those fields and then ask for a rebuild;
// nothing here updates a page already built. Missing parts of the report read as empty, so this
// also works before the first answer.
QWidget* AdminDashboardScreen::buildAdminCenterTab()
{
    const AppLocalizer texts = loc(this);
    // These references point into report and are used only during the build. The button callbacks
    // capture this and not the references, because a later load replaces report.
    const Json& stats = objectAt(objectAt(report, "overview"), "stats");
    const Json* pending = json::find(objectAt(report, "navigationCounts"), "pendingAll");
    const Json& periodReport = objectAt(report, "report");
    const Json& summary = objectAt(periodReport, "summary");

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("adminCenterTab"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // 1. Heading; the pending count as received.
    const QString pendingText = json::hasValue(pending) ? text(pending) : QStringLiteral("0");
    auto* headerPill = pill(pendingText + QStringLiteral(" إجراء بانتظار المتابعة"), amber);
    headerPill->setObjectName(QStringLiteral("adminSectionPill"));
    column->addWidget(new AdminSectionHeader(
        texts.text(QStringLiteral("مركز الإدارة"), QStringLiteral("Admin center")),
        QStringLiteral("إحصائيات وتقارير يومية وأسبوعية وشهرية مع قراءة مباشرة للعمليات المهمة."), "dashboard"_icon,
        headerPill, nullptr, 640));

    // 2. Period chips; the chosen one loads too.
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The labels are UTF-8 text, hence fromUtf8 below, while the values and icon names are plain
    // ASCII. The value is also the period that is sent to the service.
    for (const auto& [value, label, icon] :
         {std::tuple{"daily", "اليومي", "clock"}, std::tuple{"weekly", "الأسبوعي", "calendar"},
          std::tuple{"monthly", "الشهري", "repeating-event"}}) {
        const QString chipValue = QString::fromLatin1(value);
        auto* chip = new PelveraButton(QString::fromUtf8(label));
        chip->setObjectName(QStringLiteral("periodChip:") + chipValue);
        chip->setButtonIcon(QString::fromLatin1(icon));
        chip->setButtonHeight(42);
        // With the period "weekly", the weekly chip is marked as selected and the daily and
        // monthly chips are outlined.
        chip->setOutlined(chipValue != period);
        chip->setProperty("selected", chipValue == period);
        // The callback holds its own copy of the value, since it runs after the loop has ended.
        chip->setOnPressed([this, chipValue] { ErrorHooks::detach(loadAdminReport(chipValue)); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    // 3. Loading card or empty state while there is no report.
    if (periodReport.empty()) {
        // This large card appears only with no report to show; when an older one exists, a reload
        // is marked by the small spinner in the period card instead. The sections after it are
        // built in both cases.
        auto* card = new PelveraCard;
        QVBoxLayout* inner = card->contentLayout();
        inner->setSpacing(12);
        if (reportLoading) {
            card->setObjectName(QStringLiteral("adminReportLoading"));
            inner->addWidget(new PelveraSpinner(28, 2.5, card), 0, Qt::AlignHCenter);
            inner->addWidget(line(QStringLiteral("جاري تحميل بيانات مركز الإدارة وتقارير العمليات..."),
                                  {14, 600, AppTheme::mutedText, 0}), 0, Qt::AlignHCenter);
        } else {
            card->setObjectName(QStringLiteral("adminReportEmpty"));
            inner->addWidget(new IconBadge("sync"_icon, AppTheme::hint, Qt::transparent, 40, 0, card), 0, Qt::AlignHCenter);
            auto* note = line(QStringLiteral("لم تصل بيانات التقرير بعد. اسحب للتحديث أو اختر فترة أخرى لعرض العمليات."),
                              {14, 600, AppTheme::mutedText, 1.5});
            note->setAlignment(Qt::AlignCenter);
            inner->addWidget(note);
            auto* refresh = new PelveraButton(texts.text(QStringLiteral("تحديث"), QStringLiteral("Refresh")), card);
            refresh->setObjectName(QStringLiteral("adminReportRefresh"));
            refresh->setButtonIcon("sync"_icon);
            refresh->setOutlined(true);
            // Goes through loadAdminReport, so unlike the first load a failure here raises an
            // alert.
            refresh->setOnPressed([this] { ErrorHooks::detach(loadAdminReport(period)); });
            inner->addWidget(refresh, 0, Qt::AlignHCenter);
        }
        column->addWidget(card);
    }

    // 4. Metrics.
    auto* metrics = new admin_page::TileGrid(
        [](int width) { return std::pair{width > 980 ? 4 : (width > 680 ? 2 : 1), 136}; }, 12);
    // The breakpoints are exclusive: a width of 981 gives 4 columns, 980 and 681 give 2, and 680
    // gives 1. The height stays 136, which the padding in metricCard is fitted to.
    metrics->setObjectName(QStringLiteral("adminMetrics"));
    metrics->addTile(metricCard("groups"_icon, texts.text(QStringLiteral("المستخدمون"), QStringLiteral("Users")),
                                integerText(json::find(stats, "totalUsers")),
                                integerText(json::find(stats, "activeUsers")) + QStringLiteral(" نشط"), teal,
                                QStringLiteral("metric:users")));
    // Takes the same count as the heading pill, but through integerText, where the pill shows the
    // text as received.
    metrics->addTile(metricCard("clock"_icon, texts.text(QStringLiteral("قيد المتابعة"), QStringLiteral("Under review")),
                                integerText(pending), QStringLiteral("طلبات مالية وأجهزة وتوثيق"), amber,
                                QStringLiteral("metric:pending")));
    metrics->addTile(metricCard("wallet"_icon,
                                texts.text(QStringLiteral("أرصدة الحسابات"), QStringLiteral("Account balances")),
                                money(json::find(stats, "totalBalance")), QStringLiteral("الرصيد الإجمالي الحالي"), slate,
                                QStringLiteral("metric:balance")));
    metrics->addTile(metricCard("receipt"_icon,
                                texts.text(QStringLiteral("عمليات اليوم"), QStringLiteral("Today's transactions")),
                                integerText(json::find(stats, "dailyCount")), money(json::find(stats, "dailyVolume")),
                                teal, QStringLiteral("metric:daily")));
    column->addWidget(metrics);

    // 5. Notices.
    const QString reportError = text(json::find(periodReport, "reportError")).trimmed();
    // The error goes first and the warnings follow in their own order; with neither, no card is
    // made.
    QStringList notices;
    if (!reportError.isEmpty())
        notices.append(reportError);
    if (const Json* warnings = json::find(periodReport, "reportWarnings"); warnings && warnings->is_array())
        for (const Json& warning : *warnings)
            notices.append(json::qtext(warning));
    if (!notices.isEmpty()) {
        // An error colours the whole card: one error with two warnings gives three red lines,
        // while warnings alone are amber.
        const QColor color = reportError.isEmpty() ? amber : red;
        auto* card = new PelveraCard;
        card->setObjectName(QStringLiteral("adminReportNotice"));
        card->setColor(AppTheme::withAlpha(color, 0.07));
        auto* row = new QHBoxLayout;
        row->addWidget(new IconBadge(reportError.isEmpty() ? "info"_icon : "error"_icon, color, Qt::transparent, 26, 0),
                       0, Qt::AlignTop);
        auto* lines = line(notices.join(QLatin1Char('\n')), {13, 600, color, 1.5});
        lines->setObjectName(QStringLiteral("adminNoticeLines"));
        row->addWidget(lines, 1);
        card->contentLayout()->addLayout(row);
        column->addWidget(card);
    }

    // 6. The period card.
    auto* periodCard = new PelveraCard;
    periodCard->setObjectName(QStringLiteral("adminPeriodCard"));
    QVBoxLayout* periodColumn = periodCard->contentLayout();
    periodColumn->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new IconBadge("analytics"_icon, teal, AppTheme::withAlpha(teal, 0.12), 36, 10));
    // The heading replaces a blank label with a fixed text, while the operations list further down
    // gets the label as it is and leaves it out when blank.
    const QString periodLabel = text(json::find(periodReport, "periodLabel"));
    auto* headingText = line(periodLabel.trimmed().isEmpty() ? QStringLiteral("تقرير الفترة الحالية") : periodLabel,
                             {16, 800, AppTheme::ink, 0});
    headingText->setObjectName(QStringLiteral("adminPeriodHeading"));
    heading->addWidget(headingText, 1);
    // The old figures stay readable during a reload, and this spinner tells that newer ones are on
    // the way.
    if (reportLoading)
        heading->addWidget(new PelveraSpinner(18, 2, periodCard));
    periodColumn->addLayout(heading);
    const Json& range = objectAt(periodReport, "period");
    // The dates and movement counts appear only when the report has a range; the row of amounts
    // after them does not depend on it.
    if (!range.empty()) {
        const auto orDash = [](const Json* value) {
            const QString shown = text(value);
            return shown.isEmpty() ? QStringLiteral("-") : shown;
        };
        auto* rangeRow = pillRow({summaryPill(QStringLiteral("من"), orDash(json::find(range, "from")), teal),
                                  summaryPill(QStringLiteral("إلى"), orDash(json::find(range, "to")), teal),
                                  summaryPill(QStringLiteral("عدد الدخل"),
                                              integerText(json::find(summary, "incomeCount")) + QStringLiteral(" حركة"), green),
                                  summaryPill(QStringLiteral("عدد الخارج"),
                                              integerText(json::find(summary, "outgoingCount")) + QStringLiteral(" حركة"), red)});
        rangeRow->setObjectName(QStringLiteral("adminPeriodRange"));
        periodColumn->addWidget(rangeRow);
    }
    // This number only picks the colour, and the shown text comes from the field itself. A net of
    // exactly 0 counts as green.
    const double net = number(json::find(summary, "netAmount"));
    periodColumn->addWidget(pillRow(
        {summaryPill(QStringLiteral("الدخل"), money(json::find(summary, "incomeAmount")), green),
         summaryPill(QStringLiteral("الخارج"), money(json::find(summary, "outgoingAmount")), red),
         summaryPill(QStringLiteral("الصافي"), money(json::find(summary, "netAmount")), net >= 0 ? green : red),
         summaryPill(QStringLiteral("استخدام البطاقات"), integerText(json::find(summary, "usageCount")) + QStringLiteral(" عملية"), teal),
         summaryPill(QStringLiteral("رسوم الفترة"), money(json::find(summary, "usageFees")), slate)}));
    column->addWidget(periodCard);

    // 7. Operations and their distribution.
    SplitRow::Options split;
    split.minWidthBeside = 901;
    split.shares = {3, 2};
    // Both lists are built even from an empty report, and each then shows its own grey hint.
    column->addWidget(new SplitRow(operationsList(objectsAt(periodReport, "recentOperations"), periodLabel, texts),
                                   breakdownList(objectsAt(periodReport, "transactionTypeBreakdown"), texts), split));
    return page;
}

} // namespace pelvora
