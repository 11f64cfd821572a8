/*
 * Shows the user's own wallet movements page by page, with a tools sheet for the totals, search,
 * filters, refresh and export. A choice is stored on the screen and then starts loadTransactions,
 * which asks the service, keeps the answer in the screen's fields and has everything drawn anew by
 * rebuild. Loads can overlap, so each gets a number and only the newest may apply its answer. The
 * sheet holds no copy of the data: it reads the screen's fields whenever it is refreshed and hands
 * changes back through the screen's methods. Both can disappear during a wait, so they refer to
 * each other through guarded pointers.
 */
#include "app/wallet/transactions_screen.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/base/async.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"
#include "app/wallet/wallet_rules.h"
#include "app/wallet/wallet_widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_transactions_screen.") + QLatin1String(number); }

struct AuditRequest {
    QString locationFilter;
    bool printingDebtOnly = false;
};

// Splits one choice into the two things the service is asked for. Printing debt is not a place, so
// it sends "all" as the location and sets the flag; the other choices leave the flag off.
AuditRequest auditRequest(TransactionsScreen::AuditFilter filter)
{
    switch (filter) {
    case TransactionsScreen::AuditFilter::nearBranch:
        return {QStringLiteral("near_branch"), false};
    case TransactionsScreen::AuditFilter::outsideBranches:
        return {QStringLiteral("outside_branches"), false};
    case TransactionsScreen::AuditFilter::printingDebt:
        return {QStringLiteral("all"), true};
    case TransactionsScreen::AuditFilter::all:
        break;
    }
    return {QStringLiteral("all"), false};
}

// The period goes out as a name. No dates are worked out here, so where a day or a month begins is
// not decided on this side.
QString dateRequest(TransactionsScreen::DateFilter filter)
{
    switch (filter) {
    case TransactionsScreen::DateFilter::today:
        return QStringLiteral("today");
    case TransactionsScreen::DateFilter::last7Days:
        return QStringLiteral("last7days");
    case TransactionsScreen::DateFilter::thisMonth:
        return QStringLiteral("thismonth");
    case TransactionsScreen::DateFilter::all:
        break;
    }
    return QStringLiteral("all");
}

QWidget* statChip(const QColor& color, bool compact, const QString& icon, const QString& label, const QString& value,
                  QWidget* parent)
{
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("statChip"));
    // The selector ties the style to this one object name. Without it the labels inside the chip
    // would take on the border and background as well, and renaming the object would lose the
    // style.
    chip->setStyleSheet(QStringLiteral("#statChip { background: white; border: 1px solid #E2E8F0; border-radius: 16px; }"));
    chip->setMinimumWidth(compact ? 145 : 170);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(tintedIcon(icon, color, 36, 0.12, chip));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    lines->addWidget(AppTheme::label(label, {12, 600, AppTheme::mutedText, 0}, chip));
    QLabel* shown = AppTheme::label(value, {15, 800, color, 0}, chip);
    shown->setObjectName(QStringLiteral("statValue"));
    lines->addWidget(shown);
    row->addLayout(lines, 1);
    return chip;
}

} // namespace

// The tools sheet: the figures, the search, refresh and export, and the two filter panels. It is
// drawn again whenever the screen's filters change while it is open.
class TransactionToolsSheet : public PelveraDialog {
public:
    explicit TransactionToolsSheet(TransactionsScreen* screen) : PelveraDialog(true), screen(screen)
    {
        setObjectName(QStringLiteral("transactionToolsSheet"));
        setMaximumDialogWidth(1000);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 16, 16);
        column->addWidget(new DragHandle(QSize(44, 5), this), 0, Qt::AlignHCenter);
        // Made once and carried from one drawing to the next, so its text, cursor and connection
        // outlast each refresh. Everything inside content, by contrast, is thrown away and built
        // again.
        searchField = new QLineEdit(this);
        searchField->setObjectName(QStringLiteral("transactionSearch"));
        searchField->setMinimumHeight(48);
        searchField->setFont(AppTheme::font(15, 600));
        searchField->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
        searchField->setText(screen->searchText());
        // textEdited reports only what the user types, so filling the field with setText just
        // above does not start a search.
        connect(searchField, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (this->screen)
                this->screen->editSearch(text);
        });
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        content = new QWidget;
        scroll->setWidget(content);
        column->addWidget(scroll, 1);
        // Comes last because refresh uses both the search field and content.
        refresh();
    }

    std::optional<QRect> placementIn(const QRect& area) const override
    {
        // The sheet takes 82% of the height and stands on the lower edge. QRect's bottom() is the
        // last row inside, hence the + 1: in an area 1200 by 800 at 0,0 the height is 656,
        // bottom() is 799 and the top is 144, and 144 + 656 = 800. The width is capped at 1000,
        // which leaves 100 on either side.
        const int height = int(area.height() * 0.82);
        const int width = qMin(area.width(), maximumDialogWidth());
        return QRect(area.x() + (area.width() - width) / 2, area.bottom() - height + 1, width, height);
    }

    QLineEdit* search() const { return searchField; }

    void refresh()
    {
        // With the screen gone there is nothing to read, and the last drawing stays as it is.
        if (!screen)
            return;
        // The field is moved into the new tools card: a move hides it and takes the keyboard, so
        // whoever is typing in it gets it back with the cursor where it was.
        const bool typing = searchField->hasFocus();
        // Read before the field is moved, while it still tells the user's position.
        const int cursor = searchField->cursorPosition();
        // The field sits in the old tools card and would be deleted along with it, so it has to
        // move out before the children are cleared.
        searchField->setParent(this);
        // A widget accepts a new layout only when it has none, so the old one must go first.
        // Deleting a layout leaves its widgets alive, which is why they are cleared separately.
        delete content->layout();
        // Deferred deletion, because a refresh can begin while one of these widgets is still
        // handling an event.
        for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->deleteLater();
        const AppLocalizer texts = loc(screen);
        // The sheet's width as it opens over the screen's window.
        const int sheetWidth = qMin(screen->window()->width(), maximumDialogWidth()) - 32;
        // Measured from the window because the sheet has no final size when the constructor first
        // draws it; the 32 is the two side margins of 16. A window 892 wide gives 860 and the wide
        // layout, 891 gives 859 and the compact one.
        const bool compact = sheetWidth < 860;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);

        // Header card
        auto* header = new PelveraCard(content);
        header->setObjectName(QStringLiteral("transactionsHeader"));
        auto* headerBody = new QWidget(header);
        auto* headerColumn = new QVBoxLayout(headerBody);
        headerColumn->setContentsMargins(0, 0, 0, 0);
        headerColumn->addWidget(walletHeading(texts.tr(key("005")), headerBody));
        // Taken from the service's totals, not from the rows on the page: credits of 500 and
        // debits of 120 give 380. It is a figure apart from the balance, which the service sends
        // itself.
        const double net = screen->credits - screen->debits;
        QLabel* sentence = walletLabel(texts.tr(key("041"), {{QStringLiteral("balance"), CurrencyFormatter::ils(screen->balance)},
                                                             {QStringLiteral("in"), CurrencyFormatter::ils(screen->credits)},
                                                             {QStringLiteral("out"), CurrencyFormatter::ils(screen->debits)},
                                                             {QStringLiteral("net"), CurrencyFormatter::ils(net)}}),
                                       {13, 500, AppTheme::mutedText, 0}, headerBody);
        sentence->setObjectName(QStringLiteral("summarySentence"));
        headerColumn->addWidget(sentence);
        auto* chips = new QWidget(headerBody);
        auto* flow = new FlowLayout(chips, 10, 10);
        flow->addWidget(statChip(AppTheme::primaryTeal, compact, "wallet"_icon, texts.tr(key("058")),
                                 CurrencyFormatter::ils(screen->balance), chips));
        flow->addWidget(statChip(AppTheme::success, compact, "call-received"_icon, texts.tr(key("059")),
                                 CurrencyFormatter::ils(screen->credits), chips));
        flow->addWidget(statChip(kWalletAmber, compact, "call-made"_icon, texts.tr(key("060")),
                                 CurrencyFormatter::ils(screen->debits), chips));
        flow->addWidget(statChip(AppTheme::linkTeal, compact, "analytics"_icon, texts.tr(key("061")),
                                 CurrencyFormatter::ils(net), chips));
        headerColumn->addWidget(chips);
        header->setChild(headerBody);
        column->addWidget(header);

        // Search and filters
        auto* tools = new PelveraCard(content);
        auto* toolsBody = new QWidget(tools);
        auto* toolsColumn = new QVBoxLayout(toolsBody);
        toolsColumn->setContentsMargins(0, 0, 0, 0);
        toolsColumn->setSpacing(10);
        toolsColumn->addWidget(walletHeading(texts.tr(key("054")), toolsBody));
        toolsColumn->addWidget(walletLabel(texts.tr(key("053")), {13, 500, AppTheme::mutedText, 0}, toolsBody));
        toolsColumn->addWidget(AppTheme::label(texts.tr(key("014")), {13.5, 700, AppTheme::ink, 0}, toolsBody));
        searchField->setPlaceholderText(texts.tr(key("051")));
        searchField->setParent(toolsBody);
        toolsColumn->addWidget(searchField);
        // Focus can return only after the field is in its new card. This focus reason leaves the
        // text unselected, unlike the Tab reason, so the next key pressed does not replace what
        // was typed.
        if (typing) {
            searchField->setFocus(Qt::OtherFocusReason);
            searchField->setCursorPosition(cursor);
        }
        auto* buttons = new QBoxLayout(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        buttons->setSpacing(10);
        auto* refreshButton = new PelveraButton(texts.tr(key("011")), toolsBody);
        refreshButton->setObjectName(QStringLiteral("refreshHistoryButton"));
        refreshButton->setButtonIcon("refresh"_icon);
        refreshButton->setOutlined(true);
        refreshButton->setButtonWidth(compact ? PelveraButton::fullWidth : 150);
        refreshButton->setFontSize(13);
        refreshButton->setPadding(QMargins(8, 0, 8, 0));
        // The handler keeps its own guarded pointer and tests it when pressed. Passing false swaps
        // the list for the large spinner, unlike a change of filter, which keeps the rows in view.
        refreshButton->setOnPressed([screen = screen] {
            if (screen)
                ErrorHooks::detach(screen->loadTransactions(false));
        });
        auto* exportButton = new PelveraButton(texts.tr(key("012")), toolsBody);
        exportButton->setObjectName(QStringLiteral("exportCsvButton"));
        exportButton->setButtonIcon("download"_icon);
        exportButton->setButtonWidth(compact ? PelveraButton::fullWidth : 150);
        exportButton->setFontSize(13);
        exportButton->setPadding(QMargins(8, 0, 8, 0));
        // Exports the rows the screen holds at that moment, which is the loaded page.
        exportButton->setOnPressed([screen = screen] {
            if (screen)
                ErrorHooks::detach(screen->exportTransactions());
        });
        buttons->addWidget(refreshButton);
        buttons->addWidget(exportButton);
        buttons->addStretch(1);
        toolsColumn->addLayout(buttons);

        const bool sideBySide = !compact;
        auto* panels = new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        panels->setSpacing(12);
        using Date = TransactionsScreen::DateFilter;
        using Audit = TransactionsScreen::AuditFilter;
        // Each entry holds the value, the text key for panels side by side and the key for stacked
        // panels.
        const QList<std::tuple<Date, const char*, const char*>> dates{{Date::all, "026", "016"},
                                                                      {Date::today, "027", "017"},
                                                                      {Date::last7Days, "028", "018"},
                                                                      {Date::thisMonth, "029", "019"}};
        const QList<std::tuple<Audit, const char*, const char*>> audits{{Audit::all, "031", "021"},
                                                                        {Audit::nearBranch, "032", "022"},
                                                                        {Audit::outsideBranches, "033", "023"},
                                                                        {Audit::printingDebt, "034", "024"}};
        auto* periodPanel = filterPanel("calendar"_icon, texts.tr(key("055")), toolsBody);
        for (const auto& [value, wide, narrow] : dates) {
            auto* chip = new WalletChoiceChip(texts.tr(key(sideBySide ? wide : narrow)), value == screen->period, periodPanel);
            // Uses the wide key in both layouts, so a chip has the same object name whatever the
            // width.
            chip->setObjectName(QStringLiteral("dateChip") + QLatin1String(wide));
            connect(chip, &QAbstractButton::clicked, this, [this, value = value] {
                // The choice refreshes the sheet, which discards the very chip that was clicked,
                // so it waits until the click has been handled. With the sheet as context, the
                // call is dropped if the sheet goes first.
                QTimer::singleShot(0, this, [this, value] {
                    if (screen)
                        screen->chooseDateFilter(value);
                });
            });
            // Relies on filterPanel naming its inner widget "chips"; under any other name
            // findChild returns null and this line would fail.
            periodPanel->findChild<QWidget*>(QStringLiteral("chips"))->layout()->addWidget(chip);
        }
        auto* typePanel = filterPanel("filter"_icon, texts.tr(key("056")), toolsBody);
        for (const auto& [value, wide, narrow] : audits) {
            auto* chip = new WalletChoiceChip(texts.tr(key(sideBySide ? wide : narrow)), value == screen->audit, typePanel);
            chip->setObjectName(QStringLiteral("auditChip") + QLatin1String(wide));
            // Deferred for the same reason as the date chips.
            connect(chip, &QAbstractButton::clicked, this, [this, value = value] {
                QTimer::singleShot(0, this, [this, value] {
                    if (screen)
                        screen->chooseAuditFilter(value);
                });
            });
            typePanel->findChild<QWidget*>(QStringLiteral("chips"))->layout()->addWidget(chip);
        }
        panels->addWidget(periodPanel, 1);
        panels->addWidget(typePanel, 1);
        toolsColumn->addLayout(panels);
        tools->setChild(toolsBody);
        column->addWidget(tools);
        column->addStretch(1);
    }

private:
    // Returns a heading over an empty flow area. The caller fills that area, finding it by its
    // object name.
    QWidget* filterPanel(const QString& icon, const QString& title, QWidget* parent)
    {
        auto* panel = new QWidget(parent);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        auto* head = new QHBoxLayout;
        head->addWidget(tintedIcon(icon, AppTheme::primaryTeal, 28, 0.0, panel));
        head->addWidget(AppTheme::label(title, {14, 800, AppTheme::ink, 0}, panel), 1);
        column->addLayout(head);
        auto* chips = new QWidget(panel);
        chips->setObjectName(QStringLiteral("chips"));
        // The layout attaches itself to chips and belongs to it, so no pointer is kept; callers
        // reach it through layout().
        new FlowLayout(chips, 8, 8);
        column->addWidget(chips);
        return panel;
    }

    // Turns null when the screen is destroyed, so it is tested before each use that may come
    // later.
    QPointer<TransactionsScreen> screen;
    QLineEdit* searchField = nullptr;
    QWidget* content = nullptr;
};

TransactionsScreen::TransactionsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("transactionsScreen"));
    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    frame = new PageScaffold(this);
    frame->setObjectName(QStringLiteral("transactionsScaffold"));
    stack->addWidget(frame);
    spinner = addAppBarSpinner(frame);
    toolsButton = addAppBarTool(frame, QStringLiteral("toolsButton"));
    toolsButton->setIcon(icons().icon("tune"_icon, AppTheme::ink));
    connect(toolsButton, &QToolButton::clicked, this, [this] { ErrorHooks::detach(openTransactionTools()); });
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works only while the focus is within this screen, so other pages can use the same key.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { reload(false); });

    search = new DebouncedSearch(this);
    connect(search, &DebouncedSearch::submitted, this, [this] {
        // Another search text has other pages, so the page reached with the old one means nothing
        // any more.
        currentPage = 1;
        reload(true);
    });
    // Made after the frame, the buttons and the search, all of which a drawing or a load uses.
    // changeEvent takes its presence as the sign that the screen is ready.
    redraw = new PageRedraw(this, [this] { rebuild(); });

    redraw->now(frame->body());
    // The load starts from the event loop, after construction is over; the drawing just above
    // gives the frame a body until then.
    QTimer::singleShot(0, this, [this] { reload(false); });
}

TransactionsScreen::~TransactionsScreen()
{
    // Closes a sheet that is still open, since it shows this screen's data and acts on it.
    if (sheet)
        sheet->reject();
}

// The arguments are not used. The screen has no parent yet, so the caller takes ownership.
QWidget* TransactionsScreen::create(const QVariantMap&) { return new TransactionsScreen; }

TransactionToolsSheet* TransactionsScreen::toolsSheet() const { return sheet.data(); }

// Texts are looked up while drawing, so a change of language or direction needs a complete redraw
// to show.
void TransactionsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Also sent while the screen is being made, before it can draw.
    if (redraw && (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange))
        redraw->request();
}

// Starts a load without waiting for it; callers go on before the answer is there.
void TransactionsScreen::reload(bool preserveContent) { ErrorHooks::detach(loadTransactions(preserveContent)); }

// Runs in stages divided by waits, and after each one checks that the screen still exists. The
// rows, totals and paging change only once an answer has passed every check, so a failed load
// leaves the previous ones in place.
QCoro::Task<void> TransactionsScreen::loadTransactions(bool preserveContent)
{
    LiveGuard self(this);
    AuthService auth;
    const std::optional<SessionUser> user = co_await auth.currentUser();
    if (!self)
        co_return;
    // The permission is looked up at every load, so one withdrawn in the meantime takes effect at
    // the next. The rows are cleared with it, and rebuild shows the notice instead of the list.
    if (!AppPermissions::fromUser(user).canViewTransactions()) {
        permitted = false;
        entries = Json::array();
        loading = false;
        refreshing = false;
        redraw->now(frame->body());
        co_return;
    }
    // Numbers the loads that reach this point. If "a" is load 4 and "ab" load 5, a late answer to
    // 4 finds loadSequence at 5 and is dropped, and the busy flags are left for load 5 to clear.
    const int sequence = ++loadSequence;
    // Rows can be kept only if there are some: otherwise the large spinner is shown, even when the
    // caller asked to keep the content.
    if (preserveContent && !entries.empty())
        refreshing = true;
    else
        loading = true;
    redraw->now(frame->body());

    // The page is noted before the wait because currentPage can change during it, and the answer
    // must be judged against the page that was asked for.
    const int requestedPage = currentPage;
    const AuditRequest request = auditRequest(audit);
    const QString query = search->text().trimmed();
    // The error is carried out of the handler because co_await is not allowed inside a catch
    // block, and showing the message needs one.
    std::exception_ptr failure;
    Json answer;
    try {
        ApiService client;
        answer = co_await client.getMyTransactions(request.locationFilter, query, dateRequest(period),
                                                   request.printingDebtOnly, requestedPage);
    } catch (...) {
        failure = std::current_exception();
    }
    // A superseded load neither applies nor reports anything.
    if (!self || sequence != loadSequence)
        co_return;
    if (failure) {
        // The flags are cleared and drawn before the message, which waits for the user; otherwise
        // the spinner would go on turning behind it.
        loading = false;
        refreshing = false;
        redraw->now(frame->body());
        co_await showMessage(ErrorMessageService::sanitize(ErrorValue(failure)), true, loc(this).tr(key("001")));
        co_return;
    }
    const Json* summary = json::find(answer, "summary");
    const Json* pagination = json::find(answer, "pagination");
    const StatementPaging paging =
        statementPaging(pagination && pagination->is_object() ? *pagination : Json::object(), requestedPage);
    // This answer is not applied. The page given by statementPaging is loaded instead, under a new
    // number and with its own permission check.
    if (paging.reloadAt) {
        currentPage = *paging.reloadAt;
        co_await loadTransactions(false);
        co_return;
    }
    // Anything in the list that is not an object is left out, so the export and the rows work on
    // objects only.
    Json rows = Json::array();
    if (const Json* list = json::find(answer, "transactions"); list && list->is_array())
        for (const Json& entry : *list)
            if (entry.is_object())
                rows.push_back(entry);
    // A missing or malformed summary becomes an empty object, so the totals are read the same way
    // in either case.
    const Json figures = summary && summary->is_object() ? *summary : Json::object();
    // There is no wait from here to the redraw, so new rows are never drawn beside old totals.
    // Permission is set again as well, which brings the list back after an earlier refusal.
    permitted = true;
    entries = std::move(rows);
    balance = walletNumber(figures, "currentBalance");
    credits = walletNumber(figures, "totalCredits");
    debits = walletNumber(figures, "totalDebits");
    currentPage = paging.currentPage;
    pageCount = paging.lastPage;
    loading = false;
    refreshing = false;
    redraw->now(frame->body());
}

// Typing does not load by itself: the text goes to the DebouncedSearch, and the load starts from
// its submitted signal.
void TransactionsScreen::editSearch(const QString& text) { search->edit(text); }

void TransactionsScreen::submitSearch() { search->submit(); }

QString TransactionsScreen::searchText() const { return search->text(); }

void TransactionsScreen::chooseAuditFilter(AuditFilter filter)
{
    // Set before the sheet is refreshed, because the sheet reads this field to mark the chosen
    // chip. The refresh is done here and not left to the load, which first waits for the user's
    // session.
    audit = filter;
    currentPage = 1;
    if (sheet)
        sheet->refresh();
    reload(true);
}

void TransactionsScreen::chooseDateFilter(DateFilter filter)
{
    // Independent of the audit filter: a load sends both together with the search text, so
    // choosing a period keeps the others.
    period = filter;
    currentPage = 1;
    if (sheet)
        sheet->refresh();
    reload(true);
}

void TransactionsScreen::choosePage(int value)
{
    // Taken as given, without a range check; the answer's paging settles which page is really
    // shown.
    currentPage = value;
    reload(false);
}

QCoro::Task<void> TransactionsScreen::openTransactionTools()
{
    // One sheet at a time: a second press while it is open does nothing.
    if (sheet)
        co_return;
    auto* tools = new TransactionToolsSheet(this);
    // Stored before the wait, since redraws and filter changes reach the open sheet through this
    // pointer. It is cleared once the dialog ends, which lets the tools be opened again.
    sheet = tools;
    LiveGuard self(this);
    co_await AlertHost::runDialog(this, tools, true);
    if (!self)
        co_return;
    sheet = nullptr;
}

// Writes out the rows already loaded without asking for them again. With no rows the user is told
// so and no file is offered.
QCoro::Task<void> TransactionsScreen::exportTransactions()
{
    AppLocalizer texts = loc(this);
    if (entries.empty()) {
        co_await showMessage(texts.tr(key("048")), true);
        co_return;
    }
    LiveGuard self(this);
    std::exception_ptr failure;
    platform::FileSaveResult saved;
    try {
        ApiService client;
        saved = co_await client.exportMyTransactionsCsv(entries);
        // A failed save comes back as a result, not as an exception. Throwing it here sends both
        // kinds of failure through the same message below.
        if (saved.isFailed())
            throw std::runtime_error(saved.message().toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    // Only a file that was written is reported as exported; a cancelled save says nothing.
    if (failure)
        co_await showMessage(ErrorMessageService::sanitize(ErrorValue(failure)), true, texts.tr(key("004")));
    else if (saved.isSaved())
        co_await showMessage(texts.tr(key("049")), false);
}

// The arguments are taken by value because a coroutine runs on after its caller's statement has
// ended, when references to temporaries would be dangling.
QCoro::Task<void> TransactionsScreen::showMessage(QString message, bool isError, std::optional<QString> title)
{
    const AppLocalizer texts = loc(this);
    if (isError) {
        AppAlertService::ErrorOptions options;
        // The title applies to errors only; a success has a fixed one.
        options.title = title.value_or(texts.tr(key("002")));
        co_await AppAlertService::showError(this, ErrorValue(message), options);
    } else {
        co_await AppAlertService::showSuccess(this, message, texts.tr(key("003")));
    }
}

void TransactionsScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    frame->setTitle(texts.tr(key("005")));
    // A refusal is shown only once no load is running, so the notice does not flash up while
    // permission is still being checked.
    const bool disabled = !permitted && !loading;
    frame->setBody(disabled ? buildDisabled() : buildList());
    // The small spinner is for loads that keep the rows; loads that replace them have the large
    // one in the body.
    spinner->setVisible(!disabled && refreshing);
    toolsButton->setVisible(!disabled);
    toolsButton->setToolTip(texts.tr(key("054")));
    // An open sheet shows the totals as well, so it has to follow each drawing.
    if (sheet)
        sheet->refresh();
    // Sent last, so listeners find the new body, the buttons and the sheet already up to date.
    emit rebuilt();
}

QWidget* TransactionsScreen::buildDisabled()
{
    return disabledNotice(QStringLiteral("transactionsDisabledCard"), loc(this).tr(key("062")));
}

QWidget* TransactionsScreen::buildList()
{
    const AppLocalizer texts = loc(this);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("transactionsList"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(12);
    // Tested before the rows: during such a load they are still stored but hidden, and they come
    // back if the load fails.
    if (loading) {
        column->addWidget(new PelveraSpinner(32, 3, content), 0, Qt::AlignHCenter);
    } else if (entries.empty()) {
        auto* empty = new PelveraCard(content);
        empty->setObjectName(QStringLiteral("emptyTransactions"));
        auto* body = new QWidget(empty);
        auto* emptyColumn = new QVBoxLayout(body);
        emptyColumn->setSpacing(12);
        emptyColumn->addWidget(tintedIcon("receipt"_icon, AppTheme::primaryTeal, 52, 0.12, body), 0, Qt::AlignHCenter);
        QLabel* text = AppTheme::label(texts.tr(key("035")), {16, 800, AppTheme::ink, 0}, body);
        text->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(text);
        auto* refresh = new PelveraButton(texts.tr(key("011")), body);
        refresh->setObjectName(QStringLiteral("emptyRefreshButton"));
        refresh->setButtonIcon("refresh"_icon);
        refresh->setOnPressed([this] { reload(false); });
        emptyColumn->addWidget(refresh, 0, Qt::AlignHCenter);
        empty->setChild(body);
        column->addWidget(empty);
    } else {
        // Each row's handler holds its own copy of the entry, so details opened later do not
        // depend on entries, which the next load replaces.
        for (const Json& entry : entries)
            column->addWidget(new TransactionRow(
                entry, TransactionListing::ledger, texts,
                [this, entry] { ErrorHooks::detach(showTransactionDetails(entry, TransactionListing::ledger, this)); },
                content));
        // The pager can be null, in which case nothing is added below the rows.
        if (QWidget* pager = walletPager(currentPage, pageCount, [this](int chosen) { choosePage(chosen); }, content))
            column->addWidget(pager);
    }
    column->addStretch(1);
    return walletPageBody(content, 1200, this);
}

} // namespace pelvora
