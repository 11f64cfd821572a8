/*
 * Shows the queue of pending verification requests and lets an administrator approve or reject
 * each one and download its two files. The queue screen owns the list and the id of the decision
 * in flight; tapping a card pushes a details page, which calls back into the queue for every
 * action and redraws its decision buttons whenever the queue emits busyChanged. A decision marks
 * the id busy, sends the request, shows the result, reloads the list silently and closes the
 * details page, and only then clears the id. The actions are coroutines, so a LiveGuard is checked
 * after a wait before members are touched again.
 */
#include "app/admin/dashboard/admin_verification_requests_screen.h"

#include "app/admin/components/admin_section_header.h"
#include "app/admin/dashboard/admin_dialogs.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/csv_export.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace pelvora {

namespace {

using admin_page::orDash;
using admin_page::textOf;

// Turns the short number used throughout this code into a full text id: "017" becomes
// "screens_admin_verification_requests_screen.017".
QString key(const char* number)
{
    return QStringLiteral("screens_admin_verification_requests_screen.") + QLatin1String(number);
}

// Gives an empty object when "user" is absent or is not an object, so callers can read its fields
// without checking first. The result is a copy, independent of the request.
Json userOf(const Json& request)
{
    const Json* user = json::find(request, "user");
    return user && user->is_object() ? *user : Json::object();
}

// A card tappable as a whole.
class TapCard : public PelveraCard {
public:
    explicit TapCard(std::function<void()> tap) { setOnTap(std::move(tap)); }
};

// The details of one request, as it was when the page opened; its decision buttons follow the
// queue's busy id. Pushed without a route, nothing builds it anew: on a change of language it takes
// the stack's language and gives its captions again; what the service gave stays as it came.
class VerificationDetails : public PageScaffold {
public:
    // Lays the page out with empty captions and records each label and button beside its text
    // number; the texts themselves are filled in at the end by retranslate(). Values from the
    // request are written once here and never again.
    VerificationDetails(AdminVerificationRequestsScreen* queue, const Json& request) : queue(queue), request(request)
    {
        setObjectName(QStringLiteral("verificationDetails"));
        useOpenerLanguage(this, queue);
        const QString name = AdminVerificationRequestsScreen::displayName(request);
        setTitle(name);
        QVBoxLayout* column = nullptr;
        setBody(admin_page::scrollingBody(&column));
        auto* card = new PelveraCard;
        QVBoxLayout* inner = card->contentLayout();
        inner->setSpacing(12);
        inner->addWidget(AppTheme::label(name, AppTheme::pageTitle(), card));
        explanation = AppTheme::label(QString(), {14, 500, AppTheme::mutedText, 1.5}, card);
        explanation->setWordWrap(true);
        inner->addWidget(explanation);

        const Json user = userOf(request);
        // Each pair is a caption's text number and the value shown beside it.
        QList<std::pair<const char*, QString>> rows{
            {"018", orDash(user, "username")},   {"019", orDash(user, "whatsapp")},
            {"020", orDash(request, "nationalId")}, {"021", orDash(request, "birthDate")},
            {"022", orDash(request, "requestedRoleLabel")}, {"023", orDash(request, "createdAt")}};
        // Notes get a row only when they hold more than white space, while the other rows appear
        // even without a value. The text is shown untrimmed.
        if (const QString notes = textOf(request, "notes"); !notes.trimmed().isEmpty())
            rows.append({"024", notes});
        auto* panel = new QWidget(card);
        panel->setObjectName(QStringLiteral("verificationPanel"));
        auto* panelColumn = new QVBoxLayout(panel);
        panelColumn->setContentsMargins(0, 0, 0, 0);
        panelColumn->setSpacing(10);
        for (const auto& [label, value] : rows) {
            auto* row = new QHBoxLayout;
            auto* caption = AppTheme::label(QString(), {14, 500, AppTheme::mutedText, 0}, panel);
            // Keeping the bare pointer is fine because the numbers are string literals, which
            // outlive both the local rows and the page.
            captions.append({caption, label});
            row->addWidget(caption, 1);
            auto* shown = AppTheme::label(value, {14, 800, AppTheme::ink, 0}, panel);
            shown->setObjectName(QStringLiteral("verificationValue"));
            // Trailing rather than right, so the value sits at the far end of the row in
            // right-to-left languages too.
            shown->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            shown->setWordWrap(true);
            row->addWidget(shown, 2);
            panelColumn->addLayout(row);
        }
        inner->addWidget(panel);

        auto* filesTitle = AppTheme::label(QString(), AppTheme::sectionTitle(), card);
        captions.append({filesTitle, "025"});
        inner->addWidget(filesTitle);
        auto* files = new QHBoxLayout;
        // The first item of each tuple does double duty: it names the button and is the file kind
        // passed to download(). The second is the caption's text number, the third the icon.
        for (const auto& [kind, label, icon] : {std::tuple{"identity", "026", "badge"}, std::tuple{"selfie", "027", "person"}}) {
            auto* button = new PelveraButton(QString(), card);
            button->setObjectName(QStringLiteral("download:") + QLatin1String(kind));
            button->setButtonIcon(QString::fromLatin1(icon));
            button->setOutlined(true);
            const QString fileKind = QString::fromLatin1(kind);
            // Inside this constructor the plain name queue means the raw parameter, so this-> is
            // needed to reach the guarded member, which turns null once the queue is destroyed.
            button->setOnPressed([this, fileKind] {
                if (this->queue)
                    ErrorHooks::detach(this->queue->download(this->request, fileKind));
            });
            buttons.append({button, label});
            files->addWidget(button, 1);
        }
        inner->addLayout(files);

        auto* decisions = new QHBoxLayout;
        rejectButton = new PelveraButton(QString(), card);
        rejectButton->setObjectName(QStringLiteral("rejectVerification"));
        rejectButton->setButtonIcon("close"_icon);
        rejectButton->setOutlined(true);
        buttons.append({rejectButton, "013"});
        approveButton = new PelveraButton(QString(), card);
        approveButton->setObjectName(QStringLiteral("approveVerification"));
        approveButton->setButtonIcon("check"_icon);
        buttons.append({approveButton, "028"});
        decisions->addWidget(rejectButton, 1);
        decisions->addWidget(approveButton, 1);
        inner->addLayout(decisions);
        column->addWidget(card);
        column->addStretch(1);
        // With the page as context object, the connection ends when either the page or the queue
        // is destroyed.
        connect(queue, &AdminVerificationRequestsScreen::busyChanged, this, [this] { follow(); });
        // Called once by hand because the page may be opened while a decision on this very request
        // is already running, and it also installs the first press handlers.
        follow();
        // Must come after every caption and button has been recorded: retranslate() walks those
        // lists and uses the explanation label, and all of them are still blank at this point.
        redraw = new PageRedraw(this, [this] { retranslate(); });
        redraw->now();
    }

private:
    // Rewrites only the program's own words. A caption added to the page later has to be recorded
    // in captions or buttons, or it will stay empty.
    void retranslate()
    {
        const AppLocalizer texts = loc(this);
        explanation->setText(texts.tr(key("017")));
        for (const auto& [caption, label] : captions)
            caption->setText(texts.tr(key(label)));
        for (const auto& [button, label] : buttons)
            button->setLabel(texts.tr(key(label)));
    }

    // Matches the decision buttons to the queue's busy id. With busy id "42", the page for request
    // "42" shows both buttons loading, while a page for "43" keeps its handlers; a press there
    // still ends at once, as approve() and reject() refuse to start while any id is busy.
    void follow()
    {
        const bool isBusy = queue && queue->busyId() && *queue->busyId() == textOf(request, "id");
        for (PelveraButton* button : {rejectButton, approveButton})
            button->setLoading(isBusy);
        if (isBusy) {
            // The handlers are taken away as well as the loading state being shown, so a second
            // press cannot reach the queue; they are put back by the call that follows the
            // clearing of the id.
            approveButton->setOnPressed(nullptr);
            rejectButton->setOnPressed(nullptr);
            return;
        }
        approveButton->setOnPressed([this] {
            if (queue)
                ErrorHooks::detach(queue->approve(request));
        });
        rejectButton->setOnPressed([this] {
            if (queue)
                ErrorHooks::detach(queue->reject(request));
        });
    }

    // Guarded because this page is not a child of the queue, so the queue may be destroyed first.
    // Each use checks it for null.
    QPointer<AdminVerificationRequestsScreen> queue;
    // The page's own copy, so a reload that replaces the queue's list leaves it untouched.
    Json request;
    QLabel* explanation = nullptr;
    // The captions and buttons, each with the number of its text.
    QList<std::pair<QLabel*, const char*>> captions;
    QList<std::pair<PelveraButton*, const char*>> buttons;
    PelveraButton* rejectButton = nullptr;
    PelveraButton* approveButton = nullptr;
    PageRedraw* redraw = nullptr;
};

} // namespace

// The arguments are not used. The screen is returned without a parent, so the caller has to give
// it one or delete it.
QWidget* AdminVerificationRequestsScreen::create(const QVariantMap&) { return new AdminVerificationRequestsScreen; }

// The trimmed full name, or the username behind an "@" when that is blank: "  Sara Ali " gives
// "Sara Ali", while a name of spaces with username "sara" gives "@sara". Cards and the details
// title share it, so both show the same name.
QString AdminVerificationRequestsScreen::displayName(const Json& request)
{
    const Json user = userOf(request);
    const QString fullName = textOf(user, "fullName").trimmed();
    if (!fullName.isEmpty())
        return fullName;
    return QStringLiteral("@") + orDash(user, "username");
}

// Builds the suggested name of a download, such as "selfie-42" for kind "selfie" and an id that
// safeFileBaseName leaves as "42". Only the id passes through that function; the kind is used as
// given, and no extension is added here.
QString AdminVerificationRequestsScreen::fileNameFor(const QString& kind, const QString& id)
{
    return kind + QLatin1Char('-') + csv::safeFileBaseName(id);
}

// Sets up only the outer layout and starts loading; the visible parts wait for showEvent(). If the
// answer comes before the screen is shown, it is kept in the list and drawn then.
AdminVerificationRequestsScreen::AdminVerificationRequestsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminVerificationRequestsScreen"));
    // The queue follows a change of language in place: a details page it pushed keeps reaching it,
    // and the list, its scroll and a decision in flight stay.
    ownTexts = new LanguageTexts(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    admin_page::onRefreshKey(this, [this] { ErrorHooks::detach(load(true)); });
    // The first load starts with the screen.
    ErrorHooks::detach(load(false));
}

// Built when first shown, in the language of the window that shows it.
void AdminVerificationRequestsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget receives a show event each time it reappears, so an existing frame means the page
    // is already built.
    if (frame)
        return;
    frame = new PageScaffold(this);
    layout()->addWidget(frame);
    ownTexts->set(frame, &PageScaffold::setTitle, [](const AppLocalizer& texts) { return texts.tr(key("029")); });
    refreshSpinner = new PelveraSpinner(18, 2, frame->appBar());
    refreshSpinner->hide();
    // Puts the small spinner just before the last item of the bar: with three items it goes in at
    // index 2. It stays hidden except during a silent reload.
    if (auto* bar = qobject_cast<QBoxLayout*>(frame->appBar()->layout()))
        bar->insertWidget(bar->count() - 1, refreshSpinner);
    ownTexts->set(admin_page::addAppBarButton(frame, "sync"_icon, QString(), [this] { ErrorHooks::detach(load(true)); }),
                  &QWidget::setToolTip, [](const AppLocalizer& texts) { return texts.tr(QStringLiteral("screens_transactions_screen.011")); });
    frame->setBody(admin_page::scrollingBody(&column));

    auto* header = new PelveraCard;
    header->setObjectName(QStringLiteral("verificationHeader"));
    auto* row = new QHBoxLayout;
    // The card's own column sets no gap, which a row inside it would take: the title would touch its icon.
    row->setSpacing(12);
    row->addWidget(new IconBadge("verified-user"_icon, AppTheme::success, AppTheme::withAlpha(AppTheme::success, 0.12), 46, 14), 0,
                   Qt::AlignTop);
    auto* texts2 = new QVBoxLayout;
    texts2->addWidget(ownTexts->text(AppTheme::label(QString(), AppTheme::sectionTitle()),
                                     [](const AppLocalizer& texts) { return texts.tr(key("030")); }));
    countLabel = AppTheme::label(QString(), {14, 500, AppTheme::mutedText, 0});
    countLabel->setObjectName(QStringLiteral("verificationCount"));
    // The closure reads the list's size when it runs, so a change of language shows the current
    // count. rebuildList() writes the same text whenever the list changes; the two must stay
    // alike.
    ownTexts->text(countLabel, [this](const AppLocalizer& texts) {
        return texts.tr(key("031"), {{QStringLiteral("count"), QString::number(list.size())}});
    });
    texts2->addWidget(countLabel);
    row->addLayout(texts2, 1);
    header->contentLayout()->addLayout(row);
    column->addWidget(header);
    // The list has a box of its own so that rebuildList() can clear it without touching the header
    // above.
    listBox = new QWidget;
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    column->addWidget(listBox);
    column->addStretch(1);
    // Comes last because rebuildList() uses the spinner, the count label and the list box made
    // above. It draws whatever state the load started by the constructor has reached.
    rebuildList();
}

// Stores the id before emitting, since listeners read busyId() from within the signal. There is
// one id for the whole queue, so only one decision runs at a time.
void AdminVerificationRequestsScreen::setBusy(std::optional<QString> id)
{
    busy = std::move(id);
    emit busyChanged();
}

// Fetches the pending requests anew. The silent form keeps the cards on screen and shows the small
// spinner in the bar; the other replaces the list with a large spinner. On failure the earlier
// list is kept and an error dialog follows.
QCoro::Task<void> AdminVerificationRequestsScreen::load(bool silent)
{
    LiveGuard self(this);
    (silent ? refreshing : loading) = true;
    rebuildList();
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and the error dialog has to be awaited.
    std::exception_ptr failure;
    try {
        // A local share of the service keeps it alive until the request ends, even if the screen
        // and its own share are destroyed meanwhile.
        const std::shared_ptr<ApiService> client = api;
        QList<Json> fetched = co_await client->getPendingVerificationRequests();
        if (!self)
            co_return;
        list = std::move(fetched);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked again here because a failed request jumps past the check inside the try block.
    if (!self)
        co_return;
    // Both flags are cleared, whichever one this run set, and the list is redrawn before any error
    // dialog so that no spinner keeps turning behind it.
    loading = false;
    refreshing = false;
    rebuildList();
    if (failure) {
        AppAlertService::ErrorOptions options;
        options.title = loc(this).tr(key("001"));
        co_await AppAlertService::showError(this, ErrorMessageService::sanitize(failure), options);
    }
}

// Does nothing if the page has been destroyed, another page lies over it or there is no navigator;
// the guarded pointer is null in the first case.
void AdminVerificationRequestsScreen::closeDetails(QPointer<QWidget> page)
{
    Navigator* navigator = AppAlertService::navigator();
    // Only the details page, and only while it is still on top: never the queue itself.
    if (navigator && page && navigator->currentPage() == page)
        navigator->pop();
}

// The common ending of approve() and reject(), which still hold the busy id while it runs. The
// parameters are taken by value because the coroutine outlives the statement that made them. The
// page passed in is the one that was current when the decision began.
QCoro::Task<void> AdminVerificationRequestsScreen::finishDecision(std::optional<Json> answer, std::exception_ptr failure,
                                                                  QString defaultMessage, QString successTitle,
                                                                  QString errorTitle, QPointer<QWidget> page)
{
    LiveGuard self(this);
    // The service's message first; chosen before the co_await, as g++ 12 destroys a conditional
    // temporary inside one twice.
    const QString message = answer ? textOf(*answer, "message") : QString();
    // A message of only white space counts as none, so the default text is shown instead.
    const QString shown = message.trimmed().isEmpty() ? defaultMessage : message;
    co_await admin_page::showResult(this, failure, successTitle, shown, errorTitle);
    // After a failure the list is not reloaded and the details page stays open, so the
    // administrator can try again from there.
    if (!self || failure)
        co_return;
    // The reload is awaited before the page closes, so the queue beneath is up to date when it
    // comes into view.
    co_await load(true);
    if (!self)
        co_return;
    closeDetails(page);
}

// Takes the request by value, since the coroutine goes on after the button's handler has returned.
// The busy id stays set through the result dialog, the reload and the closing of the page.
QCoro::Task<void> AdminVerificationRequestsScreen::approve(Json request)
{
    const QString id = textOf(request, "id");
    // Without an id there is nothing to send, and a decision on any request blocks this one. Both
    // cases end silently.
    if (id.isEmpty() || busy)
        co_return;
    LiveGuard self(this);
    // Remembered before the request goes out: by the time the answer comes the user may have
    // opened another request's details, and details would then point to that page instead.
    const QPointer<QWidget> page = details;
    // Set before the first wait, so that a second press already finds the queue busy.
    setBusy(id);
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        answer = co_await client->approvePendingVerificationRequest(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // In the language shown when the answer came.
    const AppLocalizer texts = loc(this);
    co_await finishDecision(answer, failure, texts.tr(key("003")), texts.tr(key("002")), texts.tr(key("004")), page);
    if (!self)
        co_return;
    // Reached whether the service accepted or failed; this is what gives the decision buttons
    // their handlers back.
    setBusy(std::nullopt);
}

// Follows the same course as approve(), but first asks for a reason in a dialog. The queue is not
// marked busy while that dialog is open, only once it has been confirmed.
QCoro::Task<void> AdminVerificationRequestsScreen::reject(Json request)
{
    const QString id = textOf(request, "id");
    if (id.isEmpty() || busy)
        co_return;
    LiveGuard self(this);
    const QPointer<QWidget> page = details;
    const AppLocalizer texts = loc(this);
    auto* dialog = new AdminFormDialog(texts.tr(key("005")), {}, texts.tr(QStringLiteral("screens_supported_locations_screen.027")),
                                       texts.tr(key("013")), this);
    dialog->content()->addWidget(AppTheme::label(texts.tr(key("006")), {13, 700, AppTheme::primaryTeal, 0}, dialog));
    auto* field = new QPlainTextEdit(dialog);
    field->setObjectName(QStringLiteral("reasonField"));
    field->setPlaceholderText(texts.tr(key("007")));
    // Tab moves on to the next control instead of typing a tab character into the reason.
    field->setTabChangesFocus(true);
    // Sizes the field by its font, from about three to five lines: a line spacing of 18 gives a
    // height between 78 and 114.
    const int line = QFontMetrics(field->font()).lineSpacing();
    field->setMinimumHeight(3 * line + 24);
    field->setMaximumHeight(5 * line + 24);
    dialog->content()->addWidget(field);
    dialog->setInitialFocus(field);
    // Shared between this coroutine and the dialog's check, so the text can still be read after
    // the dialog and its field are gone.
    auto reason = std::make_shared<QString>();
    QPointer<QWidget> context(this);
    // Runs on confirming: it stores the trimmed reason and accepts it only if something is left,
    // so a reason of spaces counts as empty. The error is shown through a guarded pointer to the
    // screen.
    dialog->setCheck([field, reason, context, texts] {
        *reason = field->toPlainText().trimmed();
        if (!reason->isEmpty())
            return true;
        // Over the rejection dialog, which stays open with its text.
        AppAlertService::ErrorOptions options;
        options.title = texts.tr(key("008"));
        ErrorHooks::detach(AppAlertService::showError(context, texts.tr(key("009")), options));
        return false;
    });
    const bool confirmed = co_await runAdminFormDialog(this, dialog);
    // The busy id is tested a second time because another decision may have started while the
    // dialog was open.
    if (!self || !confirmed || busy)
        co_return;
    setBusy(id);
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        answer = co_await client->rejectPendingVerificationRequest(id, *reason);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The texts are looked up again rather than reused from the dialog, as the language may have
    // changed during the request.
    const AppLocalizer shown = loc(this);
    co_await finishDecision(answer, failure, shown.tr(key("011")), shown.tr(key("010")), shown.tr(key("012")), page);
    if (!self)
        co_return;
    setBusy(std::nullopt);
}

// Does not take part in the busy id, so files can be fetched while a decision is running. It ends
// in one of three ways: a success dialog, an error dialog, or nothing at all when the user cancels
// the saving.
QCoro::Task<void> AdminVerificationRequestsScreen::download(Json request, QString kind)
{
    const QString id = textOf(request, "id");
    if (id.isEmpty())
        co_return;
    LiveGuard self(this);
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        const std::shared_ptr<ApiService> client = api;
        const platform::FileSaveResult saved = co_await client->downloadAdminVerificationFile(fileNameFor(kind, id), kind, id);
        // A save that failed is reported as a result, not thrown; throwing it here sends it down
        // the same path as a failed request, to one error dialog.
        if (saved.isFailed())
            throw std::runtime_error(saved.message().toStdString());
        cancelled = saved.isCancelled();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cancelling is the user's own choice, so neither dialog appears.
    if (!self || cancelled)
        co_return;
    const AppLocalizer texts = loc(this);
    if (!failure) {
        co_await AppAlertService::showSuccess(this, texts.tr(key("015")), texts.tr(key("014")));
        co_return;
    }
    AppAlertService::ErrorOptions options;
    options.title = texts.tr(key("016"));
    co_await AppAlertService::showError(this, ErrorMessageService::sanitize(failure), options);
}

QWidget* AdminVerificationRequestsScreen::openDetails(const Json& request)
{
    auto* page = new VerificationDetails(this, request);
    // Recorded so that approve() and reject() know which page to close afterwards. Opening another
    // request overwrites it, which is why they take their own copy at the start.
    details = page;
    if (Navigator* navigator = AppAlertService::navigator())
        navigator->pushPage(page);
    return page;
}

// Redraws the count, the small spinner and the whole list from the current state: a lone spinner
// while loading, a card with a note when the list is empty, otherwise one card per request. load()
// calls it both before and after fetching.
void AdminVerificationRequestsScreen::rebuildList()
{
    // The constructor's load runs before the page exists; showEvent() draws the state it missed.
    if (!frame)
        return;
    const AppLocalizer texts = loc(this);
    refreshSpinner->setVisible(refreshing);
    countLabel->setText(texts.tr(key("031"), {{QStringLiteral("count"), QString::number(list.size())}}));
    // Makes a closure that looks a text up in whatever language it is handed, which is the form
    // ownTexts takes so that it can renew the words later.
    const auto tr = [](const char* number) { return [number](const AppLocalizer& words) { return words.tr(key(number)); }; };
    // The cast holds because showEvent() gives the box a vertical layout; changing that layout's
    // type means changing this line too.
    auto* layout = static_cast<QVBoxLayout*>(listBox->layout());
    admin_page::clearLayout(layout);
    if (loading) {
        layout->addWidget(new PelveraSpinner(32, 3), 0, Qt::AlignHCenter);
        return;
    }
    if (list.isEmpty()) {
        auto* card = new PelveraCard;
        card->setObjectName(QStringLiteral("verificationEmpty"));
        QVBoxLayout* inner = card->contentLayout();
        inner->addWidget(new IconBadge("verified-user"_icon, AppTheme::hint, Qt::transparent, 48, 0), 0, Qt::AlignHCenter);
        inner->addWidget(ownTexts->text(AppTheme::label(QString(), AppTheme::sectionTitle()), tr("032")), 0, Qt::AlignHCenter);
        auto* note = ownTexts->text(AppTheme::label(QString(), {14, 500, AppTheme::mutedText, 1.5}), tr("033"));
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        inner->addWidget(note);
        layout->addWidget(card);
        return;
    }
    for (const Json& request : list) {
        // The closure holds a copy of the request, so the details open with what this card shows
        // and do not depend on the list's storage.
        auto* card = new TapCard([this, request] { openDetails(request); });
        card->setObjectName(QStringLiteral("verificationCard"));
        card->setProperty("requestId", textOf(request, "id"));
        QVBoxLayout* inner = card->contentLayout();
        inner->setSpacing(10);
        const Json user = userOf(request);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(12);
        heading->addWidget(new IconBadge("document"_icon, QColor(0xB4, 0x53, 0x09), AppTheme::withAlpha(AppTheme::amber, 0.15), 42, 12),
                           0, Qt::AlignTop);
        auto* names = new QVBoxLayout;
        auto* name = AppTheme::label(displayName(request), {16, 800, AppTheme::ink, 0});
        name->setObjectName(QStringLiteral("verificationName"));
        names->addWidget(name);
        names->addWidget(AppTheme::label(QStringLiteral("@") + orDash(user, "username"), {13, 500, AppTheme::mutedText, 0}));
        heading->addLayout(names, 1);
        const QString role = textOf(request, "requestedRoleLabel");
        // Decided by whether the field holds a value, not by whether its text is blank. Without
        // one, the pill takes the program's own word and is registered below for language changes.
        const bool hasRole = json::hasValue(json::find(request, "requestedRoleLabel"));
        auto* rolePill = admin_page::pill(hasRole ? role : texts.tr(key("034")), QColor(0xB4, 0x53, 0x09));
        rolePill->setObjectName(QStringLiteral("verificationRole"));
        // The service's role as it came; the program's word for none follows the language.
        if (auto* roleText = rolePill->findChild<QLabel*>(); roleText && !hasRole)
            ownTexts->text(roleText, tr("034"));
        heading->addWidget(rolePill, 0, Qt::AlignTop);
        inner->addLayout(heading);
        auto* chips = new admin_page::FlowRow(8);
        // The phone chip is left out when there is no number, unlike the three chips after it,
        // which are always present.
        if (const QString phone = textOf(user, "phone").trimmed(); !phone.isEmpty()) {
            auto* phoneChip = admin_page::pill(phone, AppTheme::primaryTeal, "phone"_icon);
            phoneChip->setObjectName(QStringLiteral("verificationPhone"));
            chips->add(phoneChip);
        }
        chips->add(admin_page::pill(orDash(request, "nationalId"), AppTheme::mutedText, "badge"_icon));
        chips->add(admin_page::pill(orDash(request, "birthDate"), AppTheme::mutedText, "calendar"_icon));
        chips->add(admin_page::pill(orDash(request, "createdAt"), AppTheme::mutedText, "clock"_icon));
        chips->add(admin_page::pill(QStringLiteral("اضغط لعرض التفاصيل"), AppTheme::primaryTeal, "touch-app"_icon));
        inner->addWidget(chips);
        layout->addWidget(card);
    }
}

} // namespace pelvora
