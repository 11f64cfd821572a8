/*
 * Runs the customer's support page: a form that opens a ticket, a form that tracks tickets by
 * WhatsApp number, a code step, lists of known tickets, and a separate chat route for the ticket
 * that is open. The methods change shared members and then call refreshView, which redraws the
 * page from them, and refreshChatRoute, which redraws the chat. Network work runs in coroutines
 * that test a LiveGuard after their awaits, because the screen may be gone by then. The busy flag
 * blocks the buttons, timer refreshes and notices while an action runs. The opening counter rises
 * when a ticket is opened or closed, so a late answer can be told from a current one.
 */
#include "app/support/support_tickets_screen.h"

#include "app/auth/auth_service.h"
#include "app/auth/phone_number_service.h"
#include "app/signin/otp_support.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/services/contact_info_service.h"
#include "app/core/country_selector.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/support_contact_card.h"
#include "app/platform/file_selector.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/support/support_attachments.h"
#include "app/support/support_ticket_records.h"
#include "app/support/support_widgets.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

namespace pelvora {

using namespace support;

namespace {

// The button starts without a label; the caller registers one with ownTexts, so the text also
// follows a change of language.
PelveraButton* formButton(const QString& name, QWidget* parent)
{
    auto* button = new PelveraButton(QString(), parent);
    button->setObjectName(name);
    button->setButtonWidth(PelveraButton::fullWidth);
    return button;
}

// A text of the screen's own in both languages, for LanguageTexts.
LanguageTexts::Text bilingual(const QString& arabic, const QString& english)
{
    // Both strings are captured by value because the function is kept and run again at a later
    // change of language, long after the caller's temporaries are gone.
    return [arabic, english](const AppLocalizer& texts) { return texts.text(arabic, english); };
}

QVBoxLayout* cardColumn(PelveraCard* card)
{
    auto* column = card->contentLayout();
    column->setSpacing(14);
    return column;
}

} // namespace

// Only the loading page exists after construction. The real page is built by the first load, which
// is queued on the event loop and so starts after the constructor has returned.
SupportTicketsScreen::SupportTicketsScreen(bool trackingMode, QWidget* parent) : QWidget(parent), tracking(trackingMode)
{
    setObjectName(QStringLiteral("supportTicketsScreen"));
    useReadingOrderFocus(this);
    // The screen's own texts follow a change of language in place; the page is built once, so what
    // was typed, chosen, scrolled to and opened stays, and nothing is loaded again.
    ownTexts = new LanguageTexts(this);
    stack = new QStackedLayout(this);
    auto* loadingScaffold = new PelveraPageLoadingScaffold(this);
    // Whether someone is signed in is not confirmed yet, so the loading page goes by the session
    // that can be read without waiting. The first load sets the chrome of the real page from its
    // own answer.
    loadingScaffold->setShellChromeEnabled(SessionStore::peekCurrentUser().has_value());
    loadingPage = loadingScaffold;
    stack->addWidget(loadingPage);

    connect(&chatRoute, &SupportChatRoute::tick, this, &SupportTicketsScreen::onRefreshTick);
    connect(&chatRoute, &SupportChatRoute::closed, this, &SupportTicketsScreen::chatClosed);
    // The handler captures this directly, so the subscription must not outlive the screen; the
    // destructor cancels it.
    notificationSubscription = listenToTicketNotices(this, [this](const Json& notice) { handleTicketNotification(notice); });
    // Once the navigator holds the screen, so that its texts follow the window's language.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(load()); });
}

SupportTicketsScreen::~SupportTicketsScreen()
{
    // Notices and timer ticks both call back into this object, so both sources are stopped before
    // its members are destroyed.
    notificationSubscription.cancel();
    chatRoute.stopTimer();
}

// The view is derived from state and not stored, so a method changes the view by changing the
// members and calling refreshView. Loading wins over the code step, and the code step wins over
// the forms.
SupportTicketsScreen::View SupportTicketsScreen::currentView() const
{
    if (loading)
        return View::loading;
    // Two flows share the code step: a new ticket waiting for its code has a pending id, while
    // tracking by number has no ticket yet and sets phoneAccessPending.
    if (!pendingTicketId.isEmpty() || phoneAccessPending)
        return View::otp;
    return View::entry;
}

// ---- The page ----

void SupportTicketsScreen::buildFrame()
{
    // Called once, by the first load to get past its session check; load tests page for null. It
    // creates the widgets and registers their texts, while visibility and the place of the shared
    // fields are left to refreshView.
    page = new PageScaffold(this);
    page->setObjectName(QStringLiteral("supportPage"));
    ownTexts->set(page, &PageScaffold::setTitle, bilingual(QStringLiteral("تذاكر التواصل"), QStringLiteral("Support tickets")));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(16);

    // Entry view.
    entryView = new QWidget(content);
    entryView->setObjectName(QStringLiteral("entryView"));
    auto* entry = new QVBoxLayout(entryView);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(16);

    auto* headerCard = new PelveraCard(entryView);
    headerCard->setObjectName(QStringLiteral("intakeHeader"));
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(14);
    headerRow->addWidget(new IconBadge("support-agent"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 52, 18, headerCard));
    headerRow->addWidget(ownTexts->text(AppTheme::label(QString(), {19, 800, AppTheme::ink, 0}, headerCard),
                                        bilingual(QStringLiteral("تواصل داخل التطبيق"), QStringLiteral("In-app support"))),
                         1);
    headerCard->contentLayout()->addLayout(headerRow);
    entry->addWidget(headerCard);

    modeSwitch = new SegmentedChoice({{QStringLiteral("open"), QString()}, {QStringLiteral("track"), QString()}},
                                     tracking ? QStringLiteral("track") : QStringLiteral("open"), entryView);
    modeSwitch->setObjectName(QStringLiteral("modeSwitch"));
    ownTexts->text(modeSwitch->button(QStringLiteral("open")), bilingual(QStringLiteral("فتح تذكرة"), QStringLiteral("Open ticket")));
    ownTexts->text(modeSwitch->button(QStringLiteral("track")), bilingual(QStringLiteral("متابعة تذكرة"), QStringLiteral("Track ticket")));
    // A choice changes the mode and redraws. The typed number survives the switch because
    // refreshView moves the same field widget into the other form.
    connect(modeSwitch, &SegmentedChoice::chosen, this, [this](const QString& value) {
        tracking = value == QLatin1String("track");
        refreshView();
    });
    entry->addWidget(modeSwitch);

    // The WhatsApp field and the country field are shared by both forms: each shows them in turn.
    whatsappField = new SupportField(QString(), "phone"_icon, 1, true);
    whatsappField->setObjectName(QStringLiteral("whatsappField"));
    // This caption also depends on the mode, so it is worked out from the current state when the
    // language changes; refreshView sets it again when the mode changes.
    ownTexts->add(whatsappField, [this](const AppLocalizer& texts) { whatsappField->setLabel(whatsappCaption(texts)); });
    openCountry = supportCountryField(dialCode, this);
    openCountry->setObjectName(QStringLiteral("countryField"));
    ownTexts->add(openCountry, [this](const AppLocalizer&) { retranslateSupportCountryField(openCountry); });
    // The chosen code is kept in dialCode, which the requests read, and is also handed back to the
    // field so that it shows the same choice.
    connect(openCountry, &CountrySelectorField::changed, this, [this](const QString& code) {
        dialCode = code;
        openCountry->setSelectedDialCode(code);
    });

    auto* newCard = new PelveraCard(entryView);
    newCard->setObjectName(QStringLiteral("newTicketForm"));
    newTicketForm = newCard;
    auto* form = cardColumn(newCard);
    guestFields = new QWidget(newCard);
    auto* guest = new QVBoxLayout(guestFields);
    guest->setContentsMargins(0, 0, 0, 0);
    guest->setSpacing(14);
    nameField = ownTexts->set(new SupportField(QString(), "person"_icon, 1, false, guestFields), &SupportField::setLabel,
                              bilingual(QStringLiteral("الاسم"), QStringLiteral("Name")));
    nameField->setObjectName(QStringLiteral("nameField"));
    guest->addWidget(nameField);
    // An empty place for the shared country and number fields. It lies inside guestFields, so
    // hiding that box for a signed-in customer hides them too.
    openWhatsappSlot = new QVBoxLayout;
    openWhatsappSlot->setSpacing(14);
    guest->addLayout(openWhatsappSlot);
    form->addWidget(guestFields);
    titleField = ownTexts->set(new SupportField(QString(), "chat"_icon, 1, false, newCard), &SupportField::setLabel,
                               bilingual(QStringLiteral("عنوان التذكرة"), QStringLiteral("Ticket title")));
    titleField->setObjectName(QStringLiteral("titleField"));
    form->addWidget(titleField);
    detailsField = new SupportField(QString(), "document"_icon, 5, false, newCard);
    detailsField->setObjectName(QStringLiteral("detailsField"));
    ownTexts->add(detailsField, [field = detailsField](const AppLocalizer& texts) {
        field->setLabel(texts.text(QStringLiteral("تفاصيل التواصل"), QStringLiteral("Contact details")));
        // What is typed keeps its place; new lines start on the side of the language shown.
        QTextOption option = field->textEdit()->document()->defaultTextOption();
        option.setTextDirection(texts.textDirection());
        field->textEdit()->document()->setDefaultTextOption(option);
    });
    form->addWidget(detailsField);
    startButton = formButton(QStringLiteral("startButton"), newCard);
    ownTexts->set(startButton, &PelveraButton::setLabel,
                  bilingual(QStringLiteral("إرسال رمز التحقق وفتح التذكرة"), QStringLiteral("Send verification code and open ticket")));
    startButton->setButtonIcon("send"_icon);
    form->addWidget(startButton);
    entry->addWidget(newCard);

    // Holds the WhatsApp contact card between the two forms. It stays empty until
    // placeDirectSupport has a support number to show.
    directSupportSlot = new QVBoxLayout;
    entry->addLayout(directSupportSlot);
    // The contact card takes its texts when built: it is built again in the new language.
    ownTexts->alsoOnChange([this](const AppLocalizer&) { placeDirectSupport(true); });

    auto* trackCard = new PelveraCard(entryView);
    trackCard->setObjectName(QStringLiteral("trackingForm"));
    trackingForm = trackCard;
    auto* track = cardColumn(trackCard);
    trackWhatsappSlot = new QVBoxLayout;
    trackWhatsappSlot->setSpacing(14);
    track->addLayout(trackWhatsappSlot);
    trackButton = formButton(QStringLiteral("trackButton"), trackCard);
    ownTexts->set(trackButton, &PelveraButton::setLabel, bilingual(QStringLiteral("إرسال رمز متابعة"), QStringLiteral("Send tracking code")));
    trackButton->setButtonIcon("sms"_icon);
    track->addWidget(trackButton);
    entry->addWidget(trackCard);

    listsBox = new QWidget(entryView);
    listsLayout = new QVBoxLayout(listsBox);
    listsLayout->setContentsMargins(0, 0, 0, 0);
    listsLayout->setSpacing(10);
    entry->addWidget(listsBox);
    column->addWidget(entryView);

    // OTP step.
    auto* otpCard = new PelveraCard(content);
    otpCard->setObjectName(QStringLiteral("otpStep"));
    otpView = otpCard;
    auto* otp = cardColumn(otpCard);
    otp->addWidget(ownTexts->text(AppTheme::label(QString(), {18, 800, AppTheme::ink, 0}, otpCard),
                                  bilingual(QStringLiteral("تأكيد رقم التواصل"), QStringLiteral("Confirm contact number"))));
    debugCodeLine = AppTheme::label(QString(), {15, 700, AppTheme::primaryTeal, 0}, otpCard);
    debugCodeLine->setObjectName(QStringLiteral("debugCodeLine"));
    // Runs on a change of language and leaves the line alone when there is no code to show;
    // refreshView decides whether the line is visible.
    ownTexts->add(debugCodeLine, [this](const AppLocalizer& texts) {
        if (const std::optional<QString> shownCode = otp::visibleDebugCode(debugCode))
            debugCodeLine->setText(texts.text(QStringLiteral("رمز التجربة: "), QStringLiteral("Test code: ")) + *shownCode);
    });
    otp->addWidget(debugCodeLine);
    otpField = ownTexts->set(new SupportField(QString(), "password"_icon, 1, true, otpCard), &SupportField::setLabel,
                             bilingual(QStringLiteral("رمز OTP"), QStringLiteral("OTP code")));
    otpField->setObjectName(QStringLiteral("otpField"));
    otp->addWidget(otpField);
    verifyButton = formButton(QStringLiteral("verifyButton"), otpCard);
    ownTexts->set(verifyButton, &PelveraButton::setLabel, bilingual(QStringLiteral("تأكيد وفتح الشات"), QStringLiteral("Confirm and open chat")));
    verifyButton->setButtonIcon("check"_icon);
    otp->addWidget(verifyButton);
    column->addWidget(otpCard);
    column->addStretch(1);

    page->setBody(supportScrollPage(content, 860));
    stack->addWidget(page);

    // The buttons keep these functions, so they hold a guarded pointer that reads as null once the
    // screen is destroyed.
    const QPointer<SupportTicketsScreen> self(this);
    startButton->setOnPressed([self] { if (self) ErrorHooks::detach(self->start()); });
    trackButton->setOnPressed([self] { if (self) ErrorHooks::detach(self->requestTrackingOtp()); });
    verifyButton->setOnPressed([self] { if (self) ErrorHooks::detach(self->verify()); });
}

// Brings the widgets into line with the members. It is safe to repeat with unchanged state, but it
// rebuilds the ticket tiles each time, so no pointer to a tile may be kept across a call.
void SupportTicketsScreen::refreshView()
{
    // The first load calls buildFrame before it clears loading, so past this return the page and
    // its widgets exist.
    if (loading) {
        stack->setCurrentWidget(loadingPage);
        return;
    }
    stack->setCurrentWidget(page);
    const View view = currentView();
    entryView->setVisible(view == View::entry);
    otpView->setVisible(view == View::otp);
    modeSwitch->setSelected(tracking ? QStringLiteral("track") : QStringLiteral("open"));

    // Guests give a name and number in the new-ticket form; the tracking form asks everyone.
    const AppLocalizer texts = loc(this);
    QVBoxLayout* slot = tracking ? trackWhatsappSlot : openWhatsappSlot;
    QWidget* holder = tracking ? trackingForm : guestFields;
    // The shared fields move only when the mode has put them under another holder. Moving from the
    // open form to tracking, for example, changes the holder from guestFields to trackingForm.
    if (whatsappField->parentWidget() != holder) {
        openCountry->setParent(holder);
        whatsappField->setParent(holder);
        slot->addWidget(openCountry);
        slot->addWidget(whatsappField);
        // Giving a widget a new parent hides it in Qt, even if it was visible before, so both
        // fields must be shown again after the move.
        openCountry->show();
        whatsappField->show();
    }
    whatsappField->setLabel(whatsappCaption(texts));
    newTicketForm->setVisible(!tracking);
    // Signed-in customers skip the name and number when opening a ticket, and start leaves out the
    // matching checks for them. The two conditions have to stay in step.
    guestFields->setVisible(!signedIn());
    trackingForm->setVisible(tracking);
    placeDirectSupport(false);

    startButton->setLoading(busy);
    trackButton->setLoading(busy);
    verifyButton->setLoading(busy);
    const QPointer<SupportTicketsScreen> self(this);
    // While busy the buttons get an empty function, so a second press cannot start another request
    // beside the running one. The real handlers return with the refresh that setBusy(false)
    // causes.
    startButton->setOnPressed(busy ? std::function<void()>() : [self] { if (self) ErrorHooks::detach(self->start()); });
    trackButton->setOnPressed(busy ? std::function<void()>() : [self] { if (self) ErrorHooks::detach(self->requestTrackingOtp()); });
    verifyButton->setOnPressed(busy ? std::function<void()>() : [self] { if (self) ErrorHooks::detach(self->verify()); });
    const std::optional<QString> shownCode = otp::visibleDebugCode(debugCode);
    debugCodeLine->setVisible(shownCode.has_value());
    if (shownCode)
        debugCodeLine->setText(texts.text(QStringLiteral("رمز التجربة: "), QStringLiteral("Test code: ")) + *shownCode);
    rebuildLists();
    emit stateChanged();
}

QString SupportTicketsScreen::whatsappCaption(const AppLocalizer& texts) const
{
    return tracking ? texts.text(QStringLiteral("رقم واتساب لعرض التذاكر"), QStringLiteral("WhatsApp number to view tickets"))
                    : texts.text(QStringLiteral("رقم واتساب"), QStringLiteral("WhatsApp number"));
}

// Adds, keeps or removes the contact card. Pass true for anew to force a fresh card, as the
// language change does, since its texts are fixed when it is built.
void SupportTicketsScreen::placeDirectSupport(bool anew)
{
    const bool direct = !loading && !tracking && !supportNumber.trimmed().isEmpty();
    // The number a card was built with is kept in its "number" property. A card is dropped when
    // forced, when it no longer belongs in this mode, or when the support number has changed
    // since; otherwise the same card stays through the frequent refreshes.
    if (directSupport && (anew || !direct || directSupport->property("number").toString() != supportNumber)) {
        discardLater(directSupport);
        directSupport = nullptr;
    }
    if (!direct || directSupport)
        return;
    const AppLocalizer texts = loc(this);
    auto* card = new SupportContactCard(
        texts.text(QStringLiteral("دعم فني مباشر عبر واتساب"), QStringLiteral("Direct WhatsApp support")), supportNumber,
        texts.text(QStringLiteral("للحالات العاجلة يمكنك التواصل مباشرة عبر واتساب، أو فتح تذكرة ليبقى الشات محفوظًا داخل التطبيق."),
                   QStringLiteral("For urgent cases, contact support directly on WhatsApp, or open a ticket to keep the chat saved inside the app.")),
        entryView);
    card->setObjectName(QStringLiteral("directSupport"));
    card->setProperty("number", supportNumber);
    directSupportSlot->addWidget(card);
    directSupport = card;
}

// Throws the old tiles away and builds new ones from phone and own. A ticket found in both lists
// appears twice, once under each heading, and the two tiles open it in different ways.
void SupportTicketsScreen::rebuildLists()
{
    discardItems(listsLayout);
    const QPointer<SupportTicketsScreen> self(this);
    auto heading = [&](LanguageTexts::Text text, const QString& name) {
        auto* label = ownTexts->text(AppTheme::label(QString(), {16, 800, AppTheme::ink, 0}, listsBox), std::move(text));
        label->setObjectName(name);
        listsLayout->addWidget(label);
    };
    if (!phone.isEmpty()) {
        heading(bilingual(QStringLiteral("تذاكر الرقم المؤكد"), QStringLiteral("Verified number tickets")), QStringLiteral("phoneTicketsHeading"));
        // The whole summary goes into the tap handler by value, because openPhoneTicket needs the
        // access token it carries and the phone list may be replaced before the tap.
        for (const Json& summary : phone)
            listsLayout->addWidget(summaryTile(summary, "mark-chat-unread"_icon, [self, summary] {
                if (self)
                    ErrorHooks::detach(self->openPhoneTicket(summary));
            }, listsBox));
    }
    if (!own.isEmpty()) {
        heading(bilingual(QStringLiteral("تذاكرك المرتبطة بالحساب"), QStringLiteral("Tickets linked to your account")),
                QStringLiteral("ownTicketsHeading"));
        for (const Json& summary : own) {
            // Here the id is enough: openOwnedTicket looks the summary up again at the time of the
            // tap and so uses the newest list.
            const QString id = textOr(summary, "id");
            listsLayout->addWidget(summaryTile(summary, "chat"_icon, [self, id] {
                if (self)
                    ErrorHooks::detach(self->openOwnedTicket(id));
            }, listsBox));
        }
    }
    listsBox->setVisible(!phone.isEmpty() || !own.isEmpty());
}

QWidget* SupportTicketsScreen::summaryTile(const Json& summary, const QString& icon, std::function<void()> onTap, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("ticketTile"));
    card->setPadding(QMargins(16, 12, 16, 12));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new IconBadge(icon, AppTheme::primaryTeal, AppTheme::selectedFill, 40, 14, card));
    const std::optional<QString> title = textOf(summary, "title");
    // The service's title as it came; the program's own name of a ticket without one follows the language.
    auto* titleLabel = AppTheme::label(isBlank(title) ? QString() : *title, {15, 700, AppTheme::ink, 0}, card);
    // Only the replacement name is registered for language changes. A title from the service must
    // not be, or a change of language would overwrite it.
    if (isBlank(title))
        ownTexts->text(titleLabel, bilingual(QStringLiteral("تذكرة دعم"), QStringLiteral("Support ticket")));
    titleLabel->setObjectName(QStringLiteral("ticketTitle"));
    titleLabel->setWordWrap(true);
    // Room for two lines of wrapped text plus 4 pixels: a line spacing of 20 gives a limit of 44.
    // A longer title is cut off and does not stretch the tile.
    titleLabel->setMaximumHeight(QFontMetrics(titleLabel->font()).lineSpacing() * 2 + 4);
    row->addWidget(titleLabel, 1);
    auto* status = AppTheme::label(textOr(summary, "status"), {13, 700, AppTheme::mutedText, 0}, card);
    status->setObjectName(QStringLiteral("ticketStatus"));
    row->addWidget(status);
    card->contentLayout()->addLayout(row);
    card->setOnTap(std::move(onTap));
    return card;
}

// ---- Dialogs ----

QCoro::Task<void> SupportTicketsScreen::showError(ErrorValue error)
{
    const AppLocalizer texts = loc(this);
    AppAlertService::ErrorOptions options;
    options.title = texts.text(QStringLiteral("تعذر متابعة التذكرة"), QStringLiteral("Could not continue ticket"));
    co_await AppAlertService::showError(this, ErrorMessageService::sanitize(error), options);
}

QCoro::Task<void> SupportTicketsScreen::showSuccess(QString message)
{
    const AppLocalizer texts = loc(this);
    co_await AppAlertService::showSuccess(this, message, texts.text(QStringLiteral("تذاكر التواصل"), QStringLiteral("Support tickets")));
}

// ---- Intake ----

QCoro::Task<void> SupportTicketsScreen::load()
{
    LiveGuard self(this);
    std::optional<SessionUser> current;
    try {
        current = co_await AuthService().currentUser();
    } catch (...) {
        // A session that cannot be read is treated as a guest, so the forms still open and ask for
        // a name and number.
        current.reset();
    }
    if (!self)
        co_return;
    if (!page)
        buildFrame();
    // Starts from the number already known, so a failed contact request leaves the present contact
    // card in place.
    QString number = supportNumber;
    try {
        const ContactInfoService::Contact contact = co_await ContactInfoService::getContactInfo();
        number = ContactInfoService::supportWhatsapp(contact);
    } catch (...) {
    }
    if (!self)
        co_return;
    JsonRecords tickets;
    // Guests have no account list, so own becomes empty for them. A failed request also gives an
    // empty list, which replaces the earlier one without an error dialog.
    if (current) {
        try {
            const std::shared_ptr<ApiService> client = api;
            tickets = co_await client->getMySupportTickets();
        } catch (...) {
            tickets.clear();
        }
        if (!self)
            co_return;
        // The account's name and number replace what the fields hold, on later loads as well as
        // the first.
        nameField->setText(textOr(*current, "fullName"));
        whatsappField->setText(PhoneNumberService::localDisplay(textOf(*current, "whatsapp")));
    }
    // Still set only during the first load to get this far, so later loads leave the shell chrome
    // as it is.
    if (loading)
        page->setShellChromeEnabled(current.has_value());
    // The members change after the last await, with no suspension between them, so no refresh can
    // draw a new user beside an old list.
    user = current;
    own = tickets;
    supportNumber = number;
    loading = false;
    refreshView();
    emit loaded();
}

// Checks the form, asks for a ticket and moves to the code step. A duplicate leads to the tracking
// form instead, unless the reply carried a test code.
QCoro::Task<void> SupportTicketsScreen::start()
{
    const AppLocalizer texts = loc(this);
    LiveGuard self(this);
    // Lengths are counted without surrounding white space: a title of "  ab  " counts as 2 and is
    // refused, while "abc" passes. The request itself sends the text as typed.
    if (titleField->text().trimmed().size() < 3 || detailsField->text().trimmed().size() < 4) {
        co_await showError(texts.text(QStringLiteral("أدخل عنوان التذكرة وتفاصيل التواصل بوضوح."),
                                      QStringLiteral("Enter a clear ticket title and contact details.")));
        co_return;
    }
    if (!signedIn() && (nameField->text().trimmed().size() < 2 || whatsappField->text().trimmed().size() < 8)) {
        co_await showError(texts.text(QStringLiteral("أدخل الاسم ورقم واتساب للتواصل."),
                                      QStringLiteral("Enter your name and WhatsApp number for contact.")));
        co_return;
    }
    // Kept apart from the field because the reply may come without a number, and takeSentCode then
    // falls back on what was sent, not on what the field holds by that time.
    const QString typedWhatsapp = whatsappField->text();
    // The request holds its client, so closing the screen meanwhile frees nothing it still reads.
    std::function<QCoro::Task<Json>()> request = [client = api, name = nameField->text(), typedWhatsapp, code = dialCode,
                                                  title = titleField->text(), details = detailsField->text()] {
        return client->createSupportTicket(name, typedWhatsapp, code, title, details);
    };
    // A reply comes back with busy still set, so the rest of this method must end in
    // setBusy(false). With no reply, busyRequest has already shown the error and cleared the flag.
    const std::optional<Json> reply = co_await busyRequest(std::move(request));
    if (!self || !reply)
        co_return;
    // Must come before the duplicate check, which reads the debugCode set here.
    takeSentCode(*reply, typedWhatsapp);
    const std::optional<QString> message = textOf(*reply, "message");
    const Json* duplicate = json::find(*reply, "duplicateTicket");
    QString confirmation;
    // Only a real JSON true counts; a text "true" or a number is taken as an ordinary new ticket.
    if (duplicate && duplicate->is_boolean() && duplicate->get<bool>()) {
        tracking = true;
        // With a test code in the reply the pending id opens the code step at once. Without one
        // the id stays empty, so currentView gives the entry view and the customer asks for a code
        // through the tracking form.
        pendingTicketId = debugCode ? textOr(*reply, "ticketId") : QString();
        confirmation = message.value_or(loc(this).text(QStringLiteral("لديك تذكرة قائمة. تابع نفس التذكرة برقم واتساب و OTP."),
                                                   QStringLiteral("You already have an open ticket. Continue it using your WhatsApp number and OTP.")));
    } else {
        pendingTicketId = textOr(*reply, "ticketId");
        confirmation = message.value_or(codeSentText());
    }
    refreshView();
    co_await showSuccess(confirmation);
    if (!self)
        co_return;
    setBusy(false);
}

// Asks for a code by phone number alone, so it works for guests and signed-in customers alike.
// Success leads to the code step, and verify then fills the phone list.
QCoro::Task<void> SupportTicketsScreen::requestTrackingOtp()
{
    const AppLocalizer texts = loc(this);
    LiveGuard self(this);
    const QString typed = whatsappField->text();
    if (typed.trimmed().size() < 8) {
        co_await showError(texts.text(QStringLiteral("أدخل رقم واتساب الذي تم فتح التذاكر عليه."),
                                      QStringLiteral("Enter the WhatsApp number used to open the tickets.")));
        co_return;
    }
    std::function<QCoro::Task<Json>()> request = [client = api, typed, code = dialCode] {
        return client->requestSupportTicketPhoneAccess(typed, code);
    };
    const std::optional<Json> reply = co_await busyRequest(std::move(request));
    if (!self || !reply)
        co_return;
    takeSentCode(*reply, typed);
    // This flag both shows the code step and tells verify to ask for the tickets of a number, not
    // for one ticket.
    phoneAccessPending = true;
    // The tickets of an earlier verified number are dropped, so they do not stand under the
    // heading while another number is being confirmed.
    phone.clear();
    refreshView();
    co_await showSuccess(textOf(*reply, "message").value_or(codeSentText()));
    if (!self)
        co_return;
    setBusy(false);
}

// Serves both code flows. The reply gives either a list of tickets, each opened later with its own
// token, or one ticket with the token that the chat's requests use.
QCoro::Task<void> SupportTicketsScreen::verify()
{
    const AppLocalizer texts = loc(this);
    LiveGuard self(this);
    const QString code = otpField->text();
    if (code.trimmed().size() < 4) {
        co_await showError(texts.text(QStringLiteral("أدخل رمز التحقق."), QStringLiteral("Enter the verification code.")));
        co_return;
    }
    // The flow is fixed before the request and used again after it, so the reply is read in the
    // shape that was asked for even if the member changes meanwhile.
    const bool phoneAccess = phoneAccessPending;
    // Everything the request needs is copied in and this is not captured, so the call can finish
    // after the screen has closed.
    std::function<QCoro::Task<Json>()> request = [client = api, code, phoneAccess, whatsapp = pendingWhatsapp,
                                                  ticketId = pendingTicketId, dial = dialCode] {
        return verifyRequest(client, code, phoneAccess, whatsapp, ticketId, dial);
    };
    const std::optional<Json> reply = co_await busyRequest(std::move(request));
    if (!self || !reply)
        co_return;
    if (phoneAccess) {
        phone = recordsOf(*reply, "tickets");
        phoneAccessPending = false;
        pendingWhatsapp.clear();
    } else {
        token = textOr(*reply, "accessToken");
        // This cannot fail here: verifyRequest has already put the same reply through ticketOf,
        // where a failure still reaches the error dialog.
        ticketValue = ticketOf(*reply);
        // Marks a new opening, so an answer still on its way for an earlier ticket is not written
        // over this one.
        ++opening;
        pendingTicketId.clear();
    }
    otpField->setText(QString());
    debugCode.reset();
    refreshView();
    co_await showSuccess(textOf(*reply, "message").value_or(loc(this).text(QStringLiteral("تم فتح الشات."), QStringLiteral("The chat was opened."))));
    if (!self)
        co_return;
    // Fetches the lists again after the verification. Busy is still set, so notices do not start a
    // second load beside it.
    co_await load();
    if (!self)
        co_return;
    chatRoute.show();
    setBusy(false);
}

QCoro::Task<Json> SupportTicketsScreen::verifyRequest(std::shared_ptr<ApiService> client, QString code, bool phoneAccess,
                                                      QString whatsapp, QString ticketId, QString dialCode)
{
    if (phoneAccess)
        co_return co_await client->verifySupportTicketPhoneAccess(whatsapp, code, dialCode);
    // The ticket is checked inside the request, so a reply without one counts as a failed request:
    // busyRequest shows the error, and the pending id and code step stay for another try.
    Json reply = co_await client->verifySupportTicket(code, ticketId);
    // A verification without its ticket takes nothing over.
    ticketOf(reply);
    co_return reply;
}

// Runs one request with the screen marked busy. On success it returns the reply and leaves busy
// set for the caller to clear; on failure it shows the error, clears busy and returns none. None
// also means that the screen has closed, so callers test their own guard too.
QCoro::Task<std::optional<Json>> SupportTicketsScreen::busyRequest(std::function<QCoro::Task<Json>()> request)
{
    LiveGuard self(this);
    setBusy(true);
    std::optional<Json> reply;
    // C++ does not allow co_await inside a catch block, so the exception is kept here and the
    // dialog is shown after the handler. The other request methods do the same.
    std::exception_ptr failure;
    try {
        reply = co_await request();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (reply)
        co_return reply;
    co_await showError(failure);
    if (self)
        setBusy(false);
    co_return std::nullopt;
}

// Remembers where the code was sent. The number in the reply is preferred over the typed one, and
// a reply without a test code clears the code left by an earlier request.
void SupportTicketsScreen::takeSentCode(const Json& reply, const QString& typedWhatsapp)
{
    const std::optional<QString> replyWhatsapp = textOf(reply, "whatsapp");
    pendingWhatsapp = PhoneNumberService::localDisplay(replyWhatsapp ? replyWhatsapp : std::optional(typedWhatsapp.trimmed()));
    debugCode = textOf(reply, "debugOtpCode");
}

QString SupportTicketsScreen::codeSentText() const
{
    return loc(this).text(QStringLiteral("تم إرسال الرمز."), QStringLiteral("The code was sent."));
}

// Finds the summary by id among the account's tickets. If the list has changed and the id is gone,
// a bare summary with that id and blank texts still lets the full ticket be fetched.
QCoro::Task<void> SupportTicketsScreen::openOwnedTicket(QString id)
{
    Json summary = Json{{"id", id.toStdString()}, {"title", ""}, {"status", ""}};
    for (const Json& item : own)
        if (textOr(item, "id") == id) {
            summary = item;
            break;
        }
    // Account tickets go with an empty token, while a phone ticket must bring the token from its
    // summary.
    return openWithSummary(summary, QString());
}

QCoro::Task<void> SupportTicketsScreen::openPhoneTicket(Json summary)
{
    const AppLocalizer texts = loc(this);
    LiveGuard self(this);
    const QString id = textOr(summary, "id");
    const QString ticketToken = textOr(summary, "accessToken");
    // Both parts are needed to fetch a ticket found by number; without them nothing is opened and
    // the present ticket stays as it is.
    if (id.isEmpty() || ticketToken.isEmpty()) {
        co_await showError(texts.text(QStringLiteral("تعذر فتح التذكرة، أعد التحقق من الرقم."),
                                      QStringLiteral("Could not open the ticket. Verify the number again.")));
        co_return;
    }
    co_await openWithSummary(summary, ticketToken);
}

// Shows the chat at once with the summary and replaces it with the full ticket when that arrives.
// If the fetch fails, the summary stays in place after the error.
QCoro::Task<void> SupportTicketsScreen::openWithSummary(Json summary, QString ticketToken)
{
    LiveGuard self(this);
    const QString id = textOr(summary, "id");
    ticketValue = summary;
    token = ticketToken;
    ticketLoading = true;
    // Suppose this makes the counter 5. Closing the chat makes it 6, so an answer that arrives
    // afterwards finds 5 against 6 and is dropped, without touching the ticket or showing an
    // error.
    const quint64 mine = ++opening;
    refreshView();
    chatRoute.show();
    std::optional<Json> fetched;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        fetched = ticketOf(co_await client->getSupportTicket(id, ticketToken));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Applied only while this opening is still the open ticket.
    if (mine == opening) {
        if (fetched) {
            ticketValue = fetched;
            token = ticketToken;
            ticketLoading = false;
            refreshChatRoute();
        } else {
            co_await showError(failure);
            if (!self)
                co_return;
        }
        // Compared again because the error dialog was awaited, and the customer may have closed
        // this ticket or opened another in the meantime.
        if (mine == opening)
            ticketLoading = false;
    }
    refreshView();
    refreshChatRoute();
}

// The page and the chat both depend on busy, so the flag is changed through here and both are
// redrawn.
void SupportTicketsScreen::setBusy(bool value)
{
    busy = value;
    refreshView();
    refreshChatRoute();
}

// ---- Chat ----

void SupportTicketsScreen::chatClosed()
{
    // Clears the ticket and its token together and raises the counter, so requests still running
    // for this chat cannot bring it back. With no open ticket, the next notice reloads the lists.
    ticketValue.reset();
    token.clear();
    ++opening;
    refreshView();
}

void SupportTicketsScreen::refreshChatRoute() { chatRoute.rebuild(); }

void SupportTicketsScreen::onRefreshTick()
{
    // The timer refresh is silent and is skipped while an action runs, since sending and uploading
    // fetch the ticket themselves when they succeed.
    if (chatRoute.isOpen() && ticketValue && !textOr(*ticketValue, "id").isEmpty() && !busy)
        ErrorHooks::detach(refreshTicket(true));
}

// The chat's text is kept here, and sendMessage reads it from this member, so the composer must
// report its changes through this method.
void SupportTicketsScreen::setChatComposerText(const QString& text)
{
    composerText = text;
    refreshChatRoute();
}

void SupportTicketsScreen::chatRefresh() { ErrorHooks::detach(refreshTicket(false)); }
void SupportTicketsScreen::chatSend() { ErrorHooks::detach(sendMessage()); }
void SupportTicketsScreen::chatUpload() { ErrorHooks::detach(upload()); }
void SupportTicketsScreen::chatOpenAttachment(Json attachment) { ErrorHooks::detach(openAttachment(std::move(attachment))); }

// Fetches the open ticket again. A silent refresh, used by the timer and by notices, shows neither
// a loading state nor an error; the other kind shows both.
QCoro::Task<void> SupportTicketsScreen::refreshTicket(bool silent)
{
    LiveGuard self(this);
    const QString id = ticketValue ? textOr(*ticketValue, "id") : QString();
    if (id.isEmpty())
        co_return;
    // Read without raising it: a refresh belongs to the opening already under way, whereas
    // openWithSummary starts a new one.
    const quint64 mine = opening;
    if (!silent) {
        ticketLoading = true;
        refreshChatRoute();
    }
    std::optional<Json> fetched;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        fetched = ticketOf(co_await client->getSupportTicket(id, token));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // An answer counts only for the ticket it was asked for, while that opening lasts.
    const bool current = mine == opening;
    // An answer for a ticket that was closed or replaced is dropped, and so is its failure, so the
    // customer gets no error about a chat already left.
    if (fetched && current) {
        ticketValue = fetched;
        // The mark is cleared when the customer can see the result: the chat is open, or the
        // refresh was asked for. A silent refresh behind a closed chat keeps it.
        if (chatRoute.isOpen() || !silent)
            newMessage = false;
        ticketLoading = false;
    } else if (failure && !silent && current) {
        co_await showError(failure);
        if (!self)
            co_return;
    }
    if (!silent && mine == opening)
        ticketLoading = false;
    refreshView();
    refreshChatRoute();
}

// Sends the composer's text as typed, though a text of white space alone is ignored. The ticket is
// then fetched again, which brings the new message into the chat.
QCoro::Task<void> SupportTicketsScreen::sendMessage()
{
    LiveGuard self(this);
    const QString id = ticketValue ? textOr(*ticketValue, "id") : QString();
    const QString text = composerText;
    if (id.isEmpty() || text.trimmed().isEmpty())
        co_return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        co_await client->sendSupportTicketMessage(id, text, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        // Cleared only once the service has accepted the message, so after a failure the text is
        // still there to send again.
        composerText.clear();
        refreshChatRoute();
        co_await refreshTicket(false);
    } else {
        co_await showError(failure);
    }
    if (!self)
        co_return;
    setBusy(false);
}

QCoro::Task<void> SupportTicketsScreen::upload()
{
    LiveGuard self(this);
    const std::optional<platform::PickedFile> file = co_await pickAttachmentFile();
    if (!self)
        co_return;
    // The ticket is read after the file has been chosen, because the chat may have been closed
    // while the picker was open; the upload then ends quietly.
    const QString id = ticketValue ? textOr(*ticketValue, "id") : QString();
    // A cancelled choice and an empty file both end here, before busy is set, so there is nothing
    // to undo.
    if (id.isEmpty() || !file || file->bytes.isEmpty())
        co_return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        co_await client->uploadSupportTicketAttachment(file->bytes, file->name, id, token, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure)
        co_await refreshTicket(false);
    else
        co_await showError(failure);
    if (!self)
        co_return;
    setBusy(false);
}

// Takes the attachment by value, so a refresh that replaces the ticket's JSON during the await
// leaves this copy intact.
QCoro::Task<void> SupportTicketsScreen::openAttachment(Json attachment)
{
    LiveGuard self(this);
    const QString id = ticketValue ? textOr(*ticketValue, "id") : QString();
    const QString attachmentId = textOr(attachment, "id");
    if (id.isEmpty() || attachmentId.isEmpty())
        co_return;
    setBusy(true);
    std::exception_ptr failure;
    bool saved = false;
    try {
        saved = co_await presentAttachment(this, api, attachment, id, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // There are three outcomes: a failure shows its error, a saved file shows the confirmation,
    // and a false result without an exception shows nothing.
    if (failure)
        co_await showError(failure);
    else if (saved)
        co_await showSuccess(loc(this).text(QStringLiteral("تم تجهيز الملف للفتح أو التحميل من جهازك."),
                                        QStringLiteral("The file is ready to open or download from your device.")));
    if (!self)
        co_return;
    setBusy(false);
}

void SupportTicketsScreen::handleTicketNotification(const Json& notice)
{
    // Notices that arrive during an action are dropped, not queued.
    if (busy)
        return;
    const QString noticeId = noticeTicketId(notice);
    const QString openId = ticketValue ? textOr(*ticketValue, "id") : QString();
    // A notice about the open ticket refreshes it silently, and one that arrives with no ticket
    // open reloads the lists. While a ticket is open, a notice about a different one changes
    // nothing.
    if (!openId.isEmpty() && openId == noticeId) {
        // Marks a new message only when the chat is not on view. This must be set before the
        // redraws below so that they show it.
        newMessage = !chatRoute.isOpen();
        refreshView();
        refreshChatRoute();
        ErrorHooks::detach(refreshTicket(true));
    } else if (openId.isEmpty()) {
        ErrorHooks::detach(load());
    }
}

} // namespace pelvora
