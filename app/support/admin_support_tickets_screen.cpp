/*
 * Draws the staff desk for support tickets and drives the chat on one selected ticket. The desk is
 * built from a few state fields (loading, allowed, error, busy, selected and the list): code
 * changes a field, then asks for a redraw of the desk and, where the chat is concerned, a rebuild
 * of the chat route. Requests run in coroutines that test a LiveGuard after an await before they
 * touch members, and sequence numbers drop late answers. Ticket actions collect input on a pushed
 * page, await its answer, then send the request and reload the list.
 */
#include "app/support/admin_support_tickets_screen.h"

#include "app/admin/components/admin_load_error_card.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/country_selector.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/platform/clipboard.h"
#include "app/platform/file_selector.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/support/support_attachments.h"
#include "app/support/support_ticket_records.h"
#include "app/support/support_widgets.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

#include <utility>
#include <vector>

namespace pelvora {

using namespace support;

namespace {

// Both answers of a load, fetched together; the first failure fails the pair.
template <typename A, typename B>
QCoro::Task<std::pair<A, B>> both(QCoro::Task<A> first, QCoro::Task<B> second)
{
    // Each task settles into its own outcome, and both are handed over before either is awaited,
    // so the two requests run side by side instead of one after the other.
    auto a = std::make_shared<detail::Outcome<A>>();
    auto b = std::make_shared<detail::Outcome<B>>();
    detail::settle<A>(a, std::move(first));
    detail::settle<B>(b, std::move(second));
    // Both are waited for even when the first has failed, so neither is still running when the
    // pair ends. If both fail, the error of the first argument is rethrown, whichever failed
    // sooner.
    co_await a->wake.wait();
    co_await b->wake.wait();
    if (a->error)
        std::rethrow_exception(a->error);
    if (b->error)
        std::rethrow_exception(b->error);
    co_return std::pair<A, B>(*a->value, *b->value);
}

// A full page of one staff action: its title, a column of fields and a row of buttons; it keeps
// the answer its buttons give. Pushed without a route while its opener awaits the answer, so on a
// change of language it sets its texts again in place: what was typed and chosen stays.
class ActionPage : public PageScaffold {
public:
    ActionPage(const QString& name, QString arabicTitle, QString englishTitle, QWidget* context)
        : PageScaffold(nullptr), arabicTitle(std::move(arabicTitle)), englishTitle(std::move(englishTitle))
    {
        useOpenerLanguage(this, context);
        setObjectName(name);
        useReadingOrderFocus(this);
        setShellChromeEnabled(false);
        auto* content = new QWidget;
        column = new QVBoxLayout(content);
        column->setContentsMargins(0, 16, 0, 24);
        column->setSpacing(14);
        auto* card = new PelveraCard(content);
        fields = card->contentLayout();
        fields->setSpacing(14);
        column->addWidget(card);
        buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        // The spacing and the button row must stay the last two items of this layout, because
        // addField counts back past them.
        fields->addSpacing(6);
        fields->addLayout(buttons);
        column->addStretch(1);
        setBody(supportScrollPage(content, 720));
        redraw = new PageRedraw(this, [this] { retranslate(); });
        // No text has been added yet, so the title is all there is to set here; addText applies
        // each later text itself.
        redraw->now();
    }

    // Inserts ahead of the spacing and the button row. With just those two in the layout the count
    // is 2 and the field goes to index 0; the next one sees 3 and goes to index 1, so fields
    // appear in the order they are added.
    void addField(QWidget* field) { fields->insertWidget(fields->count() - 2, field); }
    // Sets a text of the page now and again after each change of language.
    void addText(std::function<void(const AppLocalizer&)> apply)
    {
        // Applied before it is stored: retranslate runs the stored texts only on a later change of
        // language, which may not come while the page is open.
        apply(loc(this));
        texts.push_back(std::move(apply));
    }
    // The label is left empty at first and filled through addText, so it follows the language.
    // Equal stretch splits the row evenly between the buttons. An empty onPressed is accepted for
    // a button whose handler is set later, as the follower page does.
    PelveraButton* addButton(const QString& arabic, const QString& english, const QString& name, bool primary,
                             std::function<void()> onPressed)
    {
        auto* button = new PelveraButton(QString(), this);
        button->setObjectName(name);
        button->setOutlined(!primary);
        button->setButtonWidth(PelveraButton::fullWidth);
        button->setOnPressed(std::move(onPressed));
        buttons->addWidget(button, 1);
        // The bare button pointer is good for as long as this callback is kept, since the page
        // owns both.
        addText([button, arabic, english](const AppLocalizer& words) { button->setLabel(words.text(arabic, english)); });
        return button;
    }
    // Leaves the page with an answer, which outlives the page.
    void finish(bool yes)
    {
        *answer = yes;
        // Pops only while this page is on top; with another page above it, pop would take that one
        // away instead. The answer is stored in either case.
        if (Navigator* navigator = AppAlertService::navigator(); navigator && navigator->currentPage() == this)
            navigator->pop();
    }
    // Starts as false, so leaving the page by any way other than a confirming button counts as a
    // cancel. showPage holds a second reference and reads it once the page has left.
    std::shared_ptr<bool> answer = std::make_shared<bool>(false);

private:
    void retranslate()
    {
        const AppLocalizer words = loc(this);
        setTitle(words.text(arabicTitle, englishTitle));
        for (const auto& apply : texts)
            apply(words);
    }

    QString arabicTitle;
    QString englishTitle;
    // Run in the order they were added, after the title, each time the language changes. They stay
    // for the life of the page, so they may only capture things that live as long.
    std::vector<std::function<void(const AppLocalizer&)>> texts;
    PageRedraw* redraw = nullptr;
    QVBoxLayout* column = nullptr;
    QVBoxLayout* fields = nullptr;
    QHBoxLayout* buttons = nullptr;
};

// A field of an action page whose caption follows the language.
SupportField* actionField(ActionPage* page, const QString& name, const QString& arabic, const QString& english, const QString& icon,
                          int lines, bool phone)
{
    // The field is made with an empty label that addText fills in. It is not placed on the page
    // here: the caller passes it to addField, which lets it decide the order and hide the field
    // first.
    auto* field = new SupportField(QString(), icon, lines, phone, page);
    field->setObjectName(name);
    page->addText([field, arabic, english](const AppLocalizer& words) {
        field->setLabel(words.text(arabic, english));
        // The default text option carries the direction of the typed text, so it must change with
        // the language as the label does. It is read, changed in this one setting and set back,
        // which keeps its other settings. A field without a text edit gets the label alone.
        if (QPlainTextEdit* block = field->textEdit()) {
            QTextOption option = block->document()->defaultTextOption();
            option.setTextDirection(words.textDirection());
            block->document()->setDefaultTextOption(option);
        }
    });
    return field;
}

// No ticket at all gives an empty id, which refreshSelected, send and upload take as nothing to
// act on.
QString ticketIdOf(const std::optional<Json>& ticket) { return ticket ? textOr(*ticket, "id") : QString(); }

// One user of the follower search.
QWidget* followerUserTile(const Json& user, std::function<void()> onTap, bool chosen, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(chosen ? QStringLiteral("chosenUser") : QStringLiteral("userTile"));
    card->setPadding(QMargins(14, 10, 14, 10));
    if (chosen)
        card->setColor(AppTheme::selectedFill);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new IconBadge(chosen ? "check"_icon : "person"_icon, AppTheme::primaryTeal, AppTheme::softFill, 38, 19, card));
    const QString fullName = textOr(user, "fullName").trimmed();
    QStringList subtitle;
    // Blank parts are left out, so a user with the username u1, no number and the id 7 reads "u1 |
    // #7". The hash is added only when there is an id, since a lone "#" would pass the blank test
    // below.
    for (const QString& item : {textOr(user, "username"), textOr(user, "whatsapp"),
                                textOf(user, "id") ? QStringLiteral("#") + textOr(user, "id") : QString()})
        if (!item.trimmed().isEmpty())
            subtitle << item.trimmed();
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* title = AppTheme::label(fullName.isEmpty() ? textOr(user, "username") : fullName, {15, 700, AppTheme::ink, 0}, card);
    title->setObjectName(QStringLiteral("userTitle"));
    auto* sub = AppTheme::label(subtitle.join(QStringLiteral(" | ")), {13, 600, AppTheme::mutedText, 0}, card);
    sub->setObjectName(QStringLiteral("userSubtitle"));
    // With the width hint ignored, a long name or subtitle cannot force the card wider than the
    // page; the label takes the width that the row has left.
    for (QLabel* label : {title, sub})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(title);
    lines->addWidget(sub);
    row->addLayout(lines, 1);
    card->contentLayout()->addLayout(row);
    card->setOnTap(std::move(onTap));
    return card;
}

// The follower page: the search, the chosen user and the results.
class FollowerPage : public ActionPage {
public:
    using ActionPage::ActionPage;

    // Must run before setResults, setSearching or choose, which use these widgets without a null
    // test. It is apart from the constructor because the widgets are made with this page as their
    // parent and so come after it. The refresh at the end leaves the add button disabled, as
    // nobody is chosen yet.
    void setUp(SupportField* searchField, QVBoxLayout* resultBox, QWidget* spinnerBox, PelveraButton* addButton)
    {
        search = searchField;
        results = resultBox;
        spinner = spinnerBox;
        add = addButton;
        refresh();
    }
    // Replaces the results of the last search but keeps the chosen user, whom refresh draws on top
    // even when the new results do not contain them.
    void setResults(JsonRecords users)
    {
        found = std::move(users);
        refresh();
    }
    void setSearching(bool running)
    {
        searching = running;
        spinner->setVisible(running);
    }
    void choose(std::optional<Json> user, SupportField* userIdField)
    {
        chosen = std::move(user);
        // Writing the id into the field is what passes it on: the field's textChanged handler
        // copies it to the screen. When the choice is dropped the old text stays there, but
        // refresh then disables the add button, so the page cannot be confirmed with it.
        if (chosen)
            userIdField->setText(textOr(*chosen, "id"));
        refresh();
    }
    bool hasChoice() const { return chosen.has_value(); }
    // Set by the opener before the page is shown, so before there is a tile to tap. An empty value
    // means that the choice is dropped.
    std::function<void(std::optional<Json>)> onChoose;

private:
    void refresh()
    {
        discardItems(results);
        // The chosen user comes first, and a tap on that tile drops the choice. The same user may
        // appear again among the results, matched by id and marked as chosen too; a tap there
        // chooses the user anew.
        if (chosen)
            results->addWidget(followerUserTile(*chosen, [this] { onChoose(std::nullopt); }, true, nullptr));
        for (const Json& user : found) {
            const bool isChosen = chosen && textOr(*chosen, "id") == textOr(user, "id");
            results->addWidget(followerUserTile(user, [this, user] { onChoose(user); }, isChosen, nullptr));
        }
        // Without a choice the button is disabled and also has no handler, so a true answer from
        // this page means that a user was chosen.
        add->setEnabled(chosen.has_value());
        add->setOnPressed(chosen ? std::function<void()>([this] { finish(true); }) : std::function<void()>());
    }

    SupportField* search = nullptr;
    QVBoxLayout* results = nullptr;
    QWidget* spinner = nullptr;
    PelveraButton* add = nullptr;
    JsonRecords found;
    std::optional<Json> chosen;
    bool searching = false;
};

} // namespace

AdminSupportTicketsScreen::AdminSupportTicketsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminSupportTicketsScreen"));
    stack = new QStackedLayout(this);
    connect(&chatRoute, &SupportChatRoute::tick, this, &AdminSupportTicketsScreen::onRefreshTick);
    connect(&chatRoute, &SupportChatRoute::closed, this, &AdminSupportTicketsScreen::chatClosed);
    notificationSubscription = listenToTicketNotices(this, [this](const Json& notice) { handleTicketNotification(notice); });
    // Gives the stack a page from the start; the draw in the timer below replaces it.
    redrawDeskNow();
    // Once the navigator holds the screen, so that its texts follow the window's language.
    QTimer::singleShot(0, this, [this] {
        // The timer has this screen as its context, so it is dropped if the screen is destroyed
        // before the event loop gets to it. The load starts here and not in the constructor, after
        // the desk has been drawn in the right language.
        redrawDeskNow();
        ErrorHooks::detach(load());
    });
}

AdminSupportTicketsScreen::~AdminSupportTicketsScreen()
{
    // Both lead back into this screen, the subscription through its callback and the timer through
    // its tick, so they are stopped before the members go.
    notificationSubscription.cancel();
    chatRoute.stopTimer();
}

AdminSupportTicketsScreen::View AdminSupportTicketsScreen::currentView() const
{
    // Loading wins over the rest. After it, access decides: with access the desk is shown even
    // when there is an error, which ticketListCard then puts above the list. Without access, an
    // error gives the failed page and no error gives the refusal. So a failed reload keeps the
    // tickets on screen, while a failure before access was granted fills the page.
    if (loading)
        return View::loading;
    if (!error || allowed)
        return allowed ? View::desk : View::refused;
    return View::failed;
}

// ---- Rules ----

AdminSupportTicketsScreen::StatusStart AdminSupportTicketsScreen::statusStart(const Json& ticket, const JsonRecords& options)
{
    // Finds where the status page starts. With the options open, custom and closed, a ticket that
    // is closed gives pending "closed" and index 2. A status that no option has, say "archived",
    // is kept as pending with no index. A ticket without a status counts as open. The first match
    // wins if an option's value is repeated.
    StatusStart start;
    start.pending = textOf(ticket, "status").value_or(QStringLiteral("open"));
    for (int i = 0; i < options.size(); ++i)
        if (textOr(options[i], "value") == start.pending) {
            start.optionIndex = i;
            break;
        }
    return start;
}

bool AdminSupportTicketsScreen::createFormAccepted(const QString& userId, const QString& whatsapp, const QString& title,
                                                   const QString& details)
{
    // Lengths are taken after trimming: 3 for the title, 4 for the details, and either a user id
    // or a number of 8 characters. Title "Pay" with details "Help" passes with the user id 7;
    // without an id the number 0591234 is refused, as it has 7 characters. The country code is not
    // counted.
    return title.trimmed().size() >= 3 && details.trimmed().size() >= 4 &&
           (!userId.trimmed().isEmpty() || whatsapp.trimmed().size() >= 8);
}

// ---- The page ----

void AdminSupportTicketsScreen::redrawDesk()
{
    // The flag tells rebuild that the state has changed; without it rebuild would take the call
    // for a mere change of language and keep the page as it is.
    stale = true;
    redraw.request();
}

void AdminSupportTicketsScreen::redrawDeskNow()
{
    stale = true;
    redraw.now(current);
}

namespace {

LanguageTexts::Text bilingual(const QString& arabic, const QString& english)
{
    // Both strings are captured by value, because the returned callback is kept and run long after
    // the arguments are gone.
    return [arabic, english](const AppLocalizer& texts) { return texts.text(arabic, english); };
}

} // namespace

void AdminSupportTicketsScreen::followLanguage(QWidget* builtOnce)
{
    // Drawn in one language when built (the load error card): a change of language draws the desk again.
    ownTexts->add(builtOnce, [this, first = std::make_shared<bool>(true)](const AppLocalizer&) {
        // The callback also runs when it is added, and that first run must not count as a change
        // of language: it would ask for a redraw from inside rebuild, whose new card would ask
        // again, without end. The exchange turns the flag off on the first run, so the second run
        // is the first to redraw.
        if (!std::exchange(*first, false))
            redrawDesk();
    });
}

void AdminSupportTicketsScreen::rebuild()
{
    // A change of language alone sets the texts in place (LanguageTexts): the desk, its scroll and
    // the keyboard stay. The desk is drawn again only after a change of its state.
    if (!stale && current)
        return;
    // Cleared before the page is built, so that a redrawDesk call made during the build sets it
    // again and is not lost.
    stale = false;
    const View view = currentView();
    QWidget* next = nullptr;
    if (view == View::loading) {
        next = new PelveraPageLoadingScaffold(this);
    } else {
        auto* page = new PageScaffold(this);
        page->setObjectName(QStringLiteral("deskPage"));
        ownTexts->set(page, &PageScaffold::setTitle, bilingual(QStringLiteral("تذاكر التواصل"), QStringLiteral("Support tickets")));
        if (view == View::failed) {
            page->setShellActionsEnabled(false);
            auto* centre = new QWidget;
            auto* column = new QVBoxLayout(centre);
            column->addStretch(1);
            // The retry callback lives in the card, so it holds a QPointer, which turns null with
            // the screen, in place of a bare this. The error has a value here, since currentView
            // gives the failed view only when one is set.
            const QPointer<AdminSupportTicketsScreen> self(this);
            auto* failed = new AdminLoadErrorCard(ErrorMessageService::sanitize(*error), [self] { if (self) ErrorHooks::detach(self->load()); }, centre);
            followLanguage(failed);
            column->addWidget(failed);
            column->addStretch(1);
            page->setBody(new ResponsiveScaffoldContainer(centre, 640, {}, true));
        } else {
            auto* create = new IconActionButton("add-comment"_icon, QString(), page->appBar());
            ownTexts->set(create, &IconActionButton::setTip, bilingual(QStringLiteral("فتح تذكرة"), QStringLiteral("Open ticket")));
            create->setObjectName(QStringLiteral("topCreateButton"));
            create->setEnabled(!busy);
            connect(create, &QToolButton::clicked, this, [this] { ErrorHooks::detach(openCreateDialog()); });
            // Before the shell's bell and quick logout, which the page puts in its last slot.
            auto* bar = static_cast<QBoxLayout*>(page->appBar()->layout());
            // An index of count minus one puts the button ahead of the bar's last item. The cast
            // relies on the bar having a box layout.
            bar->insertWidget(bar->count() - 1, create);
            if (allowed) {
                auto* content = new QWidget;
                auto* column = new QVBoxLayout(content);
                column->setContentsMargins(0, 12, 0, 24);
                column->addWidget(ticketListCard(content));
                column->addStretch(1);
                page->setBody(supportScrollPage(content, 1000));
            } else {
                auto* refusal = ownTexts->text(AppTheme::label(QString(), {16, 700, AppTheme::mutedText, 0}),
                                               bilingual(QStringLiteral("لا تملك صلاحية متابعة التذاكر."),
                                                    QStringLiteral("You do not have permission to manage tickets.")));
                refusal->setObjectName(QStringLiteral("refusal"));
                refusal->setAlignment(Qt::AlignCenter);
                page->setBody(refusal);
            }
        }
        next = page;
    }
    // The new page is added and shown before the old one is retired, so the stack is not left
    // without a page in between. The old page has to be handed over before current is overwritten.
    stack->addWidget(next);
    stack->setCurrentWidget(next);
    retirePage(current);
    current = next;
    emit stateChanged();
}

QWidget* AdminSupportTicketsScreen::ticketListCard(QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("ticketList"));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(12);
    const QPointer<AdminSupportTicketsScreen> self(this);
    // An error can reach the desk only when access was granted by an earlier load, so it comes
    // from a failed reload. The rows below the card are then those of the last good answer,
    // because a failed load does not touch the list.
    if (error) {
        auto* failed = new AdminLoadErrorCard(ErrorMessageService::sanitize(*error), [self] { if (self) ErrorHooks::detach(self->load()); }, card);
        followLanguage(failed);
        column->addWidget(failed);
    }
    column->addWidget(ownTexts->text(AppTheme::label(QString(), {18, 800, AppTheme::ink, 0}, card),
                                     bilingual(QStringLiteral("التذاكر المفتوحة"), QStringLiteral("Open tickets"))));
    auto* create = ownTexts->set(new PelveraButton(QString(), card), &PelveraButton::setLabel,
                                 bilingual(QStringLiteral("فتح تذكرة جديدة"), QStringLiteral("Open new ticket")));
    create->setObjectName(QStringLiteral("createButton"));
    create->setButtonIcon("add-comment"_icon);
    // While an action runs the button gets an empty handler. It works again with the redraw that
    // follows the end of the action.
    create->setOnPressed(busy ? std::function<void()>() : [self] { if (self) ErrorHooks::detach(self->openCreateDialog()); });
    column->addWidget(create);
    if (ticketList.isEmpty()) {
        auto* empty = ownTexts->text(AppTheme::label(QString(), {15, 600, AppTheme::mutedText, 0}, card),
                                     bilingual(QStringLiteral("لا توجد تذاكر حالياً."), QStringLiteral("There are no tickets right now.")));
        empty->setObjectName(QStringLiteral("emptyList"));
        column->addWidget(empty);
    }
    for (qsizetype i = 0; i < ticketList.size(); ++i) {
        // Lines go between rows only: three tickets get two of them.
        if (i > 0) {
            auto* divider = new QFrame(card);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::line.name()));
            column->addWidget(divider);
        }
        column->addWidget(ticketRow(ticketList[i], card));
    }
    return card;
}

QWidget* AdminSupportTicketsScreen::ticketRow(const Json& ticket, QWidget* parent)
{
    // A missing value, or one that is not a boolean, counts as not claimed, so a tap on that row
    // claims the ticket first. The type is tested before the read because get would throw on a
    // wrong one.
    const Json* claimedValue = json::find(ticket, "claimed");
    const bool claimed = claimedValue && claimedValue->is_boolean() && claimedValue->get<bool>();
    auto* row = new PelveraCard(parent);
    row->setObjectName(QStringLiteral("ticketRow"));
    row->setShadowLevel(PelveraShadowLevel::none);
    row->setPadding(QMargins(12, 10, 12, 10));
    // Both ids must be there, so two tickets without one do not match. They are compared as JSON
    // values, which makes the number 7 and the text "7" different.
    const bool isSelected = selected && json::find(*selected, "id") && json::find(ticket, "id") &&
                            *json::find(*selected, "id") == *json::find(ticket, "id");
    row->setProperty("selected", isSelected);
    row->setColor(isSelected ? std::optional<QColor>(AppTheme::selectedFill) : std::nullopt);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    line->addWidget(claimed ? new IconBadge("chat"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 40, 20, row)
                            : new IconBadge("lock-open"_icon, AppTheme::amber, AppTheme::withAlpha(AppTheme::amber, 0.14), 40, 20, row));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* title = AppTheme::label(textOr(ticket, "title"), {15, 700, AppTheme::ink, 0}, row);
    title->setObjectName(QStringLiteral("rowTitle"));
    const QString contact = textOr(ticket, "contactWhatsapp");
    const QString creator = textOr(ticket, "createdByUserId");
    // The callback runs again at each change of language, so it captures plain values and no
    // reference to the ticket. The status text follows the language, while the creator's caption
    // is the same in both. A ticket with neither a contact nor a creator shows its status alone.
    auto* subtitle = ownTexts->text(AppTheme::label(QString(), {13, 600, AppTheme::mutedText, 0}, row),
                                    [contact, creator, claimed](const AppLocalizer& texts) {
        QStringList items{contact, creator.isEmpty() ? QString() : QStringLiteral("منشئ المتابعة #") + creator,
                          claimed ? texts.text(QStringLiteral("قيد المتابعة"), QStringLiteral("In progress"))
                                  : texts.text(QStringLiteral("بانتظار الفتح"), QStringLiteral("Waiting"))};
        QStringList shown;
        // Each item in its own direction, so the Arabic creator item and a number keep their order.
        for (const QString& item : items)
            if (!item.trimmed().isEmpty())
                shown << isolate(item);
        return shown.join(QStringLiteral(" - "));
    });
    subtitle->setObjectName(QStringLiteral("rowSubtitle"));
    for (QLabel* label : {title, subtitle})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(title);
    lines->addWidget(subtitle);
    line->addLayout(lines, 1);
    const QPointer<AdminSupportTicketsScreen> self(this);
    if (!contact.isEmpty()) {
        auto* copy = ownTexts->set(new IconActionButton("copy"_icon, QString(), row), &IconActionButton::setTip,
                                   bilingual(QStringLiteral("نسخ الرقم"), QStringLiteral("Copy number")));
        copy->setObjectName(QStringLiteral("copyNumberButton"));
        // The click is connected with the screen as context and not the row, so the row is tested
        // by itself before the notice is shown.
        const QPointer<QWidget> rowGuard(row);
        connect(copy, &QToolButton::clicked, this, [this, contact, rowGuard] {
            platform::Platform::clipboard().setText(contact);
            if (rowGuard)
                ErrorHooks::detach(AppAlertService::showSuccess(this, contact, loc(this).text(QStringLiteral("تم النسخ"), QStringLiteral("Copied"))));
        });
        line->addWidget(copy);
    }
    row->contentLayout()->addLayout(line);
    // The handler takes its own copy of the ticket, because a later load replaces the list that
    // the reference points into. An unclaimed ticket is claimed before it is opened; a claimed one
    // opens directly.
    row->setOnTap([self, ticket, claimed] {
        if (!self)
            return;
        ErrorHooks::detach(claimed ? self->openTicket(ticket) : self->claim(ticket));
    });
    return row;
}

// Takes a caught exception or a plain text, as both convert to an ErrorValue. The alert is
// detached and not awaited, so the caller can go on and end its busy state while the message is
// still on screen.
void AdminSupportTicketsScreen::failAction(const QString& arabicTitle, const QString& englishTitle, ErrorValue failure)
{
    AppAlertService::ErrorOptions options;
    options.title = loc(this).text(arabicTitle, englishTitle);
    ErrorHooks::detach(AppAlertService::showError(this, ErrorMessageService::sanitize(failure), options));
}

// ---- Load ----

QCoro::Task<void> AdminSupportTicketsScreen::load()
{
    LiveGuard self(this);
    // Loads can overlap, since a notice, a retry and the end of an action each start one. If load
    // 4 starts while load 3 waits for its tickets, load 3 finds that 3 is no longer the newest
    // number and leaves the list, the error and the loading flag to load 4.
    const quint64 mine = ++loadSequence;
    error.reset();
    // The loading page is used only when there are no tickets to keep; a reload with rows on
    // screen leaves them there until the answer comes.
    loading = ticketList.isEmpty();
    redrawDesk();
    std::optional<SessionUser> user;
    try {
        user = co_await AuthService().currentUser();
    } catch (...) {
        // Failing to read the session counts as having no user, and the permission test below
        // decides from that.
        user.reset();
    }
    if (!self)
        co_return;
    const AppPermissions permissions = AppPermissions::fromUser(user);
    // Any one of the three is enough. Without one, no ticket request is sent, and the error is
    // left empty so that currentView gives the refusal and not the failed page.
    if (!permissions.isAdminRole() && !permissions.isSupportRole() && !permissions.canManageUsers()) {
        allowed = false;
        error.reset();
        loading = false;
        redrawDesk();
        co_return;
    }
    std::optional<std::pair<JsonRecords, JsonRecords>> answer;
    std::exception_ptr failure;
    try {
        // The local copy of the pointer keeps the service alive for the length of the request,
        // even if the screen and its member go in the meantime.
        const std::shared_ptr<ApiService> client = api;
        answer = co_await both(client->getAdminSupportTickets(), client->getAdminSupportTicketStatuses());
    } catch (...) {
        // Kept for later so that a failure passes the same test as an answer: neither may touch a
        // member once the screen is gone or a newer load has begun.
        failure = std::current_exception();
    }
    if (!self || mine != loadSequence)
        co_return;
    // Access, list and statuses change together on success. A failure sets the error alone, so
    // what the last good load brought stays in use.
    if (answer) {
        allowed = true;
        error.reset();
        ticketList = answer->first;
        statuses = answer->second;
    } else {
        error = ErrorValue(failure);
    }
    loading = false;
    redrawDeskNow();
}

// ---- Claim and open ----

QCoro::Task<void> AdminSupportTicketsScreen::claim(Json ticket)
{
    // The ticket is captured by value, as the row that was tapped may be redrawn before the
    // request ends. A claim that throws is reported by runBusy, so nothing is caught on the way.
    std::function<QCoro::Task<void>()> steps = [this, ticket] { return claimAndOpen(ticket); };
    co_await runBusy(std::move(steps), QStringLiteral("تعذر فتح التذكرة"), QStringLiteral("Could not open ticket"));
}

QCoro::Task<void> AdminSupportTicketsScreen::claimAndOpen(Json ticket)
{
    LiveGuard self(this);
    const std::shared_ptr<ApiService> client = api;
    // A failure here skips the steps below. openTicket, in contrast, catches the failure of its
    // own request, so the list is reloaded even when the claimed ticket could not be fetched, and
    // its row then shows the claim.
    const Json answer = co_await client->claimSupportTicket(textOr(ticket, "id"));
    if (!self)
        co_return;
    selected = ticketOf(answer);
    co_await openTicket(*selected);
    if (!self)
        co_return;
    co_await load();
}

QCoro::Task<void> AdminSupportTicketsScreen::openTicket(Json ticket)
{
    LiveGuard self(this);
    const QString id = textOr(ticket, "id");
    if (id.isEmpty())
        co_return;
    // If a second ticket is opened before the first one has answered, the first call finds a newer
    // number and returns without changing the selection, so the chat stays on the ticket tapped
    // last.
    const quint64 mine = ++openSequence;
    // The row's own data stands in until the full ticket arrives. The selection and the opening
    // flag are set before the route is shown, so that it can be drawn from them.
    selected = ticket;
    opening = true;
    redrawDesk();
    chatRoute.show();
    std::optional<Json> full;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        full = ticketOf(co_await client->getAdminSupportTicket(id));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || mine != openSequence)
        co_return;
    if (full) {
        selected = full;
        opening = false;
        refreshChatRoute();
        // Not awaited, because the chat does not need the list. The load replaces the list but
        // leaves the selection alone.
        ErrorHooks::detach(load());
    } else {
        // After a failure the selection keeps the data of the row and the route stays open; the
        // lines below end the opening state in this case too.
        failAction(QStringLiteral("تعذر فتح التذكرة"), QStringLiteral("Could not open ticket"), failure);
    }
    opening = false;
    redrawDeskNow();
    refreshChatRoute();
}

// ---- Chat ----

void AdminSupportTicketsScreen::chatClosed()
{
    // Without a selection the refresh tick does nothing, and no row of the list is marked.
    selected.reset();
    redrawDesk();
}

void AdminSupportTicketsScreen::refreshChatRoute() { chatRoute.rebuild(); }

void AdminSupportTicketsScreen::setBusy(bool value)
{
    // The desk and the chat both depend on this flag, so both are drawn again. This also means
    // that steps run inside runBusy need not rebuild the chat after their last change: the rebuild
    // at the end shows it.
    busy = value;
    redrawDesk();
    refreshChatRoute();
}

QCoro::Task<bool> AdminSupportTicketsScreen::runBusy(std::function<QCoro::Task<void>()> steps, QString arabicTitle,
                                                     QString englishTitle)
{
    // The frame around claims, replies, uploads and ticket actions: busy on, the steps, an alert
    // if they threw, busy off. The result is true only if the steps ended without an exception and
    // the screen is still there. The steps are taken by value, so the callable lives in this
    // coroutine's frame for as long as it is awaited.
    LiveGuard self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await steps();
    } catch (...) {
        failure = std::current_exception();
    }
    // With the screen gone there is no state to reset and nowhere to show an alert, so the busy
    // flag is left as it is.
    if (!self)
        co_return false;
    if (failure)
        failAction(arabicTitle, englishTitle, failure);
    setBusy(false);
    co_return !failure;
}

QCoro::Task<bool> AdminSupportTicketsScreen::runTicketAction(std::function<QCoro::Task<Json>()> request, bool loadFirst,
                                                             QString arabicTitle, QString englishTitle)
{
    // Wraps a request that answers with the changed ticket. The steps throw on failure, and
    // runBusy turns that into the alert and a false result, which changeStatus uses to decide on
    // its success notice.
    std::function<QCoro::Task<void>()> steps = [this, request, loadFirst] { return applyTicketAction(request, loadFirst); };
    co_return co_await runBusy(std::move(steps), arabicTitle, englishTitle);
}

QCoro::Task<void> AdminSupportTicketsScreen::applyTicketAction(std::function<QCoro::Task<Json>()> request, bool loadFirst)
{
    LiveGuard self(this);
    const Json answer = co_await request();
    if (!self)
        co_return;
    const Json ticket = ticketOf(answer);
    // The title and follower actions select the changed ticket before the reload, so the redraws
    // that load makes already have it. The status change passes true and keeps the old ticket
    // selected until the list is new.
    if (!loadFirst)
        selected = ticket;
    co_await load();
    if (!self)
        co_return;
    // Set again after the wait, so that the chat ends on the ticket this action returned, whatever
    // happened to the selection during the load.
    selected = ticket;
    refreshChatRoute();
}

void AdminSupportTicketsScreen::onRefreshTick()
{
    // Skipped while an action runs: an answer fetched before the action took effect could
    // otherwise overwrite the ticket that the action has just set.
    if (chatRoute.isOpen() && !ticketIdOf(selected).isEmpty() && !busy)
        ErrorHooks::detach(refreshSelected());
}

void AdminSupportTicketsScreen::setChatComposerText(const QString& text)
{
    // The draft is kept on the screen and not in the composer, so it survives rebuilds of the
    // chat; send reads it from here.
    replyText = text;
    refreshChatRoute();
}

void AdminSupportTicketsScreen::setChatReplyAs(const QString& value)
{
    // Used for the next reply, and also as the actor that the status page starts with.
    replyAsChoice = value;
    refreshChatRoute();
}


// The chat calls these plain methods. Each starts a coroutine and hands it to ErrorHooks instead
// of waiting, since the caller cannot await.
void AdminSupportTicketsScreen::chatSend() { ErrorHooks::detach(send()); }
void AdminSupportTicketsScreen::chatUpload() { ErrorHooks::detach(upload()); }
void AdminSupportTicketsScreen::chatOpenAttachment(Json attachment) { ErrorHooks::detach(openAttachment(std::move(attachment))); }

namespace {

// The four ticket actions of the chat header, as buttons and as menu entries.
struct TicketAction {
    const char* icon;
    const char* arabic;
    const char* english;
    // The key that runAction tests. It is also part of the wide button's object name and the data
    // of the menu item, by which retranslateChatActions finds them again.
    const char* value;
};
// The order here is the order on screen, both in the row of buttons and in the menu. A new entry
// also needs its key in runAction, which otherwise treats it as a refresh.
constexpr TicketAction ticketActions[] = {
    {"edit-note", "تعديل العنوان", "Edit title", "edit"},
    {"person-add", "إضافة متابع", "Add follower", "follower"},
    {"flag", "تغيير الحالة", "Change status", "status"},
    {"sync", "تحديث", "Refresh", "refresh"},
};

QString actionText(const TicketAction& action, const AppLocalizer& texts)
{
    // The labels hold Arabic in plain char literals and so are read as UTF-8. Icons and keys are
    // read as Latin-1 elsewhere and should stay ASCII.
    return texts.text(QString::fromUtf8(action.arabic), QString::fromUtf8(action.english));
}

} // namespace

QWidget* AdminSupportTicketsScreen::chatWideActions(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("wideActions"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (const TicketAction& entry : ticketActions) {
        // Made with an empty tip, as the menu's entries are made with an empty text;
        // retranslateChatActions fills them in and must run after the build.
        auto* button = new IconActionButton(QString::fromLatin1(entry.icon), QString(), box);
        const QString action = QString::fromLatin1(entry.value);
        button->setObjectName(QStringLiteral("action:") + action);
        connect(button, &QToolButton::clicked, this, [this, action] { runAction(action); });
        row->addWidget(button);
    }
    return box;
}

QWidget* AdminSupportTicketsScreen::chatNarrowActions(QWidget* parent)
{
    auto* button = new IconActionButton("more-vert"_icon, QString(), parent);
    button->setObjectName(QStringLiteral("actionsMenu"));
    // The button owns the menu, so the two go together.
    auto* menu = new QMenu(button);
    for (const TicketAction& entry : ticketActions) {
        QAction* item = menu->addAction(QString());
        const QString action = QString::fromLatin1(entry.value);
        item->setData(action);
        connect(item, &QAction::triggered, this, [this, action] { runAction(action); });
    }
    button->setMenu(menu);
    // The button has no action of its own, so a press opens the menu at once.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

void AdminSupportTicketsScreen::retranslateChatActions(QWidget* wide, QWidget* narrow)
{
    // Either widget may be null, and each is handled apart with the language of its own place in
    // the window. A button is found by its name, such as "action:edit", and one that is not found
    // is passed over.
    if (wide) {
        const AppLocalizer texts = loc(wide);
        for (const TicketAction& entry : ticketActions)
            if (auto* button = wide->findChild<IconActionButton*>(QStringLiteral("action:") + QString::fromLatin1(entry.value)))
                button->setTip(actionText(entry, texts));
    }
    if (auto* button = qobject_cast<IconActionButton*>(narrow)) {
        const AppLocalizer texts = loc(narrow);
        button->setTip(texts.text(QStringLiteral("إجراءات التذكرة"), QStringLiteral("Ticket actions")));
        if (QMenu* menu = button->menu()) {
            // Items are matched by their data and not by position, so the menu may hold others; an
            // item without a known key keeps its text.
            for (QAction* item : menu->actions())
                for (const TicketAction& entry : ticketActions)
                    if (item->data().toString() == QLatin1String(entry.value))
                        item->setText(actionText(entry, texts));
        }
    }
}

void AdminSupportTicketsScreen::runAction(const QString& action)
{
    // A key that is none of these three refreshes the ticket, which is how "refresh" itself gets
    // there.
    if (action == QLatin1String("edit"))
        ErrorHooks::detach(openEditTitleDialog());
    else if (action == QLatin1String("follower"))
        ErrorHooks::detach(openFollowerDialog());
    else if (action == QLatin1String("status"))
        ErrorHooks::detach(openStatusDialog());
    else
        ErrorHooks::detach(refreshSelected());
}

QCoro::Task<void> AdminSupportTicketsScreen::refreshSelected()
{
    LiveGuard self(this);
    const QString id = ticketIdOf(selected);
    if (id.isEmpty())
        co_return;
    try {
        const std::shared_ptr<ApiService> client = api;
        // The list and the ticket are fetched together so that they change in one redraw. If
        // either request fails, neither is taken over.
        const auto [list, answer] = co_await both(client->getAdminSupportTickets(), client->getAdminSupportTicket(id));
        if (!self)
            co_return;
        // Read before either member is assigned, so an exception from it leaves both as they were.
        const Json ticket = ticketOf(answer);
        ticketList = list;
        selected = ticket;
    } catch (...) {
        // A failed refresh ends without an alert and keeps what is on screen. It also runs on the
        // chat's tick, so an alert here would come back with each failing tick.
        co_return;
    }
    if (!self)
        co_return;
    redrawDeskNow();
    refreshChatRoute();
}

QCoro::Task<void> AdminSupportTicketsScreen::send()
{
    const QString id = ticketIdOf(selected);
    // The id and the text are copied now, so that typing on or closing the chat during the request
    // does not change what is sent or where. A reply of spaces alone is ignored; any other goes
    // out as typed, untrimmed.
    const QString text = replyText;
    if (id.isEmpty() || text.trimmed().isEmpty())
        co_return;
    std::function<QCoro::Task<void>()> steps = [this, id, text] { return sendAndReload(id, text); };
    co_await runBusy(std::move(steps), QStringLiteral("تعذر إرسال الرد"), QStringLiteral("Could not send reply"));
}

QCoro::Task<void> AdminSupportTicketsScreen::sendAndReload(QString id, QString text)
{
    LiveGuard self(this);
    const std::shared_ptr<ApiService> client = api;
    co_await client->sendAdminSupportTicketMessage(id, text, replyAsChoice);
    if (!self)
        co_return;
    // Reached only once the service has taken the reply; a failed send throws above and leaves the
    // draft in the composer. It is cleared before the ticket is fetched again, so a failure of
    // that second request cannot leave a sent reply ready to go out twice.
    replyText.clear();
    refreshChatRoute();
    const Json ticket = ticketOf(co_await client->getAdminSupportTicket(id));
    if (!self)
        co_return;
    selected = ticket;
    ErrorHooks::detach(load());
}

QCoro::Task<void> AdminSupportTicketsScreen::upload()
{
    LiveGuard self(this);
    const QString id = ticketIdOf(selected);
    if (id.isEmpty())
        co_return;
    // The file is picked before runBusy, so the screen is not busy while the dialog is open. A
    // cancelled dialog and an empty file both end here without an alert.
    const std::optional<platform::PickedFile> file = co_await pickAttachmentFile();
    if (!self || !file || file->bytes.isEmpty())
        co_return;
    const QByteArray bytes = file->bytes;
    const QString name = file->name;
    std::function<QCoro::Task<void>()> steps = [this, id, bytes, name] { return uploadAndReload(id, bytes, name); };
    co_await runBusy(std::move(steps), QStringLiteral("تعذر رفع المرفق"), QStringLiteral("Could not upload attachment"));
}

QCoro::Task<void> AdminSupportTicketsScreen::uploadAndReload(QString id, QByteArray bytes, QString name)
{
    LiveGuard self(this);
    const std::shared_ptr<ApiService> client = api;
    co_await client->uploadSupportTicketAttachment(bytes, name, id, QString(), true);
    if (!self)
        co_return;
    // The ticket is fetched anew so that the chat holds what the service stored with the upload.
    // Both requests run as one set of steps, so a failure in either is reported by runBusy.
    const Json ticket = ticketOf(co_await client->getAdminSupportTicket(id));
    if (!self)
        co_return;
    selected = ticket;
}

QCoro::Task<void> AdminSupportTicketsScreen::openAttachment(Json attachment)
{
    LiveGuard self(this);
    const QString id = ticketIdOf(selected);
    const QString attachmentId = textOr(attachment, "id");
    if (id.isEmpty() || attachmentId.isEmpty())
        co_return;
    // Does the work of runBusy by itself, because there are three outcomes to tell apart: an
    // exception gives an alert, true gives the notice that the file is ready, and false ends
    // without a message.
    setBusy(true);
    std::exception_ptr failure;
    bool saved = false;
    try {
        saved = co_await presentAttachment(this, api, attachment, id, QString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const AppLocalizer texts = loc(this);
    if (failure)
        failAction(QStringLiteral("تعذر فتح المرفق"), QStringLiteral("Could not open attachment"), failure);
    else if (saved)
        ErrorHooks::detach(AppAlertService::showSuccess(
            this, texts.text(QStringLiteral("تم تجهيز الملف للفتح أو التحميل من جهازك."), QStringLiteral("The file is ready to open or download from your device.")),
            texts.text(QStringLiteral("المرفق جاهز"), QStringLiteral("Attachment ready"))));
    setBusy(false);
}

void AdminSupportTicketsScreen::handleTicketNotification(const Json& notice)
{
    // Such a notice is dropped, not queued. A load started in the middle of an action would
    // compete with the action's own.
    if (busy || !allowed)
        return;
    const QString id = ticketIdOf(selected);
    // refreshSelected fetches the list as well as the ticket, so a notice on the selected ticket
    // needs no load of its own. Any other notice concerns the list alone.
    if (!id.isEmpty() && id == noticeTicketId(notice))
        ErrorHooks::detach(refreshSelected());
    else
        ErrorHooks::detach(load());
}

// ---- Action pages ----

QCoro::Task<bool> AdminSupportTicketsScreen::showPage(QWidget* page, std::shared_ptr<bool> answer)
{
    // Takes over the page: it goes to the navigator or, without one, is deleted at once, which
    // counts as a cancel. The caller must not use the page after this call, because it may be gone
    // once it has left the navigator; the shared answer stays readable.
    Navigator* navigator = AppAlertService::navigator();
    if (!navigator) {
        delete page;
        co_return false;
    }
    navigator->pushPage(page);
    co_await waitUntilPageLeaves(navigator, page);
    co_return *answer;
}

QCoro::Task<void> AdminSupportTicketsScreen::openStatusDialog()
{
    LiveGuard self(this);
    if (!selected)
        co_return;
    const StatusStart start = statusStart(*selected, statuses);
    // Shared pointers, since the page's handlers write these values and this coroutine reads them
    // after the page has left.
    auto pendingStatus = std::make_shared<QString>(start.pending);
    auto pendingActor = std::make_shared<QString>(replyAsChoice);
    // The page's fields start blank and report only changes, so text left from an earlier use
    // would otherwise be sent again.
    statusCustomText.clear();
    statusNoteText.clear();
    auto* page = new ActionPage(QStringLiteral("statusPage"), QStringLiteral("تغيير حالة التذكرة"), QStringLiteral("Change ticket status"), this);
    auto* caption = AppTheme::label(QString(), {14, 700, AppTheme::ink, 0}, page);
    page->addText([caption](const AppLocalizer& words) { caption->setText(words.text(QStringLiteral("الحالة"), QStringLiteral("Status"))); });
    page->addField(caption);
    auto* options = new QComboBox(page);
    options->setObjectName(QStringLiteral("statusOptions"));
    options->setMinimumHeight(46);
    // The options' labels are the service's own and stay as they came.
    for (const Json& option : statuses)
        options->addItem(icons().icon("flag"_icon, AppTheme::mutedText), textOr(option, "label"), textOr(option, "value"));
    // Without an option of the ticket's status nothing shows as chosen, and the ticket's own
    // status stays the one sent until another is picked.
    options->setCurrentIndex(start.optionIndex.value_or(-1));
    page->addField(options);
    SupportField* custom = actionField(page, QStringLiteral("customStatusField"), QStringLiteral("اسم الحالة الخاصة"),
                                       QStringLiteral("Custom status name"), "edit-note"_icon, 1, false);
    custom->setVisible(*pendingStatus == QLatin1String("custom"));
    page->addField(custom);
    // The activated signal comes only from a pick by the user and not from setCurrentIndex, so the
    // ticket's own status stays pending until then. The field for a name of one's own is shown
    // only while the pending status is "custom".
    connect(options, &QComboBox::activated, page, [options, custom, pendingStatus](int index) {
        *pendingStatus = options->itemData(index).toString();
        custom->setVisible(*pendingStatus == QLatin1String("custom"));
    });
    // The choice is keyed by "support" and "admin", which are the values sent as the actor; the
    // visible captions are set apart from them and follow the language.
    auto* actor = new SegmentedChoice({{QStringLiteral("support"), QString()}, {QStringLiteral("admin"), QString()}}, *pendingActor, page);
    actor->setObjectName(QStringLiteral("actorChoice"));
    page->addText([actor](const AppLocalizer& words) {
        actor->button(QStringLiteral("support"))->setText(words.text(QStringLiteral("الدعم"), QStringLiteral("Support")));
        actor->button(QStringLiteral("admin"))->setText(words.text(QStringLiteral("الإدارة"), QStringLiteral("Admin")));
    });
    connect(actor, &SegmentedChoice::chosen, page, [pendingActor](const QString& value) { *pendingActor = value; });
    page->addField(actor);
    SupportField* note = actionField(page, QStringLiteral("noteField"), QStringLiteral("تعليق التغيير"), QStringLiteral("Change note"),
                                     "document"_icon, 3, false);
    page->addField(note);
    // The page belongs to the navigator and not to this screen, so its handlers test a QPointer
    // before they write to the screen.
    const QPointer<AdminSupportTicketsScreen> screen(this);
    connect(custom, &SupportField::textChanged, page, [screen](const QString& text) { if (screen) screen->statusCustomText = text; });
    connect(note, &SupportField::textChanged, page, [screen](const QString& text) { if (screen) screen->statusNoteText = text; });
    page->addButton(QStringLiteral("إلغاء"), QStringLiteral("Cancel"), QStringLiteral("cancelButton"), false, [page] { page->finish(false); });
    page->addButton(QStringLiteral("تغيير الحالة"), QStringLiteral("Change status"), QStringLiteral("confirmButton"), true,
                    [page] { page->finish(true); })
        ->setButtonIcon("check"_icon);
    const bool yes = co_await showPage(page, page->answer);
    if (!self || !yes)
        co_return;
    co_await changeStatus(*pendingStatus, *pendingActor);
}

QCoro::Task<void> AdminSupportTicketsScreen::changeStatus(QString status, QString actorKind)
{
    LiveGuard self(this);
    // Tested again, because the chat may have been closed while the status page was open, and that
    // empties the selection.
    if (!selected)
        co_return;
    const QString id = ticketIdOf(selected);
    const QString customLabel = statusCustomText;
    const QString note = statusNoteText;
    // The request captures the service and copies of the values instead of this, so it does not
    // depend on the screen while it is under way.
    const std::shared_ptr<ApiService> service = api;
    // Made apart from the co_await below: a capturing lambda must not share its full expression.
    std::function<QCoro::Task<Json>()> request = [service, id, status, customLabel, note, actorKind] {
        return service->changeAdminSupportTicketStatus(id, status, customLabel, note, actorKind);
    };
    const bool changed = co_await runTicketAction(std::move(request), true, QStringLiteral("تعذر تغيير الحالة"),
                                                  QStringLiteral("Could not change status"));
    // runBusy has already shown the alert for a failure, so only a success is left to report.
    if (!self || !changed)
        co_return;
    const AppLocalizer texts = loc(this);
    ErrorHooks::detach(AppAlertService::showSuccess(this, texts.text(QStringLiteral("تم تحديث التذكرة."), QStringLiteral("The ticket was updated.")),
                                                    texts.text(QStringLiteral("تم تغيير الحالة"), QStringLiteral("Status changed"))));
}

QCoro::Task<void> AdminSupportTicketsScreen::openFollowerDialog()
{
    LiveGuard self(this);
    if (!selected)
        co_return;
    followerUserId.clear();
    auto* page = new FollowerPage(QStringLiteral("followerPage"), QStringLiteral("إضافة متابع للمحادثة"),
                                  QStringLiteral("Add conversation follower"), this);
    SupportField* search = actionField(page, QStringLiteral("followerSearch"), QStringLiteral("ابحث بالاسم أو المستخدم أو الهاتف"),
                                       QStringLiteral("Search by name, username, or phone"), "search"_icon, 1, false);
    page->addField(search);
    auto* spinner = loadingText(QString(), page);
    spinner->setObjectName(QStringLiteral("searchSpinner"));
    spinner->setMaximumHeight(48);
    spinner->hide();
    page->addField(spinner);
    auto* resultsBox = new QWidget(page);
    auto* results = new QVBoxLayout(resultsBox);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(8);
    page->addField(resultsBox);
    // Hidden, and not placed in the page's layout: it only carries the id of the chosen user,
    // through textChanged, to followerUserId.
    auto* userIdHolder = new SupportField(QString(), "person"_icon, 1, false, page);
    userIdHolder->hide();
    const QPointer<AdminSupportTicketsScreen> screen(this);
    connect(userIdHolder, &SupportField::textChanged, page, [screen](const QString& text) { if (screen) screen->followerUserId = text; });
    page->addButton(QStringLiteral("إلغاء"), QStringLiteral("Cancel"), QStringLiteral("cancelButton"), false, [page] { page->finish(false); });
    // Given no handler here, because FollowerPage sets one when a user is chosen and takes it away
    // when the choice is dropped.
    PelveraButton* add = page->addButton(QStringLiteral("إضافة"), QStringLiteral("Add"), QStringLiteral("addButton"), true, {});
    add->setButtonIcon("person-add"_icon);
    page->setUp(search, results, spinner, add);
    page->onChoose = [page, userIdHolder](std::optional<Json> user) { page->choose(std::move(user), userIdHolder); };
    const QPointer<QWidget> pageGuard(page);
    connect(search, &SupportField::textChanged, page, [screen, pageGuard](const QString& text) {
        // Each change of the text starts a search under the next number. Typing "ab" sends one
        // search for "a" and one for "ab", and searchFollowers uses the answer of the second
        // alone. The page goes along as a QPointer, as it may be closed before the answer comes.
        if (screen)
            ErrorHooks::detach(screen->searchFollowers(text.trimmed(), pageGuard, ++screen->followerSearch));
    });
    const bool yes = co_await showPage(page, page->answer);
    if (!self || !yes || followerUserId.trimmed().isEmpty())
        co_return;
    const QString id = ticketIdOf(selected);
    const QString userId = followerUserId;
    const std::shared_ptr<ApiService> service = api;
    std::function<QCoro::Task<Json>()> request = [service, id, userId] { return service->addAdminSupportTicketFollower(id, userId); };
    co_await runTicketAction(std::move(request), false, QStringLiteral("تعذر إضافة المتابع"), QStringLiteral("Could not add follower"));
}

QCoro::Task<void> AdminSupportTicketsScreen::searchFollowers(QString text, QPointer<QWidget> page, quint64 search)
{
    LiveGuard self(this);
    // The cast holds because openFollowerDialog, the caller, passes a FollowerPage. The pointer is
    // plain, so the QPointer it came from must be tested again after the wait, before this one is
    // used.
    auto* followers = static_cast<FollowerPage*>(page.data());
    if (!followers)
        co_return;
    followers->setSearching(true);
    JsonRecords users;
    bool failed = false;
    try {
        const std::shared_ptr<ApiService> client = api;
        users = co_await client->searchUsers(text);
    } catch (...) {
        // A failed search shows no alert; it ends as an empty list of results.
        failed = true;
    }
    // An answer older than the newest search is dropped, so the results match the text typed.
    if (!self || !page || search != followerSearch)
        co_return;
    followers->setResults(failed ? JsonRecords() : users);
    // A search that was overtaken returns above without hiding the spinner, so it keeps running
    // until the newest one has answered.
    followers->setSearching(false);
}

QCoro::Task<void> AdminSupportTicketsScreen::openEditTitleDialog()
{
    LiveGuard self(this);
    if (!selected)
        co_return;
    titleText = textOr(*selected, "title");
    auto* page = new ActionPage(QStringLiteral("titlePage"), QStringLiteral("تعديل عنوان المحادثة"), QStringLiteral("Edit conversation title"), this);
    SupportField* field = actionField(page, QStringLiteral("titleField"), QStringLiteral("العنوان"), QStringLiteral("Title"), "edit-note"_icon, 1, false);
    // Set before textChanged is connected, so this call does not reach the handler; titleText
    // already has its starting value from the ticket. Confirming without an edit sends that same
    // title.
    field->setText(titleText);
    const QPointer<AdminSupportTicketsScreen> screen(this);
    connect(field, &SupportField::textChanged, page, [screen](const QString& text) { if (screen) screen->titleText = text; });
    page->addField(field);
    page->addButton(QStringLiteral("إلغاء"), QStringLiteral("Cancel"), QStringLiteral("cancelButton"), false, [page] { page->finish(false); });
    page->addButton(QStringLiteral("حفظ"), QStringLiteral("Save"), QStringLiteral("saveButton"), true, [page] { page->finish(true); })
        ->setButtonIcon("save"_icon);
    const bool yes = co_await showPage(page, page->answer);
    // The same minimum as for the title of a new ticket. It is tested after the page has closed,
    // so a shorter title ends here without a request.
    if (!self || !yes || titleText.trimmed().size() < 3)
        co_return;
    const QString id = ticketIdOf(selected);
    const QString title = titleText;
    const std::shared_ptr<ApiService> service = api;
    std::function<QCoro::Task<Json>()> request = [service, id, title] { return service->updateAdminSupportTicketTitle(id, title); };
    co_await runTicketAction(std::move(request), false, QStringLiteral("تعذر تعديل العنوان"), QStringLiteral("Could not edit title"));
}

QCoro::Task<void> AdminSupportTicketsScreen::openCreateDialog()
{
    LiveGuard self(this);
    // The form opens blank each time, and its fields report only changes, so the values of an
    // earlier ticket have to be emptied here. The country code goes back to its starting value
    // too, whatever was picked last.
    createFields = {};
    createCountryCode = QStringLiteral("970");
    auto* page = new ActionPage(QStringLiteral("createPage"), QStringLiteral("فتح تذكرة من الإدارة"), QStringLiteral("Open ticket from admin"), this);
    const QPointer<AdminSupportTicketsScreen> screen(this);
    auto addField = [&](const QString& name, const QString& arabic, const QString& english, const QString& icon, int lines, bool phone,
                        QString CreateFields::*slot) {
        // One helper serves the five text fields: slot names the member of createFields that a
        // field fills. The handler copies the screen pointer and the slot, because it outlives
        // this lambda and its references to locals.
        SupportField* field = actionField(page, name, arabic, english, icon, lines, phone);
        connect(field, &SupportField::textChanged, page, [screen, slot](const QString& text) { if (screen) screen->createFields.*slot = text; });
        page->addField(field);
        return field;
    };
    // The hint only steers on-screen keyboards towards digits; it does not reject other
    // characters.
    addField(QStringLiteral("userIdField"), QStringLiteral("رقم المستخدم المسجل (اختياري)"), QStringLiteral("Registered user ID (optional)"),
             "person"_icon, 1, true, &CreateFields::userId)
        ->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(QStringLiteral("nameField"), QStringLiteral("اسم غير المسجل"), QStringLiteral("Unregistered name"), "person"_icon, 1, false,
             &CreateFields::name);
    // Keeps the code it started with, or the one last picked.
    CountrySelectorField* country = supportCountryField(createCountryCode, page);
    country->setObjectName(QStringLiteral("countryField"));
    page->addText([country](const AppLocalizer&) { retranslateSupportCountryField(country); });
    connect(country, &CountrySelectorField::changed, page, [screen, country](const QString& code) {
        country->setSelectedDialCode(code);
        if (screen)
            screen->createCountryCode = code;
    });
    page->addField(country);
    addField(QStringLiteral("whatsappField"), QStringLiteral("واتساب غير المسجل"), QStringLiteral("Unregistered WhatsApp"), "phone"_icon, 1, true,
             &CreateFields::whatsapp);
    addField(QStringLiteral("titleField"), QStringLiteral("عنوان التذكرة"), QStringLiteral("Ticket title"), "chat"_icon, 1, false,
             &CreateFields::title);
    addField(QStringLiteral("detailsField"), QStringLiteral("تفاصيل التذكرة"), QStringLiteral("Ticket details"), "document"_icon, 4, false,
             &CreateFields::details);
    page->addButton(QStringLiteral("إلغاء"), QStringLiteral("Cancel"), QStringLiteral("cancelButton"), false, [page] { page->finish(false); });
    page->addButton(QStringLiteral("فتح التذكرة"), QStringLiteral("Open ticket"), QStringLiteral("openButton"), true, [screen, page] {
        if (!screen)
            return;
        const CreateFields& f = screen->createFields;
        // Tested while the page is still open, so a refused form keeps what was typed and can be
        // corrected under the alert. Only an accepted one closes the page with a true answer.
        if (createFormAccepted(f.userId, f.whatsapp, f.title, f.details)) {
            page->finish(true);
            return;
        }
        screen->failAction(QStringLiteral("تعذر فتح التذكرة"), QStringLiteral("Could not open ticket"),
                           loc(screen).text(QStringLiteral("أدخل مستخدماً أو رقم واتساب مع عنوان وتفاصيل واضحة."),
                                            QStringLiteral("Enter a user or WhatsApp number with a clear title and details.")));
    })->setButtonIcon("add-comment"_icon);
    const bool yes = co_await showPage(page, page->answer);
    if (!self || !yes)
        co_return;
    co_await createAdminTicket();
}

QCoro::Task<void> AdminSupportTicketsScreen::createAdminTicket()
{
    LiveGuard self(this);
    // Sets the flag directly and not through setBusy, so the desk is drawn again but the chat
    // route is left alone.
    busy = true;
    redrawDesk();
    std::exception_ptr failure;
    try {
        // A copy, so the values sent stay the same if the form is opened and emptied again during
        // the request.
        const CreateFields f = createFields;
        const std::shared_ptr<ApiService> client = api;
        co_await client->createAdminSupportTicket(f.userId, f.name, f.whatsapp, createCountryCode, f.title, f.details);
        if (!self)
            co_return;
        // The notice waits for the reload, so the new ticket can be in the list when it appears. A
        // failed list request is caught inside load and shown on the desk, so it is not reported
        // as a ticket that could not be opened.
        co_await load();
        if (!self)
            co_return;
        const AppLocalizer texts = loc(this);
        ErrorHooks::detach(AppAlertService::showSuccess(
            this, texts.text(QStringLiteral("تم إرسال بيانات التذكرة إلى رقم واتساب للمتابعة من داخل التطبيق."),
                             QStringLiteral("Ticket details were sent to the WhatsApp number for in-app follow-up.")),
            texts.text(QStringLiteral("تم فتح التذكرة"), QStringLiteral("Ticket opened"))));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        failAction(QStringLiteral("تعذر فتح التذكرة"), QStringLiteral("Could not open ticket"), failure);
    // Reached after success and failure alike; only a destroyed screen leaves earlier. The
    // immediate redraw gives the create buttons their handlers back.
    busy = false;
    redrawDeskNow();
}

} // namespace pelvora
