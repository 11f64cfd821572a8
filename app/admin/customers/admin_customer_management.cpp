// The management tab of a customer's page: profile data, the print logo and the account controls,
// saved together by one confirmed request.
#include "app/admin/customers/admin_customer_screen.h"

#include "app/admin/dashboard/admin_page_parts.h"
#include "app/api/api_service.h"
#include "app/api/remote_image.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/auth/transfer_security_rules.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/services/app_alert_service.h"
#include "app/core/choice_dialogs.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/pelvera_check_box.h"
#include "app/platform/file_selector.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace pelvora {

namespace {

// The card is made without a parent and belongs to its caller until a layout takes it in. Title
// and note go in first, so whatever the caller adds to contentLayout() later lands below them.
PelveraCard* sectionCard(const QString& name, const QString& title, const QString& note = {})
{
    auto* card = new PelveraCard;
    card->setObjectName(name);
    card->setShadowLevel(PelveraShadowLevel::soft);
    card->contentLayout()->setSpacing(12);
    card->contentLayout()->addWidget(AppTheme::label(title, AppTheme::sectionTitle()));
    if (!note.isEmpty()) {
        QLabel* text = AppTheme::label(note, {13, 500, AppTheme::mutedText, 1.4});
        text->setWordWrap(true);
        card->contentLayout()->addWidget(text);
    }
    return card;
}

// A caption over an input.
QWidget* captioned(const QString& caption, QWidget* input, int width)
{
    // Adding the input to the layout makes this box its parent, so the caller has only the box to
    // place. A width of 0 leaves the box free to stretch, which is what the callers pass on
    // phones.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(AppTheme::label(caption, {13, 700, AppTheme::mutedText, 0}));
    column->addWidget(input);
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

// A switch with its title and an optional subtitle.
QWidget* switchRow(const QString& name, const QString& title, const QString& subtitle, bool on,
                   std::function<void(bool)> changed, int width)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    QLabel* heading = AppTheme::label(title, {14, 700, AppTheme::ink, 0});
    heading->setWordWrap(true);
    texts->addWidget(heading);
    if (!subtitle.isEmpty()) {
        QLabel* sub = AppTheme::label(subtitle, {12, 500, AppTheme::mutedText, 1.3});
        sub->setObjectName(name + QStringLiteral("Subtitle"));
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    // The texts take all the spare width, which keeps the switch at the far end of the row and
    // lets a long title wrap.
    row->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch;
    toggle->setObjectName(name);
    toggle->setValue(on);
    // The switch reports the value asked for, and this handler sets it before passing it on. The
    // callback is captured by copy because it is called long after switchRow has returned.
    QObject::connect(toggle, &ToggleSwitch::changeRequested, toggle, [toggle, changed](bool value) {
        toggle->setValue(value);
        changed(value);
    });
    row->addWidget(toggle);
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

// Fills a preview from the saved logo's address, if the label is still there.
QCoro::Task<void> showSavedLogo(QPointer<QLabel> preview, QString address)
{
    // The address is a by-value parameter so that the coroutine owns it during the wait; a
    // reference could outlive the caller's string. A redraw may delete the label meanwhile, which
    // turns the QPointer null.
    const std::optional<QImage> image = co_await RemoteImage::load(address);
    if (!preview)
        co_return;
    // Width follows height here: a logo of 300 by 184 becomes 150 by 92, the same 92 that the
    // preview reserves as its minimum height. An address that yields no image shows the warning
    // icon instead.
    if (image)
        preview->setPixmap(QPixmap::fromImage(image->scaledToHeight(92, Qt::SmoothTransformation)));
    else
        preview->setPixmap(icons().icon("warning"_icon, AppTheme::mutedText).pixmap(40, 40));
}

// A read-only field that opens something when pressed.
class TapField : public QLineEdit {
public:
    TapField(std::function<void()> onTap) : onTap(std::move(onTap)) { setReadOnly(true); }

protected:
    // The base class finishes its own handling of the release first, and the callback comes last,
    // so nothing in this handler touches the field after it.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLineEdit::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
    }

private:
    std::function<void()> onTap;
};

} // namespace

// Replaces all the editor values with those read from customerValue, so edits not yet saved are
// lost. It therefore runs where customerValue is new: in the constructor, after a successful load
// and after a save.
void AdminCustomerScreen::syncFields() { editorValues = customer_page::syncFields(customerValue); }

QWidget* AdminCustomerScreen::buildManagementTab()
{
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Someone who is only a marketing manager gets a locked notice in place of the controls when
    // the account belongs to staff. In the other cases the controls card is built, with the
    // profile and logo cards before it for those who manage users.
    if (isMarketingManagerOnly() && customer_page::isStaffAccount(customerValue)) {
        PelveraCard* locked = sectionCard(QStringLiteral("lockedControls"), key("028"), key("080"));
        column->addWidget(locked);
    } else {
        if (manageUsers) {
            column->addWidget(buildProfileDataCard());
            column->addWidget(buildPrintLogoCard());
        }
        column->addWidget(buildAccountControlsCard());
    }
    column->addStretch(1);
    return tab;
}

// Each input starts from editorValues.profile and writes every edit back there by index. Nothing
// is sent from here: the values wait for updateAccount, and because they live outside the widgets
// a rebuilt page shows them again.
QWidget* AdminCustomerScreen::buildProfileDataCard()
{
    PelveraCard* card = sectionCard(QStringLiteral("profileDataCard"), key("102"), key("103"));
    auto* flow = new admin_page::FlowRow(12);
    const bool phone = AppTheme::isPhone(this);
    // labels, symbols and customer_page::profileKeys() are read with one shared index from 0 to 8,
    // so a new field has to enter all three at the same place. Index 5 is the address and 7 the
    // birth date, and both are also used as plain numbers further down and in pickAdminBirthDate.
    const QString labels[] = {QStringLiteral("اسم النشاط"),    QStringLiteral("الاسم الشخصي الرباعي"),
                              QStringLiteral("اسم المستخدم"),   QStringLiteral("رقم الهاتف"),
                              QStringLiteral("البريد الإلكتروني"), QStringLiteral("العنوان"),
                              QStringLiteral("رقم الهوية"),     QStringLiteral("تاريخ الميلاد"),
                              QStringLiteral("هاتف الإحالة")};
    const char* symbols[] = {"storefront", "person", "person", "phone", "email", "location", "badge", "calendar", "phone"};
    // Shown in this order; the address, two lines across the row, comes last.
    const int order[] = {0, 1, 2, 3, 4, 6, 7, 8};
    for (const int i : order) {
        const char* name = customer_page::profileKeys()[std::size_t(i)];
        // The birth date cannot be typed. A press opens the date picker, which stores the date in
        // profile[7] and redraws the page, so that a new field shows it.
        QLineEdit* edit = i == 7 ? new TapField([this] { ErrorHooks::detach(pickAdminBirthDate()); }) : new QLineEdit;
        edit->setObjectName(QStringLiteral("profile:") + QLatin1String(name));
        edit->setMinimumHeight(42);
        edit->addAction(icons().icon(QString::fromLatin1(symbols[i]), AppTheme::primaryTeal), QLineEdit::LeadingPosition);
        edit->setText(editorValues.profile.value(i));
        // textEdited fires for the user's typing and not for setText, so filling the field does
        // not write back. The index is captured by value because the loop variable is gone by
        // then.
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) { editorValues.profile[i] = text; });
        flow->add(captioned(labels[i], edit, phone ? 0 : 260));
    }
    card->contentLayout()->addWidget(flow);
    auto* address = new QPlainTextEdit;
    address->setObjectName(QStringLiteral("profile:address"));
    // Without this, Tab would insert a tab character and hold the keyboard in the address.
    address->setTabChangesFocus(true);
    address->setPlainText(editorValues.profile.value(5));
    // Two text lines plus 18 pixels for frame and margins: with a line spacing of 20 the box is 58
    // high.
    address->setFixedHeight(address->fontMetrics().lineSpacing() * 2 + 18);
    // QPlainTextEdit has no signal for typing alone, and textChanged also fires for setPlainText.
    // It is connected after the first fill, so only later changes reach editorValues.
    connect(address, &QPlainTextEdit::textChanged, this,
            [this, address] { editorValues.profile[5] = address->toPlainText(); });
    card->contentLayout()->addWidget(captioned(labels[5], address, 0));
    return card;
}

// Shows one of three states, in this order: a freshly picked logo, the saved one, or none. With a
// saved address and removeLogo set but nothing picked, both flags are false, so the placeholder
// icon and the "no logo" caption appear and the remove button is left out.
QWidget* AdminCustomerScreen::buildPrintLogoCard()
{
    PelveraCard* card = sectionCard(QStringLiteral("printLogoCard"), key("104"), key("105"));
    const QString saved = customer_page::textOf(customerValue, "printLogoUrl").trimmed();
    const bool picked = !editorValues.logoBytes.isEmpty();
    const bool showSaved = !saved.isEmpty() && !editorValues.removeLogo;
    auto* preview = new QLabel;
    preview->setObjectName(QStringLiteral("logoPreview"));
    preview->setMinimumHeight(92);
    preview->setAlignment(Qt::AlignCenter);
    if (picked) {
        QImage image;
        // Bytes that are no readable picture leave the image null. It is then passed on unscaled,
        // as scaling a null image only draws a Qt warning, and the preview stays empty.
        image.loadFromData(editorValues.logoBytes);
        preview->setPixmap(QPixmap::fromImage(image.isNull() ? image : image.scaledToHeight(92, Qt::SmoothTransformation)));
    } else if (showSaved) {
        // The builder cannot wait for the download, so the task runs on its own and fills the
        // label later.
        ErrorHooks::detach(showSavedLogo(preview, saved));
    } else {
        preview->setPixmap(icons().icon("image"_icon, AppTheme::mutedText).pixmap(48, 48));
    }
    card->contentLayout()->addWidget(preview);
    const QString caption = picked ? editorValues.logoName
                                   : (showSaved ? QStringLiteral("يوجد شعار محفوظ") : QStringLiteral("لا يوجد شعار"));
    QLabel* captionLabel = AppTheme::label(caption, {13, 600, AppTheme::mutedText, 0});
    captionLabel->setObjectName(QStringLiteral("logoCaption"));
    captionLabel->setAlignment(Qt::AlignCenter);
    card->contentLayout()->addWidget(captionLabel);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const AppLocalizer texts = loc(this);
    auto* upload = new PelveraButton(texts.text(QStringLiteral("رفع شعار"), QStringLiteral("Upload logo")));
    upload->setObjectName(QStringLiteral("uploadLogo"));
    upload->setButtonIcon("image"_icon);
    upload->setFixedWidth(160);
    upload->setOnPressed([this] { ErrorHooks::detach(pickAdminPrintLogo()); });
    row->addWidget(upload);
    if (showSaved || picked) {
        auto* remove = new PelveraButton(texts.text(QStringLiteral("حذف الشعار"), QStringLiteral("Remove logo")));
        remove->setObjectName(QStringLiteral("removeLogo"));
        remove->setOutlined(true);
        remove->setFixedWidth(160);
        // Removing only changes the editor: the picked bytes, name and data URI go together, and
        // the flag hides the saved logo. The account itself changes when the save button is
        // confirmed.
        remove->setOnPressed([this] {
            editorValues.logoBytes.clear();
            editorValues.logoName.clear();
            editorValues.logoDataUri.clear();
            editorValues.removeLogo = true;
            redraw.request();
        });
        row->addWidget(remove);
    }
    row->addStretch(1);
    card->contentLayout()->addLayout(row);
    return card;
}

// Shown to user managers and to those with narrower rights; the manageUsers checks inside decide
// which parts appear. Most inputs write to editorValues, while the account switch writes to
// customerValue, and updateAccount reads both.
QWidget* AdminCustomerScreen::buildAccountControlsCard()
{
    PelveraCard* card = sectionCard(QStringLiteral("accountControlsCard"), key("028"));
    QVBoxLayout* column = card->contentLayout();
    const bool disabled = customer_page::isTrue(customerValue, "isDisabled");
    // The switch means "enabled", the opposite of the stored field: turning it off sets isDisabled
    // to true, and the redraw then brings the subtitle of key "015".
    column->addWidget(switchRow(QStringLiteral("accountStatus"), key("014"), disabled ? key("015") : key("016"), !disabled,
                                [this](bool on) {
                                    customerValue["isDisabled"] = !on;
                                    redraw.request();
                                },
                                0));
    // Builds a box whose choice goes straight through target. The pointer must outlive the box,
    // which holds for the members of editorValues passed here. Values and labels are matched by
    // position, so labels needs at least as many entries as values.
    const auto dropDown = [this](const QString& name, const QStringList& values, const QStringList& labels, QString* target) {
        auto* box = new QComboBox;
        box->setObjectName(name);
        box->setMinimumHeight(42);
        for (int i = 0; i < values.size(); ++i)
            box->addItem(labels[i], values[i]);
        // A stored value outside the list shows no choice and is sent back unchanged.
        box->setCurrentIndex(int(values.indexOf(*target)));
        // activated fires for a user's choice only, so setting the starting index above leaves the
        // target untouched.
        connect(box, &QComboBox::activated, this, [box, target](int index) {
            if (index >= 0)
                *target = box->itemData(index).toString();
        });
        return box;
    };
    if (manageUsers) {
        const QStringList statuses{QStringLiteral("unverified"), QStringLiteral("pending"), QStringLiteral("approved"),
                                   QStringLiteral("rejected")};
        const QStringList labels{key("033"), key("034"), key("035"), key("036")};
        column->addWidget(captioned(key("029"), dropDown(QStringLiteral("verificationStatus"), statuses, labels,
                                                          &editorValues.verificationStatus),
                                    0));
    }
    const QStringList roles = customer_page::offeredRoles(manageUsers);
    const AppLocalizer texts = loc(this);
    // These labels follow the order of customer_page::offeredRoles: four for everyone, and three
    // more after them for those who manage users, seven in all. A role added or moved there needs
    // the same step here, or a label would stand for the wrong role.
    QStringList roleLabels{key("030"), key("038"), texts.tr(QStringLiteral("shared.role_driver")), key("031")};
    if (manageUsers)
        roleLabels << texts.tr(QStringLiteral("shared.role_marketer")) << key("039") << key("040");
    column->addWidget(captioned(key("037"), dropDown(QStringLiteral("accountRole"), roles, roleLabels, &editorValues.role), 0));

    // Texts are kept as typed, without a check at this point; customer_page::accountControls
    // receives them when the account is saved.
    const auto lineEdit = [this](const QString& name, const QString& text, std::function<void(const QString&)> edited) {
        auto* edit = new QLineEdit(text);
        edit->setObjectName(name);
        edit->setMinimumHeight(42);
        connect(edit, &QLineEdit::textEdited, this, std::move(edited));
        return edit;
    };
    column->addWidget(captioned(key("041"), lineEdit(QStringLiteral("printingDebtLimit"), editorValues.printingDebtLimit,
                                                         [this](const QString& text) { editorValues.printingDebtLimit = text; }), 0));
    if (isMarketingManagerOnly()) {
        QLabel* note = AppTheme::label(key("079"), {13, 500, AppTheme::mutedText, 1.4});
        note->setObjectName(QStringLiteral("marketerNote"));
        note->setWordWrap(true);
        column->addWidget(note);
    }
    if (manageUsers) {
        const bool phone = AppTheme::isPhone(this);
        column->addWidget(AppTheme::label(key("042"), {15, 800, AppTheme::ink, 0}));
        auto* fees = new admin_page::FlowRow(12);
        // The i-th caption belongs to the i-th entry of customer_page::feeKeys() and to
        // editorValues.fees[i]: "044" captions index 0 and "049" index 5.
        const char* labels[] = {"044", "045", "046", "047", "048", "049"};
        for (int i = 0; i < 6; ++i) {
            QLineEdit* edit = lineEdit(QStringLiteral("fee:") + QLatin1String(customer_page::feeKeys()[std::size_t(i)]),
                                       editorValues.fees.value(i), [this, i](const QString& text) { editorValues.fees[i] = text; });
            // The percent sign is a label beside the input, so it never becomes part of the text
            // that is stored.
            auto* suffix = new QLabel(QStringLiteral("%"));
            suffix->setContentsMargins(6, 0, 6, 0);
            auto* holder = new QWidget;
            auto* line = new QHBoxLayout(holder);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(edit, 1);
            line->addWidget(suffix);
            fees->add(captioned(key(labels[i]), holder, phone ? 0 : 190));
        }
        column->addWidget(fees);

        column->addWidget(AppTheme::label(key("094"), {15, 800, AppTheme::ink, 0}));
        auto* scan = new admin_page::FlowRow(12);
        QLineEdit* limit = lineEdit(QStringLiteral("scanLimit"), editorValues.scanLimit,
                                    [this](const QString& text) { editorValues.scanLimit = text; });
        limit->setPlaceholderText(key("096"));
        scan->add(captioned(key("095"), limit, 220));
        scan->add(switchRow(QStringLiteral("scanExempt"), key("097"), {}, editorValues.scanLimitExempt,
                            [this](bool on) { editorValues.scanLimitExempt = on; }, 260));
        auto* reset = new PelveraCheckBox(key("098"));
        reset->setObjectName(QStringLiteral("resetCounter"));
        reset->setChecked(editorValues.resetScanCounter);
        // Connected after setChecked, so restoring the tick on a rebuilt page does not count as a
        // change.
        connect(reset, &QCheckBox::toggled, this, [this](bool on) { editorValues.resetScanCounter = on; });
        // The count only fills the caption over the checkbox; a missing count is shown as 0.
        const std::int64_t count = json::toInt(json::find(customerValue, "cardScanChecksWithoutRedeem")).value_or(0);
        scan->add(captioned(texts.tr(QStringLiteral("screens_admin_customer_screen.099"),
                                     {{QStringLiteral("count"), QString::number(count)}}),
                            reset, 280));
        scan->add(switchRow(QStringLiteral("autoRedeem"), key("100"), key("101"), editorValues.autoRedeemForced,
                            [this](bool on) { editorValues.autoRedeemForced = on; }, 320));
        column->addWidget(scan);
    }
    auto* save = new PelveraButton(key("043"));
    save->setObjectName(QStringLiteral("saveAccount"));
    save->setButtonIcon("save"_icon);
    // The page is redrawn when busy changes, so a rebuilt button shows the running request.
    save->setLoading(busy);
    save->setOnPressed([this] { ErrorHooks::detach(updateAccount()); });
    column->addWidget(save);
    return card;
}

// The chosen date reaches the field only through editorValues and the redraw, since the field that
// was pressed may have been replaced while the dialog was open. Leaving the dialog without a date
// changes nothing.
QCoro::Task<void> AdminCustomerScreen::pickAdminBirthDate()
{
    LiveGuard self(this);
    choice_dialogs::DateChoice choice;
    choice.initial = customer_page::birthDatePickerStart(editorValues.profile.value(7));
    choice.first = QDate(1930, 1, 1);
    // Today is the latest date on offer, so a birth date in the future cannot be picked.
    choice.last = Clock::nowQt().date();
    const std::optional<QDate> chosen = co_await choice_dialogs::pickDate(QPointer<QWidget>(this), choice);
    if (!self || !chosen)
        co_return;
    // Stored as year, month and day with leading zeros, for example 1990-04-07, whatever the
    // language of the page.
    editorValues.profile[7] = chosen->toString(QStringLiteral("yyyy-MM-dd"));
    redraw.now(pageWidget);
}

QCoro::Task<void> AdminCustomerScreen::pickAdminPrintLogo()
{
    LiveGuard self(this);
    std::optional<platform::PickedFile> file;
    // An exception leaves file empty, so a failed read takes the same silent way out below as a
    // cancelled dialog or a file without bytes.
    try {
        file = co_await platform::Platform::fileSelector().pickFile(platform::imageFileExtensions());
    } catch (...) {
        // A file that cannot be read is no pick.
    }
    if (!self || !file || file->bytes.isEmpty())
        co_return;
    editorValues.logoBytes = file->bytes;
    editorValues.logoName = file->name;
    editorValues.logoDataUri = customer_page::dataUri(file->name, file->bytes);
    // A new pick takes back an earlier removal, just as the remove button clears an earlier pick;
    // the two never stand side by side after either handler.
    editorValues.removeLogo = false;
    redraw.now(pageWidget);
}

// Runs in a fixed order: confirm, collect the values, send, take over the returned account, refill
// the editor, redraw, and only then report success. Any step that fails or is cancelled ends it
// with the typed values still in editorValues.
QCoro::Task<void> AdminCustomerScreen::updateAccount()
{
    if (!canManageAccountControls() || busy)
        co_return;
    LiveGuard self(this);
    const std::optional<MoneyRequestConfirmation> confirmed = co_await confirmAction();
    if (!self || !confirmed)
        co_return;
    const MoneyRequestConfirmation confirmation = *confirmed;
    const QString id = customer_page::textOf(customerValue, "id");
    // Collected after the confirmation, so the request carries the values as they stand at the
    // moment of sending.
    const AccountControls controls = customer_page::accountControls(editorValues, customerValue, manageUsers);
    QCoro::Task<Json> request = api->updateAdminUserAccountControls(id, controls, confirmation);
    const std::optional<Json> reply = co_await takeAccount(std::move(request));
    if (!self || !reply)
        co_return;
    // takeAccount has already put the returned account into customerValue, so the editor now shows
    // what the service stored rather than what was typed.
    syncFields();
    redraw.now(pageWidget);
    const QString text = key("065");
    co_await AppAlertService::showSuccess(this, text);
}

} // namespace pelvora
