/*
 * Shows the queue of pending registrations with a search field and lets an administrator approve,
 * reject, confirm or correct one request at a time. A load writes the screen's members through
 * loadQueue and then redraws: rebuild chooses the page, and refreshList refills the cards inside a
 * queue page that is kept. The actions that send something share one path: freeId gives the id,
 * hold marks it busy, and finish sends, shows the outcome, reloads after a success and releases.
 * The busy id ties these together, since it blocks other actions and puts the spinner on its card.
 */
#include "app/admin/dashboard/admin_pending_registrations_screen.h"

#include "app/admin/components/admin_load_error_card.h"
#include "app/admin/dashboard/admin_dialogs.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/auth/app_permissions.h"
#include "app/base/async.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/rejection_reason_dialog.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace pelvora {

namespace {

using admin_page::orDash;
using admin_page::textOf;

// Builds the full text key from its number: key("015") gives
// "screens_admin_pending_registrations_screen.015".
QString key(const char* number) { return QStringLiteral("screens_admin_pending_registrations_screen.") + QLatin1String(number); }

PelveraButton* chipButton(const QString& label, const QString& icon, const QString& name)
{
    auto* button = new PelveraButton(label);
    button->setObjectName(name);
    button->setButtonIcon(icon);
    button->setOutlined(true);
    button->setButtonHeight(36);
    button->setFontSize(13);
    return button;
}

} // namespace

QWidget* AdminPendingRegistrationsScreen::create(const QVariantMap&) { return new AdminPendingRegistrationsScreen; }

AdminPendingRegistrationsScreen::AdminPendingRegistrationsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminPendingRegistrationsScreen"));
    stack = new QStackedLayout(this);
    ownTexts = new LanguageTexts(this);
    admin_page::onRefreshKey(this, [this] { ErrorHooks::detach(load()); });
    // Draws a first page right away, so the stack is not empty before the load, which waits for
    // the first showEvent.
    redraw.now();
}

void AdminPendingRegistrationsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the screen appears again, for instance after being hidden;
    // the flag lets only the first one load.
    if (started)
        return;
    started = true;
    ErrorHooks::detach(load());
}

// ---- Rules ------------------------------------------------------------------------------------

QList<Json> AdminPendingRegistrationsScreen::filtered(const QList<Json>& requests, const QString& searchText)
{
    // The search is a substring test that ignores case and outer spaces, and a blank search keeps
    // the whole list. With displayName "Sara" and businessName "Nour", the text "sara n" matches,
    // because the values are joined in the order listed below.
    const QString wanted = searchText.trimmed().toLower();
    if (wanted.isEmpty())
        return requests;
    QList<Json> kept;
    for (const Json& request : requests) {
        QStringList values;
        for (const char* name : {"displayName", "businessName", "fullName", "username", "whatsapp", "nationalId"})
            values.append(textOf(request, name).toLower());
        // Joined, so a search may run across two neighbouring values.
        if (values.join(QLatin1Char(' ')).contains(wanted))
            kept.append(request);
    }
    return kept;
}

QString AdminPendingRegistrationsScreen::copyableNumber(const Json& request)
{
    const QString number = textOf(request, "whatsapp").trimmed();
    // A number that already starts with a plus is returned as it stands, inner spaces included. An
    // empty one stays empty, which copyNumber takes as nothing to copy.
    if (number.isEmpty() || number.startsWith(QLatin1Char('+')))
        return number;
    static const QRegularExpression notDigit(QStringLiteral("\\D"));
    // Everything but digits is dropped and a plus put in front: "970 59-123" becomes "+97059123".
    // The removal works on a copy, because remove edits in place and number is const.
    return QStringLiteral("+") + QString(number).remove(notDigit);
}

bool AdminPendingRegistrationsScreen::isPhoneConfirmed(const Json& request)
{
    // Any text that is not blank counts; it is not parsed as a time. buildCard uses the answer to
    // choose which actions a request gets.
    return !textOf(request, "otpVerifiedAt").trimmed().isEmpty();
}

// ---- Loading ----------------------------------------------------------------------------------

QCoro::Task<void> AdminPendingRegistrationsScreen::load()
{
    // Either of the two permissions is enough to open the queue.
    const std::function<bool(const AppPermissions&)> allowed = [](const AppPermissions& user) { return user.canManageUsers() || user.canManageMarketingAccounts(); };
    // The lambda holds its own share of the service, so closing the screen during the request does
    // not destroy the client it runs on.
    const std::function<QCoro::Task<QList<Json>>()> fetch = [client = api] { return client->getPendingRegistrationRequests(); };
    // The four addresses are members of this screen and valid only as long as it lives, which
    // loadQueue tests after each wait before it writes through them.
    return admin_page::loadQueue(this, admin_page::QueueFields{&loading, &access, &errorText, &list}, allowed, fetch, &redraw);
}

// ---- Actions ----------------------------------------------------------------------------------

QCoro::Task<Json> AdminPendingRegistrationsScreen::send(Action action, QString id, QString value, QString countryCode)
{
    // A local share of the service keeps it alive in the coroutine's frame until the answer is
    // there, even if the screen goes away first.
    const std::shared_ptr<ApiService> client = api;
    // What value carries depends on the action: the delivery method for Approve, the reason for
    // Reject and the new number for EditNumber. Confirm and Resend do not read it, and countryCode
    // is read by EditNumber alone.
    switch (action) {
    case Action::Approve:
        co_return co_await client->approvePendingRegistrationRequest(id, value);
    case Action::Confirm:
        co_return co_await client->confirmPendingRegistrationWithoutOtp(id);
    case Action::Resend: {
        OtpRequestInput input;
        input.pendingRegistrationId = id;
        const OtpRequestResult result = co_await auth.requestOtp(QStringLiteral("register"), input);
        // The result is repacked as an object with a "message" entry, so finish can read the reply
        // to a resend just like the other answers. Without a message the object stays empty and
        // finish falls back to its own text.
        Json answer = Json::object();
        if (result.message)
            answer["message"] = result.message->toStdString();
        co_return answer;
    }
    case Action::Reject:
        co_return co_await client->rejectPendingRegistrationRequest(id, value);
    case Action::EditNumber:
        co_return co_await client->updatePendingRegistrationWhatsapp(id, value, countryCode);
    }
    // Reached only by a value outside the listed actions; the empty object then counts as an
    // answer without a message.
    co_return Json::object();
}

// The common end of the actions that send. The caller must have called hold for this id already;
// finish gives it up again as its last step.
QCoro::Task<void> AdminPendingRegistrationsScreen::finish(Action action, QString id, QString value, QString countryCode)
{
    // The guard tells whether the screen still exists. It has to be asked after each co_await
    // before a member is touched, because the user can leave while a request or a dialog is open.
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    QString successTitle;
    QString successText;
    QString errorTitle;
    // Fills the three texts from their keys in one call, in the order success title, success text,
    // error title.
    const auto keyed = [&](const char* title, const char* text, const char* error) {
        successTitle = texts.tr(key(title));
        successText = texts.tr(key(text));
        errorTitle = texts.tr(key(error));
    };
    switch (action) {
    case Action::Approve:
        keyed("005", "006", "007");
        break;
    case Action::Confirm:
        keyed("028", "031", "032");
        break;
    case Action::Resend:
        keyed("025", "026", "027");
        break;
    case Action::Reject:
        keyed("012", "013", "014");
        break;
    case Action::EditNumber:
        successTitle = texts.text(QStringLiteral("تم تحديث الرقم"), QStringLiteral("Number updated"));
        successText = QStringLiteral("تم تحديث رقم المستخدم ويمكنك متابعة الطلب.");
        errorTitle = texts.text(QStringLiteral("تعذر تحديث الرقم"), QStringLiteral("Failed to update number"));
        break;
    }
    std::optional<Json> answer;
    std::exception_ptr failure;
    // C++ allows no co_await inside a catch handler, so the exception is only stored here and
    // shown after the block.
    try {
        answer = co_await send(action, id, value, countryCode);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Chosen before the co_await: a conditional inside it is what g++ 12 gets wrong.
    const QString message = answer ? textOf(*answer, "message") : QString();
    // The service's own message is preferred, and a blank one gives way to the screen's text.
    // After a failure this string is passed on but not used, since showResult then words the
    // exception.
    const QString shown = message.trimmed().isEmpty() ? successText : message;
    co_await admin_page::showResult(this, failure, successTitle, shown, errorTitle);
    if (!self)
        co_return;
    // Only a success changes the queue, so only then is it fetched again. The id stays busy
    // through the result dialog and the reload, which keeps a second action from starting on rows
    // about to be replaced.
    if (!failure) {
        co_await load();
        if (!self)
            co_return;
    }
    // Comes last on both paths, so after a failure the same card gets working buttons again and
    // the action can be retried.
    release();
}

// Ends an action that was held before its dialog opened. No value means the dialog was cancelled:
// nothing is sent and the hold is given up, or every later action would stay blocked. A value that
// is present but empty is still sent.
QCoro::Task<void> AdminPendingRegistrationsScreen::finishWith(Action action, QString id, std::optional<QString> value)
{
    if (!value) {
        release();
        co_return;
    }
    co_await finish(action, id, *value, {});
}

// Returns the id to act on, or an empty string that callers take as a sign to stop. While one card
// is busy the buttons on the others still have their handlers, so this test is what turns those
// presses away.
QString AdminPendingRegistrationsScreen::freeId(const Json& request) const
{
    // One action at a time; a request without an id has no actions.
    return busy ? QString() : textOf(request, "id");
}

void AdminPendingRegistrationsScreen::hold(const QString& id)
{
    // Set before the redraw, because buildCard reads it to decide which card shows its buttons
    // loading.
    busy = id;
    refreshList();
}

void AdminPendingRegistrationsScreen::release()
{
    // Cleared before the redraw for the same reason: the new cards get their press handlers back
    // only when no id is busy.
    busy.reset();
    refreshList();
}

// The request comes by value because hold redraws the list. The card that started this call is
// then on its way out, and its captured copy of the request goes with it.
QCoro::Task<void> AdminPendingRegistrationsScreen::approve(Json request)
{
    const QString id = freeId(request);
    if (id.isEmpty())
        co_return;
    LiveGuard self(this);
    // Held while the dialog is still open, so from here on each way out with the screen alive must
    // release it; finishWith does that for a cancel.
    hold(id);
    const AppLocalizer texts = loc(this);
    // The dialog names what will be done, before anything is sent.
    auto* dialog = new AdminFormDialog(texts.tr(key("023")), texts.tr(key("033")), texts.tr(key("010")),
                                       texts.tr(key("023")), this);
    dialog->setConfirmIcon("check"_icon);
    // Shared between this coroutine and the buttons' handlers, because the dialog and its buttons
    // are deleted on closing while the choice is read afterwards. It starts as "whatsapp", so
    // confirming without touching the buttons sends that.
    auto method = std::make_shared<QString>(QStringLiteral("whatsapp"));
    auto* row = new QHBoxLayout;
    auto* group = new QButtonGroup(dialog);
    // Each entry gives the value to send, the key of the caption and the icon name.
    for (const auto& [value, label, icon] : {std::tuple{"whatsapp", "shared.delivery_whatsapp", "chat"},
                                              std::tuple{"sms", "shared.delivery_sms", "sms"}}) {
        auto* part = new QPushButton(icons().icon(QString::fromLatin1(icon), AppTheme::primaryTeal),
                                     texts.tr(QString::fromLatin1(label)), dialog);
        part->setObjectName(QStringLiteral("delivery:") + QLatin1String(value));
        part->setCheckable(true);
        // Checks the button that matches the starting choice. The handler is connected further
        // down, so this call does not run it.
        part->setChecked(method->toLatin1() == value);
        const QString chosen = QString::fromLatin1(value);
        // A change of choice fires toggled on both buttons. Picking "sms" reports on for that one,
        // which writes the choice, and off for "whatsapp", which must be ignored or it could
        // overwrite it.
        QObject::connect(part, &QPushButton::toggled, dialog, [method, chosen](bool on) {
            if (on)
                *method = chosen;
        });
        group->addButton(part);
        row->addWidget(part, 1);
    }
    group->setExclusive(true);
    dialog->content()->addLayout(row);
    const bool yes = co_await runAdminFormDialog(this, dialog);
    if (!self)
        co_return;
    // A cancel becomes an empty optional, which finishWith turns into a release; a yes carries
    // "whatsapp" or "sms".
    const std::optional<QString> chosen = yes ? std::optional<QString>(*method) : std::nullopt;
    co_await finishWith(Action::Approve, id, chosen);
}

// Unlike approve, this takes the hold only after the dialog says yes, so a cancel has nothing to
// release.
QCoro::Task<void> AdminPendingRegistrationsScreen::confirmWithoutOtp(Json request)
{
    const QString id = freeId(request);
    if (id.isEmpty())
        co_return;
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    auto* dialog = new AdminFormDialog(texts.tr(key("028")), texts.tr(key("029")), texts.tr(key("010")),
                                       texts.tr(key("030")), this);
    const bool yes = co_await runAdminFormDialog(this, dialog);
    // busy is tested again because freeId looked at it before the dialog opened, and nothing was
    // held since. Another action may have started meanwhile, and holding now would overwrite its
    // id.
    if (!self || !yes || busy)
        co_return;
    hold(id);
    co_await finish(Action::Confirm, id, {}, {});
}

QCoro::Task<void> AdminPendingRegistrationsScreen::resendOtp(Json request)
{
    const QString id = freeId(request);
    if (id.isEmpty())
        co_return;
    // There is no question to ask, so the hold and the request follow directly. No guard is needed
    // either, as nothing here touches the screen after the wait.
    hold(id);
    co_await finish(Action::Resend, id, {}, {});
}

QCoro::Task<void> AdminPendingRegistrationsScreen::reject(Json request)
{
    const QString id = freeId(request);
    if (id.isEmpty())
        co_return;
    LiveGuard self(this);
    // Held before the reason is asked for, as in approve; a dismissed dialog returns no reason,
    // and finishWith then lifts the hold.
    hold(id);
    const AppLocalizer texts = loc(this);
    const std::optional<QString> reason = co_await showRejectionReasonDialog(
        this, texts.tr(QStringLiteral("shared.confirm_rejection")), texts.tr(key("008")), false);
    if (!self)
        co_return;
    co_await finishWith(Action::Reject, id, reason);
}

// Asks for a new number and sends it with the request's country code. Like confirmWithoutOtp it
// holds nothing while the dialog is open.
QCoro::Task<void> AdminPendingRegistrationsScreen::editWhatsapp(Json request)
{
    const QString id = freeId(request);
    if (id.isEmpty())
        co_return;
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    auto* dialog = new AdminFormDialog(texts.text(QStringLiteral("تعديل رقم المستخدم"), QStringLiteral("Edit user phone")),
                                       {}, texts.tr(key("010")), texts.text(QStringLiteral("حفظ الرقم"), QStringLiteral("Save number")),
                                       this);
    dialog->setConfirmIcon("check"_icon);
    dialog->content()->addWidget(AppTheme::label(texts.text(QStringLiteral("رقم المستخدم"), QStringLiteral("User phone number")),
                                                 {13, 700, AppTheme::primaryTeal, 0}, dialog));
    // Starts with the number as stored, without the plus or clean-up that copyableNumber applies.
    auto* field = new QLineEdit(textOf(request, "whatsapp"), dialog);
    field->setObjectName(QStringLiteral("whatsappField"));
    field->addAction(icons().icon("phone"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
    field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    dialog->content()->addWidget(field);
    dialog->setInitialFocus(field);
    auto typed = std::make_shared<QString>();
    // The field is deleted with the dialog, so its text is copied out while the confirm press is
    // handled. The check passes even for a blank field; that case is caught after the dialog has
    // closed.
    dialog->setCheck([field, typed] {
        *typed = field->text().trimmed();
        return true;
    });
    const bool saved = co_await runAdminFormDialog(this, dialog);
    // Cancel, a blank number and an action started in the meantime all end here with nothing sent.
    // Since no hold was taken, there is none to release.
    if (!self || !saved || typed->isEmpty() || busy)
        co_return;
    hold(id);
    const QString countryCode = textOf(request, "countryCode").trimmed();
    // A request without a country code, or with a blank one, is sent with "970"; one holding " 962
    // " is sent with "962".
    const QString dialCode = countryCode.isEmpty() ? QStringLiteral("970") : countryCode;
    co_await finish(Action::EditNumber, id, *typed, dialCode);
}

void AdminPendingRegistrationsScreen::copyNumber(const Json& request)
{
    const QString number = copyableNumber(request);
    // Without a number the clipboard keeps its content and no message appears.
    if (number.isEmpty())
        return;
    platform::Platform::clipboard().setText(number);
    // The message names the number exactly as it was copied, with the plus that may have been
    // added.
    AlertHost::showSnack(this, loc(this).tr(key("034"), {{QStringLiteral("phone"), number}}));
}

// ---- The page ---------------------------------------------------------------------------------

void AdminPendingRegistrationsScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    // The queue also shows when a reload has failed but access was granted before: the error then
    // goes into its own slot above the rows instead of replacing the page.
    if (!loading && access) {
        // The page is built once and only its list refilled later, so the search field keeps its
        // focus, cursor and text through a reload.
        if (!queuePage) {
            auto* frame = new PageScaffold;
            frame->setObjectName(QStringLiteral("adminRegistrationsQueue"));
            // Built once and kept while the queue shows: its texts follow the language in place.
            ownTexts->set(frame, &PageScaffold::setTitle, [](const AppLocalizer& words) { return words.tr(key("015")); });
            QToolButton* refresh = admin_page::addAppBarButton(frame, "sync"_icon, QString(), [this] { ErrorHooks::detach(load()); });
            // An icon alone gives a screen reader nothing to say, so the accessible name is set
            // from the tooltip whenever the language changes.
            ownTexts->add(refresh, [refresh](const AppLocalizer& words) {
                refresh->setToolTip(words.tr(key("017")));
                refresh->setAccessibleName(refresh->toolTip());
            });
            QVBoxLayout* column = nullptr;
            frame->setBody(admin_page::scrollingBody(&column));
            auto* header = new PelveraCard;
            QVBoxLayout* inner = header->contentLayout();
            inner->setSpacing(10);
            auto* explanation = ownTexts->text(AppTheme::label(QString(), {14, 500, AppTheme::mutedText, 1.5}, header),
                                               [](const AppLocalizer& words) { return words.tr(key("018")); });
            explanation->setWordWrap(true);
            inner->addWidget(explanation);
            // The text is kept in searchText as well as in the field, so a queue page built anew,
            // after an error page for example, opens with the same search.
            search = new QLineEdit(searchText, header);
            search->setObjectName(QStringLiteral("registrationSearch"));
            ownTexts->set(search.data(), &QLineEdit::setPlaceholderText, [](const AppLocalizer& words) { return words.tr(key("001")); });
            search->addAction(icons().icon("search"_icon, AppTheme::mutedText), QLineEdit::LeadingPosition);
            // Connected after the field got its starting text, so building the page does not
            // trigger a refresh. Typing refills only the list below and leaves the field alone.
            connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
                searchText = text;
                refreshList();
            });
            inner->addWidget(search);
            listBox = new QWidget;
            auto* listLayout = new QVBoxLayout(listBox);
            listLayout->setContentsMargins(0, 0, 0, 0);
            listLayout->setSpacing(12);
            // The error has a box of its own above the header, so refreshList can change it
            // without clearing it away with the cards.
            errorSlot = new QWidget;
            auto* errorLayout = new QVBoxLayout(errorSlot);
            errorLayout->setContentsMargins(0, 0, 0, 0);
            column->addWidget(errorSlot);
            column->addWidget(header);
            column->addWidget(listBox);
            // The stretch takes up spare height, so a short list stays at the top instead of
            // spreading over the page.
            column->addStretch(1);
            admin_page::replacePage(stack, shownPage, frame);
            queuePage = frame;
        }
        // Runs for a new page and a kept one alike, so rows, error and busy state are always drawn
        // by the same code.
        refreshList();
        return;
    }
    QWidget* page = nullptr;
    if (loading) {
        page = new PelveraPageLoadingScaffold;
    } else {
        page = admin_page::closedPage(texts.tr(key("015")), errorText, [this] { ErrorHooks::detach(load()); }, texts.tr(key("016")));
    }
    // The queue page goes with deleteLater: a later redraw must build a new one, not fill the old.
    queuePage = nullptr;
    // With listBox null, refreshList returns at once. hold and release call it whatever page is
    // showing, so they do nothing to the view until a queue page exists again.
    listBox = nullptr;
    errorSlot = nullptr;
    search = nullptr;
    admin_page::replacePage(stack, shownPage, page);
}

// Redraws the error slot and the cards from the present members. Besides rebuild, the search
// field, hold and release call it.
void AdminPendingRegistrationsScreen::refreshList()
{
    if (!listBox)
        return;
    auto* layout = static_cast<QVBoxLayout*>(listBox->layout());
    // This can run inside a press on one of these cards, by way of hold. clearLayout defers the
    // deletion, so the pressed button outlives its own handler.
    admin_page::clearLayout(layout);
    const AppLocalizer texts = loc(this);
    if (errorSlot) {
        if (QWidget* old = errorSlot->findChild<AdminLoadErrorCard*>()) {
            old->hide();
            old->deleteLater();
        }
        if (errorText)
            errorSlot->layout()->addWidget(
                new AdminLoadErrorCard(ErrorMessageService::sanitize(*errorText), [this] { ErrorHooks::detach(load()); }));
        // A hidden widget takes no space in a box layout, so without an error there is no empty
        // gap above the header.
        errorSlot->setVisible(errorText.has_value());
    }
    // Filtered afresh from the full list each time, so shortening the search brings rows back
    // without a load.
    const QList<Json> shown = filtered(list, searchText);
    // The notice depends on the search: with a blank one the queue itself is empty, otherwise the
    // notice is the one for a search without matches.
    if (shown.isEmpty())
        layout->addWidget(admin_page::noticeCard(texts.tr(searchText.trimmed().isEmpty() ? key("002") : key("003"))));
    for (const Json& request : shown)
        layout->addWidget(buildCard(request));
}

// Builds one card as a snapshot of its request. The handlers capture a copy of the request,
// because a reload can replace the list while the card still stands.
QWidget* AdminPendingRegistrationsScreen::buildCard(const Json& request)
{
    const AppLocalizer texts = loc(this);
    const QString id = textOf(request, "id");
    // True only for the card whose id is held; the other cards keep their normal look, and freeId
    // turns their presses away.
    const bool isBusy = busy && *busy == id;
    const bool confirmed = isPhoneConfirmed(request);
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("registrationCard"));
    card->setProperty("requestId", id);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(12);

    auto* heading = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    auto* name = AppTheme::label(UserDisplayName::fromMap(request, texts.tr(key("019"))), {17, 800, AppTheme::ink, 0}, card);
    name->setObjectName(QStringLiteral("registrationName"));
    names->addWidget(name);
    const QString username = textOf(request, "username");
    // The dash stands for a username that is absent or null, which shows as "@-".
    names->addWidget(AppTheme::label(QStringLiteral("@") + (json::hasValue(json::find(request, "username")) ? username : QStringLiteral("-")),
                                     {13, 500, AppTheme::mutedText, 0}, card));
    heading->addLayout(names, 1);
    auto* status = admin_page::pill(texts.tr(confirmed ? key("020") : key("021")), confirmed ? AppTheme::success : QColor(0xB4, 0x53, 0x09));
    status->setObjectName(QStringLiteral("registrationStatus"));
    heading->addWidget(status, 0, Qt::AlignTop);
    column->addLayout(heading);

    auto* chips = new admin_page::FlowRow(8);
    const QString whatsapp = textOf(request, "whatsapp");
    chips->add(admin_page::pill(whatsapp.isEmpty() && !json::hasValue(json::find(request, "whatsapp")) ? QStringLiteral("-") : whatsapp,
                                      AppTheme::primaryTeal, "phone"_icon));
    // Offered only when there is something to copy. It stays active on a busy card, since copying
    // sends nothing and needs no hold.
    if (!whatsapp.trimmed().isEmpty()) {
        auto* copy = chipButton(texts.tr(key("035")), "copy"_icon, QStringLiteral("copyNumberChip"));
        copy->setOnPressed([this, request] { copyNumber(request); });
        chips->add(copy);
    }
    auto* edit = chipButton(texts.text(QStringLiteral("تعديل الرقم"), QStringLiteral("Edit number")), "tune"_icon,
                            QStringLiteral("editNumberChip"));
    // On a busy card the chip stays in place but gets no press handler, so the row does not shift
    // while an action runs.
    if (!isBusy)
        edit->setOnPressed([this, request] { ErrorHooks::detach(editWhatsapp(request)); });
    chips->add(edit);
    // This pill and the next appear only when the request has the value, unlike the phone pill,
    // which shows a dash.
    if (const QString nationalId = textOf(request, "nationalId"); !nationalId.trimmed().isEmpty())
        chips->add(admin_page::pill(nationalId, AppTheme::mutedText, "badge"_icon));
    if (const QString createdAt = textOf(request, "createdAt"); !createdAt.isEmpty())
        chips->add(admin_page::pill(createdAt, AppTheme::mutedText, "clock"_icon));
    column->addWidget(chips);

    auto* actions = new admin_page::FlowRow(10);
    // Makes one decision button and adds it to the wrapping row. On a busy card each of them shows
    // loading and gets no handler. The button is returned so the caller can style it further, as
    // the reject button needs.
    const auto action = [&](const QString& label, const QString& icon, const QString& objectName, bool outlined,
                            std::function<void()> run) {
        auto* button = new PelveraButton(label, card);
        button->setObjectName(objectName);
        button->setButtonIcon(icon);
        button->setOutlined(outlined);
        // As wide as its caption needs (a fixed width cut the longer ones); the row wraps.
        button->setLoading(isBusy);
        if (!isBusy)
            button->setOnPressed(std::move(run));
        actions->add(button);
        return button;
    };
    action(texts.tr(key("022")), "close"_icon, QStringLiteral("rejectRegistration"), true,
           [this, request] { ErrorHooks::detach(reject(request)); })
        ->setDestructive(true);
    // A confirmed phone can be approved. Otherwise the choices are sending the code again or
    // confirming without it, and approve takes their place once a reload brings a filled
    // otpVerifiedAt. Reject is there in both cases, which makes two buttons or three.
    if (confirmed) {
        action(texts.tr(key("023")), "check"_icon, QStringLiteral("approveRegistration"), false,
               [this, request] { ErrorHooks::detach(approve(request)); });
    } else {
        action(texts.tr(key("025")), "sync"_icon, QStringLiteral("resendRegistrationCode"), false,
               [this, request] { ErrorHooks::detach(resendOtp(request)); });
        action(texts.tr(key("030")), "verified-user"_icon, QStringLiteral("confirmRegistrationWithoutOtp"), true,
               [this, request] { ErrorHooks::detach(confirmWithoutOtp(request)); });
    }
    column->addWidget(actions);
    // The note goes with the unconfirmed state and appears under the same condition as the resend
    // and confirm buttons.
    if (!confirmed) {
        auto* note = AppTheme::label(texts.tr(key("024")), {13, 500, AppTheme::mutedText, 1.5}, card);
        note->setObjectName(QStringLiteral("registrationNote"));
        note->setWordWrap(true);
        column->addWidget(note);
    }
    return card;
}

} // namespace pelvora
