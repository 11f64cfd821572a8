/*
 * Draws the card inventory page from an InventoryModel and runs the actions on its cards. A change
 * announced by the model redraws the page through rebuild(), which either sets a new body or
 * refills the rows around a card list it keeps. Input goes the other way: handlers write filters
 * or a page number into the model and then start load(). Deleting, transferring and creating
 * follow one path: leave if busy, ask, set busy, send, keep the failure, and end in
 * afterRequest(); the two print actions end in printAndReport(). These are coroutines and the
 * screen may be destroyed while they wait, so a LiveGuard is tested before its members are used
 * again.
 */
#include "app/cards/issue/inventory_screen.h"

#include "app/admin/components/admin_pagination_footer.h"
#include "app/api/api_service.h"
#include "app/auth/auth_service.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/base/slices.h"
#include "app/cards/issue/inventory_card_rows.h"
#include "app/cards/issue/inventory_followup_panel.h"
#include "app/cards/issue/inventory_rules.h"
#include "app/cards/issue/pdf_service.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/choice_dialogs.h"
#include "app/services/client_error_report_service.h"
#include "app/services/connectivity_service.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/core/widgets/split_row.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

#include <QSet>

#include <array>

namespace pelvora {

namespace {

using inventory_rules::RowKind;

// The texts of this screen share one prefix: key("003") gives "screens_inventory_screen.003".
QString key(const char* number) { return QStringLiteral("screens_inventory_screen.") + QLatin1String(number); }

// An absent user and a user without an id both give the empty string; showCardPreview() takes that
// as the sign to leave out the record of revealed cards.
QString userId(const std::optional<Json>& user)
{
    return user ? json::qtext(json::find(*user, "id")).value_or(QString()) : QString();
}

// Made without a parent; the layout that later takes the field in gives it one, so a field that is
// never added to a layout would have no owner.
QLineEdit* field(const QString& name, const QString& text, const QString& hint)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    return edit;
}

// Adding the input to the column makes it a child of the box. The box itself has no parent yet:
// the caller owns it until it is placed in a layout.
QWidget* labelled(const QString& label, QWidget* input)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(AppTheme::label(label, AppTheme::mutedLabel(), box));
    column->addWidget(input);
    return box;
}

} // namespace

// The map is not read, so the screen starts from the model's own defaults. It is returned without
// a parent and the caller has to take it over.
QWidget* InventoryScreen::create(const QVariantMap&) { return new InventoryScreen; }

// The order counts: rebuild() uses page, toolsButton and printRequestButton without testing them,
// so all three are set before the first redraw. The model's signal is connected before the first
// load is started, so that what the load changes is drawn.
InventoryScreen::InventoryScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inventoryScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    root->addWidget(page);
    const AppLocalizer texts = loc(this);
    // The app bar sizes its actions once: each keeps its place while it is hidden.
    const auto action = [this](const QString& name, const QString& icon, const QString& tip) {
        auto* button = new QToolButton(page);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setFixedSize(44, 44);
        button->setIconSize(QSize(22, 22));
        button->setIcon(icons().icon(icon, AppTheme::ink));
        button->setToolTip(tip);
        // sizePolicy() returns a copy, so the changed policy has to be set back on the button to
        // take effect.
        QSizePolicy keepPlace = button->sizePolicy();
        keepPlace.setRetainSizeWhenHidden(true);
        button->setSizePolicy(keepPlace);
        return button;
    };
    QToolButton* tools = action(QStringLiteral("inventoryToolsButton"), "filter"_icon,
                                texts.text(QStringLiteral("بحث وفلاتر البطاقات"), QStringLiteral("Card search and filters")));
    connect(tools, &QToolButton::clicked, this, [this] { ErrorHooks::detach(openInventoryTools()); });
    toolsButton = tools;
    QToolButton* print = action(QStringLiteral("requestPrintingButton"), "printer"_icon, texts.tr(key("003")));
    // The current route is compared first, so that a second click while the requests page is
    // already on top does not push another one.
    connect(print, &QToolButton::clicked, this, [] {
        Navigator* navigator = AppAlertService::navigator();
        if (navigator && navigator->currentRouteName() != QLatin1String("/card-print-requests"))
            navigator->push(QStringLiteral("/card-print-requests"));
    });
    printRequestButton = print;
    page->addPageAction(tools);
    page->addPageAction(print);
    redraw = new PageRedraw(this, [this] { rebuild(); });
    // Loads and actions change the model; the page's own widgets start them only after their
    // signals (each handler defers), so the page is drawn at once, which the debug build checks.
    connect(&state, &InventoryModel::changed, this, [this] { redraw->now(page); });
    // The desktop's pull-to-refresh.
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The key works only while the focus is on this screen or inside it, so a screen without the
    // focus does not reload when F5 is meant for another.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { ErrorHooks::detach(load()); });
    redraw->now(page);
    // After the first frame.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(detachedLoad()); });
}

// The refresh callback calls into this screen, so it is dropped before the sheet is closed. The
// sheet is closed here because its fields and buttons write to this screen's model.
InventoryScreen::~InventoryScreen()
{
    toolsSheetRefresh = nullptr;
    closeTools();
}

QCoro::Task<void> InventoryScreen::detachedLoad()
{
    LiveGuard self(this);
    co_await load();
}

// The page is redrawn by the model's own change signal, not from here. The signal loaded() comes
// after the wait, and only if the screen is still there to send it.
QCoro::Task<void> InventoryScreen::load()
{
    LiveGuard self(this);
    co_await state.load();
    if (!self)
        co_return;
    emit loaded();
}

// A flag and not a count: one call with false ends the busy state, whatever was set before. The
// message is emptied with it, so that no later overlay shows an old text. Both members are set
// before the redraw because rebuild() reads them.
void InventoryScreen::setBusyState(bool on, const QString& message)
{
    busy = on;
    busyMessage = on ? message : QString();
    redraw->now(page);
}

// Does nothing without an open sheet. Rejecting it ends the wait in openInventoryTools(), which
// then drops the refresh callback.
void InventoryScreen::closeTools()
{
    if (toolsSheet)
        toolsSheet->reject();
}

// A page number belongs to the list it was chosen in: page 4 of the unused cards may not exist
// among the used ones, so a new status starts at page 1.
void InventoryScreen::selectStatus(CardStatus status)
{
    state.statusFilter = status;
    state.page = 1;
    closeTools();
    ErrorHooks::detach(load());
}

// Reads no fields, because each keystroke and each picked date is already in the model. What is
// left is to start the changed filter at page 1 and load.
void InventoryScreen::applyAdminFilters()
{
    state.page = 1;
    closeTools();
    ErrorHooks::detach(load());
}

// Empties the five administrator filters and leaves the status as it is, so the list stays on the
// chosen chip. The sheet is closed and not refreshed; its fields are made from the emptied model
// when it is next opened.
void InventoryScreen::clearAdminFilters()
{
    state.issuerFilter.clear();
    state.minimumValue.clear();
    state.maximumValue.clear();
    state.issuedFrom.reset();
    state.issuedTo.reset();
    state.page = 1;
    closeTools();
    ErrorHooks::detach(load());
}

// The number is taken as it comes. It is handed over by the pagination footer, which is built with
// the model's last page.
void InventoryScreen::showPage(int number)
{
    state.page = number;
    ErrorHooks::detach(load());
}

// Puts the date into the model without loading: the list follows when the filters are applied. A
// cancelled picker leaves both dates as they were.
QCoro::Task<void> InventoryScreen::pickDate(bool isFrom)
{
    LiveGuard self(this);
    choice_dialogs::DateChoice choice;
    choice.initial = inventory_rules::initialPickDate(isFrom, state.issuedFrom, state.issuedTo, QDate::currentDate());
    choice.first = QDate(2024, 1, 1);
    choice.last = QDate(2100, 1, 1);
    const std::optional<QDate> picked = co_await choice_dialogs::pickDate(this, choice);
    if (!self || !picked)
        co_return;
    // Both filters are handed over, since one picked date may also change the other.
    inventory_rules::applyPickedDate(isFrom, *picked, state.issuedFrom, state.issuedTo);
    redraw->now(page);
    // The sheet may have been closed while the picker was open; the callback is then null and only
    // the page is redrawn. If the sheet is still open, its content is rebuilt so that the date
    // buttons show the new dates.
    if (toolsSheetRefresh)
        toolsSheetRefresh();
}

// Opens the sheet with the status chips and filters and waits until it closes. The content is made
// by a callback kept in toolsSheetRefresh, so that pickDate() can renew it while the sheet stays
// open.
QCoro::Task<void> InventoryScreen::openInventoryTools()
{
    LiveGuard self(this);
    if (toolsSheet)
        co_return;
    // Along the window's bottom edge, opened at 82 % of its height; the handle drags it between 46 % and 94 %.
    auto* sheet = new DraggableSheet(0.46, 0.82, 0.94);
    sheet->setObjectName(QStringLiteral("inventoryTools"));
    sheet->setMaximumDialogWidth(900);
    sheet->setLayoutDirection(layoutDirection());
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 10, 16, 16);
    column->setSpacing(12);
    column->addWidget(new DragHandle(QSize(44, 5), sheet), 0, Qt::AlignHCenter);
    auto* scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setAlignment(Qt::AlignTop);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    // The callback sits in a member and may be called when the sheet's widgets are already gone.
    // The guarded pointer is null by then and the call does nothing.
    QPointer<QWidget> held(holder);
    toolsSheetRefresh = [this, held] {
        if (!held)
            return;
        QLayout* layout = held->layout();
        // takeAt() hands over the layout item but not its widget, so both are disposed of here.
        // The widget goes with deleteLater(), which lets a handler of the old content return
        // before its button is destroyed.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        layout->addWidget(buildToolsContent(loc(this)));
    };
    toolsSheetRefresh();
    // Set before the wait, so that another click on the tools button ends at the test at the top
    // and does not open a second sheet.
    toolsSheet = sheet;
    co_await AlertHost::runDialog(this, sheet, true);
    if (!self)
        co_return;
    toolsSheetRefresh = nullptr;
}

// Builds the sheet's content from the model each time it is called and keeps no state in the
// widgets. What a user enters must therefore reach the model at once, or the next refresh would
// lose it.
QWidget* InventoryScreen::buildToolsContent(const AppLocalizer& texts)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* chips = new QHBoxLayout;
    const QList<CardStatus> statuses{CardStatus::unused, CardStatus::used, CardStatus::archived};
    for (CardStatus status : statuses) {
        auto* chip = new PelveraButton(inventory_rules::statusLabel(status, texts), content);
        chip->setObjectName(QStringLiteral("statusChip_") + cardStatusName(status));
        chip->setOutlined(status != state.statusFilter);
        chip->setCheckable(true);
        chip->setChecked(status == state.statusFilter);
        // selectStatus() closes the sheet that holds this chip, so it runs from a zero timer,
        // after the press handler has returned. Pressing the chip of the current status starts no
        // load.
        chip->setOnPressed([this, status] {
            if (status != state.statusFilter)
                QTimer::singleShot(0, this, [this, status] { selectStatus(status); });
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    if (state.adminMode) {
        auto* card = new PelveraCard(content);
        card->setObjectName(QStringLiteral("adminFilters"));
        card->contentLayout()->addWidget(AppTheme::label(texts.tr(key("022")), AppTheme::sectionTitle(), card));
        auto* line = AppTheme::label(texts.tr(key("023")), AppTheme::caption(), card);
        line->setWordWrap(true);
        card->contentLayout()->addWidget(line);
        QLineEdit* creator = field(QStringLiteral("creatorFilter"), state.issuerFilter, texts.tr(key("025")));
        QLineEdit* minimum = field(QStringLiteral("minimumValueFilter"), state.minimumValue, QStringLiteral("0.00"));
        QLineEdit* maximum = field(QStringLiteral("maximumValueFilter"), state.maximumValue, QStringLiteral("500.00"));
        // The hints only steer on-screen keyboards; other text can still be typed. The bounds stay
        // text in the model, and reprintFilteredCards() parses them when it asks for cards.
        minimum->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        maximum->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Written on each edit and not just on Apply: picking a date rebuilds these fields from
        // the model, and text held only by the field would be gone.
        connect(creator, &QLineEdit::textEdited, this, [this](const QString& text) { state.issuerFilter = text; });
        connect(minimum, &QLineEdit::textEdited, this, [this](const QString& text) { state.minimumValue = text; });
        connect(maximum, &QLineEdit::textEdited, this, [this](const QString& text) { state.maximumValue = text; });
        // Enter in one of the three fields does the same as the Apply button, deferred for the
        // same reason as the chips: applying closes the sheet that holds the field.
        for (QLineEdit* edit : {creator, minimum, maximum})
            connect(edit, &QLineEdit::returnPressed, this, [this] { QTimer::singleShot(0, this, [this] { applyAdminFilters(); }); });
        // Called only inside this function, so it may hold texts by reference. The press handler
        // lives as long as the button and therefore takes copies: this and isFrom.
        const auto dateField = [this, &texts](bool isFrom) {
            const std::optional<QDate>& date = isFrom ? state.issuedFrom : state.issuedTo;
            auto* button = new PelveraButton(date ? date->toString(QStringLiteral("yyyy-MM-dd")) : texts.tr(key("033")));
            button->setObjectName(isFrom ? QStringLiteral("fromDateField") : QStringLiteral("toDateField"));
            button->setOutlined(true);
            button->setButtonIcon("calendar"_icon);
            button->setOnPressed([this, isFrom] { ErrorHooks::detach(pickDate(isFrom)); });
            return button;
        };
        const int width = std::max(this->width(), 320);
        // One field per row below 780, two from 780 to 1120, three above. The width is the
        // screen's, not the sheet's, and is read once, so the columns stay as they are until the
        // content is built again.
        const int perRow = width >= 780 ? (width > 1120 ? 3 : 2) : 1;
        auto* grid = new QWidget(card);
        auto* cells = new QGridLayout(grid);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(12);
        const QList<QWidget*> fields{labelled(texts.tr(key("024")), creator), labelled(texts.tr(key("026")), minimum),
                                     labelled(texts.tr(key("027")), maximum), labelled(texts.tr(key("028")), dateField(true)),
                                     labelled(texts.tr(key("029")), dateField(false))};
        // Fills the grid row by row. With three per row, field 3 goes to row 1, column 0; with two
        // per row it goes to row 1, column 1.
        for (int i = 0; i < fields.size(); ++i)
            cells->addWidget(fields[i], i / perRow, i % perRow);
        card->contentLayout()->addWidget(grid);
        // The card's own layout has no spacing: the buttons keep the fields' 12 from the last row.
        card->contentLayout()->addSpacing(12);
        auto* apply = new PelveraButton(texts.tr(key("030")), card);
        apply->setObjectName(QStringLiteral("applyFiltersButton"));
        apply->setOnPressed([this] { QTimer::singleShot(0, this, [this] { applyAdminFilters(); }); });
        auto* clear = new PelveraButton(texts.tr(key("031")), card);
        clear->setObjectName(QStringLiteral("clearFiltersButton"));
        clear->setOutlined(true);
        clear->setOnPressed([this] { QTimer::singleShot(0, this, [this] { clearAdminFilters(); }); });
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        // In the one-column layout the two buttons share the full width; in the wider ones they
        // keep their own size and the stretch after them takes the rest.
        buttons->addWidget(apply, perRow == 1 ? 1 : 0);
        buttons->addWidget(clear, perRow == 1 ? 1 : 0);
        if (perRow > 1)
            buttons->addStretch(1);
        card->contentLayout()->addLayout(buttons);
        column->addWidget(card);
    }
    column->addWidget(buildResultsHeader(texts));
    return content;
}

// Shows the current status and the range of cards on the page. The sheet carries it in both modes,
// below the filters if there are any.
QWidget* InventoryScreen::buildResultsHeader(const AppLocalizer& texts)
{
    const QString icon = state.statusFilter == CardStatus::unused ? "inventory"_icon
                         : state.statusFilter == CardStatus::used ? "done-all"_icon
                                                                  : "archive"_icon;
    auto* label = new QWidget;
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel(label);
    picture->setPixmap(icons().pixmap(icon, QSize(20, 20), AppTheme::primaryTeal));
    labelRow->addWidget(picture);
    labelRow->addWidget(AppTheme::label(inventory_rules::statusLabel(state.statusFilter, texts), AppTheme::sectionTitle(), label), 1);
    // The range is worked out from the page number, so this has to be the size the mode loads
    // with: at 12 cards a page, page 2 begins with card 13.
    const int pageSize = state.adminMode ? InventoryModel::adminPageSize : InventoryModel::merchantPageSize;
    auto* range = AppTheme::label(inventory_rules::rangeText(state.page, pageSize, int(state.cards.size()), state.total, texts),
                                  AppTheme::mutedLabel());
    range->setObjectName(QStringLiteral("resultsRange"));
    SplitRow::Options options;
    options.minWidthBeside = toolsSideBySide;
    // Beside the label the range keeps its own width at the far end.
    options.shares = {1, 0};
    auto* header = new SplitRow(label, range, options);
    header->setObjectName(QStringLiteral("resultsHeader"));
    return header;
}

// Chooses one of four ways to draw: the loading page, the locked page, new rows around the list
// already shown, or a whole new body. Loading is tested before access, so that the locked page
// does not appear while a load is still running.
void InventoryScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    page->setTitle(texts.tr(key("001")));
    const bool viewable = !state.loading && state.access;
    toolsButton->setVisible(viewable);
    printRequestButton->setVisible(viewable && state.mayRequestPrinting);
    // The card list is kept from one redraw to the next, but these two bodies have no place for
    // it. It is retired here, and cardListIn() makes another when the list page returns.
    if (state.loading || !state.access)
        retirePage(cards);
    if (state.loading) {
        page->setBody(new PelveraPageLoadingContent);
        return;
    }
    if (!state.access) {
        auto* locked = new QWidget;
        locked->setObjectName(QStringLiteral("lockedPage"));
        auto* column = new QVBoxLayout(locked);
        column->addStretch(1);
        auto* card = new PelveraCard(locked);
        card->setMaximumWidth(460);
        card->contentLayout()->addWidget(new IconBadge("lock"_icon, AppTheme::mutedText, AppTheme::softFill, 72, 22, card), 0,
                                         Qt::AlignHCenter);
        auto* word = AppTheme::label(texts.text(QStringLiteral("لا تملك صلاحية عرض مخزون البطاقات."),
                                                QStringLiteral("You do not have permission to view card inventory.")),
                                     AppTheme::sectionTitle(), card);
        word->setAlignment(Qt::AlignCenter);
        word->setWordWrap(true);
        card->contentLayout()->addWidget(word);
        column->addWidget(card, 0, Qt::AlignHCenter);
        column->addStretch(1);
        page->setBody(locked);
        return;
    }
    // A list page shown again as a list page keeps its list where it is: moved into a new page, the
    // list and its views would be styled and laid out anew over all their rows.
    if (!busy && listBody && page->body() == listBody && listContent && cards && cards->parentWidget() == listContent) {
        // Reached only when the page still shows the last body that was built with a card list and
        // without an overlay, and the list still sits in its content. In other cases listBody is
        // null or differs, and the body is built anew below.
        fillRows(texts);
        return;
    }
    // The keyboard stays on the row it was on while the page around the list is drawn again.
    QWidget* focused = QApplication::focusWidget();
    // Only a widget inside the list counts, not the list itself. The guarded pointer also becomes
    // null if that widget is deleted during the rebuild, and then no focus is restored.
    const QPointer<QWidget> keepFocus(cards && cards->isAncestorOf(focused) ? focused : nullptr);
    auto* body = new QWidget;
    auto* stack = new QStackedLayout(body);
    // The overlay and the list have to be visible together; the default mode of this layout shows
    // one widget at a time.
    stack->setStackingMode(QStackedLayout::StackAll);
    QWidget* overlay = busy ? buildOverlay() : nullptr;
    if (overlay)
        stack->addWidget(overlay);
    stack->addWidget(buildList(texts));
    // Makes sure that the overlay lies above the list, which entered the stack after it.
    if (overlay)
        overlay->raise();
    page->setBody(body);
    // Remembers the body for refilling only if it holds a card list and no overlay. A null here
    // makes the next redraw build a new body, which is also how the overlay goes away when the
    // busy state ends.
    listBody = overlay || !cards ? nullptr : body;
    if (keepFocus && keepFocus->isVisible())
        keepFocus->setFocus(Qt::OtherFocusReason);
}

// Builds the scrolling page around the rows. It runs for each new body, while fillRows() alone
// serves a body that stays.
QWidget* InventoryScreen::buildList(const AppLocalizer& texts)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("inventoryList"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(12);
    // Set before fillRows(), which finds its layout and the parent for the card list through this
    // member.
    listContent = content;
    fillRows(texts);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto* container = new ResponsiveScaffoldContainer(scroll, 1200, QMargins(24, 24, 24, 24), true);
    container->setPaddingInsideScrollArea(true);
    return container;
}

// Lays out the rows decided by listRows(). It serves a new, empty content as well as one already
// on the page; in the second case only the widgets around the card list are replaced.
void InventoryScreen::fillRows(const AppLocalizer& texts)
{
    // The cast holds because buildList() gives the content a QVBoxLayout and nothing here replaces
    // it.
    auto* column = static_cast<QVBoxLayout*>(listContent->layout());
    // What stood around the list goes; the list itself stays in its place.
    while (QLayoutItem* item = column->takeAt(0)) {
        // Stretch items have no widget and are just deleted. The card list loses its layout item
        // but stays a child of the content, ready to be added again below.
        if (QWidget* widget = item->widget(); widget && widget != cards)
            retirePage(widget);
        delete item;
    }
    bool listed = false;
    // The rules give one row per card, but a single RecordList shows them all: the first card row
    // places it and the others are passed over. For banner, card, card, card, pagination the
    // column gets three widgets.
    for (const inventory_rules::Row& row : inventory_rules::listRows(state)) {
        if (row.kind != RowKind::card) {
            column->addWidget(buildRow(texts, int(row.kind)));
        } else if (!listed) {
            column->addWidget(cardListIn(listContent, texts), 1);
            listed = true;
        }
    }
    // Without cards there is no list to keep. Clearing listBody sends the next redraw to a full
    // build, and the stretch holds the remaining rows at the top.
    if (!listed) {
        retirePage(cards);
        listBody = nullptr;
        column->addStretch(1);
    }
}

// Takes the RowKind as an int. fillRows() passes no card rows, so what leaves the switch by break
// is the pagination row.
QWidget* InventoryScreen::buildRow(const AppLocalizer& texts, int kind)
{
    switch (RowKind(kind)) {
    case RowKind::offlineBanner: {
        auto* banner = AppTheme::label(texts.text(QStringLiteral("بطاقات محفوظة محليًا."), QStringLiteral("Cards saved locally.")),
                                       {13, 700, QColor(0xB45309), 1.3});
        banner->setObjectName(QStringLiteral("offlineBanner"));
        banner->setStyleSheet(QStringLiteral("background:#FEF3C7; border-radius:12px; padding:10px 14px;"));
        return banner;
    }
    case RowKind::offlineFollowup:
        return buildInventoryFollowupPanel(inventory_rules::followup(state.overview, state.revealedCount, texts), texts);
    case RowKind::adminActions: {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("adminActions"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* create = new PelveraButton(texts.text(QStringLiteral("إنشاء بطاقة لمستخدم"), QStringLiteral("Create card for user")), row);
        create->setObjectName(QStringLiteral("createForUserButton"));
        create->setButtonIcon("add-card"_icon);
        create->setOnPressed([this] { ErrorHooks::detach(createAdminCard()); });
        layout->addWidget(create);
        // The offer depends on the cards on hand: at least one must be unused. The action itself
        // may then fetch more of the filtered result than this page holds.
        if (state.mayPrint && !inventory_rules::printableCards(state.cards).isEmpty()) {
            auto* reprintAll = new PelveraButton(texts.tr(key("021")), row);
            reprintAll->setObjectName(QStringLiteral("reprintResultsButton"));
            reprintAll->setOutlined(true);
            reprintAll->setButtonIcon("printer"_icon);
            reprintAll->setOnPressed([this] { ErrorHooks::detach(reprintFilteredCards()); });
            layout->addWidget(reprintAll);
        }
        layout->addStretch(1);
        return row;
    }
    case RowKind::userPrintAction: {
        // Uses the same method as the administrators' button. Outside admin mode that method
        // fetches nothing and prints the unused cards on hand.
        auto* printVisible = new PelveraButton(texts.text(QStringLiteral("طباعة البطاقات الظاهرة"), QStringLiteral("Print visible cards")));
        printVisible->setObjectName(QStringLiteral("printVisibleButton"));
        printVisible->setOutlined(true);
        printVisible->setButtonIcon("printer"_icon);
        printVisible->setOnPressed([this] { ErrorHooks::detach(reprintFilteredCards()); });
        return printVisible;
    }
    case RowKind::empty: {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("emptyInventory"));
        auto* column = new QVBoxLayout(empty);
        column->addWidget(new IconBadge("inbox"_icon, AppTheme::hint, AppTheme::softFill, 72, 22, empty), 0, Qt::AlignHCenter);
        auto* word = AppTheme::label(texts.tr(key("015")), AppTheme::mutedLabel(), empty);
        word->setAlignment(Qt::AlignCenter);
        column->addWidget(word);
        return empty;
    }
    case RowKind::card:
    case RowKind::pagination:
        break;
    }
    return buildPagination(texts);
}

// Returns the one card list, made on first use and moved into the new parent's layout afterwards,
// with its rows brought up to date. The caller adds it to a layout, which is what gives a moved
// list its new parent.
RecordList* InventoryScreen::cardListIn(QWidget* parent, const AppLocalizer& texts)
{
    if (!cards) {
        cards = new RecordList(QStringLiteral("inventoryCardList"), parent);
        // Cards at every width, as the inventory has always been shown.
        cards->setCardsBelow(QWIDGETSIZE_MAX);
        // The callbacks know a card only by its row id and look it up in the model when they run,
        // so they need not be set again when the rows change.
        cards->setRowActions([this](const ListRow& row) { return cardActions(row.id); });
        cards->setActivation([this](const ListRow& row) { activateCard(row.id); });
        // A new list has no columns and no rows. With the old record still in place, fillCards()
        // could find nothing changed, return early and leave the list empty.
        madeFrom.reset();
    } else if (QWidget* before = cards->parentWidget(); before && before->layout()) {
        // Out of the page being retired, into the new one.
        before->layout()->removeWidget(cards);
    }
    cards->setListName(texts.tr(key("001")));
    fillCards(texts);
    return cards;
}

// Brings the list's rows in line with the model. madeFrom records the cards, revealed barcodes and
// language of the present rows; if all three are the same, the list is not touched, which makes a
// redraw for another reason cheap.
void InventoryScreen::fillCards(const AppLocalizer& texts)
{
    MadeFrom now{state.cards, state.revealedBarcodes, texts.isArabic() ? QStringLiteral("ar") : QStringLiteral("en")};
    if (madeFrom && *madeFrom == now)
        return;
    // The column titles depend only on the language, so they are set for a new list and after a
    // change of language.
    if (!madeFrom || madeFrom->language != now.language)
        cards->setColumns(inventory_rows::columns(texts));
    // A set, because it is asked once for each card; searching the list each time would multiply
    // the two lengths.
    const QSet<QString> revealed(state.revealedBarcodes.cbegin(), state.revealedBarcodes.cend());
    // A card that comes back as it was, in its place, keeps the row shown for it: a reload of
    // thousands of the same cards costs a comparison each, not their texts made anew.
    const bool sameWords = madeFrom && madeFrom->language == now.language;
    const QSet<QString> revealedBefore = sameWords ? QSet<QString>(madeFrom->revealed.cbegin(), madeFrom->revealed.cend()) : QSet<QString>();
    // A reference into the model's rows, which stay unchanged until setRows() below, so the slices
    // may read from it.
    const QList<ListRow>& shown = cards->model()->rows();
    const QList<VirtualCard>& cardsNow = state.cards;
    const QList<VirtualCard> none;
    // After a change of language the empty list stands in, so that no row with the old words is
    // reused. It is a named variable because the reference has to stay valid through the slices.
    const QList<VirtualCard>& cardsBefore = sameWords ? std::as_const(madeFrom)->cards : none;
    // Has its full size from the start, so that each slice can write its rows at their own places,
    // whatever order the slices finish in.
    QList<ListRow> rows(cardsNow.size());
    // Taken once, before the slices begin. Through the plain pointer they write to separate
    // elements, and none of them goes through the shared list, whose non-const access may detach.
    ListRow* out = rows.data();
    // Wording thousands of cards is most of the list's first showing, and it only reads: a few
    // slices at once, each with the words it looks up once of its own.
    runInSlices(std::size_t(cardsNow.size()), 256, [&](std::size_t from, std::size_t to) {
        inventory_rows::CardRows make(texts);
        for (qsizetype i = qsizetype(from); i < qsizetype(to); ++i) {
            const VirtualCard& card = cardsNow[i];
            // A row depends on its card and on whether that card is revealed, so both must be as
            // before at the same index. If card 5 of 100 changes, one row is made anew; if a card
            // is put in at the front, the others all move by one and are made anew too.
            const bool isRevealed = revealed.contains(card.barcode);
            if (i < cardsBefore.size() && i < shown.size() && cardsBefore[i] == card && revealedBefore.contains(card.barcode) == isRevealed)
                out[i] = shown[i];
            else
                out[i] = make.row(card, isRevealed);
        }
    });
    cards->setRows(std::move(rows));
    // Replaced last, because cardsBefore refers into the old record while the slices run.
    madeFrom = std::move(now);
}

// Finds a card by its row id, which is the card's id or, if that is empty, its barcode; rows must
// be given ids by the same rule. The pointer leads into state.cards and holds only until the model
// changes, so callers copy the card before they wait. Null if the card is no longer listed.
const VirtualCard* InventoryScreen::cardOf(const QString& id) const
{
    for (const VirtualCard& card : state.cards)
        if ((card.id.isEmpty() ? card.barcode : card.id) == id)
            return &card;
    return nullptr;
}

// Gives the menu of one card, made from the model at the time of asking. A card that has left the
// list has no entries.
QList<RowAction> InventoryScreen::cardActions(const QString& id)
{
    const VirtualCard* card = cardOf(id);
    if (!card)
        return {};
    const AppLocalizer texts = loc(this);
    // The actions may be kept longer than this screen lives, so they hold a guarded pointer and
    // test it when one is chosen.
    const QPointer<InventoryScreen> self(this);
    QList<RowAction> actions;
    // Each action carries its own copy of the card, so a reload while the menu is open does not
    // take the card away from it. The screen is also the timer's context, so an action still
    // waiting is dropped with the screen.
    for (const QString& entry : inventory_rules::menuEntries(*card, state.mayPrint, state.mayDelete, state.adminMode)) {
        // Run after the menu has closed: the action redraws the page around the list.
        actions.append({QStringLiteral("menu_") + entry, inventory_rows::entryLabel(entry, texts), [self, chosen = *card, entry] {
                            if (self)
                                QTimer::singleShot(0, self.data(), [self, chosen, entry] { self->runAction(chosen, entry); });
                        }});
    }
    return actions;
}

void InventoryScreen::activateCard(const QString& id)
{
    // After the click or key has returned: the preview redraws the page around the list.
    QTimer::singleShot(0, this, [this, id] {
        // Looked up only now: the list may have changed since the click, and a card that has gone
        // is ignored.
        const VirtualCard* card = cardOf(id);
        if (!card)
            return;
        // An unused card opens its preview. A used or archived one cannot be shown that way, so
        // its menu opens in the list.
        if (card->status == CardStatus::unused)
            ErrorHooks::detach(showCardPreview(*card));
        else if (cards)
            cards->openActions(id);
    });
}

QWidget* InventoryScreen::buildPagination(const AppLocalizer& texts)
{
    auto* label = AppTheme::label(inventory_rules::pagingText(state.total, state.page, state.lastPage, texts), AppTheme::mutedLabel());
    label->setObjectName(QStringLiteral("pagingText"));
    label->setAlignment(Qt::AlignCenter);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("inventoryPagination"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // With one page or none there is nowhere to go: the text stands alone on a soft background and
    // the footer is left out.
    if (state.lastPage <= 1) {
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#inventoryPagination{background:%1; border-radius:12px;}").arg(AppTheme::softFill.name()));
        column->setContentsMargins(12, 10, 12, 10);
        column->addWidget(label);
        return box;
    }
    column->addWidget(label);
    // The handler only starts a timer, because changing the page redraws the rows and retires this
    // footer, which is still handling the click.
    column->addWidget(new AdminPaginationFooter(state.page, state.lastPage, [this](int number) {
        QTimer::singleShot(0, this, [this, number] { showPage(number); });
    }));
    return box;
}

// Built only while busy. Clicks pass through it to the list, so it does not stop a second action;
// the actions do that themselves by testing busy before they begin.
QWidget* InventoryScreen::buildOverlay()
{
    auto* scrim = new QWidget;
    scrim->setObjectName(QStringLiteral("busyOverlay"));
    scrim->setAttribute(Qt::WA_StyledBackground);
    // The overlay shows the work; it does not hold the list.
    scrim->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The last figure is the opacity out of 255: 41 dims the list by about 16 %.
    scrim->setStyleSheet(QStringLiteral("#busyOverlay{background:rgba(0,0,0,41);}"));
    auto* centre = new QVBoxLayout(scrim);
    auto* box = new PelveraCard(scrim);
    box->setMaximumWidth(360);
    box->contentLayout()->addWidget(new PelveraSpinner(32), 0, Qt::AlignHCenter);
    // A message that is empty or only spaces is replaced by a general text, so that the spinner
    // does not stand without words.
    auto* text = AppTheme::label(busyMessage.trimmed().isEmpty() ? QStringLiteral("جارٍ تنفيذ الطلب...") : busyMessage,
                                 AppTheme::body(), box);
    text->setObjectName(QStringLiteral("busyMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    box->contentLayout()->addWidget(text);
    centre->addStretch(1);
    centre->addWidget(box, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    return scrim;
}

// Maps a menu entry to its action. The last branch takes whatever is left as "delete", so a new
// entry in menuEntries() needs a branch of its own before it, or choosing it would start a
// deletion.
void InventoryScreen::runAction(const VirtualCard& card, const QString& entry)
{
    if (entry == QLatin1String("print"))
        ErrorHooks::detach(reprint(card));
    else if (entry == QLatin1String("transfer"))
        ErrorHooks::detach(transferAdminCard(card));
    else if (entry == QLatin1String("admin_delete"))
        ErrorHooks::detach(deleteAdminCard(card.id));
    else
        ErrorHooks::detach(deleteCard(card.id));
}

// No value means that the approval was not given, and the callers stop there without a message.
// Printing passes false for the fallback; deleting and transferring pass true.
QCoro::Task<std::optional<MoneyRequestConfirmation>> InventoryScreen::confirmed(bool allowOtpFallback)
{
    TransferSecurityOptions options;
    options.allowOtpFallback = allowOtpFallback;
    return TransferSecurityService::approvedProof(this, options);
}

// The name that goes with the printed cards. With no user signed in, the localized text of key 010
// is handed over as the fallback.
QCoro::Task<QString> InventoryScreen::issuerName()
{
    AuthService auth;
    const std::optional<Json> user = co_await auth.currentUser();
    co_return UserDisplayName::fromMap(user ? &*user : nullptr, AppLocalizer::current().tr(key("010")));
}

// Takes the exception as a pointer because co_await is not allowed inside a catch block: callers
// store the exception there and show it afterwards. An empty title leaves the one that the options
// start with.
QCoro::Task<void> InventoryScreen::showFailure(std::exception_ptr error, QString title)
{
    AppAlertService::ErrorOptions options;
    if (!title.isEmpty())
        options.title = title;
    co_await AppAlertService::showError(this, ErrorMessageService::sanitize(ErrorValue(error)), options);
}

// Adds the error's type and text to the caller's details, which are joined one per line. The
// report also carries the sanitized message that the user is shown.
QCoro::Task<void> InventoryScreen::reportPrintFailure(std::exception_ptr error, Json context, QString title, QStringList details)
{
    details << QStringLiteral("errorType: ") + ErrorHooks::exceptionClass(error)
            << QStringLiteral("error: ") + ErrorHooks::errorText(error);
    co_await ClientErrorReportService::reportUnhandledCrash(std::move(context), ErrorMessageService::sanitize(ErrorValue(error)),
                                                            routeName, QString(), std::move(title),
                                                            details.join(QLatin1Char('\n')));
}

// Shows an unused card after three checks: that no other work is running, that the server still
// has it as unused if there is a connection, and that this user has not been shown it recently. It
// takes a copy of the card, which lives through the waits even if the model is reloaded.
QCoro::Task<void> InventoryScreen::showCardPreview(VirtualCard card)
{
    LiveGuard self(this);
    if (card.status != CardStatus::unused || busy)
        co_return;
    AppLocalizer texts = loc(this);
    AuthService auth;
    const std::optional<Json> user = co_await auth.currentUser();
    if (!self)
        co_return;
    const QString id = userId(user);
    const bool online = co_await ConnectivityService::instance().checkNow();
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    if (online) {
        setBusyState(true, texts.text(QStringLiteral("جارٍ تحديث بيانات البطاقة..."), QStringLiteral("Updating card data...")));
        std::optional<VirtualCard> fresh;
        // Kept until the try block is left, so that the busy state is ended in one place for
        // success and failure before a message is shown.
        std::exception_ptr failure;
        try {
            ApiService api;
            fresh = co_await api.getCardByBarcode(card.barcode, false, std::nullopt);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        setBusyState(false);
        if (failure) {
            co_await showFailure(failure, texts.text(QStringLiteral("تعذر تحديث البطاقة"), QStringLiteral("Could not update card")));
            co_return;
        }
        // The server's answer outweighs the list. The list is reloaded before the message, so that
        // the user reads it beside the card's new state.
        if (!fresh || fresh->status != CardStatus::unused) {
            co_await load();
            if (!self)
                co_return;
            co_await AppAlertService::showInfo(
                this, texts.text(QStringLiteral("هذه البطاقة لم تعد متاحة للعرض الآن."), QStringLiteral("This card is no longer available for display.")),
                texts.text(QStringLiteral("تم تحديث حالة البطاقة"), QStringLiteral("Card status updated")));
            co_return;
        }
        card = *fresh;
    }
    // The record of revealed cards is kept per user. Without a user id it can be neither asked nor
    // written, so the preview then opens directly.
    if (!id.isEmpty()) {
        const OfflineCardService store;
        const bool seen = co_await store.isCardRevealed(id, card.barcode);
        if (!self)
            co_return;
        if (seen) {
            const QString text =
                online ? QStringLiteral("هذه البطاقة عُرضت مؤخرًا. إذا لم تُستخدم فستتمكن من عرضها مجددًا بعد خمس دقائق.")
                       : QStringLiteral("هذه البطاقة عُرضت سابقًا في وضع الأوفلاين. عند عودة الإنترنت سنحدّث حالتها، وإذا بقيت غير "
                                        "مستخدمة فستتاح مجددًا بعد خمس دقائق.");
            co_await AppAlertService::showInfo(this, text, QStringLiteral("تم عرض البطاقة مسبقًا"));
            co_return;
        }
        // Recorded before the preview opens: if the app ends while the card is on screen, the card
        // still counts as shown.
        co_await store.markCardRevealed(id, card.barcode, online);
        if (!self)
            co_return;
        state.revealedBarcodes.append(card.barcode.trimmed());
        // The barcode was added to the model directly, so the redraw is asked for here.
        // fillCards() then finds the changed list of revealed barcodes and makes the card's row
        // anew.
        redraw->now(page);
    }
    const QString name = UserDisplayName::fromMap(user ? &*user : nullptr, QStringLiteral("Pelvera"));
    co_await showInventoryCardPreview(this, card, name);
    if (!self)
        co_return;
    // Sent only after the preview has been shown and closed; the earlier ways out end without it.
    emit actionFinished();
}

// Prints one card. The status is tested on the copy that the menu was made with, and the approval
// is asked for only after that, so nobody has to approve a print that is then refused.
QCoro::Task<void> InventoryScreen::reprint(VirtualCard card)
{
    LiveGuard self(this);
    if (busy)
        co_return;
    const AppLocalizer texts = loc(this);
    if (card.status != CardStatus::unused) {
        co_await AppAlertService::showInfo(
            this, texts.text(QStringLiteral("لا يمكن طباعة بطاقة مستخدمة أو مؤرشفة."), QStringLiteral("Cannot print a used or archived card.")),
            texts.text(QStringLiteral("الطباعة غير متاحة"), QStringLiteral("Printing not available")));
        co_return;
    }
    const std::optional<MoneyRequestConfirmation> approval = co_await confirmed(false);
    if (!self || !approval)
        co_return;
    // Gathers the words for each outcome beforehand, so that printAndReport() can serve one card
    // and many in the same way.
    PrintReport report;
    report.busyText = texts.text(QStringLiteral("جارٍ تجهيز البطاقة للطباعة..."), QStringLiteral("Preparing card for printing..."));
    report.context = Json{{"errorKind", "card_reprint_failed"}, {"barcode", card.barcode.toStdString()}, {"cardId", card.id.toStdString()}};
    report.title = QStringLiteral("Card reprint failed");
    report.details = QStringList{QStringLiteral("action: reprint_card"), QStringLiteral("barcode: ") + card.barcode,
                                 QStringLiteral("cardId: ") + card.id};
    report.failureTitle = texts.text(QStringLiteral("تعذر إعادة طباعة البطاقة"), QStringLiteral("Could not reprint card"));
    report.success = texts.tr(key("016"));
    const QList<VirtualCard> one{card};
    co_await printAndReport(one, report);
}

// Prints the unused cards of the list and, in admin mode, those of the whole filtered result up to
// a limit. A page without an unused card ends with a message before the permission and the
// approval are asked for.
QCoro::Task<void> InventoryScreen::reprintFilteredCards()
{
    LiveGuard self(this);
    if (busy)
        co_return;
    const QString none = QStringLiteral("لا توجد بطاقات صالحة للطباعة");
    // A copy of the cards on hand. It is what gets printed if nothing more is fetched or the
    // answer comes back empty.
    QList<VirtualCard> candidates = state.cards;
    if (inventory_rules::printableCards(candidates).isEmpty()) {
        co_await AppAlertService::showInfo(this, QStringLiteral("اطبع البطاقات غير المستخدمة فقط."), none);
        co_return;
    }
    if (!state.mayPrint)
        co_return;
    const std::optional<MoneyRequestConfirmation> approval = co_await confirmed(false);
    if (!self || !approval)
        co_return;
    // Fetches only if the filter matches more cards than the page holds; otherwise the cards on
    // hand are already the whole result.
    if (state.adminMode && state.cards.size() < state.summaryTotal) {
        // The whole filtered result, as far as one sheet run should go.
        const int perPage = int(std::min<std::int64_t>(state.summaryTotal, 250));
        // A bound that is empty or does not read as a number becomes an absent value, not 0, so it
        // does not narrow the result.
        const std::optional<double> minimum = json::parseDouble(state.minimumValue.trimmed());
        const std::optional<double> maximum = json::parseDouble(state.maximumValue.trimmed());
        ApiService api;
        const AdminCardPage answer = co_await api.getAdminCards(
            1, perPage, cardStatusName(state.statusFilter), state.issuerFilter.trimmed(), minimum, maximum,
            InventoryModel::formatDate(state.issuedFrom), InventoryModel::formatDate(state.issuedTo));
        if (!self)
            co_return;
        if (!answer.cards.isEmpty())
            candidates = answer.cards;
    }
    // Filtered again after the fetch: the fetched cards replace the ones tested above and may hold
    // none that is unused.
    const QList<VirtualCard> printable = inventory_rules::printableCards(candidates);
    if (printable.isEmpty()) {
        co_await AppAlertService::showInfo(this, QStringLiteral("لا توجد بطاقات غير مستخدمة."), none);
        co_return;
    }
    PrintReport report;
    report.busyText = QStringLiteral("جارٍ تجهيز البطاقات للطباعة...");
    report.context = Json{{"errorKind", "filtered_card_reprint_failed"}, {"cardCount", printable.size()}};
    report.title = QStringLiteral("Filtered card reprint failed");
    report.details = QStringList{QStringLiteral("action: reprint_filtered_cards"), QStringLiteral("count: ") + QString::number(printable.size())};
    report.failureTitle = QStringLiteral("تعذر إعادة طباعة البطاقات");
    report.success = loc(this).tr(key("032"));
    co_await printAndReport(printable, report);
}

// Prints the cards and tells how it went, for both print actions. The caller has already tested
// busy and obtained the approval. In here, cards is the list to print and hides the member of the
// same name, the list widget.
QCoro::Task<void> InventoryScreen::printAndReport(QList<VirtualCard> cards, PrintReport report)
{
    LiveGuard self(this);
    const QString issuer = co_await issuerName();
    if (!self)
        co_return;
    setBusyState(true, report.busyText);
    std::exception_ptr failure;
    // Stays false if the call throws and also if the print dialog is cancelled; failure tells the
    // two cases apart.
    bool printed = false;
    try {
        printed = co_await PDFService::instance().printCards(cards, issuer, this);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        setBusyState(false);
    if (failure) {
        // The report is sent before the message, so that it does not depend on the user closing a
        // dialog first.
        co_await reportPrintFailure(failure, report.context, report.title, report.details);
        if (!self)
            co_return;
        co_await showFailure(failure, report.failureTitle);
        co_return;
    }
    // A cancelled print dialog printed nothing: no word of success.
    if (!self || !printed)
        co_return;
    co_await AppAlertService::showSuccess(this, report.success);
    if (!self)
        co_return;
    emit actionFinished();
}

// The common end of deleting, transferring and creating. The caller has set the busy state and it
// is ended here, after the reload, so that the old list is not offered for use in between. A
// failed request skips the reload.
QCoro::Task<void> InventoryScreen::afterRequest(std::exception_ptr failure, QString success)
{
    LiveGuard self(this);
    // The list is fresh before the message that tells of the change.
    if (!failure)
        co_await load();
    if (!self)
        co_return;
    setBusyState(false);
    if (failure)
        co_await showFailure(failure, QString());
    else
        co_await AppAlertService::showSuccess(this, success);
    if (!self)
        co_return;
    // Sent after a failure too, once its message has been closed, unlike after printing, where
    // only a finished print sends it.
    emit actionFinished();
}

// The shared path of the two deletions and the transfer: question, approval, request, result.
// Declining at either of the first two steps leaves everything unchanged. The target user matters
// only for a transfer; the deletions pass an empty string.
QCoro::Task<void> InventoryScreen::confirmAndSend(CardChange change, QString cardId, QString targetUserId,
                                                  choice_dialogs::Question question, QString busyText, QString success)
{
    LiveGuard self(this);
    const bool yes = co_await choice_dialogs::ask(this, question);
    if (!self || !yes)
        co_return;
    const std::optional<MoneyRequestConfirmation> approval = co_await confirmed(true);
    if (!self || !approval)
        co_return;
    // Set only when the request is about to go out, so the overlay does not lie behind the
    // question and the approval.
    setBusyState(true, busyText);
    std::exception_ptr failure;
    // Only the request stands in the try block. Its failure is stored and handed to
    // afterRequest(), since the message has to be awaited outside the catch block.
    try {
        ApiService api;
        switch (change) {
        case CardChange::remove:
            co_await api.deleteCard(cardId, *approval);
            break;
        case CardChange::adminRemove:
            co_await api.deleteAdminCard(cardId, *approval);
            break;
        case CardChange::transfer:
            co_await api.transferAdminCard(cardId, targetUserId, *approval);
            break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    co_await afterRequest(failure, success);
}

// Deletes a card through the ordinary request; administrators have their own in deleteAdminCard().
// The test of busy stands before the question, so that nothing is asked while another request is
// still running.
QCoro::Task<void> InventoryScreen::deleteCard(QString cardId)
{
    LiveGuard self(this);
    if (busy)
        co_return;
    const AppLocalizer texts = loc(this);
    choice_dialogs::Question question;
    question.title = texts.tr(key("011"));
    question.text = texts.tr(key("017"));
    question.backLabel = texts.tr(key("012"));
    question.goLabel = texts.tr(key("013"));
    question.destructive = true;
    co_await confirmAndSend(CardChange::remove, cardId, QString(), question, QStringLiteral("جارٍ حذف البطاقة وتحديث الرصيد..."),
                            texts.tr(key("018")));
}

// Differs from deleteCard() in the request it names and in its words, which are fixed in Arabic
// whatever the app's language.
QCoro::Task<void> InventoryScreen::deleteAdminCard(QString cardId)
{
    LiveGuard self(this);
    if (busy)
        co_return;
    choice_dialogs::Question question;
    question.title = QStringLiteral("حذف البطاقة");
    question.text = QStringLiteral("سيتم حذف البطاقة وإرجاع قيمتها إلى رصيد صاحبها.");
    question.backLabel = QStringLiteral("إلغاء");
    question.goLabel = QStringLiteral("حذف");
    question.destructive = true;
    // Tells the dialog that its words are fixed Arabic, so that it does not follow the app's
    // language around them.
    question.texts = choice_dialogs::Texts::FixedArabic;
    co_await confirmAndSend(CardChange::adminRemove, cardId, QString(), question, QStringLiteral("جارٍ حذف البطاقة إداريًا..."),
                            QStringLiteral("تم حذف البطاقة."));
}

// The target is picked before the question, because the question names the new owner. Closing the
// picker without a choice ends the transfer.
QCoro::Task<void> InventoryScreen::transferAdminCard(VirtualCard card)
{
    LiveGuard self(this);
    if (busy)
        co_return;
    const std::optional<Json> target = co_await selectUser(QStringLiteral("نقل البطاقة إلى مستخدم"));
    if (!self || !target)
        co_return;
    choice_dialogs::Question question;
    question.title = QStringLiteral("تأكيد نقل البطاقة");
    // The name may be in Latin letters; isolate() keeps it from disturbing the order of the
    // right-to-left sentence around it.
    question.text = QStringLiteral("سيتم نقل ملكية البطاقة إلى ") + isolate(UserDisplayName::fromMap(*target)) +
                    QStringLiteral(". هل تريد المتابعة؟");
    question.backLabel = QStringLiteral("إلغاء");
    question.goLabel = QStringLiteral("متابعة");
    question.texts = choice_dialogs::Texts::FixedArabic;
    co_await confirmAndSend(CardChange::transfer, card.id, userId(target), question,
                            QStringLiteral("جارٍ نقل البطاقة إلى المستخدم المحدد..."), QStringLiteral("تم نقل البطاقة."));
}

// Picks a user, asks for the type, value and number of cards, and sends the request. Cancelling
// either dialog ends it before the busy state is set.
QCoro::Task<void> InventoryScreen::createAdminCard()
{
    LiveGuard self(this);
    if (busy)
        co_return;
    const QString title = QStringLiteral("إنشاء بطاقة لمستخدم");
    const std::optional<Json> target = co_await selectUser(title);
    if (!self || !target)
        co_return;
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = choice_dialogs::frame(QStringLiteral("createForUserDialog"), title, 420, &column,
                                                  choice_dialogs::Texts::FixedArabic, this);
    auto* type = new QComboBox(dialog);
    type->setObjectName(QStringLiteral("cardTypeChoice"));
    // The second argument is the type name sent with the request and the first is only its label,
    // so the labels can change without touching the request.
    type->addItem(QStringLiteral("رصيد"), QStringLiteral("standard"));
    type->addItem(QStringLiteral("توصيل"), QStringLiteral("delivery"));
    type->addItem(QStringLiteral("دخول"), QStringLiteral("single_use"));
    QLineEdit* value = field(QStringLiteral("createValue"), QStringLiteral("1"), QString());
    value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QLineEdit* count = field(QStringLiteral("createCount"), QStringLiteral("1"), QString());
    count->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(labelled(QStringLiteral("نوع البطاقة"), type));
    column->addWidget(labelled(QStringLiteral("القيمة"), value));
    column->addWidget(labelled(QStringLiteral("العدد"), count));
    // The input fields belong to the dialog and may be gone when the wait below ends. The accept
    // handler copies their texts into this array, which it shares with the coroutine.
    auto inputs = std::make_shared<std::array<QString, 3>>();
    choice_dialogs::addActions(dialog, column, QStringLiteral("إلغاء"), QStringLiteral("إنشاء"), false, [inputs, type, value, count] {
        *inputs = {type->currentData().toString(), value->text(), count->text()};
        return true;
    });
    const int answer = co_await AlertHost::runDialog(this, dialog, true);
    if (!self || answer != QDialog::Accepted)
        co_return;
    // The array holds type, value and count in the order the handler stores them, while
    // createRequest() takes value, count and type; hence the indices 1, 2, 0.
    const inventory_rules::CreateRequest request = inventory_rules::createRequest((*inputs)[1], (*inputs)[2], (*inputs)[0]);
    setBusyState(true, QStringLiteral("جارٍ إنشاء البطاقة للمستخدم..."));
    std::exception_ptr failure;
    try {
        ApiService api;
        co_await api.createAdminCardForUser(userId(target), request.value, request.quantity, request.cardType);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    co_await afterRequest(failure, QStringLiteral("تم إنشاء البطاقة."));
}

namespace {

// The user picker's body: the search field and the results of the last search that answered.
class UserPicker : public QWidget {
public:
    // The choice is written into storage shared with selectUser(), since the picker is a child of
    // the dialog and goes with it.
    UserPicker(PelveraDialog* dialog, std::shared_ptr<std::optional<Json>> chosen) : QWidget(dialog), dialog(dialog), chosen(std::move(chosen))
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        search = field(QStringLiteral("userSearchField"), QString(), QStringLiteral("بحث عن المستخدم"));
        search->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
        row->addWidget(search, 1);
        go = new PelveraButton(QString(), this);
        go->setObjectName(QStringLiteral("userSearchButton"));
        go->setButtonIcon("arrow-forward"_icon);
        go->setOnPressed([this] { start(); });
        row->addWidget(go);
        column->addLayout(row);
        connect(search, &QLineEdit::returnPressed, this, [this] { start(); });
        results = new QVBoxLayout;
        column->addLayout(results);
    }

    void start()
    {
        // One search at a time: a slow answer to an earlier text cannot replace the results of a
        // later one. Blank text sends nothing.
        if (searching || search->text().trimmed().isEmpty())
            return;
        ErrorHooks::detach(run(search->text().trimmed()));
    }

private:
    // Holds its own copy of the text, so typing on during the search does not change what was
    // asked.
    QCoro::Task<void> run(QString text)
    {
        LiveGuard self(this);
        searching = true;
        go->setLoading(true);
        JsonRecords users;
        std::exception_ptr failure;
        try {
            ApiService api;
            users = co_await api.searchUsers(text);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // Reset before the failure is thrown on, or the field and button would refuse further
        // searches after one error.
        searching = false;
        go->setLoading(false);
        // A failed search keeps the earlier results and goes to the unhandled-error report.
        if (failure)
            std::rethrow_exception(failure);
        // The old entries can be deleted at once: a search is started by the button or by Enter,
        // so none of them is in the middle of its own press.
        while (QLayoutItem* item = results->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const Json& user : users) {
            const QString username = json::qtext(json::find(user, "username")).value_or(QString());
            auto* entry = new PelveraButton(UserDisplayName::fromMap(user, username) + QLatin1Char('\n') + username, this);
            entry->setObjectName(QStringLiteral("userResult"));
            entry->setOutlined(true);
            entry->setButtonIcon("person"_icon);
            // Each entry holds a copy of its user, because the list of results ends with this
            // function while the buttons stay.
            entry->setOnPressed([this, user] {
                *chosen = user;
                // Accepting lets selectUser() go on and read the choice, so the choice is stored
                // first.
                dialog->accept();
            });
            results->addWidget(entry);
        }
    }

    QPointer<PelveraDialog> dialog;
    std::shared_ptr<std::optional<Json>> chosen;
    QLineEdit* search = nullptr;
    PelveraButton* go = nullptr;
    QVBoxLayout* results = nullptr;
    bool searching = false;
};

} // namespace

// Gives the picked user, or nothing if the dialog was cancelled or the screen went away meanwhile;
// callers treat both as the end of their action.
QCoro::Task<std::optional<Json>> InventoryScreen::selectUser(QString title)
{
    LiveGuard self(this);
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = choice_dialogs::frame(QStringLiteral("userPickerDialog"), title, 420, &column,
                                                  choice_dialogs::Texts::FixedArabic, this);
    // Owned together with the picker, so the choice can still be read here after the dialog and
    // the picker are gone.
    auto chosen = std::make_shared<std::optional<Json>>();
    column->addWidget(new UserPicker(dialog, chosen));
    auto* cancel = new PelveraButton(QStringLiteral("إلغاء"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOutlined(true);
    cancel->setOnPressed([dialog] { dialog->reject(); });
    column->addWidget(cancel);
    const int answer = co_await AlertHost::runDialog(this, dialog, true);
    if (!self || answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace pelvora
