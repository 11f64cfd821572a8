/*
 * Shows a merchant the accounts that work under him, with their open transfers, daily movements
 * and past closings, and closes the period of one account at a time. Each change of a filter goes
 * through load(), which sends the filters to the service, keeps the reply in members and calls
 * rebuild(), and rebuild() draws the page from those members alone. closeAccount() asks first,
 * settles on the server and then loads again, with `closing` naming the account in work so that no
 * card offers its button meanwhile. The coroutines hold a LiveGuard and test it after their
 * awaits, because the screen can be destroyed while they are suspended. buildFrame() has to run
 * before any of this, since load() and rebuild() use its widgets.
 */
#include "app/external_transfers/external_transfer_accounting_screen.h"

#include "app/api/api_exception.h"
#include "app/api/api_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/base/async.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/record_list.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/external_transfers/external_transfer_rows.h"
#include "app/external_transfers/external_transfer_widgets.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QHash>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace pelvora {

using external_transfers::money;
using external_transfers::textOf;

namespace external_transfer_accounting {

// Only the filters in force become members: with just `from` set and the account "all", the object
// holds the single key "from".
Json query(const Filters& filters)
{
    Json q = Json::object();
    if (filters.from)
        q["from"] = external_transfers::dateText(*filters.from).toStdString();
    if (filters.to)
        q["to"] = external_transfers::dateText(*filters.to).toStdString();
    // "all" is the data of the account box's first entry and no employee's id, so it is never
    // sent.
    if (filters.account != QLatin1String("all"))
        q["employeeId"] = filters.account.toStdString();
    return q;
}

// Keeps `from` on or before `to` by moving the other end along: with `to` on 3 May, choosing 10
// May as the start gives 10 May to 10 May.
void chooseFrom(Filters& filters, const QDate& date)
{
    filters.from = date;
    if (filters.to && *filters.to < date)
        filters.to = date;
}

// The mirror of chooseFrom(): with `from` on 10 May, choosing 3 May as the end gives 3 May to 3
// May. An end that is not set stays unset.
void chooseTo(Filters& filters, const QDate& date)
{
    filters.to = date;
    if (filters.from && *filters.from > date)
        filters.from = date;
}

// Reads the member through its text, trimmed, so " 12 " gives 12. A missing member, or text that
// parseInt does not read, counts as 0, which the screen treats as nothing to close.
qint64 wholeNumber(const Json& row, std::string_view key)
{
    const std::optional<QString> text = json::qtext(json::find(row, key));
    const std::optional<std::int64_t> value = text ? json::parseInt(text->trimmed().toStdString()) : std::nullopt;
    return value.value_or(0);
}

// The id a closing is sent for, or none when the row has no usable one; closeAccount() then does
// nothing.
std::optional<int> employeeId(const Json& row)
{
    const Json* id = json::find(row, "employeeId");
    // A row may carry its id under "employeeId" or "id"; the first wins whenever it has a value.
    if (!json::hasValue(id))
        id = json::find(row, "id");
    const std::optional<QString> text = json::qtext(id);
    const std::optional<std::int64_t> value = text ? json::parseInt(text->trimmed().toStdString()) : std::nullopt;
    // The text is read as 64 bits, so the range is tested before narrowing: 4294967301 would
    // otherwise typically turn into 5 and name another employee.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

// The question asked before a closing. Its count and amount come from the settleable members, not
// the open ones, so it names just what will be closed.
QString confirmationText(const Json& row)
{
    QString name = textOf(row, "employeeName");
    // The name falls back from "employeeName" to "name" and then to a general word, so the
    // sentence never has a gap.
    if (name.isEmpty())
        name = textOf(row, "name");
    if (name.isEmpty())
        name = QStringLiteral("التابع");
    const QString amount = external_transfers::twoDecimals(external_transfers::amountOf(json::find(row, "settleableAmount")));
    return QStringLiteral("سيتم إغلاق ") + QString::number(wholeNumber(row, "settleableTransfers")) +
           QStringLiteral(" حركة وصلت لحساب ") + isolate(name) + QStringLiteral(" بإجمالي ") + amount +
           QStringLiteral(" ₪. ستبقى الحركات المعلقة أو التي لم تصل مفتوحة وقابلة للتحديث.");
}

// The line of the success dialog. The settlement in this reply has camelCase keys, while the rows
// of the `settlements` list are read with snake_case ones in showLists().
QString settledText(const Json& settlement)
{
    return isolate(textOf(settlement, "employeeName")) + QStringLiteral(" • ") + textOf(settlement, "transferCount") +
           QStringLiteral(" حركة • ") + money(external_transfers::amountOf(json::find(settlement, "totalAmount")));
}

} // namespace external_transfer_accounting

namespace {

namespace rules = external_transfer_accounting;

// The reply's members that load() requires to be arrays whenever they have a value; one that is
// absent is accepted.
const char* const listMembers[] = {"employees", "summary", "dailyRows", "settlements"};

// Wrapping matters here: the page has no horizontal scroll bar, so a long text has to grow
// downwards.
QLabel* line(const QString& value, const TextStyle& style, QWidget* parent)
{
    QLabel* label = AppTheme::label(value, style, parent);
    label->setWordWrap(true);
    return label;
}

// A count the reply leaves out is shown as "0", so that no label ends after its colon.
QString shownCount(const Json& row, std::string_view key)
{
    const QString value = textOf(row, key);
    return value.isEmpty() ? QStringLiteral("0") : value;
}

QString shownMoney(const Json& row, std::string_view key) { return money(external_transfers::amountOf(json::find(row, key))); }

// Used for each of the three empty sections, so several widgets named "emptyCard" can exist on the
// screen at once.
QWidget* messageCard(const QString& text, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("emptyCard"));
    card->contentLayout()->addWidget(line(text, AppTheme::mutedLabel(), card));
    return card;
}

// The first text is drawn as the card's title and those after it as body text.
QWidget* simpleCard(const char* name, const QStringList& lines, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QLatin1String(name));
    for (int i = 0; i < lines.size(); ++i)
        card->contentLayout()->addWidget(line(lines[i], i == 0 ? AppTheme::sectionTitle() : AppTheme::body(), card));
    return card;
}

// A row of one of the screen's lists: the first line the card's title, the others under it.
ListRow cardRow(const QString& id, const QStringList& lines)
{
    ListRow row;
    row.id = id;
    // The list has one column, so the row has one cell holding all the texts: "a", "b" and "c"
    // become "a • b • c".
    row.cells = {{lines.join(QStringLiteral(" • ")), {}, {}, {}}};
    // value(0) and mid(1) accept an empty list too, giving an empty title and no lines.
    row.card.title = lines.value(0);
    row.card.lines = lines.mid(1);
    return row;
}

// A list of cards at every width, as the screen has always shown these.
RecordList* cardList(const QString& name, QWidget* parent)
{
    auto* list = new RecordList(name, parent);
    // QWIDGETSIZE_MAX is the largest width Qt gives a widget, so the width below which cards are
    // drawn is never passed.
    list->setCardsBelow(QWIDGETSIZE_MAX);
    // The single column matches the single cell that cardRow() makes.
    list->setColumns({{QString(), CellKind::Name}});
    return list;
}

// A card that lays its texts and its button side by side from 560 wide, else the button under them.
class EmployeeCard : public PelveraCard {
public:
    // Both widgets may come without a parent, as employeeCard() makes them: putting the row into
    // the card's layout makes them children of the card, which then deletes them.
    EmployeeCard(QWidget* texts, QWidget* button, QWidget* parent) : PelveraCard(parent), button(button)
    {
        row = new QBoxLayout(QBoxLayout::LeftToRight);
        row->setSpacing(12);
        row->addWidget(texts, 1);
        row->addWidget(button, 0, Qt::AlignVCenter);
        contentLayout()->addLayout(row);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // A card 560 wide is laid out side by side, one 559 wide is stacked. Qt ignores a
        // direction or size policy that is already set, so a resize that stays on one side of the
        // limit changes nothing here.
        PelveraCard::resizeEvent(event);
        const bool wide = width() >= 560;
        row->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Stacked, the button takes the card's full width; beside the texts it keeps to its own
        // size and leaves them the rest.
        button->setSizePolicy(wide ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

private:
    QBoxLayout* row;
    QWidget* button;
};

} // namespace

ExternalTransferAccountingScreen::ExternalTransferAccountingScreen(QWidget* parent)
    : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("externalTransferAccountingScreen"));
    // The children inherit the direction, so the fixed Arabic texts read correctly whatever
    // language is chosen.
    setLayoutDirection(Qt::RightToLeft);
    // Every text of the screen is a fixed Arabic one, the same in both languages, so a change of
    // language has none to set again: the screen stays as it is, with its filters, list and a closing
    // in flight, and the shared parts in it (the loading view, the dialogs it opens) follow by themselves.
    new LanguageTexts(this);
    buildFrame();
}

// Takes no arguments from the route. The screen is returned without a parent, so whoever asked for
// it has to give it one or delete it.
QWidget* ExternalTransferAccountingScreen::create(const QVariantMap&) { return new ExternalTransferAccountingScreen; }

// Lets slots and other plain functions, which cannot co_await, start one of the screen's
// coroutines.
void ExternalTransferAccountingScreen::detach(QCoro::Task<void> task) { ErrorHooks::detach(std::move(task)); }

void ExternalTransferAccountingScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends this event each time the screen is shown again; only the first one starts a load.
    if (started)
        return;
    started = true;
    // The zero timer lets the show event finish before the load begins, and with `this` as its
    // context it does not fire once the screen is gone.
    QTimer::singleShot(0, this, [this] { detach(load()); });
}

// ---- Work ----

QCoro::Task<void> ExternalTransferAccountingScreen::load()
{
    // Remembers whether the screen still exists; after each co_await it has to be asked before any
    // member is touched.
    LiveGuard self(this);
    // Loads can overlap (a filter changed while one runs): only the latest one's answer is shown.
    const int mine = ++loadsStarted;
    loading = true;
    refreshButton->setEnabled(false);
    stack->setCurrentIndex(0);
    // This copy lives in the coroutine's frame, so the service outlasts the request even if the
    // screen is destroyed during it.
    const std::shared_ptr<ApiService> client = api;
    // C++ allows no co_await inside a catch block, so the error is kept here and its dialog opened
    // further down.
    std::exception_ptr failure;
    try {
        const Json reply = co_await client->getExternalTransferAccounting(rules::query(filter));
        // If a filter changes during load 1, load 2 raises loadsStarted to 2 and the answer to
        // load 1 is dropped here. It leaves `loading` set, because load 2 is still running and
        // will clear it.
        if (!self || mine != loadsStarted)
            co_return;
        // A member of the wrong kind fails the load rather than showing part of it.
        for (const char* key : listMembers)
            if (const Json* member = json::find(reply, key); json::hasValue(member) && !member->is_array())
                throw ResponseTypeError(std::string("The accounting reply's ") + key + " is not a list");
        // This check and the one above come before the first assignment, so a refused reply leaves
        // the earlier lists untouched.
        if (const Json* totals = json::find(reply, "dailyTotals"); json::hasValue(totals) && !totals->is_object())
            throw ResponseTypeError("The accounting reply's dailyTotals is not an object");
        employeeList = external_transfers::objectList(reply, "employees");
        summary = external_transfers::objectList(reply, "summary");
        dailyRows = external_transfers::objectList(reply, "dailyRows");
        settlements = external_transfers::objectList(reply, "settlements");
        const Json* totals = json::find(reply, "dailyTotals");
        // Without totals an empty object is kept, and the totals card falls back to its zero
        // count.
        dailyTotals = json::hasValue(totals) ? *totals : Json::object();
    } catch (...) {
        failure = std::current_exception();
    }
    // Asked again because an exception skips the check inside the try block; the error of an
    // outdated load is dropped as well.
    if (!self || mine != loadsStarted)
        co_return;
    loading = false;
    // Counts the loads that ended as the latest one, failed ones included, but not those that were
    // overtaken.
    ++loadsDone;
    // Runs after a failure too, which brings back the page with the data loaded before and enables
    // the refresh button.
    rebuild();
    emit loadFinished();
    if (failure) {
        AppAlertService::ErrorOptions options;
        options.title = QStringLiteral("تعذر تحميل التصفية");
        // The dialog comes after the signal, so listeners to loadFinished() do not wait for the
        // user to close it.
        co_await AppAlertService::showError(QPointer<QWidget>(this), failure, options);
    }
}

QCoro::Task<void> ExternalTransferAccountingScreen::pickDate(bool from)
{
    LiveGuard self(this);
    const QDate today = QDate::currentDate();
    // The end date's dialog opens on the chosen end, else on the chosen start, else today: with
    // only 1 May set as the start, it opens on 1 May.
    const QDate initial = from ? filter.from.value_or(today) : filter.to.value_or(filter.from.value_or(today));
    const std::optional<QDate> chosen = co_await external_transfers::pickDate(QPointer<QWidget>(this), initial);
    // A dismissed dialog leaves the filter as it was and starts no load.
    if (!self || !chosen)
        co_return;
    if (from)
        rules::chooseFrom(filter, *chosen);
    else
        rules::chooseTo(filter, *chosen);
    co_await load();
}

// `account` is the data of an entry in the account box: an employee's id as text, or "all".
void ExternalTransferAccountingScreen::setAccount(const QString& account)
{
    filter.account = account;
    detach(load());
}

// Nothing has to be reset by hand: the date buttons and the account box are made anew from
// `filter` when the load ends.
void ExternalTransferAccountingScreen::clearFilters()
{
    filter = {};
    detach(load());
}

// Takes the row by value, because the lists and the card it came from can be replaced while the
// coroutine is suspended.
QCoro::Task<void> ExternalTransferAccountingScreen::closeAccount(Json row)
{
    const std::optional<int> id = rules::employeeId(row);
    // Nothing is asked or sent without an id, with nothing ready to close, or while another
    // closing runs.
    if (!id || rules::wholeNumber(row, "settleableTransfers") == 0 || closing)
        co_return;
    LiveGuard self(this);
    const bool yes = co_await external_transfers::confirm(QPointer<QWidget>(this), QStringLiteral("إغلاق الفترة المحاسبية"),
                                                          rules::confirmationText(row), QStringLiteral("رجوع"),
                                                          QStringLiteral("إغلاق الحساب"), true);
    if (!yes || !self)
        co_return;
    // Set only after the user agreed. The rebuild then shows this account's button as loading and
    // leaves the other cards' buttons without an action.
    closing = id;
    rebuild();
    const std::shared_ptr<ApiService> client = api;
    std::exception_ptr failure;
    try {
        const Json reply = co_await client->settleExternalTransferAccount(*id);
        if (!self)
            co_return;
        const Json* settlement = json::find(reply, "settlement");
        // A reply without a settlement means that nothing was closed. That is not treated as an
        // error: the server's message, or a general one, is shown briefly and the page still loads
        // again.
        if (!json::hasValue(settlement)) {
            const QString message = textOf(reply, "message");
            AlertHost::showSnack(this, message.isEmpty() ? QStringLiteral("لا توجد حركات مفتوحة.") : message);
        } else {
            const QString text = rules::settledText(*settlement);
            co_await AppAlertService::showSuccess(QPointer<QWidget>(this), text, QStringLiteral("تم إغلاق الفترة"));
            // The success dialog stays open as long as the user likes, so the screen has to be
            // checked again after it.
            if (!self)
                co_return;
        }
        // `closing` stays set during this load, so no button works on figures from before the
        // closing. load() catches and shows its own failure, which is therefore not reported as a
        // failed closing.
        co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Cleared before the error dialog is awaited, so that the cards are already back to normal
        // behind it.
        closing.reset();
        rebuild();
        AppAlertService::ErrorOptions options;
        options.title = QStringLiteral("تعذر إغلاق الحساب");
        co_await AppAlertService::showError(QPointer<QWidget>(this), failure, options);
        co_return;
    }
    closing.reset();
    // The rebuild inside load() ran with `closing` still set and drew the buttons without an
    // action; this one gives them back.
    rebuild();
}

// ---- The frame ----

void ExternalTransferAccountingScreen::buildFrame()
{
    // Makes what lasts as long as the screen. Later only the contents of topLayout are made anew,
    // while the two lists and their empty cards stay.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    page->setTitle(QStringLiteral("تصفية الحسابات"));
    root->addWidget(page);

    filterToggle = external_transfers::barButton("tune"_icon, QStringLiteral("الفلاتر"), "filterToggle", page->appBar());
    // Showing or hiding the filters only redraws the page: the values stay in force and no load is
    // started.
    connect(filterToggle, &QToolButton::clicked, this, [this] {
        filtersVisible = !filtersVisible;
        filterToggle->setToolTip(filtersVisible ? QStringLiteral("إخفاء الفلاتر") : QStringLiteral("الفلاتر"));
        filterToggle->setIcon(icons().icon(filtersVisible ? "close"_icon : "tune"_icon, AppTheme::ink));
        rebuild();
    });
    refreshButton = external_transfers::barButton("sync"_icon, QStringLiteral("تحديث"), "refreshButton", page->appBar());
    connect(refreshButton, &QToolButton::clicked, this, [this] { detach(load()); });
    if (auto* bar = qobject_cast<QBoxLayout*>(page->appBar()->layout())) {
        // Both go in front of the bar's last item: a bar of a, b, c becomes a, b, toggle, refresh,
        // c.
        bar->insertWidget(bar->count() - 1, filterToggle);
        bar->insertWidget(bar->count() - 1, refreshButton);
    }

    stack = new QStackedWidget;
    // The order counts: index 0 is the loading view and index 1 the page, and load() and rebuild()
    // switch between them by number.
    stack->addWidget(new PelveraPageLoadingContent);
    listContent = new QWidget;
    listLayout = new QVBoxLayout(listContent);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(14);
    // Holds what rebuild() throws away, apart from the lists below, so that these keep their
    // widgets when the cards above are redrawn.
    topLayout = new QVBoxLayout;
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(14);
    listLayout->addLayout(topLayout);
    // Each list takes a share of the page's height and scrolls its own rows; with few it ends at
    // its last one.
    noDailies = messageCard(QStringLiteral("لا توجد حركات ضمن الفترة المحددة."), listContent);
    listLayout->addWidget(noDailies);
    dailies = cardList(QStringLiteral("dailyList"), listContent);
    listLayout->addWidget(dailies, 1);
    listLayout->addWidget(line(QStringLiteral("سجل الإغلاقات"), AppTheme::sectionTitle(), listContent));
    noClosings = messageCard(QStringLiteral("لم تُغلق فترات محاسبية بعد."), listContent);
    listLayout->addWidget(noClosings);
    closings = cardList(QStringLiteral("settlementList"), listContent);
    listLayout->addWidget(closings, 1);
    listLayout->addStretch(0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is what makes the wrapped labels and
    // EmployeeCard adapt to it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(listContent);
    auto* container = new ResponsiveScaffoldContainer(scroll, 1200, QMargins(24, 24, 24, 24), true);
    container->setPaddingInsideScrollArea(true);
    stack->addWidget(container);
    page->setBody(stack);
}

// Draws the page from the members. It can also run during a load, from the filter toggle, so the
// button and the visible view follow `loading` and do not assume that the load is over.
void ExternalTransferAccountingScreen::rebuild()
{
    refreshButton->setEnabled(!loading);
    stack->setCurrentIndex(loading ? 0 : 1);
    while (QLayoutItem* item = topLayout->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so both are handled. deleteLater()
        // keeps the widget until control is back in the event loop, in case one of its buttons is
        // still handling a click.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    topLayout->addWidget(headerCard(listContent));
    topLayout->addWidget(line(QStringLiteral("الحسابات المفتوحة"), AppTheme::sectionTitle(), listContent));
    for (const Json& row : summary)
        topLayout->addWidget(employeeCard(row, listContent));
    if (summary.isEmpty())
        topLayout->addWidget(messageCard(QStringLiteral("لا توجد حسابات تابعة مرتبطة بهذا التاجر."), listContent));
    topLayout->addWidget(line(QStringLiteral("الحركات اليومية"), AppTheme::sectionTitle(), listContent));
    topLayout->addWidget(simpleCard("totalsCard",
                                    {QStringLiteral("الحركات: ") + shownCount(dailyTotals, "transfers"),
                                     QStringLiteral("الإجمالي: ") + shownMoney(dailyTotals, "amount"),
                                     QStringLiteral("الربح: ") + shownMoney(dailyTotals, "profit")},
                                    listContent));
    showLists();
}

void ExternalTransferAccountingScreen::showLists()
{
    // The daily movements and the closings change in place: only the rows that differ move.
    // A row keeps its place by what it is (a closing by its id, a day by its date and employee),
    // the same key met again counted apart.
    const auto keyed = [](const QList<Json>& records, const std::function<QString(const Json&)>& natural) {
        // Works on copies: the added "_key" member never reaches dailyRows or settlements.
        QList<Json> rows;
        rows.reserve(records.size());
        QHash<QString, int> seen;
        for (const Json& record : records) {
            const QString key = natural(record);
            // operator[] starts a new key at 0, so three records with the key "A" become "A",
            // "A#1" and "A#2".
            const int repeat = seen[key]++;
            Json row = record;
            row["_key"] = (repeat == 0 ? key : key + QLatin1Char('#') + QString::number(repeat)).toStdString();
            rows.append(std::move(row));
        }
        return rows;
    };
    const auto keyOf = [](const Json& record) { return textOf(record, "_key"); };
    // A day's row has no id of its own, so its date and employee name joined by "|" stand for it.
    const QList<Json> days = keyed(dailyRows, [](const Json& row) { return textOf(row, "day") + QLatin1Char('|') + textOf(row, "employeeName"); });
    const QList<Json> closed = keyed(settlements, [](const Json& row) { return textOf(row, "id"); });
    // The row's id is the same "_key" that keyOf reads, so a record and the row made from it
    // always go by one name.
    dailies->setRows(dailyRowsMade.rowsOf(days, keyOf, [](const Json& row) {
        const QStringList lines{textOf(row, "day"), textOf(row, "employeeName"), shownCount(row, "transfers") + QStringLiteral(" حركة"),
                                shownMoney(row, "totalAmount"), QStringLiteral("مفتوح: ") + shownCount(row, "openTransfers")};
        return cardRow(textOf(row, "_key"), lines);
    }, *dailies->model()));
    // The list and its message card use one condition, so exactly one of them is on view.
    noDailies->setVisible(dailyRows.isEmpty());
    dailies->setVisible(!dailyRows.isEmpty());
    closings->setRows(closingRowsMade.rowsOf(closed, keyOf, [](const Json& row) {
        const QStringList lines{textOf(row, "employee_name"), shownCount(row, "transfer_count") + QStringLiteral(" حركة"),
                                shownMoney(row, "total_amount"), QStringLiteral("أُغلق: ") + textOf(row, "period_end"),
                                QStringLiteral("بواسطة: ") + textOf(row, "closed_by_name")};
        return cardRow(textOf(row, "_key"), lines);
    }, *closings->model()));
    noClosings->setVisible(settlements.isEmpty());
    closings->setVisible(!settlements.isEmpty());
}

QWidget* ExternalTransferAccountingScreen::headerCard(QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("headerCard"));
    card->contentLayout()->addWidget(line(QStringLiteral("تصفية حسابات التابعين"), AppTheme::pageTitle(), card));
    card->contentLayout()->addWidget(
        line(QStringLiteral("راجع الحركات اليومية والإجماليات، ثم أغلق فترة كل تابع على حدة."), AppTheme::mutedLabel(), card));
    // Hidden filters leave out only the controls. They are drawn from `filter` each time, so they
    // return with the same values.
    if (!filtersVisible)
        return card;
    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    QPushButton* from = textButton(filter.from ? external_transfers::dateText(*filter.from) : QStringLiteral("من تاريخ"), card);
    from->setObjectName(QStringLiteral("fromButton"));
    connect(from, &QPushButton::clicked, this, [this] { detach(pickDate(true)); });
    filters->addWidget(from);
    QPushButton* to = textButton(filter.to ? external_transfers::dateText(*filter.to) : QStringLiteral("إلى تاريخ"), card);
    to->setObjectName(QStringLiteral("toButton"));
    connect(to, &QPushButton::clicked, this, [this] { detach(pickDate(false)); });
    filters->addWidget(to);
    // With fewer than two employees there is nothing to choose between, and the box is left out.
    if (employeeList.size() >= 2) {
        auto* accounts = new QComboBox(card);
        accounts->setObjectName(QStringLiteral("accountFilter"));
        accounts->addItem(QStringLiteral("كل الحسابات"), QStringLiteral("all"));
        for (const Json& employee : employeeList) {
            const QString name = textOf(employee, "name");
            accounts->addItem(name.isEmpty() ? QStringLiteral("تابع") : name, textOf(employee, "id"));
        }
        // findData() gives -1 for an account that is not among the entries; qMax() turns it into
        // 0, the entry for all accounts.
        accounts->setCurrentIndex(qMax(0, accounts->findData(filter.account)));
        // activated is emitted only for a choice made by the user, so setting the index above does
        // not start a load.
        connect(accounts, &QComboBox::activated, this, [this, accounts] { setAccount(accounts->currentData().toString()); });
        filters->addWidget(accounts);
    }
    if (filter.from || filter.to || filter.account != QLatin1String("all")) {
        QPushButton* clear = textButton(QStringLiteral("مسح الفلاتر"), card);
        clear->setObjectName(QStringLiteral("clearFiltersButton"));
        connect(clear, &QPushButton::clicked, this, [this] { clearFilters(); });
        filters->addWidget(clear);
    }
    filters->addStretch(1);
    card->contentLayout()->addLayout(filters);
    return card;
}

QWidget* ExternalTransferAccountingScreen::employeeCard(const Json& row, QWidget* parent)
{
    // Made without a parent, like the button below; the EmployeeCard takes both over at the end.
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QString name = textOf(row, "employeeName");
    column->addWidget(line(name.isEmpty() ? QStringLiteral("تابع") : name, AppTheme::sectionTitle(), texts));
    // Open and ready to close are different counts: with 5 open and 3 settleable, the card shows
    // both and the button concerns the 3.
    column->addWidget(line(QString::number(rules::wholeNumber(row, "openTransfers")) + QStringLiteral(" حركة مفتوحة"),
                           AppTheme::body(), texts));
    column->addWidget(line(QStringLiteral("الإجمالي: ") + shownMoney(row, "openAmount"), AppTheme::body(), texts));
    column->addWidget(line(QStringLiteral("وصلت وجاهزة للإغلاق: ") +
                               QString::number(rules::wholeNumber(row, "settleableTransfers")) + QStringLiteral(" • ") +
                               shownMoney(row, "settleableAmount"),
                           AppTheme::body(), texts));
    column->addWidget(line(QStringLiteral("الربح: ") + shownMoney(row, "openProfit"), AppTheme::body(), texts));

    auto* button = new PelveraButton(QStringLiteral("إغلاق الفترة"));
    button->setObjectName(QStringLiteral("closePeriodButton"));
    button->setButtonHeight(44);
    const std::optional<int> id = rules::employeeId(row);
    button->setButtonIcon("lock-clock"_icon);
    // Two empty optionals compare equal, so without the first test a row that has no id would show
    // as loading while nothing is being closed.
    button->setLoading(closing && id == closing);
    // The action is set only when there is something to close and no closing runs. It captures a
    // copy of the row, because `row` refers into `summary`, which the next load replaces.
    if (rules::wholeNumber(row, "settleableTransfers") != 0 && !closing)
        button->setOnPressed([this, row] { detach(closeAccount(row)); });
    auto* card = new EmployeeCard(texts, button, parent);
    card->setObjectName(QStringLiteral("employeeCard"));
    return card;
}

} // namespace pelvora
