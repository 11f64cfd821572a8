/*
 * Shows a list of subscription cards and lets the user filter, renew and add to them. The first
 * show builds the frame once and starts load(), which checks the permission, fetches one page of
 * cards and stores the sorted subscriptions in the list member. rebuild() then draws the page from
 * that list and the loading, access, error and filter fields, while a search edit refills only the
 * card box. Renewing and creating are coroutines that end by calling load() again, so the list
 * changes only through what the server returns. Each coroutine checks its LiveGuard after a wait
 * before touching the screen.
 */
#include "app/admin/cards/subscription_management_screen.h"

#include "app/admin/cards/card_admin_parts.h"

#include "app/admin/dashboard/admin_dialogs.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pelvora {

namespace {

// Red, amber and green mark an expired, soon expiring and active card. Red also serves the error
// badge, teal the date pill and the empty message, and ink the value pill.
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kAmber(0xB4, 0x53, 0x09);
const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kTeal(0x0F, 0x76, 0x6E);
const QColor kInk(0x0F, 0x17, 0x2A);

// Both overloads reduce their time to milliseconds since the epoch, so that a card's end and the
// clock can be compared as plain integers.
qint64 msecs(const DateTime& value) { return toQDateTime(value).toMSecsSinceEpoch(); }

qint64 msecs(TimePoint time) { return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count(); }

// The text takes the full colour and the background the same colour at 9% opacity. HexArgb writes
// the alpha into the style sheet; the default colour name would drop it and give a solid
// background that hides the text.
QWidget* pill(const QString& text, const QColor& color, const QString& name)
{
    auto* label = AppTheme::label(text, {12, 700, color, 0});
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 4px 10px;")
                             .arg(color.name(), AppTheme::withAlpha(color, 0.09).name(QColor::HexArgb)));
    return label;
}

// The renewal sheet: the card's name and one of three periods; Continue closes it with the choice.
class RenewSheet : public PelveraDialog {
public:
    // Each segment button stores its period and restyles the row, and the sheet closes only
    // through Continue, which accepts it. The caller reads days() once the sheet is accepted.
    RenewSheet(const QString& name, QWidget* context) : PelveraDialog(true)
    {
        setObjectName(QStringLiteral("renewSubscriptionSheet"));
        setMaximumDialogWidth(560);
        setLayoutDirection(context->layoutDirection());
        const AppLocalizer texts = loc(context);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 10, 24, 24);
        column->setSpacing(12);
        column->addWidget(new DragHandle(QSize(44, 5), this), 0, Qt::AlignHCenter);
        column->addWidget(AppTheme::label(texts.text(QStringLiteral("تجديد الاشتراك"), QStringLiteral("Renew subscription")),
                                          AppTheme::pageTitle(), this));
        column->addWidget(AppTheme::label(name, {15, 600, AppTheme::mutedText, 0}, this));
        auto* segments = new QHBoxLayout;
        segments->setSpacing(6);
        for (const auto& [days, arabic, english] : {std::tuple{30, "شهر", "1 month"}, std::tuple{90, "3 أشهر", "3 months"},
                                                    std::tuple{365, "سنة", "1 year"}}) {
            auto* segment = new PelveraButton(texts.text(QString::fromUtf8(arabic), QString::fromUtf8(english)), this);
            segment->setObjectName(QStringLiteral("renewDays:%1").arg(days));
            segment->setButtonHeight(44);
            // The press handler runs long after the loop has ended, so it captures its own copy of
            // the period.
            const int chosen = days;
            segment->setOnPressed([this, chosen] {
                durationDays = chosen;
                restyle();
            });
            buttons.append({days, segment});
            segments->addWidget(segment);
        }
        column->addLayout(segments);
        auto* go = new PelveraButton(texts.text(QStringLiteral("متابعة التجديد"), QStringLiteral("Continue")), this);
        go->setObjectName(QStringLiteral("renewContinue"));
        go->setButtonIcon("refresh"_icon);
        go->setButtonHeight(50);
        go->setOnPressed([this] { accept(); });
        column->addWidget(go);
        // Run after the loop, when all segments are registered, so that the preset 30 days shows
        // as chosen from the start.
        restyle();
    }

    int days() const { return durationDays; }

    // Centres the sheet horizontally and rests it on the bottom edge of the area, never larger
    // than the area itself. With an area of 1000 by 800 at the origin and a height hint of 300,
    // the width is 560, x is 220 and y is 799 - 300 + 1 = 500. The 1 is needed because
    // QRect::bottom() is the last row inside the rectangle.
    std::optional<QRect> placementIn(const QRect& area) const override
    {
        const int width = qMin(area.width(), maximumDialogWidth());
        const int height = qMin(area.height(), sizeHint().height());
        return QRect(area.x() + (area.width() - width) / 2, area.bottom() - height + 1, width, height);
    }

private:
    // The chosen period is drawn filled and the others outlined, so exactly one segment stands
    // out.
    void restyle()
    {
        for (const auto& [days, button] : buttons)
            button->setOutlined(days != durationDays);
    }

    // Must match one of the periods offered above, or no segment would look chosen when the sheet
    // opens.
    int durationDays = 30;
    QList<std::pair<int, PelveraButton*>> buttons;
};

} // namespace

SubscriptionManagementScreen::SubscriptionManagementScreen(QWidget* parent) : QWidget(parent), api(std::make_shared<ApiService>())
{
    setObjectName(QStringLiteral("subscriptionManagementScreen"));
    admin_page::onRefreshKey(this, [this] { ErrorHooks::detach(load()); });
}

// The arguments are ignored and the widget has no parent, so ownership passes to the caller.
QWidget* SubscriptionManagementScreen::create(const QVariantMap&) { return new SubscriptionManagementScreen; }

// The literals hold UTF-8 Arabic, hence fromUtf8 on both. The language is looked up at each call,
// which is why rebuild() sets the lasting widgets' texts again every time.
QString SubscriptionManagementScreen::text(const char* arabic, const char* english) const
{
    return loc(this).text(QString::fromUtf8(arabic), QString::fromUtf8(english));
}

// ---- Rules ------------------------------------------------------------------------------------

bool SubscriptionManagementScreen::isExpired(const VirtualCard& card, TimePoint now)
{
    // A card without an end never expires, and one ending at exactly this millisecond has not
    // expired yet.
    return card.validUntil && msecs(*card.validUntil) < msecs(now);
}

bool SubscriptionManagementScreen::isExpiringSoon(const VirtualCard& card, TimePoint now)
{
    // True from the moment of expiry back to just under 30 days before it: 2,592,000 s * 1000 =
    // 2,592,000,000 ms, which needs the 64-bit constant. A card ending in 29 days qualifies, one
    // ending in exactly 30 days does not.
    return card.validUntil && !isExpired(card, now) && msecs(*card.validUntil) < msecs(now) + expiringWithinSeconds * 1000;
}

// Works on its own copy of the list, so cards can be moved out of it. The sort is stable: cards
// with the same end, or with none, keep the order they arrived in.
QList<VirtualCard> SubscriptionManagementScreen::subscriptionsOf(QList<VirtualCard> cards)
{
    QList<VirtualCard> kept;
    for (VirtualCard& card : cards)
        if (card.isSubscription())
            kept.append(std::move(card));
    // A card without an end counts as the year 9999.
    static const qint64 never = QDateTime(QDate(9999, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    std::stable_sort(kept.begin(), kept.end(), [](const VirtualCard& a, const VirtualCard& b) {
        return (a.validUntil ? msecs(*a.validUntil) : never) < (b.validUntil ? msecs(*b.validUntil) : never);
    });
    return kept;
}

QList<VirtualCard> SubscriptionManagementScreen::visible(const QList<VirtualCard>& cards, const QString& filter, const QString& query,
                                                        TimePoint now)
{
    // Trimming makes a query of blanks count as no query, so it hides nothing. Both sides are
    // lowercased, which makes the match ignore case.
    const QString wanted = query.trimmed().toLower();
    QList<VirtualCard> shown;
    for (const VirtualCard& card : cards) {
        const bool expired = isExpired(card, now);
        // The states overlap: a card ending in 10 days passes "all", "active" and "expiring".
        // Expired and expiring exclude each other, and an unknown filter value lets no card
        // through.
        const bool state = filter == QLatin1String("all") || (filter == QLatin1String("active") && !expired) ||
                           (filter == QLatin1String("expiring") && isExpiringSoon(card, now)) ||
                           (filter == QLatin1String("expired") && expired);
        if (!state)
            continue;
        // One matching text is enough to keep the card: its name, the customer, the barcode or a
        // phone number. Missing optional texts are skipped.
        if (!wanted.isEmpty()) {
            QStringList texts;
            if (const std::optional<QString> name = card.subscriptionName())
                texts.append(*name);
            if (card.customerName)
                texts.append(*card.customerName);
            texts.append(card.barcode);
            // The space keeps neighbouring numbers apart, so digits typed without a space cannot
            // match across the end of one number and the start of the next.
            texts.append(card.allowedPhoneNumbers.join(QLatin1Char(' ')));
            if (std::none_of(texts.begin(), texts.end(), [&](const QString& text) { return text.toLower().contains(wanted); }))
                continue;
        }
        shown.append(card);
    }
    return shown;
}

QList<VirtualCard> SubscriptionManagementScreen::visibleSubscriptions() const
{
    // The search field exists only after the first show; until then the query counts as empty. The
    // clock is read on each call, so a card can change state without a reload.
    return visible(list, stateFilter, search ? search->text() : QString(), Clock::now());
}

// ---- Loading and actions ----------------------------------------------------------------------

void SubscriptionManagementScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started)
        return;
    // A widget can be shown many times. The flag keeps later shows from building a second frame
    // and layout or loading again.
    started = true;
    frame = new PageScaffold(this);
    filterButton = admin_page::addAppBarButton(frame, "filter"_icon, {}, [this] { toggleFilters(); });
    filterButton->setObjectName(QStringLiteral("subscriptionFilters"));
    refreshButton = admin_page::addAppBarButton(frame, "refresh"_icon, {}, [this] { ErrorHooks::detach(load()); });
    refreshButton->setObjectName(QStringLiteral("subscriptionRefresh"));
    QVBoxLayout* body = nullptr;
    frame->setBody(admin_page::scrollingBody(&body));
    column = body;
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(frame);
    // Made once and owned by the screen, so the typed text outlives the filter panel, which is
    // built anew on each redraw. It stays hidden until buildFilters() places it.
    search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("subscriptionSearch"));
    search->setClearButtonEnabled(true);
    search->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    search->hide();
    // The cards follow the search as it is typed; the panel holding the field stays as it is.
    connect(search, &QLineEdit::textChanged, this, [this] {
        // There is no card box while the page shows loading, no access or an error; a full redraw
        // is asked for then.
        if (cardsBox)
            fillCards();
        else
            redraw.request();
    });
    // Kept out of every layout so that it can float above the cards; placeCreateButton() positions
    // it. It stays hidden until load() has confirmed access.
    createButton = new PelveraButton(QString(), this);
    createButton->setObjectName(QStringLiteral("newSubscription"));
    createButton->setButtonIcon("add-circle"_icon);
    createButton->setButtonHeight(52);
    createButton->setOnPressed([this] { ErrorHooks::detach(createSubscription()); });
    createButton->hide();
    // rebuild() checks only the column before using the frame, the app bar buttons, the search
    // field and the create button, so all of them must exist before this first draw.
    redraw.now();
    ErrorHooks::detach(load());
}

void SubscriptionManagementScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The button belongs to no layout, so nothing else would move it when the size changes.
    placeCreateButton();
}

void SubscriptionManagementScreen::placeCreateButton() { card_admin::placeFloatingButton(createButton, this); }

QCoro::Task<void> SubscriptionManagementScreen::load()
{
    // The screen can be destroyed while a request is pending. After each wait the guard is tested
    // first, and the coroutine ends without touching members if the screen is gone.
    LiveGuard self(this);
    // A refresh keeps the list on screen.
    loading = list.isEmpty();
    errorText.reset();
    redraw.request();
    try {
        AuthService auth;
        const std::optional<Json> user = co_await auth.currentUser();
        if (!self)
            co_return;
        // Without the permission the load ends here and no cards are requested. This path clears
        // the loading flag itself because it skips the end of the function.
        if (!AppPermissions::fromUser(user).canManageSubscriptions()) {
            access = false;
            loading = false;
            redraw.request();
            co_return;
        }
        access = true;
        // This copy of the shared pointer lives in the coroutine, so the service outlasts the
        // request even if the screen is destroyed meanwhile.
        const std::shared_ptr<ApiService> client = api;
        // Only the first 100 cards are looked at; there is no further paging.
        const std::optional<QString> anyStatus;
        CardListPage page = co_await client->getMyCards(1, pageSize, anyStatus);
        if (!self)
            co_return;
        // Replaced only after a successful answer; a failed refresh leaves the earlier cards in
        // the list, though the page shows the error.
        list = subscriptionsOf(std::move(page.cards));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        errorText = ErrorValue(failure);
    }
    loading = false;
    redraw.now();
}

// The card is taken by value because the coroutine outlives its caller: the button that started it
// may be replaced by a redraw while the dialogs are open.
QCoro::Task<void> SubscriptionManagementScreen::renew(VirtualCard card)
{
    LiveGuard self(this);
    auto* sheet = new RenewSheet(card.subscriptionName().value_or(text("اشتراك", "Subscription")), this);
    // The choice is copied out at the moment of acceptance, so nothing after the dialog has to
    // read from the sheet. The shared pointer keeps the value valid for both the handler and this
    // coroutine.
    auto days = std::make_shared<int>(30);
    connect(sheet, &QDialog::accepted, sheet, [sheet, days] { *days = sheet->days(); });
    const int answer = co_await AlertHost::runDialog(this, sheet, true);
    if (!self || answer != QDialog::Accepted)
        co_return;
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    // Renewal takes two steps, the period and then the transfer confirmation. Dismissing the sheet
    // or not getting approval ends here with nothing sent, and the proof obtained goes along with
    // the request.
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this, options);
    if (!self || !confirmation.approved)
        co_return;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        const MoneyRequestConfirmation proof = confirmation.proof();
        co_await client->renewSubscriptionCard(card.id, *days, proof);
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the exception is kept here and the alert
        // is shown after the block.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        AppAlertService::ErrorOptions errorOptions;
        errorOptions.title = text("تعذر التجديد", "Renewal failed");
        const QString message = ErrorMessageService::sanitize(failure);
        co_await AppAlertService::showError(this, message, errorOptions);
        co_return;
    }
    // Read again before the success message, so the new end date and sort position are already
    // loaded. load() keeps its own failure in the error field and does not throw it, so a failed
    // reread does not turn a completed renewal into a failed one.
    co_await load();
    if (!self)
        co_return;
    const QString message = text("تم تحديث مدة الاشتراك بنجاح.", "The subscription period was updated successfully.");
    const QString title = text("تم التجديد", "Subscription renewed");
    co_await AppAlertService::showSuccess(this, message, title);
}

QCoro::Task<void> SubscriptionManagementScreen::createSubscription()
{
    LiveGuard self(this);
    Navigator* navigator = AppAlertService::navigator();
    // Without a navigator there is no wizard to open, and the list is left as it is.
    if (!navigator)
        co_return;
    QVariantMap arguments;
    arguments.insert(QStringLiteral("cardType"), QStringLiteral("subscription"));
    // Whatever the wizard ends with, the list is read again.
    co_await navigator->pushAndWait(createCardRoute, arguments);
    if (!self)
        co_return;
    co_await load();
}

void SubscriptionManagementScreen::setStateFilter(const QString& filter)
{
    // Redraws the whole page rather than only the cards, since the chips must also show which
    // state is chosen.
    stateFilter = filter;
    redraw.request();
}

void SubscriptionManagementScreen::toggleFilters()
{
    // Only the panel's visibility changes. The chosen state and the search text stay and go on
    // filtering the cards while the panel is hidden.
    filtersShown = !filtersShown;
    redraw.request();
}

// ---- The page ---------------------------------------------------------------------------------

void SubscriptionManagementScreen::rebuild()
{
    // Before the first show nothing is built, so a redraw has nothing to fill.
    if (!column)
        return;
    // The frame stays across redraws; its texts follow the language.
    frame->setTitle(text("إدارة الاشتراكات", "Subscriptions"));
    refreshButton->setToolTip(text("تحديث", "Refresh"));
    search->setPlaceholderText(text("بحث بالاسم أو المشترك أو الرقم", "Search name, subscriber or number"));
    // The field may still sit in the old filter panel. It has to return to the screen before the
    // layout is cleared, or it would be destroyed together with that panel.
    search->setParent(this);
    search->hide();
    filterButton->setIcon(icons().icon(filtersShown ? "filter-off"_icon : "filter"_icon, AppTheme::ink));
    filterButton->setToolTip(filtersShown ? text("إخفاء الفلاتر", "Hide filters") : text("الفلاتر", "Filters"));
    // Disabled only while the loading page shows; a refresh over existing cards leaves it enabled.
    refreshButton->setEnabled(!loading);
    createButton->setLabel(text("اشتراك جديد", "New subscription"));
    createButton->setVisible(access);
    placeCreateButton();
    // Reset before the old content goes, so that a search edit on a page without cards takes the
    // redraw path instead of filling a discarded box.
    cardsBox = nullptr;
    admin_page::clearLayout(column);
    // Loading is tested first because access starts out false; otherwise the first load would show
    // the no-access text before the permission is known.
    if (loading) {
        column->addWidget(new PelveraPageLoadingContent);
    } else if (!access) {
        auto* message = AppTheme::label(text("لا تملك الصلاحية.", "No access."), AppTheme::sectionTitle());
        message->setObjectName(QStringLiteral("subscriptionsNoAccess"));
        message->setAlignment(Qt::AlignCenter);
        column->addWidget(message);
    } else if (errorText) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("subscriptionsError"));
        auto* inside = new QVBoxLayout(box);
        inside->addWidget(new IconBadge("error"_icon, kRed, Qt::transparent, 54, 0, box), 0, Qt::AlignHCenter);
        auto* message = AppTheme::label(ErrorMessageService::sanitize(*errorText), {15, 600, AppTheme::ink, 1.5}, box);
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        inside->addWidget(message);
        auto* retry = new PelveraButton(text("إعادة المحاولة", "Retry"), box);
        retry->setObjectName(QStringLiteral("subscriptionsRetry"));
        retry->setButtonIcon("refresh"_icon);
        retry->setOnPressed([this] { ErrorHooks::detach(load()); });
        inside->addWidget(retry, 0, Qt::AlignHCenter);
        column->addWidget(box);
    } else {
        if (filtersShown)
            column->addWidget(buildFilters());
        // The cards get a box of their own so that typing can refill them without rebuilding the
        // filter panel, which would take the focus from the search field.
        cardsBox = new QWidget;
        cardsBox->setObjectName(QStringLiteral("subscriptionCards"));
        auto* cards = new QVBoxLayout(cardsBox);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(column->spacing());
        column->addWidget(cardsBox);
        fillCards();
        // Room for the floating button.
        column->addSpacing(88);
    }
    column->addStretch(1);
}

void SubscriptionManagementScreen::fillCards()
{
    // Relies on rebuild() having given the box a vertical layout, and callers must make sure the
    // box exists. This local column hides the page's member of the same name.
    auto* column = static_cast<QVBoxLayout*>(cardsBox->layout());
    admin_page::clearLayout(column);
    const QList<VirtualCard> shown = visibleSubscriptions();
    // Tells an account without subscriptions apart from filters that match nothing, by looking at
    // the unfiltered list.
    if (shown.isEmpty()) {
        auto* empty = admin_page::messageCard("repeating-event"_icon,
                                              list.isEmpty() ? text("لا توجد اشتراكات مسجلة.", "No subscriptions.")
                                                             : text("لا توجد نتائج مطابقة.", "No matching results."),
                                              kTeal);
        empty->setObjectName(QStringLiteral("subscriptionsEmpty"));
        column->addWidget(empty);
    }
    for (const VirtualCard& card : shown)
        column->addWidget(buildCard(card));
}

QWidget* SubscriptionManagementScreen::buildFilters()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("subscriptionFilterPanel"));
    // The lasting field moves into the new panel. Reparenting hides a widget in Qt, so it needs
    // the show() below.
    search->setParent(card);
    card->contentLayout()->addWidget(search);
    search->show();
    auto* chips = new QHBoxLayout;
    for (const auto& [value, arabic, english] : {std::tuple{"all", "الكل", "All"}, std::tuple{"active", "النشطة", "Active"},
                                                 std::tuple{"expiring", "قريبة الانتهاء", "Expiring"},
                                                 std::tuple{"expired", "المنتهية", "Expired"}}) {
        auto* chip = new PelveraButton(text(arabic, english), card);
        const QString filter = QLatin1String(value);
        chip->setObjectName(QStringLiteral("subscriptionState:") + filter);
        chip->setButtonHeight(38);
        chip->setOutlined(filter != stateFilter);
        // The redraw that replaces this chip runs after its press.
        chip->setOnPressed([this, filter] { setStateFilter(filter); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    card->contentLayout()->addLayout(chips);
    return card;
}

QWidget* SubscriptionManagementScreen::buildCard(const VirtualCard& card)
{
    // Read once, so that both state checks, and with them the colour and the label, agree on the
    // same moment.
    const TimePoint now = Clock::now();
    const bool expired = isExpired(card, now);
    const bool expiring = isExpiringSoon(card, now);
    // Expired is tested first, then expiring; whatever remains is active, including cards without
    // an end. The state pill below uses the same order, so text and colour match.
    const QColor color = expired ? kRed : expiring ? kAmber : kGreen;
    auto* box = new PelveraCard;
    box->setObjectName(QStringLiteral("subscriptionCard"));
    box->setProperty("cardId", card.id);
    auto* row = new QHBoxLayout;
    row->addWidget(new IconBadge("repeating-event"_icon, color, AppTheme::withAlpha(color, 0.10), 48, 14, box), 0, Qt::AlignTop);
    auto* middle = new QVBoxLayout;
    auto* name = AppTheme::label(card.subscriptionName().value_or(text("اشتراك", "Subscription")), {16, 800, AppTheme::ink, 0}, box);
    name->setObjectName(QStringLiteral("subscriptionName"));
    name->setWordWrap(true);
    // Caps a long name at two lines plus 4 pixels: a line spacing of 20 gives 44.
    name->setMaximumHeight(QFontMetrics(name->font()).lineSpacing() * 2 + 4);
    middle->addWidget(name);
    if (card.customerName && !card.customerName->trimmed().isEmpty())
        middle->addWidget(AppTheme::label(*card.customerName, {13, 500, AppTheme::mutedText, 0}, box));
    auto* pills = new QHBoxLayout;
    pills->setSpacing(6);
    pills->addWidget(pill(expired ? text("منتهي", "Expired") : expiring ? text("قريب الانتهاء", "Expiring") : text("نشط", "Active"), color,
                          QStringLiteral("subscriptionState")));
    // The day is the local one: an end at 22:30 UTC reads as the next day at UTC+2. Cards without
    // an end get no date pill.
    if (card.validUntil)
        pills->addWidget(pill(toQDateTime(*card.validUntil).toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")), kTeal,
                              QStringLiteral("subscriptionDate")));
    if (card.value > 0)
        pills->addWidget(pill(CurrencyFormatter::ils(card.value), kInk, QStringLiteral("subscriptionValue")));
    pills->addStretch(1);
    middle->addLayout(pills);
    row->addLayout(middle, 1);
    auto* renewButton = new QToolButton(box);
    renewButton->setObjectName(QStringLiteral("renewSubscription"));
    renewButton->setIcon(icons().icon("refresh"_icon, AppTheme::primaryTeal));
    renewButton->setIconSize(QSize(22, 22));
    renewButton->setAutoRaise(true);
    renewButton->setFixedSize(44, 44);
    renewButton->setToolTip(text("تجديد", "Renew"));
    // The parameter refers to an element of a list local to fillCards(), which is gone by the time
    // of a click, so the handler captures a copy.
    const VirtualCard target = card;
    connect(renewButton, &QToolButton::clicked, this, [this, target] { ErrorHooks::detach(renew(target)); });
    row->addWidget(renewButton, 0, Qt::AlignVCenter);
    box->contentLayout()->addLayout(row);
    return box;
}

} // namespace pelvora
