/*
 * Shows the affiliate dashboard: reward terms, share values, summary counts, recent referrals and
 * commissions. load() settles the user and the permission, then gets the dashboard from the
 * service or the stored copy and passes it to showDashboard(), which sets the state and calls
 * refresh(). refresh() picks one of three stacked pages and, for the dashboard, has content()
 * build the widgets anew from the JSON in `shown`. The frame around them is built once. Texts of
 * the program are registered with ownTexts so that they follow the language, while the service's
 * values are shown as received or formatted.
 */
#include "app/account/affiliate_center_screen.h"

#include "app/account/account_widgets.h"
#include "app/account/affiliate_cache.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/base/async.h"
#include "app/services/offline_session_service.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_config.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/services/connectivity_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>
#include <exception>

namespace pelvora {

namespace {

// Builds a key of the text tables: key("004") gives "screens_affiliate_center_screen.004".
QString key(const char* number) { return QStringLiteral("screens_affiliate_center_screen.") + QLatin1String(number); }

// A missing field reads as an empty string here and as 0 below, so the page can be built from an
// incomplete dashboard.
QString textOf(const Json& map, const char* name) { return json::qtext(json::find(map, name)).value_or(QString()); }
double numberOf(const Json& map, const char* name) { return json::toDouble(json::find(map, name)).value_or(0.0); }
// Returns a reference into the map, which must therefore outlive the result. The fallback is
// static so that its reference stays valid after the return.
const Json& objectOf(const Json& map, const char* name)
{
    static const Json empty = Json::object();
    const Json* value = json::find(map, name);
    return value && value->is_object() ? *value : empty;
}
// Copies out the elements that are objects and skips the rest: an array of an object, a 3 and
// another object gives two items. A missing or non-array field gives an empty list.
QList<Json> listOf(const Json& map, const char* name)
{
    QList<Json> items;
    const Json* value = json::find(map, name);
    if (value && value->is_array())
        for (const Json& element : *value)
            if (element.is_object())
                items.append(element);
    return items;
}

QLabel* text(const QString& value, const TextStyle& style, QWidget* parent, const char* objectName = nullptr)
{
    QLabel* label = AppTheme::label(value, style, parent);
    label->setWordWrap(true);
    // Without a name the label stays anonymous, which also means findChild cannot pick it out by
    // name.
    if (objectName)
        label->setObjectName(QLatin1String(objectName));
    return label;
}

} // namespace

AffiliateCenterScreen::AffiliateCenterScreen(QWidget* parent) : AccountPage(parent)
{
    setObjectName(QStringLiteral("affiliateCenterScreen"));
    // Must exist before build(), which registers the title and other texts with it. refresh()
    // comes last because it works on the widgets build() makes.
    ownTexts = new LanguageTexts(this);
    build();
    refresh();
}

QWidget* AffiliateCenterScreen::create(const QVariantMap&) { return new AffiliateCenterScreen; }

QString AffiliateCenterScreen::inviteLink() const
{
    // The share code is preferred and the phone is the fallback, and one made only of spaces
    // counts as missing. With neither, the empty result dims the invite row and leaves its copy
    // button without an action.
    QString code = textOf(shown, "shareCode").trimmed();
    if (code.isEmpty())
        code = textOf(shown, "sharePhone").trimmed();
    if (code.isEmpty())
        return {};
    return AppConfig::inviteUri(code).toString();
}

QCoro::Task<void> AffiliateCenterScreen::load()
{
    // The screen can be destroyed while this coroutine is suspended, so the guard is tested after
    // an await before any member is touched again.
    LiveGuard self(this);
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and dealt
    // with after the try block.
    std::exception_ptr failure;
    try {
        // The user already at hand is taken first; the awaited lookup runs only when there is
        // none.
        std::optional<Json> user = AuthService::peekCurrentUser();
        if (!user)
            user = co_await auth.currentUser();
        if (!self)
            co_return;
        // Without the permission the load ends here: neither the stored copy nor the service is
        // asked, and refresh() shows the no-access page.
        if (!AppPermissions::fromUser(user).canViewAffiliateCenter()) {
            access = false;
            loading = false;
            ++loadsDone;
            refresh();
            co_return;
        }
        // Offline, a stored copy ends the load without a request. When there is none, control goes
        // on to the service call, and a failure there leads to the error dialog.
        if (OfflineSessionService::isOfflineMode() || !ConnectivityService::instance().isOnline()) {
            std::optional<Json> copy = co_await AffiliateCache::load(user);
            if (!self)
                co_return;
            if (copy) {
                showDashboard(std::move(*copy), true);
                co_return;
            }
        }
        // The local shared pointer keeps the service object alive for the whole request, even if
        // the screen that owns `api` is closed meanwhile.
        const std::shared_ptr<ApiService> client = api;
        const Json answer = co_await client->getAffiliateDashboard();
        // Copied out of the answer because it is both stored and shown. An answer without an
        // "affiliate" object yields an empty one, which store() ignores and the page shows as zero
        // amounts and empty sections.
        Json dashboard = objectOf(answer, "affiliate");
        // Stored before the guard is tested, so a dashboard that arrives after the screen was
        // closed is still kept for the next opening.
        co_await AffiliateCache::store(user, dashboard);
        if (!self)
            co_return;
        showDashboard(std::move(dashboard), false);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Any failure above comes here to try the stored copy. The user is looked up again because the
    // earlier variable ended with its block. An error in this second attempt is dropped, so the
    // dialog below reports the first one.
    std::optional<Json> copy;
    try {
        std::optional<Json> user = AuthService::peekCurrentUser();
        if (!user)
            user = co_await auth.currentUser();
        copy = co_await AffiliateCache::load(user);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (copy) {
        showDashboard(std::move(*copy), true);
        co_return;
    }
    // Neither source gave a dashboard. The page leaves its loading state before the dialog is
    // awaited, so the spinner does not keep turning behind it; `shown` keeps its earlier value.
    loading = false;
    ++loadsDone;
    refresh();
    co_await account::showFailure(QPointer<QWidget>(this), ErrorValue(failure), loc(this).tr(key("001")));
}

void AffiliateCenterScreen::showDashboard(Json dashboard, bool cached)
{
    // Both sources end here. The fields are set before refresh() because content() reads `shown`
    // and `fromCache` while it builds, and a cached copy adds the offline notice.
    access = true;
    shown = std::move(dashboard);
    fromCache = cached;
    loading = false;
    ++loadsDone;
    refresh();
}

QCoro::Task<void> AffiliateCenterScreen::copyValue(QString label, QString value)
{
    // A blank value leaves the clipboard as it was and shows no message.
    if (value.trimmed().isEmpty())
        co_return;
    platform::Platform::clipboard().setText(value);
    TextParams params;
    // The row's label fills the "label" placeholder, so one message text serves all the copy
    // buttons.
    params.append({QStringLiteral("label"), label});
    QString message = loc(this).tr(key("003"), params);
    QString title = loc(this).tr(key("002"));
    co_await AppAlertService::showSuccess(QPointer<QWidget>(this), std::move(message), std::move(title));
}

void AffiliateCenterScreen::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    ownTexts->set(page, &PageScaffold::setTitle, account::words(key("004")));
    root->addWidget(page);

    refreshButton = new QToolButton(page->appBar());
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    ownTexts->set(refreshButton, &QToolButton::setToolTip, account::words(key("005")));
    refreshButton->setIcon(icons().icon("sync"_icon, AppTheme::ink));
    refreshButton->setAutoRaise(true);
    connect(refreshButton, &QToolButton::clicked, this, [this] { detach(load()); });
    // Inserting at count - 1 puts the button before the bar's last item: with three items it
    // becomes the third and the old third moves to the end. For an empty layout the index is -1,
    // which Qt treats as append.
    if (auto* bar = qobject_cast<QBoxLayout*>(page->appBar()->layout()))
        bar->insertWidget(bar->count() - 1, refreshButton);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The key works while the focus is in this screen or one of its children, so another page in
    // the same window does not trigger this load.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { detach(load()); });

    // The order in which pages are added is their index, and refresh() relies on it: 0 loading, 1
    // no access, 2 dashboard. A page added in between would need the numbers there changed too.
    views = new QStackedWidget;
    views->addWidget(new PelveraPageLoadingContent);
    auto* denied = new QWidget;
    auto* deniedColumn = new QVBoxLayout(denied);
    deniedColumn->addWidget(account::noticeCard(ownTexts, "lock"_icon, account::words(key("036")), "noAccessCard", denied,
                                                account::words(key("037"))),
                            0, Qt::AlignCenter);
    views->addWidget(denied);
    scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    views->addWidget(scroll);
    page->setBody(views);
}

QWidget* AffiliateCenterScreen::content()
{
    // The service's values go in as they came; the program's words around them follow the language.
    const auto said = [this](QLabel* label, LanguageTexts::Text words) { return ownTexts->text(label, std::move(words)); };
    // The holder has no parent yet; the scroll area takes ownership when refresh() hands it over.
    // The inner body is capped at 1200 pixels so that lines do not stretch across a wide window.
    auto* holder = new QWidget;
    auto* outer = new QHBoxLayout(holder);
    outer->setContentsMargins(20, 18, 20, 28);
    auto* body = new QWidget(holder);
    body->setMaximumWidth(1200);
    outer->addWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Only a JSON true counts. A missing field, 1 or "true" reads as disabled, which selects the
    // texts 014 and 019 instead of 013 and 018.
    const bool enabled = [this] {
        const Json* value = json::find(shown, "enabled");
        return value && value->is_boolean() && value->get<bool>();
    }();

    auto* hero = new PelveraCard(body);
    hero->setObjectName(QStringLiteral("heroCard"));
    hero->setColor(AppTheme::primaryTeal);
    hero->setPadding(QMargins(22, 22, 22, 22));
    const TextStyle light{15, 600, Qt::white, 1.45};
    hero->contentLayout()->addWidget(new IconTile("campaign"_icon, 48, Qt::white, hero));
    hero->contentLayout()->addWidget(said(text(QString(), {22, 800, Qt::white, 1.3}, hero), account::words(key("012"))));
    hero->contentLayout()->addWidget(said(text(QString(), light, hero, "heroText"), account::words(key(enabled ? "013" : "014"))));
    auto* pills = new WrappingButtonRow(Qt::AlignLeading, 8, hero);
    const auto pill = [&](const char* labelKey, LanguageTexts::Text value) {
        // The whole pill is put together inside the function, so label and value are both looked
        // up again in the language passed in. Keeping labelKey as a bare pointer works because the
        // callers pass string literals.
        pills->addButton(said(text(QString(), {13, 700, Qt::white, 1.3}, hero, "heroPill"),
                              [labelKey, value](const AppLocalizer& words) {
                                  return words.tr(key(labelKey)) + QStringLiteral(": ") + value(words);
                              }));
    };
    // Wraps a number as a text function so that amounts and translated words can go through the
    // same pill().
    const auto amount = [](double value) { return [value](const AppLocalizer&) { return CurrencyFormatter::ils(value); }; };
    pill("015", amount(numberOf(shown, "rewardAmount")));
    pill("016", amount(numberOf(shown, "firstTopupMinAmount")));
    pill("017", account::words(key(enabled ? "018" : "019")));
    hero->contentLayout()->addWidget(pills);
    column->addWidget(hero);

    if (fromCache) {
        auto* notice = account::noticeCard("cloud-off"_icon, QStringLiteral("بيانات محفوظة محليًا."), "offlineNotice", body);
        column->addWidget(notice);
    }

    auto* share = new PelveraCard(body);
    share->setObjectName(QStringLiteral("shareCard"));
    share->setPadding(QMargins(20, 20, 20, 20));
    share->contentLayout()->setSpacing(10);
    share->contentLayout()->addWidget(account::heading(ownTexts, account::words(key("020")), share));
    share->contentLayout()->addWidget(said(text(QString(), AppTheme::body(), share), account::words(key("021"))));
    const QString link = inviteLink();
    // Separates the text shown from the text copied: the invite row shows the words of key 038 but
    // copies the link itself. `dim` only changes the colour of the shown text.
    const auto row = [&](const char* objectName, const LanguageTexts::Text& label, const LanguageTexts::Text& mainText,
                         const QString& copied, bool dim) {
        auto* line = new QWidget(share);
        line->setObjectName(QLatin1String(objectName));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 4, 0, 4);
        auto* texts_ = new QVBoxLayout;
        texts_->addWidget(said(text(QString(), AppTheme::caption(), line), label));
        texts_->addWidget(said(text(QString(), {16, 800, dim ? AppTheme::hint : AppTheme::ink, 1.3}, line, "rowValue"), mainText));
        layout->addLayout(texts_, 1);
        auto* copy = ownTexts->set(new PelveraButton(QString(), line), &PelveraButton::setLabel, account::words(key("025")));
        copy->setObjectName(QStringLiteral("copyButton"));
        copy->setOutlined(true);
        copy->setButtonIcon("copy"_icon);
        copy->setButtonHeight(40);
        // A blank value leaves the button without a handler. The label function is called at the
        // press, so the message names the row in the language of that moment. Label and value are
        // captured by copy because this row's variables are gone by then.
        if (!copied.trimmed().isEmpty())
            copy->setOnPressed([this, label, copied] { detach(copyValue(label(loc(this)), copied)); });
        layout->addWidget(copy);
        share->contentLayout()->addWidget(line);
    };
    struct Share {
        const char* objectName;
        const char* labelKey;
        const char* field;
    };
    for (const Share& item : {Share{"shareCodeRow", "022", "shareCode"}, Share{"sharePhoneRow", "023", "sharePhone"}}) {
        // The same value is shown and copied. A blank one is replaced on screen by the dimmed
        // words of key 024, while the copied value stays blank and so gives no copy action.
        const QString value = textOf(shown, item.field);
        row(item.objectName, account::words(key(item.labelKey)),
            value.trimmed().isEmpty() ? account::words(key("024")) : [value](const AppLocalizer&) { return value; }, value,
            value.trimmed().isEmpty());
    }
    row("inviteRow", account::words(QStringLiteral("رابط الدعوة"), QStringLiteral("Invite link")), account::words(key("038")),
        link, link.isEmpty());
    column->addWidget(share);

    const Json& summary = objectOf(shown, "summary");
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Measured while the content is being built. At 699 pixels the tiles stand two to a row, at
    // 700 four.
    const bool narrow = width() < 700;
    struct Tile {
        const char* icon;
        const char* label;
        QString value;
    };
    // Counts arrive as doubles and are cut, not rounded: 3.9 shows as "3". Format 'f' with no
    // decimals keeps large counts out of exponent notation.
    const QList<Tile> tiles{
        {"groups", "026", QString::number(std::trunc(numberOf(summary, "totalReferrals")), 'f', 0)},
        {"verified-user", "027", QString::number(std::trunc(numberOf(summary, "activeReferrals")), 'f', 0)},
        {"check-circle", "028", QString::number(std::trunc(numberOf(summary, "qualifiedReferrals")), 'f', 0)},
        {"payments", "029", CurrencyFormatter::ils(numberOf(summary, "totalRewards"))},
    };
    for (int i = 0; i < tiles.size(); ++i) {
        auto* tile = new PelveraCard(body);
        tile->setObjectName(QStringLiteral("summaryTile"));
        tile->setMinimumHeight(narrow ? 156 : 150);
        tile->contentLayout()->addWidget(new IconTile(QString::fromLatin1(tiles[i].icon), 40, AppTheme::primaryTeal, tile));
        tile->contentLayout()->addWidget(text(tiles[i].value, AppTheme::pageTitle(), tile, "tileValue"));
        tile->contentLayout()->addWidget(said(text(QString(), AppTheme::caption(), tile), account::words(key(tiles[i].label))));
        const int columns = narrow ? 2 : 4;
        // Fills the grid row by row: the last tile, i = 3, lands in row 1, column 1 with two
        // columns and in row 0, column 3 with four.
        grid->addWidget(tile, i / columns, i % columns);
    }
    column->addLayout(grid);

    // Lays out heading, explanatory line and then either the empty notice or one widget per item,
    // in the order received. `make` is called before section() returns, so the callers' lambdas
    // may capture locals by reference.
    const auto section = [&](const char* title, const char* lineKey, const char* emptyKey, const QList<Json>& items,
                             const std::function<QWidget*(const Json&)>& make) {
        column->addWidget(account::heading(ownTexts, account::words(key(title)), body));
        column->addWidget(said(text(QString(), AppTheme::body(), body), account::words(key(lineKey))));
        if (items.isEmpty())
            column->addWidget(account::noticeCard(ownTexts, "info"_icon, account::words(key(emptyKey)), "emptySection", body));
        for (const Json& item : items)
            column->addWidget(make(item));
    };
    section("006", "007", "008", listOf(shown, "recentReferrals"), [&](const Json& referral) -> QWidget* {
        const QString status = textOf(referral, "status");
        // Two statuses are told apart; whatever else arrives, an empty status included, gets the
        // muted colour and the text 032. Icon and pill share the colour, so both must come from
        // this one choice.
        const bool rewarded = status == QLatin1String("rewarded");
        const bool waitingQualification = status == QLatin1String("waiting_for_qualification");
        const QColor color = rewarded ? AppTheme::success : waitingQualification ? AppTheme::primaryTeal : AppTheme::mutedText;
        auto* card = new PelveraCard(body);
        card->setObjectName(QStringLiteral("referralCard"));
        auto* layout = new QHBoxLayout;
        layout->addWidget(new IconTile("person"_icon, 40, color, card));
        auto* names = new QVBoxLayout;
        // The referral is captured by copy, because the list it comes from is a temporary that
        // ends with the section() call while the text function may be needed at a later language
        // change.
        names->addWidget(said(text(QString(), AppTheme::sectionTitle(), card, "referralName"), [referral](const AppLocalizer& words) {
            return UserDisplayName::fromMap(referral, words.tr(key("033")));
        }));
        const QString handle = textOf(referral, "username");
        // A referral without a username is shown as "@user", so the line never consists of a bare
        // sign.
        names->addWidget(text(QStringLiteral("@") + (handle.isEmpty() ? QStringLiteral("user") : handle), AppTheme::caption(), card, "referralHandle"));
        layout->addLayout(names, 1);
        layout->addWidget(said(text(QString(), {13, 700, color, 1.3}, card, "statusPill"),
                               account::words(key(rewarded ? "030" : waitingQualification ? "031" : "032"))));
        card->contentLayout()->addLayout(layout);
        return card;
    });
    section("009", "010", "011", listOf(shown, "recentCommissions"), [&](const Json& commission) -> QWidget* {
        auto* card = new PelveraCard(body);
        card->setObjectName(QStringLiteral("commissionCard"));
        auto* layout = new QHBoxLayout;
        layout->addWidget(new IconTile("payments"_icon, 40, AppTheme::success, card));
        // The full name is preferred, then the username. With both empty, the function below falls
        // back to key 034, looked up there so that the substitute words follow the language.
        QString name = textOf(commission, "referredFullName").trimmed();
        if (name.isEmpty())
            name = textOf(commission, "referredUsername");
        auto* names = new QVBoxLayout;
        names->addWidget(said(text(QString(), AppTheme::sectionTitle(), card),
                              [name](const AppLocalizer& words) { return name.isEmpty() ? words.tr(key("034")) : name; }));
        // Read out as a number first so that the text function holds just the amount and not the
        // whole commission.
        const double qualifying = numberOf(commission, "qualifyingAmount");
        names->addWidget(said(text(QString(), AppTheme::caption(), card), [qualifying](const AppLocalizer& words) {
            return words.tr(key("035"), TextParams{{QStringLiteral("amount"), CurrencyFormatter::ils(qualifying)}});
        }));
        layout->addLayout(names, 1);
        layout->addWidget(text(CurrencyFormatter::ils(numberOf(commission, "commissionAmount")), {15, 800, AppTheme::success, 1.3}, card));
        card->contentLayout()->addLayout(layout);
        return card;
    });
    // Takes up the height left over, so a short dashboard stays at the top instead of spreading
    // its cards apart.
    column->addStretch(1);
    return holder;
}

void AffiliateCenterScreen::refresh()
{
    const bool offline = OfflineSessionService::isOfflineMode();
    // Loading outranks access: while a load is marked as running page 0 shows whatever `access`
    // holds; afterwards true gives the dashboard and false the no-access page.
    views->setCurrentIndex(loading ? 0 : access ? 2 : 1);
    refreshButton->setVisible(!loading && access);
    // Offline mode greys the button out but leaves it in its place in the bar.
    refreshButton->setEnabled(!offline);
    // The shell's bell, by the name it gives itself (the shell sits above this screen).
    for (QWidget* bell : page->appBar()->findChildren<QWidget*>(QStringLiteral("appNotificationAction")))
        bell->setVisible(!(offline && access));
    // Rebuilt in full on each refresh. QScrollArea deletes the widget it held before, so no
    // pointer into earlier content may be kept. On the other two pages no content is built.
    if (!loading && access)
        scroll->setWidget(content());
}

} // namespace pelvora
