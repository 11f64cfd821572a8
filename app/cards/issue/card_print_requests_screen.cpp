/*
 * Draws the card print requests page from the shared model: a loading page, a locked page, or
 * three tabs with the printing account, the requests and the usage report. The widgets hold no
 * state worth keeping; on each change of the model or of the tab, rebuild() makes a new page body
 * from the model and the tab index. Loading runs in coroutines that check a LiveGuard after each
 * wait before touching the screen again. New requests and request details open as pages on the
 * navigator, and a sent request leads to a success message followed by a fresh load.
 */
#include "app/cards/issue/card_print_requests_screen.h"

#include "app/api/currency_formatter.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/core/widgets/split_row.h"
#include "app/cards/issue/print_request_page.h"
#include "app/cards/issue/print_request_rules.h"
#include "app/cards/issue/print_request_tiles.h"
#include "app/core/widgets/scan_widgets.h"
#include "app/services/navigator.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>

#include <cmath>
#include <limits>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_card_print_requests_screen.") + QLatin1String(number); }

// A field that is missing or has no numeric reading counts as 0, and the optional tiles and rows
// below rely on this: their "greater than 0" tests leave such a field out.
double numberOf(const Json& map, const char* name) { return json::toDouble(json::find(map, name)).value_or(0); }

QString textOf(const Json& map, const char* name, const QString& fallback = QString())
{
    return json::qtext(json::find(map, name)).value_or(fallback);
}

QLabel* chip(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = AppTheme::label(text, {12, 700, color, 1.2}, parent);
    // The background is the text colour at 12% opacity. HexArgb is needed because the default form
    // of QColor::name() drops the alpha, which would paint the chip solid and hide its text.
    QColor tint = color;
    tint.setAlphaF(0.12f);
    label->setStyleSheet(QStringLiteral("background:%1; border-radius:10px; padding:3px 10px;").arg(tint.name(QColor::HexArgb)));
    return label;
}

// A width of 0 or less sets no card width, which is how callers ask for a tile that fills its
// line. The label goes in first and the value second; buildUsageReport() relies on that order when
// it inserts an icon at index 0, above both.
PelveraCard* tile(const QString& label, const QString& value, int width, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("metricTile"));
    if (width > 0)
        card->setCardWidth(width);
    card->contentLayout()->addWidget(AppTheme::label(label, AppTheme::mutedLabel(), card));
    card->contentLayout()->addWidget(AppTheme::label(value, AppTheme::sectionTitle(), card));
    return card;
}

} // namespace

// The route's arguments are ignored, and the screen is returned without a parent, so the caller
// has to take it over.
QWidget* CardPrintRequestsScreen::create(const QVariantMap&) { return new CardPrintRequestsScreen; }

// The order matters: the page exists before the redraw helper that fills it, the model is
// connected before any load can emit, and the first drawing comes before the load. That drawing
// shows the loading page, because the model starts with firstLoad set and no user.
CardPrintRequestsScreen::CardPrintRequestsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cardPrintRequestsScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    root->addWidget(page);
    redraw = new PageRedraw(this, [this] { rebuild(); });
    // The model changes from loads and from the request page, never from a widget of this page
    // (the tab bar's switch waits for its signal to end): drawn at once, which the debug build checks.
    connect(&state, &CardPrintRequestsModel::changed, this, [this] { redraw->now(page); });
    // The desktop's pull-to-refresh.
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is on this screen or on a widget inside it, so it does not reload
    // from elsewhere in the window.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { ErrorHooks::detach(load()); });
    redraw->now(page);
    // After the first frame.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(load()); });
}

void CardPrintRequestsScreen::selectTab(int index)
{
    // Out of range indexes are pulled to the nearest tab: -1 becomes 0 and 7 becomes 2.
    // buildTabs() reads this value, so it has to be stored before the redraw.
    tab = std::clamp(index, 0, 2);
    redraw->now(page);
}

// Ends with loaded() after a failure as well as after a success, but not when the screen was
// destroyed on the way. With an error to show, the signal waits until the alert's task has
// completed.
QCoro::Task<void> CardPrintRequestsScreen::load()
{
    LiveGuard self(this);
    const CardPrintRequestsModel::LoadOutcome outcome = co_await state.load();
    if (!self)
        co_return;
    // Set only when the load failed and no stored user was found. With a stored user the page
    // keeps what it has and no alert appears.
    if (outcome.error) {
        const AppLocalizer texts = loc(this);
        AppAlertService::ErrorOptions options;
        options.title = texts.tr(key("001"));
        co_await AppAlertService::showError(this, ErrorMessageService::sanitize(outcome.error), options);
        if (!self)
            co_return;
    }
    emit loaded();
}

// Opens the request page on this screen's own model, so both work on the same user, fees and busy
// flag. Without the printing permission or a navigator the call does nothing.
void CardPrintRequestsScreen::showCreateRequestDialog()
{
    Navigator* navigator = AppAlertService::navigator();
    if (!state.mayRequestPrinting || !navigator)
        return;
    auto* page = new PrintRequestPage(&state);
    QPointer<QWidget> opened(page);
    const auto close = [navigator, opened] {
        // Pops only while this very page is on top. If it was already closed, or another page lies
        // over it, a plain pop() would take away the wrong page.
        if (opened && navigator->currentPage() == opened)
            navigator->pop();
    };
    connect(page, &PrintRequestPage::cancelled, this, close);
    connect(page, &PrintRequestPage::sent, this, [this, close](const QString& message) {
        // The request page is closed first, so the success message and the reload that follow
        // belong to this screen.
        close();
        ErrorHooks::detach(afterRequestSent(message));
    });
    // However the page goes, the screen is free again.
    connect(page, &QObject::destroyed, this, [this] {
        state.busy = false;
        redraw->request();
    });
    navigator->pushPage(page);
}

// The message is taken by value because the coroutine goes on after the signal that delivered it
// has returned. The list is loaded again only after the success message has completed, and not at
// all if the screen has gone by then.
QCoro::Task<void> CardPrintRequestsScreen::afterRequestSent(QString message)
{
    LiveGuard self(this);
    state.busy = false;
    redraw->request();
    co_await AppAlertService::showSuccess(this, message, loc(this).tr(key("004")));
    if (!self)
        co_return;
    co_await load();
}

void CardPrintRequestsScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    page->setTitle(texts.tr(key("018")));
    // Both conditions are needed. load() sets firstLoad on every run, so a reload with a known
    // user keeps the page and its tabs instead of falling back to the loading page.
    if (state.firstLoad && !state.user) {
        page->setBody(new PelveraPageLoadingContent);
        return;
    }
    // A first load that fails without a stored user also ends here: firstLoad is cleared and
    // mayRequestPrinting still has its initial value, false.
    if (!state.mayRequestPrinting) {
        auto* locked = new QWidget;
        locked->setObjectName(QStringLiteral("lockedPage"));
        auto* column = new QVBoxLayout(locked);
        column->addStretch(1);
        column->addWidget(new IconBadge("lock"_icon, AppTheme::mutedText, AppTheme::softFill, 96, 28, locked), 0,
                          Qt::AlignHCenter);
        auto* word = AppTheme::label(texts.tr(key("037")), AppTheme::sectionTitle(), locked);
        word->setAlignment(Qt::AlignCenter);
        column->addWidget(word);
        column->addStretch(1);
        page->setBody(locked);
        return;
    }
    page->setBody(buildTabs());
}

// Makes the bar, the content of the current tab and the scroll area anew on each redraw. The
// selected tab therefore has to come from the tab member, since the previous bar's own selection
// is not carried over.
QWidget* CardPrintRequestsScreen::buildTabs()
{
    const AppLocalizer texts = loc(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(14);
    auto* bar = new QTabBar(content);
    bar->setObjectName(QStringLiteral("printRequestTabs"));
    bar->addTab(texts.tr(key("023")));
    bar->addTab(texts.tr(key("018")));
    bar->addTab(texts.tr(key("050")));
    // Set before the signal is connected, so restoring the tab does not start another redraw.
    bar->setCurrentIndex(tab);
    // Connected after the tabs are in: adding the first one selects it, which is no switch.
    connect(bar, &QTabBar::currentChanged, this, [this](int index) {
        // selectTab() replaces the page body, and this bar is part of it. The zero timer lets the
        // bar finish emitting before that happens.
        if (index != tab)
            QTimer::singleShot(0, this, [this, index] { selectTab(index); });
    });
    column->addWidget(bar);
    // Only the chosen tab is built. The last branch stands for index 2, since selectTab() keeps
    // the value between 0 and 2.
    column->addWidget(tab == 0 ? buildPrintInfo() : tab == 1 ? buildRequests() : buildUsageReport());
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto* container = new ResponsiveScaffoldContainer(scroll, 1200, AppTheme::pagePadding(this, 18), true);
    container->setPaddingInsideScrollArea(true);
    return container;
}

// Without a user the fields are read from an empty object: the balance tile shows 0 and the three
// optional tiles are left out.
QWidget* CardPrintRequestsScreen::buildPrintInfo()
{
    const AppLocalizer texts = loc(this);
    const Json user = state.user.value_or(Json::object());
    const PrintRequestRules rules = state.rules();
    auto* panel = new PelveraCard;
    panel->setObjectName(QStringLiteral("printInfoCard"));
    auto* heading = new QWidget(panel);
    auto* headingLine = new QHBoxLayout(heading);
    headingLine->setContentsMargins(0, 0, 0, 0);
    headingLine->addWidget(new IconBadge("printer"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 40, 12, heading));
    headingLine->addWidget(AppTheme::label(texts.tr(key("050")), AppTheme::sectionTitle(), heading), 1);
    auto* request = new PelveraButton(texts.tr(key("023")), panel);
    request->setObjectName(QStringLiteral("newPrintRequestButton"));
    request->setButtonIcon("printer"_icon);
    request->setOnPressed([this] { showCreateRequestDialog(); });
    // Narrow sides and a slightly smaller face, so the label fits the 190 wide button whole.
    request->setPadding(QMargins(10, 0, 10, 0));
    request->setFontSize(15);
    // A narrow panel stacks the heading over a button as wide as the panel.
    SplitRow::Options split;
    split.minWidthBeside = 620;
    split.shares = {1, 0};
    // The switch goes by the width of the whole panel, not by that of the heading row inside it.
    split.measured = panel;
    auto* head = new SplitRow(heading, request, split, panel);
    head->setObjectName(QStringLiteral("printInfoHead"));
    // Beside the heading the button is fixed at 190. Stacked, the fixed width has to be released
    // as well as the size policy changed, or the button could not grow to the width of the panel.
    const auto widen = [request](bool beside) {
        request->setButtonWidth(beside ? std::optional<qreal>(190) : std::nullopt);
        request->setSizePolicy(beside ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    };
    // Sets the stacked form as the starting state by hand; from then on arrangementChanged keeps
    // the button in step with the row. The button is the context of that connection, so the lambda
    // is not called once the button is gone.
    widen(false);
    connect(head, &SplitRow::arrangementChanged, request, widen);
    panel->contentLayout()->addWidget(head);

    // Tiles take the whole width on phones; elsewhere they go on as many lines as the panel needs.
    const bool phone = AppTheme::isPhone(this);
    const int tileWidth = phone ? -1 : 210;
    auto* tilesBox = new QWidget(panel);
    tilesBox->setObjectName(QStringLiteral("printInfoTiles"));
    // The cast gives both branches the common type QLayout*, because the two layout classes do not
    // convert to each other.
    QLayout* tiles = phone ? static_cast<QLayout*>(new QVBoxLayout(tilesBox)) : new FlowLayout(tilesBox, 10, 10);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(10);
    tiles->addWidget(tile(texts.tr(key("020")), CurrencyFormatter::ils(numberOf(user, "availablePrintingBalance")), tileWidth, tilesBox));
    // The balance above is shown even at 0, while the percentage, the debt limit and the debt each
    // get a tile only above 0. A user with a limit of 500 and no debt therefore sees the limit
    // tile but no debt tile.
    if (const double percent = numberOf(user, "customCardPrintRequestFeePercent"); percent > 0)
        tiles->addWidget(tile(texts.tr(key("021")), CurrencyFormatter::formatAmount(percent) + QLatin1Char('%'), tileWidth, tilesBox));
    if (const double limit = numberOf(user, "printingDebtLimit"); limit > 0)
        tiles->addWidget(tile(texts.tr(key("051")), CurrencyFormatter::ils(limit), tileWidth, tilesBox));
    if (const double debt = numberOf(user, "outstandingDebt"); debt > 0)
        tiles->addWidget(tile(texts.tr(key("052")), CurrencyFormatter::ils(debt), tileWidth, tilesBox));
    panel->contentLayout()->addWidget(tilesBox);
    if (rules.isSubUser()) {
        auto* policy = AppTheme::label(rules.subUserPrintLimitMessage(texts), AppTheme::body(), panel);
        policy->setObjectName(QStringLiteral("subUserPolicy"));
        policy->setWordWrap(true);
        panel->contentLayout()->addWidget(policy);
    }
    return panel;
}

// Shows a spinner, an empty note or the list. listLoading is set on every load, so a reload swaps
// the list for the spinner; if that load fails, the model still has its earlier requests and they
// come back.
QWidget* CardPrintRequestsScreen::buildRequests()
{
    const AppLocalizer texts = loc(this);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (state.listLoading) {
        column->addWidget(new PelveraSpinner(32, 3, box), 0, Qt::AlignHCenter);
        return box;
    }
    if (state.requests.isEmpty()) {
        auto* empty = new PelveraCard(box);
        empty->setObjectName(QStringLiteral("noRequests"));
        empty->contentLayout()->addWidget(AppTheme::label(texts.tr(key("024")), AppTheme::body(), empty));
        column->addWidget(empty);
        return box;
    }
    auto* summary = new QHBoxLayout;
    summary->addWidget(new IconBadge("receipt"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 32, 10, box));
    summary->addWidget(AppTheme::label(texts.text(QStringLiteral("طلبات الطباعة الحالية"), QStringLiteral("Current print requests")),
                                       AppTheme::sectionTitle(), box), 1);
    summary->addWidget(AppTheme::label(QString::number(state.requests.size()), AppTheme::sectionTitle(), box));
    column->addLayout(summary);
    for (const Json& request : state.requests)
        column->addWidget(buildRequestCard(request));
    return box;
}

// The title is the service's own status label when it has one, otherwise the card type. The chip
// beside it is worded from the status code, so the state stays visible even when the title shows
// the type.
QWidget* CardPrintRequestsScreen::buildRequestCard(const Json& request)
{
    const AppLocalizer texts = loc(this);
    // A request without a status is treated as pending review, and one without a card type as
    // standard. The details page uses the same defaults, so card and details agree.
    const QString status = textOf(request, "status", QStringLiteral("pending_review"));
    const QString type = textOf(request, "cardType", QStringLiteral("standard"));
    const QColor colour = CardPrintRequestsModel::statusColor(status);
    const QString typeLabel = texts.tr(PrintRequestRules::cardTypeLabelKey(type));
    const QString statusLabel = textOf(request, "statusLabel").trimmed();

    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("printRequestCard"));
    auto* row = new QHBoxLayout;
    QColor tint = colour;
    tint.setAlphaF(0.10f);
    row->addWidget(new IconBadge("printer"_icon, colour, tint, 44, 12, card), 0, Qt::AlignTop);
    auto* details = new QVBoxLayout;
    auto* titleLine = new QHBoxLayout;
    auto* title = AppTheme::label(statusLabel.isEmpty() ? typeLabel : statusLabel, AppTheme::sectionTitle(), card);
    title->setObjectName(QStringLiteral("requestTitle"));
    titleLine->addWidget(title, 1);
    const QString statusKey = CardPrintRequestsModel::statusLabelKey(status);
    // statusLabelKey() returns the status itself when it has no text for it. Equality therefore
    // means there is no key to translate, and the raw status is shown.
    titleLine->addWidget(chip(statusKey == status ? status : texts.tr(statusKey), colour, card));
    details->addLayout(titleLine);
    details->addWidget(AppTheme::label(typeLabel, AppTheme::mutedLabel(), card));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // Any fraction is cut off, not rounded: 12.9 gives 12.
    const auto quantity = std::int64_t(std::trunc(numberOf(request, "quantity")));
    chips->addWidget(chip(texts.tr(key("030"), {{QStringLiteral("count"), QString::number(quantity)}}), AppTheme::mutedText, card));
    chips->addWidget(chip(CurrencyFormatter::ils(numberOf(request, "totalAmount")), AppTheme::mutedText, card));
    // One chip covers both cases, so a request with a charged and a deferred part does not show it
    // twice.
    if (numberOf(request, "chargedIssueCostAmount") > 0 || numberOf(request, "deferredIssueCostAmount") > 0)
        chips->addWidget(chip(texts.tr(key("104")), AppTheme::mutedText, card));
    chips->addStretch(1);
    details->addLayout(chips);
    // createdAt is preferred; the fallback is created_at, and a dash when that is missing too.
    const QString created = PrintRequestRules::dateTimeText(textOf(request, "createdAt"),
                                                              textOf(request, "created_at", QStringLiteral("-")));
    auto* date = AppTheme::label(created, AppTheme::caption(), card);
    date->setObjectName(QStringLiteral("requestDate"));
    details->addWidget(date);
    row->addLayout(details, 1);
    // The way into the details, pointing ahead in the reading direction.
    auto* chevron = new IconBadge("chevron-forward"_icon, AppTheme::hint, Qt::transparent, 28, 0, card);
    chevron->setObjectName(QStringLiteral("requestChevron"));
    chevron->setIconScale(0.8);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    card->contentLayout()->addLayout(row);
    // The request is captured by copy. The parameter refers to an entry of the model's list, which
    // the next load replaces, while the tap may come at any time.
    card->setOnTap([this, request] { showRequestDetails(request); });
    return card;
}

// Takes the texts from the caller instead of looking them up, because the panel is first built
// before its page is on the navigator and has a language of its own.
QWidget* CardPrintRequestsScreen::buildRequestDetails(const Json& request, const AppLocalizer& texts)
{
    const QString status = textOf(request, "status", QStringLiteral("pending_review"));
    const QString type = textOf(request, "cardType", QStringLiteral("standard"));
    auto* panel = new PelveraCard;
    panel->setObjectName(QStringLiteral("requestDetails"));
    auto* head = new QHBoxLayout;
    head->addWidget(AppTheme::label(texts.tr(key("100")), AppTheme::sectionTitle(), panel), 1);
    const QString statusKey = CardPrintRequestsModel::statusLabelKey(status);
    head->addWidget(chip(statusKey == status ? status : texts.tr(statusKey), CardPrintRequestsModel::statusColor(status), panel), 0,
                    Qt::AlignVCenter);
    panel->contentLayout()->addLayout(head);
    // The rows keep this order on the page. Some are added only when they apply, so the number of
    // tiles differs from request to request.
    QList<std::pair<QString, QString>> rows{{texts.tr(key("026")), texts.tr(PrintRequestRules::cardTypeLabelKey(type))}};
    if (type == QLatin1String("delivery"))
        rows.append({texts.tr(QStringLiteral("shared.usage_label")), texts.tr(QStringLiteral("shared.delivery_card_payments_note"))});
    // Shows the field as text, without the truncation used on the list card; a missing quantity
    // reads 0.
    const Json* quantity = json::find(request, "quantity");
    rows.append({texts.tr(key("029")),
                 texts.tr(key("030"), {{QStringLiteral("count"), quantity ? json::qtext(*quantity) : QStringLiteral("0")}})});
    rows.append({texts.tr(key("031")), CurrencyFormatter::ils(numberOf(request, "cardValue"))});
    // Each part of the issue cost has its own row only above 0: with 30 charged and 0 deferred,
    // the first row appears and the second does not.
    if (const double now = numberOf(request, "chargedIssueCostAmount"); now > 0)
        rows.append({texts.tr(key("073")), CurrencyFormatter::ils(now)});
    if (const double later = numberOf(request, "deferredIssueCostAmount"); later > 0)
        rows.append({texts.tr(key("074")), CurrencyFormatter::ils(later)});
    const double fee = numberOf(request, "feeAmount");
    // A fee that is missing, 0 or negative is shown as the free offer, not as an amount.
    rows.append({texts.tr(key("021")), fee > 0 ? CurrencyFormatter::ils(fee) : texts.text(QStringLiteral("مجانا عرض خاص"), QStringLiteral("Free special offer"))});
    rows.append({texts.tr(key("032")), CurrencyFormatter::ils(numberOf(request, "totalAmount"))});
    rows.append({texts.tr(key("044")),
                 texts.tr(textOf(request, "sourceType") == QLatin1String("local") ? key("045") : key("046"))});
    rows.append({texts.tr(key("047")), PrintRequestRules::dateTimeText(textOf(request, "lastPrintedAt"), texts.tr(key("048")))});
    // As many tiles on a line as the panel has room for.
    auto* tilesBox = new QWidget(panel);
    tilesBox->setObjectName(QStringLiteral("requestTiles"));
    auto* tiles = new FlowLayout(tilesBox, 12, 12);
    for (const auto& [label, value] : rows)
        tiles->addWidget(tile(label, value, 170, tilesBox));
    panel->contentLayout()->addWidget(tilesBox);
    // Below the tiles, each when it applies: the merchant's notes, what the fees mean, the administrators' notes.
    QStringList notes;
    // The notes are free text in either writing direction. isolate() keeps them from disturbing
    // the order of the translated sentence around them.
    if (const QString text = textOf(request, "customerNotes").trimmed(); !text.isEmpty())
        notes.append(texts.tr(key("033"), {{QStringLiteral("notes"), isolate(text)}}));
    // At most one explanation of the fees is added, and a deferred part takes precedence: 5
    // deferred with 10 charged gives 101, 0 deferred with 10 charged gives 102, and 0 with 0 gives
    // none.
    if (const double later = numberOf(request, "deferredIssueCostAmount"); later > 0 || numberOf(request, "chargedIssueCostAmount") > 0)
        notes.append(texts.tr(later > 0 ? key("101") : key("102")));
    if (const QString text = textOf(request, "adminNotes").trimmed(); !text.isEmpty())
        notes.append(texts.tr(key("034"), {{QStringLiteral("notes"), isolate(text)}}));
    for (const QString& text : notes) {
        auto* box = AppTheme::label(text, AppTheme::body(), panel);
        box->setObjectName(QStringLiteral("requestNote"));
        box->setWordWrap(true);
        panel->contentLayout()->addWidget(box);
    }
    return panel;
}

// The page shows the request as it was when tapped. It has its own copy, so a reload of the list
// behind it neither changes nor invalidates what is on display.
void CardPrintRequestsScreen::showRequestDetails(const Json& request)
{
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator)
        return;
    auto* details = new PageScaffold;
    details->setObjectName(QStringLiteral("printRequestDetailsPage"));
    QPointer<QWidget> shown(details);
    ScanButton* back = addScanBackButton(details, QString(), [navigator, shown] {
        // Guards against a second press or a page opened on top: only the details page itself,
        // while it is still the current one, is popped.
        if (shown && navigator->currentPage() == shown)
            navigator->pop();
    });
    // Pushed without a route: it draws its texts again on a change of language, first in the
    // language of this screen, then in its own once on the stack.
    QPointer<QWidget> opener(this);
    // The page is its own redraw's owner, so the plain pointers to it and to its back button are
    // used only while it exists. The opener can go first, which is why it is held in a QPointer.
    auto* redraw = new PageRedraw(details, [details, back, opener, request] {
        // Before the push the page has no parent and takes the opener's language. Once it has a
        // parent, or if the opener has gone, it takes its own.
        const AppLocalizer texts = details->parentWidget() || !opener ? loc(details) : loc(opener);
        details->setTitle(texts.tr(key("100")));
        back->setToolTip(texts.tr(QStringLiteral("shared.back")));
        details->setBody(new ResponsiveScaffoldContainer(buildRequestDetails(request, texts), 1200,
                                                         AppTheme::pagePadding(details, 18), true));
    });
    // Drawn before the push, so the page already has its title and body when it appears.
    redraw->now();
    navigator->pushPage(details);
}

// load() empties the report before fetching it anew, and a failed fetch leaves it empty. In both
// cases this tab shows zeros and the empty note, and the model's next changed() draws the figures
// if they arrive.
QWidget* CardPrintRequestsScreen::buildUsageReport()
{
    const AppLocalizer texts = loc(this);
    const Json& report = state.usageReport;
    const Json* summaryValue = json::find(report, "summary");
    // A summary that is missing or is not an object becomes an empty one, so each figure below
    // falls back to 0.
    const Json summary = summaryValue && summaryValue->is_object() ? *summaryValue : Json::object();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* panel = new PelveraCard(box);
    panel->setObjectName(QStringLiteral("usageReport"));
    auto* head = new QHBoxLayout;
    head->addWidget(new IconBadge("analytics"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 36, 10, panel));
    head->addWidget(AppTheme::label(QStringLiteral("تقرير استخدام البطاقات الصادرة"), AppTheme::sectionTitle(), panel), 1);
    panel->contentLayout()->addLayout(head);
    // Each entry pairs a label with the summary field it shows and an icon. The labels are plain
    // UTF-8 bytes, hence the fromUtf8() where the tiles are made.
    const struct {
        const char* label;
        const char* name;
        QString icon;
    } figures[] = {{"إجمالي البطاقات", "totalCards", "credit-card"_icon},
                   {"المستخدمة", "usedCards", "check-circle"_icon},
                   {"المستخدمة اليوم", "usedToday", "calendar"_icon},
                   {"الخاصة", "privateCards", "lock"_icon}};
    // From a 560 wide panel the tiles wrap in rows, 178 wide and 10 apart; narrower (and on phones)
    // they are stacked at the full width, 8 apart.
    const bool phone = AppTheme::isPhone(this);
    auto* tilesBox = new QWidget(panel);
    tilesBox->setObjectName(QStringLiteral("usageTiles"));
    QList<PelveraCard*> tiles;
    for (const auto& figure : figures) {
        PelveraCard* card = tile(QString::fromUtf8(figure.label),
                                 QString::number(std::int64_t(std::trunc(numberOf(summary, figure.name)))), -1, tilesBox);
        // Index 0 puts the badge above the label and value that tile() has already added.
        // AlignLeading follows the layout direction, so it sits on the right in Arabic.
        card->contentLayout()->insertWidget(0, new IconBadge(figure.icon, AppTheme::primaryTeal, AppTheme::selectedFill, 30, 9, card), 0,
                                            Qt::AlignLeading);
        tiles.append(card);
    }
    // On phones the threshold is the largest int, which no panel reaches, so the tiles stay
    // stacked there. Elsewhere a 600 wide panel gets tiles of 178 and a 500 wide one gets the
    // stack.
    new WidthSwitch(panel, phone ? std::numeric_limits<int>::max() : 560, [tilesBox, tiles](bool wide) {
        placeTiles(tilesBox, tiles, wide ? std::optional<int>(178) : std::nullopt, 8);
    });
    panel->contentLayout()->addWidget(tilesBox);
    column->addWidget(panel);

    const Json* items = json::find(report, "items");
    QList<Json> records;
    // Entries that are not objects are skipped here, so a list holding nothing else ends in the
    // empty note.
    if (items && items->is_array())
        for (const Json& item : *items)
            if (item.is_object())
                records.append(item);
    if (records.isEmpty()) {
        auto* empty = new PelveraCard(box);
        empty->setObjectName(QStringLiteral("noUsage"));
        auto* text = AppTheme::label(QStringLiteral("لا توجد استخدامات مسجلة للبطاقات الصادرة من حسابك ضمن النطاق الحالي."),
                                     AppTheme::body(), empty);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        empty->contentLayout()->addWidget(text);
        column->addWidget(empty);
        return box;
    }
    auto* bar = new QHBoxLayout;
    bar->addWidget(new IconBadge("clock"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 32, 10, box));
    bar->addWidget(AppTheme::label(texts.text(QStringLiteral("آخر استخدامات البطاقات"), QStringLiteral("Recent card usage")),
                                   AppTheme::sectionTitle(), box), 1);
    // Counts the rows listed below, not the cards used in total; those are in the tiles above.
    bar->addWidget(AppTheme::label(QString::number(records.size()), AppTheme::sectionTitle(), box));
    column->addLayout(bar);
    for (const Json& record : records)
        column->addWidget(buildUsageRow(record));
    return box;
}

// Draws one issued card in one of two forms. Only the exact status "used" gives the green form
// with who and when; a missing or different status is drawn as unused, whatever redemption fields
// the record has.
QWidget* CardPrintRequestsScreen::buildUsageRow(const Json& record)
{
    const AppLocalizer texts = loc(this);
    const bool used = textOf(record, "status", QStringLiteral("available")) == QLatin1String("used");
    const QColor colour = used ? AppTheme::success : AppTheme::hint;
    const QString unused = QStringLiteral("غير مستخدمة");
    auto* row = new PelveraCard;
    row->setObjectName(QStringLiteral("usageRow"));
    // A used card's row is tinted green and framed in green; an unused one stays white.
    row->setColor(used ? AppTheme::withAlpha(AppTheme::success, 0.06) : QColor(Qt::white));
    row->setBorderColor(used ? AppTheme::success : AppTheme::line);
    auto* line = new QGridLayout;
    line->setHorizontalSpacing(12);
    line->setVerticalSpacing(8);
    auto* icon = new IconBadge(used ? "check-circle"_icon : "cancel-circle"_icon, colour, AppTheme::softFill, 32, 16, row);
    auto* details = new QWidget(row);
    details->setObjectName(QStringLiteral("usageDetails"));
    auto* detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    // Only "restricted" is labelled private; a missing scope reads as public.
    const QString scope = textOf(record, "visibilityScope") == QLatin1String("restricted") ? QStringLiteral("خاصة")
                                                                                            : QStringLiteral("عامة");
    detailsColumn->addWidget(AppTheme::label(texts.tr(PrintRequestRules::cardTypeLabelKey(textOf(record, "cardType", QStringLiteral("standard"))))
                                                 + QStringLiteral(" - ") + scope,
                                             AppTheme::sectionTitle(), details));
    auto* chips = new QHBoxLayout;
    const QString barcode = textOf(record, "barcode");
    chips->addWidget(chip(barcode.isEmpty() ? QStringLiteral("-") : barcode, AppTheme::mutedText, details));
    const Json* byName = json::find(record, "redeemedByDisplayName");
    // The display name wins when the record has that field. The username is looked up only without
    // it, and the word for unused stands in when neither is there.
    const QString who = byName ? json::qtext(*byName) : textOf(record, "redeemedByUsername", unused);
    chips->addWidget(chip(used ? who : unused, AppTheme::mutedText, details));
    // The time is shown as the record has it, without the date formatting used for requests; a
    // used card without a time shows a dash.
    chips->addWidget(chip(used ? textOf(record, "redeemedAt", QStringLiteral("-")) : QStringLiteral("بانتظار الاستخدام"),
                          AppTheme::mutedText, details));
    chips->addStretch(1);
    detailsColumn->addLayout(chips);
    auto* word = AppTheme::label(used ? QStringLiteral("مستخدمة") : unused, {13, 700, colour, 1.2}, row);
    word->setObjectName(QStringLiteral("usageState"));
    line->addWidget(icon, 0, 0, Qt::AlignTop);
    line->addWidget(word, 0, 2, Qt::AlignTop | Qt::AlignTrailing);
    // The middle column takes the spare width, which keeps the state word at the far edge even
    // when the details have moved to the second line and the column is empty.
    line->setColumnStretch(1, 1);
    row->contentLayout()->addLayout(line);
    // Narrower than 560 the icon and the state word make a first line, the details follow below.
    new WidthSwitch(row, 560, [line, details](bool wide) {
        // The details enter the grid only through this lambda, and are taken out first so that
        // they never hold two places. Wide, they sit between icon and state word in row 0; narrow,
        // they span all three columns of row 1. On the first call they are in no cell yet, and
        // removing them does nothing.
        line->removeWidget(details);
        if (wide)
            line->addWidget(details, 0, 1);
        else
            line->addWidget(details, 1, 0, 1, 3);
    });
    return row;
}

} // namespace pelvora
