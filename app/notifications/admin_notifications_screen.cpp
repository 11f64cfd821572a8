/*
 * Draws the administrators' page for writing and sending a notification, with a live preview and
 * the recent batches. load() checks the permission and fetches the audiences and batches into
 * form; face() picks what to show and rebuild() draws it. The input fields write their changes
 * straight into form, so the composer can be dropped and built again without losing text. send()
 * checks form, sends it and takes the new batches from the answer. The widget pointers are null
 * while the composer is not on show, which is why the methods that may run without it test them
 * first.
 */
#include "app/notifications/admin_notifications_screen.h"

#include "app/admin/components/admin_load_error_card.h"
#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/split_row.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/error_hooks.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_admin_notifications_screen.") + QLatin1String(number); }

QString textOf(const Json& map, std::string_view name) { return json::qtext(json::find(map, name)).value_or(QString()); }

// The items of a list of the answer, each a map; anything else gives none.
QList<Json> mapsOf(const Json& map, std::string_view name)
{
    // The elements are copied, so the list stays valid after the answer it was read from is gone.
    QList<Json> list;
    if (const Json* value = json::find(map, name); value && value->is_array())
        for (const Json& element : *value)
            if (element.is_object())
                list.append(element);
    return list;
}

// Two fields side by side from 760 wide, one above the other below that.
// Two fields side by side from 760 wide, else one under the other.
SplitRow* fieldPair(QWidget* first, QWidget* second, QWidget* parent)
{
    SplitRow::Options options;
    options.minWidthBeside = 760;
    options.spacing = 12;
    return new SplitRow(first, second, options, parent);
}

// A text of the table, worded in the language a change brings.
LanguageTexts::Text keyed(const char* number)
{
    // Only the pointer is captured, and it is read again at later language changes: the number
    // must be a string literal, not a temporary buffer.
    return [number](const AppLocalizer& texts) { return texts.tr(key(number)); };
}

// The label starts empty and is worded by its entry in the texts, which also words it again when
// the language changes.
QLabel* caption(LanguageTexts* texts, const char* number, QWidget* parent)
{
    return texts->text(AppTheme::label(QString(), {13.5, 700, AppTheme::ink, 0}, parent), keyed(number));
}

// Starts hidden and takes no room in the layout until showFormErrors() gives it a message.
QLabel* errorLine(const QString& name, QWidget* parent)
{
    QLabel* label = AppTheme::label(QString(), {12.5, 600, AppTheme::danger, 0}, parent);
    label->setObjectName(name);
    label->hide();
    return label;
}

// Stacks a caption, a field and, when given, its error line. The field may come without a parent,
// as those from picker() and lineField() do; the box becomes its owner here.
QWidget* labelled(LanguageTexts* texts, const char* number, QWidget* field, QLabel* error, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(caption(texts, number, box));
    field->setParent(box);
    column->addWidget(field);
    if (error)
        column->addWidget(error);
    return box;
}

// A choice of the program's own options, whose names follow the language in place (the choice made
// stays).
QComboBox* picker(LanguageTexts* texts, const QString& name,
                  QList<AdminNotificationOption> (*options)(const AppLocalizer&), const QString& current)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setMinimumHeight(48);
    box->setFont(AppTheme::font(15, 600));
    texts->add(box, [box, options](const AppLocalizer& words) {
        // The first run fills the empty box, later runs only rename the items. They are matched by
        // value, not by position, and the box is not cleared, because clearing would lose the
        // current choice.
        const QList<AdminNotificationOption> named = options(words);
        if (box->count() == 0)
            for (const AdminNotificationOption& option : named)
                box->addItem(option.label, option.value);
        for (const AdminNotificationOption& option : named)
            if (const int at = box->findData(option.value); at >= 0)
                box->setItemText(at, option.label);
    });
    // Must follow the filling above: findData() on an empty box gives -1 and nothing would be
    // selected.
    box->setCurrentIndex(box->findData(current));
    return box;
}

// A maxLength of 0 sets no limit of its own and leaves the one QLineEdit starts with.
QLineEdit* lineField(const QString& name, int maxLength = 0)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMinimumHeight(48);
    edit->setFont(AppTheme::font(15, 600));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// A text of several lines, between `minLines` and `maxLines` high, that keeps at most `limit`
// characters.
QPlainTextEdit* areaField(const QString& name, int minLines, int maxLines, int limit)
{
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(name);
    edit->setFont(AppTheme::font(15, 600));
    edit->setTabChangesFocus(true);
    // Heights are counted in lines of the field's own font, so the font has to be set before. With
    // a line spacing of 20, a field of 4 to 7 lines is between 100 and 160 high.
    const int line = QFontMetrics(edit->font()).lineSpacing();
    edit->setMinimumHeight(minLines * line + 20);
    edit->setMaximumHeight(maxLines * line + 20);
    // QPlainTextEdit has no length limit of its own, so longer text is cut after the change: with
    // a limit of 4000, pasting 4100 characters keeps the first 4000. The size counts UTF-16 units,
    // so a character outside the basic plane counts as two.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() <= limit)
            return;
        // This emits textChanged again; the inner call finds the text within the limit and
        // returns, which ends the recursion. Setting the text puts the cursor at the start, hence
        // the move to the end.
        edit->setPlainText(text.left(limit));
        edit->moveCursor(QTextCursor::End);
    });
    return edit;
}

QWidget* summaryLine(const QString& icon, const QString& text, const QString& name, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    // The style is tied to the object name so that the labels inside the frame do not take its
    // background. The name therefore has to be usable as a style sheet selector.
    line->setStyleSheet(QStringLiteral("#%1 { background: #F1F5F9; border-radius: 14px; }").arg(name));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* mark = new QLabel(line);
    mark->setPixmap(icons().pixmap(icon, QSize(20, 20), AppTheme::primaryTeal, line->layoutDirection(), line->devicePixelRatioF()));
    row->addWidget(mark);
    QLabel* label = AppTheme::label(text, {14, 700, AppTheme::ink, 0}, line);
    label->setObjectName(QStringLiteral("summaryText"));
    row->addWidget(label, 1);
    return line;
}

// A small pill of a recent batch: an icon and one line, cut at 58 % of the window's width.
QWidget* miniPill(const QString& icon, const QString& text, QWidget* parent)
{
    auto* pill = new QFrame(parent);
    pill->setObjectName(QStringLiteral("miniPill"));
    pill->setStyleSheet(QStringLiteral("#miniPill { background: #F1F5F9; border-radius: 12px; }"));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(6);
    auto* mark = new QLabel(pill);
    mark->setPixmap(icons().pixmap(icon, QSize(14, 14), AppTheme::mutedText, pill->layoutDirection(), pill->devicePixelRatioF()));
    row->addWidget(mark);
    QLabel* label = AppTheme::label(QString(), {12, 600, AppTheme::mutedText, 0}, pill);
    // Measured once, when the pill is built: in a window 1000 wide the text gets 580. A later
    // resize does not cut it anew; that happens when the batches are next rebuilt. Without a
    // parent the room is 400.
    const int room = parent && parent->window() ? int(parent->window()->width() * 0.58) : 400;
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, room));
    row->addWidget(label);
    return pill;
}

void clear(QVBoxLayout* layout)
{
    // takeAt() hands over the layout item but not the widget in it, so the two are disposed of
    // separately.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // A chip or the search field may be the sender being handled.
        retirePage(item->widget());
        delete item;
    }
}

} // namespace

AdminNotificationsScreen::AdminNotificationsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminNotificationsScreen"));
    useReadingOrderFocus(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Holds the texts that follow the language in place. Labels and pickers built through it need
    // no rebuild when the language changes.
    ownTexts = new LanguageTexts(this);
    frame = new PageScaffold(this);
    layout->addWidget(frame);
    refreshButton = new QToolButton;
    refreshButton->setObjectName(QStringLiteral("refreshHistory"));
    refreshButton->setAutoRaise(true);
    refreshButton->setFixedSize(44, 44);
    refreshButton->setIconSize(QSize(22, 22));
    refreshButton->setIcon(icons().icon("refresh"_icon, AppTheme::ink));
    connect(refreshButton, &QToolButton::clicked, this, [this] { ErrorHooks::detach(load()); });
    // The app bar sizes its actions once: the button keeps its place while it is hidden.
    QSizePolicy keepPlace = refreshButton->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    refreshButton->setSizePolicy(keepPlace);
    frame->addPageAction(refreshButton);
    // Draws a first page at once, so the frame is not empty before the load begins.
    redraw.now();
    // Started from the event loop, after the constructor has returned. With this screen as the
    // timer's context, the load does not start if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(load()); });
}

// Takes no arguments from the map. The screen comes without a parent, so the caller has to place
// it.
QWidget* AdminNotificationsScreen::create(const QVariantMap&) { return new AdminNotificationsScreen; }

// Derives the page from loading, accessGranted, errorMessage and the batches, with no state of its
// own. A reload while the batch list is empty does show the spinner; the composer is then built
// anew from form, so the typed texts come back.
AdminNotificationsScreen::Face AdminNotificationsScreen::face() const
{
    // A reload with batches on screen keeps the page.
    if (loading && (!accessGranted || form.recentBatches.isEmpty()))
        return Face::Loading;
    // Tested before the error: once access was granted, a failed reload keeps the composer, and
    // rebuild() puts the error card above it.
    if (accessGranted)
        return Face::Composer;
    // Without access, an error means the load failed and can be tried again; no error means the
    // account lacks the permission.
    return errorMessage ? Face::LoadError : Face::Locked;
}

// ---- Loading ----

QCoro::Task<void> AdminNotificationsScreen::load()
{
    // The screen may be destroyed during a wait. After each co_await the guard is tested before a
    // member is touched.
    LiveGuard self(this);
    errorMessage.reset();
    loading = true;
    redraw.request();
    // The user already at hand is taken when there is one; the wait for currentUser() is needed
    // only otherwise.
    std::optional<SessionUser> user = AuthService::peekCurrentUser();
    if (!user) {
        AuthService auth;
        user = co_await auth.currentUser();
        if (!self)
            co_return;
    }
    // The permission is tested before the request, so an account without it asks the service for
    // nothing. errorMessage was reset above, which makes face() choose the locked page and not the
    // load error.
    if (!AppPermissions::fromUser(user).canManageSystemSettings()) {
        accessGranted = false;
        loading = false;
        redraw.request();
        co_return;
    }
    Json answer;
    std::exception_ptr failure;
    try {
        ApiService api;
        answer = co_await api.getAdminNotificationComposer();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    loading = false;
    if (failure) {
        // Only the error is recorded: form and accessGranted keep what an earlier load gave them.
        errorMessage = ErrorValue(failure);
        redraw.now();
        co_return;
    }
    const Json* audiences = json::find(answer, "audiences");
    // A missing or malformed "audiences" becomes an empty object, and the three lists below come
    // out empty instead of the load failing. The reference keeps the temporary alive to the end of
    // the method.
    const Json& audience = audiences && audiences->is_object() ? *audiences : Json::object();
    form.roles = mapsOf(audience, "roles");
    form.verificationStatuses = mapsOf(audience, "verificationStatuses");
    form.permissions = mapsOf(audience, "permissions");
    form.recentBatches = mapsOf(answer, "recentBatches");
    // Set only after the answer is in form, so the composer does not appear before its audiences
    // are known.
    accessGranted = true;
    redraw.now();
}

// ---- The form ----

void AdminNotificationsScreen::selectTargetType(const QString& type)
{
    // This clears the value, the account and the results but not the search text, which is cleared
    // separately below. Clearing the field updates form through its textChanged; the second clear
    // covers the case where no search field is on show.
    form.selectTargetType(type);
    if (searchEdit)
        searchEdit->clear();
    form.searchText.clear();
    rebuildTargetValue();
}

void AdminNotificationsScreen::chooseAccount(const Json& account)
{
    form.chooseAccount(account);
    // Redraws the whole target part, so the line of the chosen account and the checked chip both
    // follow the new value.
    rebuildTargetValue();
}

void AdminNotificationsScreen::applyUsageInstructionTemplate()
{
    // The form is filled first. If the composer is not on show there is nothing more to do,
    // because building it reads the form.
    form.applyUsageInstructionTemplate(loc(this));
    if (!titleEdit)
        return;
    // The pickers react to activated, which a change made by code does not emit, so these calls do
    // not come back as choices of the user.
    categoryPicker->setCurrentIndex(categoryPicker->findData(form.category));
    typePicker->setCurrentIndex(typePicker->findData(form.notificationType));
    priorityPicker->setCurrentIndex(priorityPicker->findData(form.priority));
    // A field is set only when its text differs: setting it again would move the cursor. Each set
    // emits textChanged, which brings form in line with what the field kept after its length limit
    // and refreshes the preview.
    if (titleEdit->text() != form.title)
        titleEdit->setText(form.title);
    if (bodyEdit->toPlainText() != form.body)
        bodyEdit->setPlainText(form.body);
    if (detailsEdit->toPlainText() != form.details)
        detailsEdit->setPlainText(form.details);
}

QCoro::Task<void> AdminNotificationsScreen::searchUsers()
{
    LiveGuard self(this);
    // The number tells the searches apart. If "ali" starts as 1 and "alia" as 2 before the first
    // answer is in, answer 1 finds searchSequence at 2 and is dropped. An empty query also counts
    // up, so an earlier answer cannot refill the list cleared below.
    const int sequence = ++searchSequence;
    const QString query = form.searchText.trimmed();
    if (query.isEmpty()) {
        form.searchResults.clear();
        rebuildTargetValue();
        co_return;
    }
    setSearching(true);
    Json answer;
    std::exception_ptr failure;
    try {
        ApiService api;
        answer = co_await api.getAdminCustomers(1, 8, query);
    } catch (...) {
        // The failure is carried out of the handler because co_await is not allowed inside a catch
        // block, and showing the error needs one.
        failure = std::current_exception();
    }
    // A newer search, or a screen that is gone, drops this answer.
    if (!self || sequence != searchSequence)
        co_return;
    // Reached by the newest search only, so a late older answer does not hide the spinner of the
    // one still running.
    setSearching(false);
    if (failure) {
        co_await showError(loc(this).tr(key("019")), ErrorMessageService::sanitize(ErrorValue(failure)));
        co_return;
    }
    // A failed search returns above and leaves the earlier results in the form.
    form.searchResults = mapsOf(answer, "customers");
    rebuildTargetValue();
}

QCoro::Task<void> AdminNotificationsScreen::send()
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    const AdminNotificationComposer::FormErrors errors = form.check(texts);
    // Called also when there are no errors: that hides the messages left from the press before.
    showFormErrors(errors);
    checkedForm.reset();
    if (errors.any()) {
        // A copy of the form as it was checked. After a language change rebuild() words the errors
        // again from this copy, so they still describe the press on the button and not what was
        // typed since.
        checkedForm = form;
        co_return;
    }
    // Catches what the field checks let through: type "user" with no account chosen. It is told in
    // a dialog, as check() has no message for it.
    if (!form.targetComplete()) {
        co_await showError(texts.tr(key("006")), texts.tr(key("007")));
        co_return;
    }
    setSending(true);
    Json answer;
    std::exception_ptr failure;
    try {
        ApiService api;
        // Built before the wait, so typing while the send runs does not change what goes out.
        AdminNotification notification = form.request();
        answer = co_await api.sendAdminNotification(notification);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    setSending(false);
    if (failure) {
        co_await showError(texts.tr(key("005")), ErrorMessageService::sanitize(ErrorValue(failure)));
        co_return;
    }
    // The answer brings the new batch list, so no second load is needed. The texts and the target
    // stay in the form after a success.
    form.recentBatches = mapsOf(answer, "recentBatches");
    rebuildBatches();
    RealtimeNotificationService::notifyNotificationsUpdated();
    const Json* summary = json::find(answer, "summary");
    // The count is taken as text and falls back to "0" when the answer has no summary object or no
    // count in it. It is isolated before it enters the message, so it keeps its own direction in
    // right-to-left text.
    const Json* count = summary && summary->is_object() ? json::find(*summary, "recipientCount") : nullptr;
    const QString recipients = json::hasValue(count) ? json::qtext(*count) : QStringLiteral("0");
    QString message = texts.tr(key("004"), {{QStringLiteral("count"), isolate(recipients)}});
    QString title = texts.tr(key("003"));
    co_await AppAlertService::showSuccess(this, message, title);
}

// The texts are taken by value: a coroutine keeps its own copies, so they last until the alert has
// been closed.
QCoro::Task<void> AdminNotificationsScreen::showError(QString title, QString message)
{
    AppAlertService::ErrorOptions options;
    options.title = title;
    co_await AppAlertService::showError(this, ErrorValue(message), options);
}

void AdminNotificationsScreen::showFormErrors(const AdminNotificationComposer::FormErrors& errors)
{
    // An error without a value both empties and hides its line, so one call brings the three lines
    // to the state of the given check.
    const auto show = [](QLabel* label, const std::optional<QString>& message) {
        if (!label)
            return;
        label->setText(message.value_or(QString()));
        label->setVisible(message.has_value());
    };
    show(titleError, errors.title);
    show(bodyError, errors.body);
    show(targetError, errors.target);
}

void AdminNotificationsScreen::setSending(bool value)
{
    // The flag is stored even without a button: a composer built while a send runs calls this
    // again with it and shows the button as busy.
    sending = value;
    if (!sendButton)
        return;
    const AppLocalizer texts = loc(this);
    sendButton->setLabel(texts.tr(key(value ? "042" : "041")));
    sendButton->setLoading(value);
    // Without an action the button is disabled while the send runs.
    if (value)
        sendButton->setOnPressed(nullptr);
    else
        sendButton->setOnPressed([this] { ErrorHooks::detach(send()); });
}

void AdminNotificationsScreen::setSearching(bool value)
{
    // Button and spinner take turns in the same row. Both exist only for the target type "user";
    // the flag is kept regardless, so a row redrawn during a search shows the spinner again.
    searching = value;
    if (searchButton)
        searchButton->setVisible(!value);
    if (searchSpinner)
        searchSpinner->setVisible(value);
}

// ---- Building ----

void AdminNotificationsScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    frame->setTitle(texts.tr(key("001")));
    const Face now = face();
    // Offered on the composer only. The load error card has its own retry, and the other two pages
    // offer no reload.
    refreshButton->setVisible(now == Face::Composer);
    refreshButton->setToolTip(texts.tr(key("044")));
    // When the composer is on show and stays, the page is kept and only its changing parts are
    // redrawn below, so the text fields keep their cursor and focus. In the other cases a new page
    // is built.
    if (now != Face::Composer || shownFace != Face::Composer) {
        QWidget* body = nullptr;
        // The composer's widgets go with the page they are on.
        errorSlot = targetSlot = batchesSlot = nullptr;
        // Set to null before the new page is built: the old widgets are about to go, and the
        // methods that test these pointers would otherwise reach them. buildComposer() sets them
        // again when it runs.
        targetPicker = categoryPicker = typePicker = priorityPicker = nullptr;
        titleEdit = routeEdit = labelEdit = searchEdit = nullptr;
        bodyEdit = detailsEdit = nullptr;
        titleError = bodyError = targetError = nullptr;
        previewTitle = previewBody = previewDetails = nullptr;
        searchButton = nullptr;
        searchSpinner = nullptr;
        sendButton = nullptr;
        if (now == Face::Loading) {
            body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->addStretch(1);
            column->addWidget(new PelveraSpinner(32, 3, body), 0, Qt::AlignHCenter);
            column->addStretch(1);
        } else if (now == Face::LoadError) {
            body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(24, 24, 24, 24);
            column->addWidget(new AdminLoadErrorCard(loadError().value_or(QString()), [this] { ErrorHooks::detach(load()); }, body));
            column->addStretch(1);
        } else if (now == Face::Locked) {
            body = new QWidget;
            body->setObjectName(QStringLiteral("lockedPage"));
            auto* column = new QVBoxLayout(body);
            column->addStretch(1);
            column->addWidget(new IconBadge("lock"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 64, 20, body), 0,
                              Qt::AlignHCenter);
            QLabel* text = AppTheme::label(texts.tr(key("002")), {16, 700, AppTheme::ink, 0}, body);
            text->setAlignment(Qt::AlignCenter);
            text->setWordWrap(true);
            column->addWidget(text);
            column->addStretch(1);
        } else {
            body = buildComposer();
        }
        // Comes after the page is complete, and the slots are filled only below, when their
        // widgets already sit in the screen's window; the pills measure that window's width.
        frame->setBody(body);
        shownFace = now;
    }
    // Runs for a new composer as well as for a kept one, since buildComposer() leaves the error,
    // target and batch slots empty.
    if (now == Face::Composer && errorSlot) {
        clear(errorSlot);
        if (errorMessage)
            errorSlot->addWidget(new AdminLoadErrorCard(*loadError(), [this] { ErrorHooks::detach(load()); }));
        rebuildTargetValue();
        rebuildBatches();
        // What follows the language here: the send button's caption, the preview's stand-ins and
        // the form's errors.
        setSending(sending);
        refreshPreview();
        // Has to follow rebuildTargetValue(), which makes a new, hidden target error line; shown
        // earlier, the message would be lost with the old one.
        if (checkedForm)
            showFormErrors(checkedForm->check(texts));
    }
    emit rebuilt();
}

QWidget* AdminNotificationsScreen::buildComposer()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("composerPage"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // An empty slot at the top for the card of a failed reload. rebuild() fills and clears it, so
    // the rest of the page does not have to be built again.
    errorSlot = new QVBoxLayout;
    column->addLayout(errorSlot);
    column->addWidget(buildComposerCard(content));
    column->addWidget(buildPreviewCard(content));

    auto* batches = new PelveraCard(content);
    batches->setObjectName(QStringLiteral("recentBatches"));
    auto* batchesBody = new QWidget(batches);
    // Kept apart from the heading above it: rebuildBatches() clears this inner layout, and the
    // heading stays.
    batchesSlot = new QVBoxLayout;
    auto* batchesColumn = new QVBoxLayout(batchesBody);
    batchesColumn->setContentsMargins(0, 0, 0, 0);
    batchesColumn->addWidget(ownTexts->text(AppTheme::label(QString(), {17, 800, AppTheme::ink, 0}, batchesBody), keyed("043")));
    batchesColumn->addLayout(batchesSlot);
    batches->setChild(batchesBody);
    column->addWidget(batches);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* body = new ResponsiveScaffoldContainer(scroll, 1100, AppTheme::pagePadding(this, 18), false);
    body->setPaddingInsideScrollArea(true);
    // The preview labels are made empty, and the fields were filled before their signals were
    // connected, so the first wording has to be asked for here.
    refreshPreview();
    return body;
}

QWidget* AdminNotificationsScreen::buildComposerCard(QWidget* parent)
{
    LanguageTexts* texts = ownTexts;
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("composerCard"));
    auto* body = new QWidget(card);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(texts->text(AppTheme::label(QString(), {17, 800, AppTheme::ink, 0}, body), keyed("012")));

    targetPicker = picker(texts, QStringLiteral("targetTypePicker"), &AdminNotificationComposer::targetTypes, form.targetType);
    // The signal activated comes only from the user's own choice, so selecting an item by code
    // does not clear the target. The picker lies outside the target slot and thus survives the
    // redraw that its own signal sets off.
    connect(targetPicker, &QComboBox::activated, this, [this](int index) { selectTargetType(targetPicker->itemData(index).toString()); });
    categoryPicker = picker(texts, QStringLiteral("categoryPicker"), &AdminNotificationComposer::categories, form.category);
    connect(categoryPicker, &QComboBox::activated, this,
            [this](int index) { form.selectCategory(categoryPicker->itemData(index).toString()); });
    typePicker = picker(texts, QStringLiteral("typePicker"), &AdminNotificationComposer::types, form.notificationType);
    connect(typePicker, &QComboBox::activated, this, [this](int index) { form.selectType(typePicker->itemData(index).toString()); });
    priorityPicker = picker(texts, QStringLiteral("priorityPicker"), &AdminNotificationComposer::priorities, form.priority);
    connect(priorityPicker, &QComboBox::activated, this,
            [this](int index) { form.selectPriority(priorityPicker->itemData(index).toString()); });
    column->addWidget(fieldPair(labelled(texts, "013", targetPicker, nullptr, body),
                                    labelled(texts, "022", categoryPicker, nullptr, body), body));
    column->addWidget(fieldPair(labelled(texts, "028", typePicker, nullptr, body),
                                    labelled(texts, "029", priorityPicker, nullptr, body), body));

    auto* target = new QWidget(body);
    target->setObjectName(QStringLiteral("targetValue"));
    // Everything in this slot depends on the target type and is replaced by rebuildTargetValue().
    // Its parent widget becomes the parent of what is put in.
    targetSlot = new QVBoxLayout(target);
    targetSlot->setContentsMargins(0, 0, 0, 0);
    targetSlot->setSpacing(8);
    column->addWidget(target);

    auto* templateButton = texts->set(new PelveraButton(QString(), body), &PelveraButton::setLabel, keyed("053"));
    templateButton->setObjectName(QStringLiteral("usageTemplate"));
    templateButton->setOutlined(true);
    templateButton->setButtonIcon("edit-note"_icon);
    templateButton->setOnPressed([this] { applyUsageInstructionTemplate(); });
    column->addWidget(templateButton, 0, Qt::AlignLeading);

    titleEdit = lineField(QStringLiteral("titleField"), 191);
    // Filled from form before the signal is connected, so building the page does not write back
    // into the form or touch a preview that does not exist yet.
    titleEdit->setText(form.title);
    titleError = errorLine(QStringLiteral("titleError"), body);
    connect(titleEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        form.title = text;
        refreshPreview();
    });
    column->addWidget(labelled(texts, "033", titleEdit, titleError, body));

    bodyEdit = areaField(QStringLiteral("bodyField"), 4, 7, 4000);
    bodyEdit->setPlainText(form.body);
    bodyError = errorLine(QStringLiteral("bodyError"), body);
    // Connected after the limit set in areaField(), and slots run in the order of connection: by
    // the time the text is read here it has been cut, so the form does not keep more than the
    // field.
    connect(bodyEdit, &QPlainTextEdit::textChanged, this, [this] {
        form.body = bodyEdit->toPlainText();
        refreshPreview();
    });
    column->addWidget(labelled(texts, "034", bodyEdit, bodyError, body));

    detailsEdit = areaField(QStringLiteral("detailsField"), 2, 4, 1200);
    detailsEdit->setPlainText(form.details);
    connect(detailsEdit, &QPlainTextEdit::textChanged, this, [this] {
        form.details = detailsEdit->toPlainText();
        refreshPreview();
    });
    column->addWidget(labelled(texts, "037", detailsEdit, nullptr, body));

    // The route and the label are stored without a refresh of the preview, which does not show
    // them.
    routeEdit = lineField(QStringLiteral("actionRouteField"));
    routeEdit->setText(form.actionRoute);
    connect(routeEdit, &QLineEdit::textChanged, this, [this](const QString& text) { form.actionRoute = text; });
    labelEdit = lineField(QStringLiteral("actionLabelField"));
    labelEdit->setText(form.actionLabel);
    connect(labelEdit, &QLineEdit::textChanged, this, [this](const QString& text) { form.actionLabel = text; });
    column->addWidget(fieldPair(labelled(texts, "035", routeEdit, nullptr, body),
                                    labelled(texts, "036", labelEdit, nullptr, body), body));

    sendButton = new PelveraButton(QString(), body);
    sendButton->setObjectName(QStringLiteral("sendNotification"));
    sendButton->setButtonIcon("send"_icon);
    sendButton->setButtonWidth(PelveraButton::fullWidth);
    column->addWidget(sendButton);
    // Gives the new button its caption and action, or the busy look when a send is still running.
    setSending(sending);
    card->setChild(body);
    return card;
}

QWidget* AdminNotificationsScreen::buildPreviewCard(QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("previewCard"));
    auto* body = new QWidget(card);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(ownTexts->text(AppTheme::label(QString(), {17, 800, AppTheme::ink, 0}, body), keyed("038")));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new IconBadge("notifications"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 44, 14, body), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    previewTitle = AppTheme::label(QString(), {15, 800, AppTheme::ink, 0}, body);
    previewTitle->setObjectName(QStringLiteral("previewTitle"));
    previewTitle->setWordWrap(true);
    previewBody = AppTheme::label(QString(), {14, 500, AppTheme::ink, 0}, body);
    previewBody->setObjectName(QStringLiteral("previewBody"));
    previewBody->setWordWrap(true);
    previewDetails = AppTheme::label(QString(), {13, 500, AppTheme::mutedText, 0}, body);
    previewDetails->setObjectName(QStringLiteral("previewDetails"));
    previewDetails->setWordWrap(true);
    for (QLabel* label : {previewTitle, previewBody, previewDetails}) {
        // Applied to all three, so the typed text keeps to the start side of the preview.
        AppTheme::keepToStart(label);
        lines->addWidget(label);
    }
    row->addLayout(lines, 1);
    column->addLayout(row);
    card->setChild(body);
    return card;
}

void AdminNotificationsScreen::refreshPreview()
{
    if (!previewTitle)
        return;
    const AppLocalizer texts = loc(this);
    const QString title = form.title.trimmed();
    const QString body = form.body.trimmed();
    const QString details = form.details.trimmed();
    previewTitle->setText(title.isEmpty() ? texts.tr(key("039")) : title);
    previewBody->setText(body.isEmpty() ? texts.tr(key("040")) : body);
    previewDetails->setText(details);
    previewDetails->setVisible(!details.isEmpty());
}

void AdminNotificationsScreen::rebuildTargetValue()
{
    if (!targetSlot)
        return;
    // Enter in the account search redraws its row: the new field takes the keyboard back.
    const bool typing = searchEdit && searchEdit->hasFocus();
    // Dropped before the widgets are cleared. For target types other than "user" they stay null,
    // and setSearching() then skips them.
    searchEdit = nullptr;
    searchButton = nullptr;
    searchSpinner = nullptr;
    clear(targetSlot);
    auto* holder = targetSlot->parentWidget();
    const AppLocalizer texts = loc(this);
    // Brings the picker in line with the form, whichever way the type was changed. This does not
    // emit activated, so it does not lead back here.
    targetPicker->setCurrentIndex(targetPicker->findData(form.targetType));
    // Made anew and hidden: a redraw of the target takes the old message away with its label. It
    // is added last, below whichever content the type brings.
    targetError = errorLine(QStringLiteral("targetError"), holder);
    if (form.targetType == QLatin1String("all")) {
        targetSlot->addWidget(summaryLine("groups"_icon, texts.tr(key("014")), QStringLiteral("allUsersLine"), holder));
    } else if (form.targetType == QLatin1String("user")) {
        auto* row = new QHBoxLayout;
        searchEdit = lineField(QStringLiteral("accountSearch"));
        searchEdit->setParent(holder);
        searchEdit->setPlaceholderText(texts.tr(key("020")));
        // The query lives in the form, so it survives the redraw that follows a search. The signal
        // is connected afterwards and does not fire for this call.
        searchEdit->setText(form.searchText);
        connect(searchEdit, &QLineEdit::textChanged, this, [this](const QString& text) { form.searchText = text; });
        connect(searchEdit, &QLineEdit::returnPressed, this, [this] { ErrorHooks::detach(searchUsers()); });
        row->addWidget(searchEdit, 1);
        searchButton = new QToolButton(holder);
        searchButton->setObjectName(QStringLiteral("accountSearchButton"));
        searchButton->setIcon(icons().icon("search"_icon, AppTheme::primaryTeal));
        searchButton->setIconSize(QSize(22, 22));
        searchButton->setFixedSize(48, 48);
        searchButton->setToolTip(texts.tr(key("019")));
        connect(searchButton, &QToolButton::clicked, this, [this] { ErrorHooks::detach(searchUsers()); });
        row->addWidget(searchButton);
        searchSpinner = new PelveraSpinner(22, 2.5, holder);
        row->addWidget(searchSpinner);
        auto* rowHolder = new QWidget(holder);
        rowHolder->setLayout(row);
        targetSlot->addWidget(rowHolder);
        if (typing) {
            // A child added to a visible parent starts hidden. The row is shown first so that the
            // field can take the focus at once.
            rowHolder->show();
            searchEdit->setFocus();
        }
        // Must follow the creation of both widgets: it decides which of the two is visible, the
        // button or the spinner.
        setSearching(searching);
        // Drawn from the chosen account and not from the results, so the choice stays visible when
        // a later search no longer lists it.
        if (form.chosenAccount)
            targetSlot->addWidget(summaryLine("person"_icon, isolate(AdminNotificationComposer::userDisplayName(*form.chosenAccount)),
                                              QStringLiteral("chosenAccountLine"), holder));
        if (!form.searchResults.isEmpty()) {
            auto* chips = new QWidget(holder);
            chips->setObjectName(QStringLiteral("searchResults"));
            auto* flow = new FlowLayout(chips, 8, 8);
            for (const Json& account : form.searchResults) {
                const QString id = textOf(account, "id");
                // chooseAccount() stores the id as the target value, so with "42" stored only the
                // chip of account 42 is checked.
                const bool selected = id == form.targetValue;
                auto* chip = new QToolButton(chips);
                chip->setObjectName(QStringLiteral("accountChip:") + id);
                chip->setText(AdminNotificationComposer::userDisplayName(account));
                chip->setIcon(icons().icon("person"_icon, selected ? AppTheme::primaryTeal : AppTheme::mutedText));
                chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                chip->setCheckable(true);
                // The checked state comes from the form at each redraw. A click on the chip
                // already chosen toggles it for a moment, then the redraw checks it again.
                chip->setChecked(selected);
                chip->setCursor(Qt::PointingHandCursor);
                chip->setStyleSheet(QStringLiteral("QToolButton { padding: 6px 12px; border-radius: 15px; border: 1px solid %1;"
                                                   " background: %2; }")
                                        .arg(selected ? AppTheme::primaryTeal.name() : AppTheme::line.name(),
                                             selected ? AppTheme::selectedFill.name() : QStringLiteral("white")));
                // Choosing an account redraws the slot and retires this chip, so it is put off
                // until the chip has finished handling its click. The account is captured by copy,
                // because the result list may have been replaced by then.
                connect(chip, &QToolButton::clicked, this, [this, account] {
                    QTimer::singleShot(0, this, [this, account] { chooseAccount(account); });
                });
                flow->addWidget(chip);
            }
            targetSlot->addWidget(chips);
        }
    } else {
        auto* choice = new QComboBox(holder);
        choice->setObjectName(QStringLiteral("targetValuePicker"));
        choice->setMinimumHeight(48);
        choice->setFont(AppTheme::font(15, 600));
        for (const AdminNotificationOption& option : AdminNotificationComposer::audienceOptions(form.audienceForTarget()))
            choice->addItem(option.label, option.value);
        // A QComboBox selects its first item by itself when filled. Without the -1 it would look
        // as if that item were chosen while the form still holds no value and check() reports the
        // target as missing.
        choice->setCurrentIndex(form.targetValue.isEmpty() ? -1 : choice->findData(form.targetValue));
        // Only the form is updated; without a redraw the box is not replaced while it is handling
        // its own signal.
        connect(choice, &QComboBox::activated, this, [this, choice](int index) { form.targetValue = choice->itemData(index).toString(); });
        targetSlot->addWidget(labelled(ownTexts, "021", choice, nullptr, holder));
    }
    targetSlot->addWidget(targetError);
}

void AdminNotificationsScreen::rebuildBatches()
{
    // There is no slot while another page is on show. The batches stay in the form, and rebuild()
    // draws them with the composer.
    if (!batchesSlot)
        return;
    clear(batchesSlot);
    const AppLocalizer texts = loc(this);
    auto* holder = batchesSlot->parentWidget();
    if (form.recentBatches.isEmpty()) {
        QLabel* none = AppTheme::label(texts.tr(key("045")), {14, 500, AppTheme::mutedText, 0}, holder);
        none->setObjectName(QStringLiteral("noBatches"));
        batchesSlot->addWidget(none);
        return;
    }
    for (const Json& batch : form.recentBatches) {
        auto* tile = new QFrame(holder);
        tile->setObjectName(QStringLiteral("recentBatch"));
        tile->setStyleSheet(QStringLiteral("#recentBatch { border: 1px solid #E2E8F0; border-radius: 16px; }"));
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(6);
        auto* head = new QHBoxLayout;
        QLabel* title = AppTheme::label(textOf(batch, "title"), {15, 800, AppTheme::ink, 0}, tile);
        title->setWordWrap(true);
        head->addWidget(title, 1);
        // A count that is missing or not a number shows as 0.
        const std::optional<std::int64_t> count = json::toInt(json::find(batch, "recipientCount"));
        QLabel* recipients = AppTheme::label(QString::number(count.value_or(0)), {13, 800, AppTheme::primaryTeal, 0}, tile);
        recipients->setObjectName(QStringLiteral("recipientCount"));
        head->addWidget(recipients);
        column->addLayout(head);
        QLabel* text = AppTheme::label(textOf(batch, "body"), {13.5, 500, AppTheme::mutedText, 0}, tile);
        text->setWordWrap(true);
        column->addWidget(text);
        auto* pills = new QWidget(tile);
        auto* flow = new FlowLayout(pills, 6, 6);
        const QString target = textOf(batch, "targetLabel").trimmed();
        // The target pill is shown even without a label, with "-" in its place; the sender and the
        // time below are left out when empty.
        flow->addWidget(miniPill("groups"_icon, target.isEmpty() ? QStringLiteral("-") : target, pills));
        // The display name comes first and the username stands in when it is blank: "" and "nour"
        // give a pill with "nour".
        QString sender = textOf(batch, "sentByDisplayName").trimmed();
        if (sender.isEmpty())
            sender = textOf(batch, "sentByUsername").trimmed();
        if (!sender.isEmpty())
            flow->addWidget(miniPill("person"_icon, sender, pills));
        // The time is shown as the service wrote it, with no change of format or time zone.
        if (const QString created = textOf(batch, "createdAt"); !created.isEmpty())
            flow->addWidget(miniPill("clock"_icon, created, pills));
        column->addWidget(pills);
        batchesSlot->addWidget(tile);
    }
}

} // namespace pelvora
