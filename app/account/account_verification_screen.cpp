/*
 * Lets a user send two pictures, personal details and a wanted role for account verification, and
 * shows how the last request stands. The constructor builds the widgets once; after that refresh()
 * alone turns state into what is seen, so code that changes the loaded answer, the role, a picture
 * slot or a flag calls it afterwards, while edits to the checked text fields reach it through
 * textChanged. loadStatus() fills that state from the service, and submit() checks the form, sends
 * it and loads again. An approved answer leaves the spinner up and leads off the page through the
 * navigator. The coroutines hold a LiveGuard, because the screen may be destroyed while they wait.
 */
#include "app/account/account_verification_screen.h"

#include "app/account/account_settings_controller.h"
#include "app/account/verification_image.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/base/async.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/choice_dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/split_row.h"
#include "app/core/widgets/spinner.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace pelvora {

namespace {

// Puts the screen's prefix before a short number, so key("004") gives
// "screens_account_verification_screen.004". Keys shared with other screens, such as
// "shared.role_basic", are written out in full and must not pass through here.
QString key(const char* number) { return QStringLiteral("screens_account_verification_screen.") + QLatin1String(number); }
// Gives an empty string where qtext finds no text, so callers test isEmpty() and need no separate
// case for a missing entry.
QString textOf(const Json& map, const char* name) { return json::qtext(json::find(map, name)).value_or(QString()); }

// The constant data behind one role choice. `value` is what is compared with the service's answer
// and sent back by submit(); the two keys are translated only when shown, so they follow the
// language.
struct Role {
    const char* value;
    const char* labelKey;
    const char* noteKey;
    const char* icon;
};
// The order matters twice: roleOf() falls back to index 1, and refresh() pairs roles[i] with
// roleButtons[i]. A new entry also needs the array size raised and, to survive a reload, a place
// in the check that loadStatus() makes on requestedRole.
const std::array<Role, 3> roles{{{"basic", "shared.role_basic", "account_verification.basic_member_note", "person"},
                                 {"verified_member", "shared.role_verified_member", "account_verification.verified_member_note", "storefront"},
                                 {"driver", "shared.role_driver", "account_verification.delivery_driver_note", "location"}}};

const Role& roleOf(const QString& value)
{
    // A linear search by exact, case-sensitive text: "driver" finds the third entry, while
    // "Driver" or an empty string finds none and takes the fallback below.
    for (const Role& role : roles)
        if (value == QLatin1String(role.value))
            return role;
    // The fallback is verified_member, the same role loadStatus() picks for a request it does not
    // recognise. The reference points into the constant array, so it stays valid for the whole
    // run.
    return roles[1];
}

// The map under `name`; absent or null count as empty, any other kind fails the load.
Json mapOf(const Json& parent, const char* name)
{
    const Json* value = json::find(parent, name);
    if (!json::hasValue(value))
        return Json::object();
    // The exception is caught inside loadStatus(), which ends the load without taking over any
    // part of the answer.
    if (!value->is_object())
        throw std::runtime_error(std::string("Unexpected verification answer: ") + name);
    return *value;
}

} // namespace

// The order counts: build() registers its texts with ownTexts, so that object must exist first,
// and the callback runs refresh(), which uses widgets that build() creates.
AccountVerificationScreen::AccountVerificationScreen(QWidget* parent) : AccountPage(parent)
{
    setObjectName(QStringLiteral("accountVerificationScreen"));
    useReadingOrderFocus(this);
    ownTexts = new LanguageTexts(this);
    build();
    // The texts that depend on the state are set with it, and again on a change of language.
    ownTexts->alsoOnChange([this](const AppLocalizer&) { refresh(); });
}

QWidget* AccountVerificationScreen::create(const QVariantMap&) { return new AccountVerificationScreen; }

// Reads the loaded answer anew at each call, so there is no second copy to keep in step. Before
// the first successful load, or when the answer carries no status, the result is "unverified",
// which refresh() draws with its neutral title, text and icon.
QString AccountVerificationScreen::status() const
{
    const QString value = verification ? textOf(*verification, "status") : QString();
    return value.isEmpty() ? QStringLiteral("unverified") : value;
}

// Counts the words between runs of white space: "A B  C D" has four and passes, "A B C" has three
// and fails. More than four pass as well, and blank text counts as zero.
bool AccountVerificationScreen::hasFourPartFullName(const QString& name)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return name.trimmed().split(spaces, Qt::SkipEmptyParts).size() >= 4;
}

// Accepts an ISO date with or without a time after it, since the field may hold a loaded value as
// well as a picked one. "2001-02-03" passes; "2001-02-30" fails because no such day exists, and so
// does empty text.
bool AccountVerificationScreen::hasValidBirthDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    return QDate::fromString(trimmed, Qt::ISODate).isValid() || QDateTime::fromString(trimmed, Qt::ISODate).isValid();
}

// Worked out from the current inputs at each call, in the order the checklist shows them. The
// third value flags an item: after a rejection both pictures are flagged even when filled, but
// refresh() looks at the flag only while the item is incomplete, so a newly chosen picture still
// shows as done.
QList<AccountVerificationScreen::Requirement> AccountVerificationScreen::requirements() const
{
    const bool rejected = status() == QLatin1String("rejected");
    const bool name = hasFourPartFullName(nameField.input->text());
    const bool id = !nationalIdField.input->text().trimmed().isEmpty();
    const bool date = hasValidBirthDate(birthDateField.input->text());
    return {{key("118"), identitySlot.filled(), rejected || !identitySlot.filled()},
            {key("119"), selfieSlot.filled(), rejected || !selfieSlot.filled()},
            {key("032"), name, !name},
            {key("120"), id, !id},
            {key("121"), date, !date}};
}

// ---- Loading and submitting ----

QCoro::Task<void> AccountVerificationScreen::loadStatus()
{
    LiveGuard self(this);
    try {
        // The local copy of the shared pointer lives in the coroutine's frame, so the service
        // object outlasts the request even if the screen is destroyed meanwhile.
        const std::shared_ptr<ApiService> client = api;
        const Json answer = co_await client->getVerificationStatus();
        if (!self)
            co_return;
        // Both maps are checked before any member is assigned. An answer of the wrong shape
        // therefore throws while the earlier state is still whole.
        Json loaded = mapOf(answer, "verification");
        const Json latest = mapOf(loaded, "latestRequest");
        const QString requested = textOf(latest, "requestedRole");
        // Must come before the next line, because status() reads this member. The role and
        // `loading` are also set before the fields are filled: each setText() that changes a
        // checked field runs refresh() at once, and that call should see the new state.
        verification = loaded;
        approved = status() == QLatin1String("approved");
        role = requested == QLatin1String("driver") || requested == QLatin1String("basic") ? requested : QStringLiteral("verified_member");
        loading = false;
        for (const auto& [name, field] : {std::pair{"fullName", nameField}, std::pair{"nationalId", nationalIdField},
                                          std::pair{"birthDate", birthDateField}}) {
            // Only values the service really has replace the inputs. An empty one leaves what the
            // user typed, which matters when the status is loaded again after a submission.
            const QString value = textOf(loaded, name);
            if (!value.isEmpty())
                field.input->setText(value);
        }
        // Leaving waits for the next turn of the event loop, so this load can finish its count and
        // refresh first. With `this` as the context object, the call is dropped if the screen is
        // gone by then.
        if (approved)
            QTimer::singleShot(0, this, [this] { returnAfterApproval(); });
    } catch (...) {
        if (!self)
            co_return;
        // A failed load shows no message: the form opens with whatever state was there before,
        // which on a first load means "unverified" and empty inputs.
        loading = false;
    }
    ++loadsDone;
    refresh();
}

void AccountVerificationScreen::returnAfterApproval()
{
    Navigator* navigator = navigatorOf(this);
    if (!navigator)
        return;
    // Goes back to the page that opened this one. Where there is nothing to go back to, the
    // account settings take this page's place, so the approved screen does not stay beneath them.
    if (navigator->canPop())
        navigator->pop();
    else
        navigator->pushReplacement(QStringLiteral("/account-settings"));
}

QCoro::Task<void> AccountVerificationScreen::submit()
{
    // Stops a second press while a request is under way, and any submission once the loaded status
    // is approved.
    if (approved || submitting)
        co_return;
    LiveGuard self(this);
    const AppLocalizer words = loc(this);
    const QString name = nameField.input->text().trimmed();
    const QString nationalId = nationalIdField.input->text().trimmed();
    const QString birthDate = birthDateField.input->text().trimmed();
    std::optional<QString> missing;
    // The first failing check decides the message, and blanks come first. With both pictures, a
    // number and a date present, the name "A B" passes this test and stops at the four-part one;
    // an empty name already stops here.
    if (!identitySlot.filled() || !selfieSlot.filled() || name.isEmpty() || nationalId.isEmpty() || birthDate.isEmpty())
        missing = words.tr(key("016"));
    else if (!hasFourPartFullName(name))
        missing = words.tr(key("031"));
    else if (!hasValidBirthDate(birthDate))
        missing = words.tr(key("026"));
    if (missing) {
        co_await account::showFailure(QPointer<QWidget>(this), *missing, words.tr(key("001")), false);
        co_return;
    }
    submitting = true;
    refresh();
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and its
    // dialog is shown after the handler has ended.
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiService> client = api;
        co_await client->submitVerification(identitySlot.dataUri, selfieSlot.dataUri, name, nationalId, birthDate, role,
                                        notesField.input->text().trimmed());
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before any member is touched, since the screen may have been destroyed during
    // the request. After it, `submitting` is cleared for success and failure alike, so the button
    // works again in both cases.
    if (!self)
        co_return;
    submitting = false;
    refresh();
    // Worded now: the language may have changed while the request was under way.
    if (failure) {
        co_await account::showFailure(QPointer<QWidget>(this), ErrorValue(failure), loc(this).tr(key("003")));
        co_return;
    }
    // The new status is loaded only once the success message has finished, and the guard is asked
    // again because the screen can go away while that message is open.
    co_await AppAlertService::showSuccess(QPointer<QWidget>(this), loc(this).tr(key("017")), loc(this).tr(key("002")));
    if (self)
        co_await loadStatus();
}

// ---- Images ----

QCoro::Task<void> AccountVerificationScreen::pickImage(bool identity)
{
    LiveGuard self(this);
    const std::optional<platform::PickedFile> picked =
        co_await platform::Platform::fileSelector().pickFile(platform::imageFileExtensions());
    // A cancelled dialog and an empty file both end quietly, leaving the slot as it was.
    if (!self || !picked || picked->bytes.isEmpty())
        co_return;
    const AppLocalizer words = loc(this);
    // The size of the picked file is tested before it is decoded, which spares the UI thread the
    // work on a file that would be refused anyway.
    if (VerificationImage::tooLarge(picked->bytes.size())) {
        co_await account::showFailure(QPointer<QWidget>(this), words.tr(key("030")), words.tr(key("003")), false);
        co_return;
    }
    // Decoding, resizing and encoding run here, on the UI thread, inside the pick.
    const std::optional<PreparedVerificationImage> prepared = VerificationImage::prepare(picked->bytes);
    if (!prepared) {
        co_await account::showFailure(QPointer<QWidget>(this), words.tr(key("029")), words.tr(key("003")), false);
        co_return;
    }
    // The slot is written only after every check has passed, so a refused file keeps the earlier
    // picture. Its three parts change together: the data URI is what submit() sends, the bytes
    // feed the thumbnail, and the caption gives the picked name with the prepared size, not that
    // of the original file.
    Slot& target = identity ? identitySlot : selfieSlot;
    target.dataUri = prepared->dataUri;
    target.caption = picked->name + QStringLiteral(" - ") + VerificationImage::formatBytes(prepared->bytes.size());
    target.bytes = prepared->bytes;
    refresh();
}

// Assigning a fresh Slot drops the data URI, caption and bytes together; the refresh then turns
// the tile back to the camera icon and hides its delete button.
void AccountVerificationScreen::clearPickedImage(bool identity)
{
    (identity ? identitySlot : selfieSlot) = Slot{};
    refresh();
}

QCoro::Task<void> AccountVerificationScreen::pickBirthDate()
{
    LiveGuard self(this);
    const choice_dialogs::DateChoice choice = account::birthDateChoice();
    const std::optional<QDate> picked = co_await choice_dialogs::pickDate(QPointer<QWidget>(this), choice);
    if (!self || !picked)
        co_return;
    // Changing the text fires textChanged, so refresh() runs without a call here. Picking the date
    // that is already shown changes nothing and fires nothing.
    birthDateField.input->setText(AccountSettingsController::dateText(*picked));
}

void AccountVerificationScreen::setRequestedRole(const QString& value)
{
    // Passing the value through roleOf() keeps `role` to one of the three known values; an unknown
    // one becomes verified_member.
    role = roleOf(value).value;
    refresh();
}

// ---- Building ----

void AccountVerificationScreen::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    ownTexts->set(page, &PageScaffold::setTitle, account::words(key("004")));
    root->addWidget(page);
    views = new QStackedWidget;
    auto* waiting = new QWidget;
    auto* waitingColumn = new QVBoxLayout(waiting);
    waitingColumn->addWidget(new PelveraSpinner(32, 3.0, waiting), 0, Qt::AlignCenter);
    // The spinner must be added first and the form second, because refresh() selects them as
    // indexes 0 and 1.
    views->addWidget(waiting);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* header = new PelveraCard(column);
    header->setColor(AppTheme::ink);
    header->setPadding(QMargins(22, 22, 22, 22));
    SplitRow::Options beside;
    beside.minWidthBeside = 680;
    beside.shares = {0, 1};
    beside.measured = header;
    beside.stackAtLeadingEdge = true;
    auto* headerRow = new SplitRow(new IconTile("verified-user"_icon, 48, Qt::white),
                                   ownTexts->text(AppTheme::label(QString(), {22, 800, Qt::white, 1.3}), account::words(key("005"))),
                                   beside, header);
    headerRow->setObjectName(QStringLiteral("headerRow"));
    header->contentLayout()->addWidget(headerRow);
    layout->addWidget(header);

    auto* statusCard = new PelveraCard(column);
    statusCard->setObjectName(QStringLiteral("statusCard"));
    statusCard->setPadding(QMargins(20, 20, 20, 20));
    auto* statusTexts = new QWidget;
    auto* statusColumn = new QVBoxLayout(statusTexts);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(6);
    statusTitle = account::heading(QString(), statusTexts, "statusTitle");
    statusText = wrappedLabel(QString(), AppTheme::body(), Qt::AlignLeading, statusTexts);
    statusText->setObjectName(QStringLiteral("statusText"));
    roleLine = wrappedLabel(QString(), AppTheme::mutedLabel(), Qt::AlignLeading, statusTexts);
    roleLine->setObjectName(QStringLiteral("roleLine"));
    for (QWidget* widget : {static_cast<QWidget*>(statusTitle), static_cast<QWidget*>(statusText), static_cast<QWidget*>(roleLine)})
        statusColumn->addWidget(widget);
    statusIcon = new IconBadge("info"_icon, AppTheme::primaryTeal, AppTheme::withAlpha(AppTheme::primaryTeal, 0.12), 52, 18);
    statusIcon->setObjectName(QStringLiteral("statusIcon"));
    // The options made for the header row are used again: the shares and the leading-edge stacking
    // stay, while the threshold drops from 680 to 640 and the width is now measured on the status
    // card.
    beside.minWidthBeside = 640;
    beside.measured = statusCard;
    auto* statusRow = new SplitRow(statusIcon, statusTexts, beside, statusCard);
    statusRow->setObjectName(QStringLiteral("statusRow"));
    statusCard->contentLayout()->addWidget(statusRow);
    reasonBox = new QWidget(statusCard);
    reasonBox->setObjectName(QStringLiteral("reasonBox"));
    auto* reasonColumn = new QVBoxLayout(reasonBox);
    reasonColumn->addWidget(ownTexts->text(AppTheme::label(QString(), AppTheme::sectionTitle(), reasonBox),
                                           account::words(QStringLiteral("account_verification.rejection_reason_label"))));
    reasonText = wrappedLabel(QString(), AppTheme::body(), Qt::AlignLeading, reasonBox);
    reasonColumn->addWidget(reasonText);
    statusCard->contentLayout()->addWidget(reasonBox);
    layout->addWidget(statusCard);

    auto* upload = new PelveraCard(column);
    upload->setPadding(QMargins(20, 20, 20, 20));
    QVBoxLayout* uploadColumn = upload->contentLayout();
    uploadColumn->setSpacing(12);
    uploadColumn->addWidget(account::heading(ownTexts, account::words(key("009")), upload));
    auto* hints = new WrappingButtonRow(Qt::AlignLeading, 8, upload);
    for (const LanguageTexts::Text& hint : {account::words(key("122")), account::words(key("123")),
                                       LanguageTexts::Text([](const AppLocalizer&) { return QStringLiteral("JPG / PNG / WEBP"); }),
                                       account::words(key("124"))})
        hints->addButton(ownTexts->text(AppTheme::label(QString(), AppTheme::caption(), upload), hint));
    uploadColumn->addWidget(hints);
    checklistHeading = account::heading(QString(), upload, "checklistHeading");
    uploadColumn->addWidget(checklistHeading);
    // Left empty here; refresh() puts in one row per requirement and replaces them all each time.
    checklist = new QVBoxLayout;
    checklist->setSpacing(8);
    uploadColumn->addLayout(checklist);
    uploadColumn->addWidget(ownTexts->text(AppTheme::label(QString(), AppTheme::sectionTitle(), upload),
                                           account::words(QStringLiteral("account_verification.post_verification_role"))));
    QList<QWidget*> roleChoices;
    for (const Role& item : roles) {
        auto* button = ownTexts->set(new PelveraButton(QString(), upload), &PelveraButton::setLabel,
                                     account::words(QLatin1String(item.labelKey)));
        button->setObjectName(QStringLiteral("role:") + QLatin1String(item.value));
        button->setButtonIcon(QString::fromLatin1(item.icon));
        button->setButtonHeight(44);
        // The lambda keeps its own copy of the value, as it runs long after this loop has ended.
        const QString value = QLatin1String(item.value);
        button->setOnPressed([this, value] { setRequestedRole(value); });
        roleButtons.append(button);
        roleChoices.append(button);
    }
    // Wide, a segmented row; narrow, stacked choice cards where the chosen one carries a check.
    SplitRow::Options roleSplit;
    roleSplit.minWidthBeside = 520;
    roleSplit.spacing = 8;
    roleSplit.measured = upload;
    roleRow = new SplitRow(roleChoices, roleSplit, upload);
    roleRow->setObjectName(QStringLiteral("roleChoice"));
    // The chosen button's icon depends on whether the row is side by side or stacked, so a change
    // of arrangement needs a refresh even though no state has changed.
    connect(roleRow, &SplitRow::arrangementChanged, this, [this] { refresh(); });
    uploadColumn->addWidget(roleRow);
    roleNote = wrappedLabel(QString(), AppTheme::body(), Qt::AlignLeading, upload);
    roleNote->setObjectName(QStringLiteral("roleNote"));
    uploadColumn->addWidget(roleNote);

    nameField = account::field(ownTexts, account::words(key("033")), "person"_icon, "fullNameField", upload);
    uploadColumn->addWidget(nameField.box);
    uploadColumn->addWidget(ownTexts->text(AppTheme::label(QString(), AppTheme::caption(), upload), account::words(key("034"))));
    connect(nameField.input, &QLineEdit::textChanged, this, [this] { refresh(); });

    // Builds one picture tile and is called only inside build(), so it may capture locals by
    // reference. The handlers within it live on with their widgets and therefore copy `identity`.
    // Both tiles use the same child object names, which refresh() searches for tile by tile; it
    // uses the results without a null check, so a name must be changed in both places.
    const auto picker = [&](bool identity, const char* labelKey, const char* objectName) {
        auto* tile = new PelveraCard(upload);
        tile->setObjectName(QLatin1String(objectName));
        auto* row = new QHBoxLayout;
        auto* thumb = new QLabel(tile);
        thumb->setObjectName(QStringLiteral("thumbnail"));
        thumb->setFixedSize(58, 58);
        thumb->setAlignment(Qt::AlignCenter);
        row->addWidget(thumb);
        auto* labels = new QVBoxLayout;
        QLabel* label = ownTexts->text(AppTheme::label(QString(), AppTheme::sectionTitle(), tile), account::words(key(labelKey)));
        label->setObjectName(QStringLiteral("pickerLabel"));
        labels->addWidget(label);
        QLabel* caption = AppTheme::label(QString(), AppTheme::caption(), tile);
        caption->setObjectName(QStringLiteral("caption"));
        labels->addWidget(caption);
        row->addLayout(labels, 1);
        auto* choose = new PelveraButton(QString(), tile);
        choose->setObjectName(QStringLiteral("pickButton"));
        choose->setOutlined(true);
        choose->setButtonHeight(40);
        // The press handler cannot wait for a coroutine, so the task is detached and runs on by
        // itself; pickImage() reports its own failures.
        choose->setOnPressed([this, identity] { detach(pickImage(identity)); });
        row->addWidget(choose);
        auto* remove = new QToolButton(tile);
        remove->setObjectName(QStringLiteral("deleteImage"));
        ownTexts->set(remove, &QToolButton::setToolTip, account::words(key("125")));
        remove->setIcon(icons().icon("delete"_icon, AppTheme::danger));
        connect(remove, &QToolButton::clicked, this, [this, identity] { clearPickedImage(identity); });
        row->addWidget(remove);
        tile->contentLayout()->addLayout(row);
        uploadColumn->addWidget(tile);
        return tile;
    };
    identityTile = picker(true, "010", "identityPicker");
    selfieTile = picker(false, "011", "selfiePicker");

    nationalIdField = account::field(ownTexts, account::words(key("024")), "credit-card"_icon, "nationalIdField", upload);
    // This only suggests a digit keyboard to input methods and does not filter the text; the form
    // itself asks just that the field is not blank.
    nationalIdField.input->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(nationalIdField.input, &QLineEdit::textChanged, this, [this] { refresh(); });
    uploadColumn->addWidget(nationalIdField.box);
    birthDateField = account::field(ownTexts, account::words(key("025")), "calendar"_icon, "birthDateField", upload);
    // Typing is blocked, but setText() still works, so the date comes from the calendar action or
    // from a loaded answer.
    birthDateField.input->setReadOnly(true);
    connect(birthDateField.input, &QLineEdit::textChanged, this, [this] { refresh(); });
    QAction* pick = birthDateField.input->addAction(icons().icon("calendar"_icon, AppTheme::primaryTeal), QLineEdit::TrailingPosition);
    connect(pick, &QAction::triggered, this, [this] { detach(pickBirthDate()); });
    uploadColumn->addWidget(birthDateField.box);
    notesField = account::field(ownTexts, account::words(key("012")), "document"_icon, "notesField", upload);
    uploadColumn->addWidget(notesField.box);
    rejectedLine = ownTexts->text(wrappedLabel(QString(), {14, 700, AppTheme::danger, 1.4}, Qt::AlignLeading, upload),
                                  account::words(key("023")));
    rejectedLine->setObjectName(QStringLiteral("rejectedLine"));
    uploadColumn->addWidget(rejectedLine);
    submitButton = ownTexts->set(new PelveraButton(QString(), upload), &PelveraButton::setLabel, account::words(key("013")));
    submitButton->setObjectName(QStringLiteral("submitButton"));
    submitButton->setButtonIcon("cloud-sync"_icon);
    submitButton->setButtonWidth(PelveraButton::fullWidth);
    submitButton->setButtonHeight(54);
    submitButton->setOnPressed([this] { detach(submit()); });
    uploadColumn->addWidget(submitButton);
    layout->addWidget(upload);
    layout->addStretch(1);
    views->addWidget(centeredScrollPage(column, 1200, nullptr, QMargins(20, 18, 20, 28), true));
    page->setBody(views);
}

// Redraws all that depends on state and may be called as often as needed, since each part is set
// outright and not added to. It runs on every edit of the name or number, so it should stay cheap
// and must not change those inputs' text, which would call it again.
void AccountVerificationScreen::refresh()
{
    const AppLocalizer words = loc(this);
    // An approved account stays on the spinner, and the app bar is hidden too, so the form does
    // not flash up before returnAfterApproval() leaves the page.
    views->setCurrentIndex(loading || approved ? 0 : 1);
    page->appBar()->setVisible(!approved);
    const QString current = status();
    const bool pending = current == QLatin1String("pending");
    const bool rejected = current == QLatin1String("rejected");
    // Pending and rejected have their own look; approved, unverified and unknown values share the
    // last branch. A status of "pending" thus gives amber, the hourglass, title "006" and text
    // "019".
    const QColor color = pending ? AppTheme::amber : rejected ? AppTheme::danger : AppTheme::primaryTeal;
    statusIcon->setIcon(pending ? "hourglass"_icon : rejected ? "cancel-circle"_icon : "info"_icon, color,
                        AppTheme::withAlpha(color, 0.12));
    statusTitle->setText(words.tr(key(pending ? "006" : rejected ? "007" : "008")));
    statusTitle->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    statusText->setText(words.tr(key(pending ? "019" : rejected ? "020" : "021")));
    // The loaded answer may hold a null latestRequest, which mapOf() lets through, so the kind is
    // tested again here and an empty map stands in for it.
    const Json latest = verification ? [this] {
        const Json* value = json::find(*verification, "latestRequest");
        return value && value->is_object() ? *value : Json::object();
    }() : Json::object();
    // The service's own label wins. Only without one does the line follow `role`, and with it a
    // press on the role buttons.
    QString roleLabel = textOf(latest, "requestedRoleLabel").trimmed();
    if (roleLabel.isEmpty())
        roleLabel = words.tr(QLatin1String(roleOf(role).labelKey));
    roleLine->setText(words.tr(QStringLiteral("account_verification.requested_role_label")) + QStringLiteral(": ") + roleLabel);
    const QString notes = textOf(latest, "reviewNotes").trimmed();
    reasonBox->setVisible(rejected && !notes.isEmpty());
    reasonText->setText(notes);

    const QList<Requirement> items = requirements();
    // Counts what is still open: with only the name and the date in order, two of five are
    // complete and the heading receives a count of "3". After a rejection the heading has fixed
    // words, yet its colour still follows this count.
    const auto remaining = std::count_if(items.begin(), items.end(), [](const Requirement& item) { return !item.complete; });
    checklistHeading->setText(rejected ? words.tr(key("128"))
                              : remaining > 0
                                  ? words.tr(key("127"), TextParams{{QStringLiteral("count"), QString::number(remaining)}})
                                  : words.tr(key("126")));
    checklistHeading->setStyleSheet(QStringLiteral("color: %1;").arg((remaining > 0 ? AppTheme::amber : AppTheme::success).name()));
    // takeAt() hands over the layout item but not the label it holds, so both are deleted. The
    // widget goes first, as it is reached through the item; deleting the item alone would leave
    // the old label on the card.
    while (QLayoutItem* item = checklist->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Requirement& item : items) {
        // Completion is tested before the flag, here as well as for the object name and the font
        // weight, so a finished item is not shown as a problem.
        const QColor tint = item.complete ? AppTheme::success : item.flagged ? AppTheme::danger : AppTheme::mutedText;
        auto* row = new QLabel(words.tr(item.labelKey) + QStringLiteral("  ·  ") + words.tr(key(item.complete ? "129" : "130")));
        row->setObjectName(item.complete ? QStringLiteral("requirementComplete")
                                         : item.flagged ? QStringLiteral("requirementFlagged") : QStringLiteral("requirementOpen"));
        row->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; padding: 8px 12px; font-weight: %3; }")
                               .arg(AppTheme::withAlpha(tint, 0.10).name(QColor::HexArgb), tint.name(),
                                    item.flagged && !item.complete ? QStringLiteral("800") : QStringLiteral("600")));
        checklist->addWidget(row);
    }
    const bool segmented = roleRow->isSideBySide();
    for (int i = 0; i < roleButtons.size(); ++i) {
        const Role& item = roles[std::size_t(i)];
        const bool chosen = role == QLatin1String(item.value);
        roleButtons[i]->setOutlined(!chosen);
        // Stacked, the chosen role swaps its own icon for a check; side by side it keeps the icon,
        // and the filled button alone marks the choice.
        roleButtons[i]->setButtonIcon(!segmented && chosen ? "check"_icon : QString::fromLatin1(item.icon));
    }
    roleNote->setText(words.tr(QLatin1String(roleOf(role).noteKey)));
    // An empty style sheet takes the red border away again once the name has four parts. The
    // border also marks a form nobody has touched yet.
    nameField.input->setStyleSheet(hasFourPartFullName(nameField.input->text()) ? QString()
                                                                              : QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(AppTheme::danger.name()));
    nationalIdField.input->setStyleSheet(nationalIdField.input->text().trimmed().isEmpty()
                                             ? QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(AppTheme::danger.name())
                                             : QString());
    for (const auto& [tile, slot_] : {std::pair{identityTile, &identitySlot}, std::pair{selfieTile, &selfieSlot}}) {
        auto* thumb = tile->findChild<QLabel*>(QStringLiteral("thumbnail"));
        if (slot_->filled()) {
            QPixmap picture;
            // The slot holds prepared bytes, which are read as JPEG whatever the type of the
            // picked file; the format here must match what VerificationImage::prepare() produces.
            picture.loadFromData(slot_->bytes, "JPEG");
            // Scaling by expansion fills the square without distortion: a 1600x800 picture becomes
            // 116x58, and the fixed 58x58 label, aligned to the centre, shows only its middle
            // part.
            thumb->setPixmap(picture.scaled(58, 58, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        } else {
            thumb->setPixmap(icons().pixmap("camera"_icon, QSize(28, 28), AppTheme::mutedText));
        }
        tile->findChild<QLabel*>(QStringLiteral("pickerLabel"))->setStyleSheet(slot_->filled() ? QStringLiteral("color: %1;").arg(AppTheme::success.name()) : QString());
        tile->findChild<QLabel*>(QStringLiteral("caption"))->setText(slot_->caption);
        tile->findChild<PelveraButton*>(QStringLiteral("pickButton"))->setLabel(words.tr(key(slot_->filled() ? "014" : "015")));
        tile->findChild<QToolButton*>(QStringLiteral("deleteImage"))->setVisible(slot_->filled());
    }
    rejectedLine->setVisible(rejected);
    submitButton->setLoading(submitting);
}

} // namespace pelvora
