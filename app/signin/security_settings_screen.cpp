#include "app/signin/security_settings_screen.h"

#include "app/api/api_service.h"
#include "app/auth/local_security_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/signin/screen_support.h"
#include "app/signin/transfer_security_service.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/services/navigator.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_security_settings_screen.") + QLatin1String(number); }

// A card with its heading (the text of `titleKey`, following the language) and its icon.
PelveraCard* sectionCard(LanguageTexts* texts, const char* titleKey, QString icon, QWidget* parent = nullptr)
{
    auto* card = new PelveraCard(parent);
    card->setPadding(QMargins(22, 22, 22, 22));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconTile(icon, 40, AppTheme::primaryTeal, card));
    QLabel* heading = AppTheme::label(QString(), AppTheme::sectionTitle(), card);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    texts->text(heading, [titleKey](const AppLocalizer& t) { return t.tr(key(titleKey)); });
    header->addWidget(heading, 1);
    column->addLayout(header);
    column->addSpacing(16);
    return card;
}

// A box inside a card: a light panel with its own rows.
QFrame* panel(QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("methodPanel"));
    box->setStyleSheet(QStringLiteral("QFrame#methodPanel { background: %1; border: 1px solid %2; border-radius: 18px; }")
                           .arg(AppTheme::softFill.name(), AppTheme::line.name()));
    return box;
}

// Two buttons side by side, each half the width; one above the other, full width, when the
// screen is narrower than 420.
class SplitButtons : public QWidget {
public:
    explicit SplitButtons(QWidget* parent) : QWidget(parent)
    {
        box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(10);
    }
    void add(QWidget* button)
    {
        box->addWidget(button, 1);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        box->setDirection(event->size().width() < 420 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }

private:
    QBoxLayout* box;
};

// One tab of the segmented tab bar: icon and title centred on a rounded fill when selected.
class SecurityTabButton : public QAbstractButton {
public:
    SecurityTabButton(const QString& title, QString icon, QWidget* parent) : QAbstractButton(parent), icon(icon)
    {
        setText(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(AppTheme::font(14, 800));
    }

    QSize sizeHint() const override
    {
        return {QFontMetrics(font()).horizontalAdvance(text()) + 18 + 8 + 28, 44};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        if (selected || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(selected ? AppTheme::primaryTeal : AppTheme::softFill);
            painter.drawRoundedRect(QRectF(rect()), 15, 15);
        }
        const QColor color = selected ? QColor(Qt::white) : AppTheme::mutedText;
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        const int total = 18 + 8 + textWidth;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int start = (width() - total) / 2;
        const QRect iconBox(rtl ? start + total - 18 : start, (height() - 18) / 2, 18, 18);
        const QRect textBox(rtl ? start : start + 26, 0, textWidth, height());
        icons().paint(painter, iconBox, icon, color, layoutDirection());
        painter.setPen(color);
        painter.drawText(textBox, Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QString icon;
};

class QuestionDialog : public PelveraDialog {
public:
    QuestionDialog(const AppLocalizer& texts, const QString& title, const QString& text, const QString& confirmLabel,
                   bool destructive)
        : PelveraDialog(true)
    {
        setObjectName(QStringLiteral("questionDialog"));
        setLayoutDirection(texts.textDirection());
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(26, 26, 26, 22);
        column->setSpacing(0);
        column->addWidget(dialogTitle(title, this));
        column->addSpacing(10);
        column->addWidget(dialogText(text, this));
        column->addSpacing(20);
        auto* actions = new WrappingButtonRow(Qt::AlignTrailing, 12, this);
        QPushButton* cancel = textButton(texts.tr(key("050")), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* confirm = new PelveraButton(confirmLabel, this);
        confirm->setObjectName(QStringLiteral("confirmButton"));
        confirm->setButtonHeight(46);
        confirm->setDestructive(destructive);
        confirm->setOnPressed([this] { accept(); });
        actions->addButton(cancel);
        actions->addButton(confirm);
        column->addWidget(actions);
    }
};

class SetupWarningDialog : public PelveraDialog {
public:
    explicit SetupWarningDialog(const AppLocalizer& texts) : PelveraDialog(true)
    {
        setObjectName(QStringLiteral("setupWarningDialog"));
        setLayoutDirection(texts.textDirection());
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(26, 28, 26, 22);
        column->setSpacing(0);
        column->addWidget(new IconTile("verified-user"_icon, 64, AppTheme::amber, this), 0, Qt::AlignHCenter);
        column->addSpacing(16);
        QLabel* heading = wrappedLabel(texts.tr(key("072")), AppTheme::pageTitle(), Qt::AlignCenter, this);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        column->addWidget(heading);
        column->addSpacing(10);
        QLabel* body = wrappedLabel(texts.tr(key("073")), {15, 500, AppTheme::mutedText, 1.5}, Qt::AlignCenter, this);
        body->setObjectName(QStringLiteral("dialogText"));
        column->addWidget(body);
        column->addSpacing(22);
        auto* close = new PelveraButton(texts.tr(QStringLiteral("screens_login_screen.020")), this);
        close->setObjectName(QStringLiteral("setUpNowButton"));
        close->setButtonWidth(PelveraButton::fullWidth);
        close->setButtonHeight(50);
        close->setOnPressed([this] { accept(); });
        column->addWidget(close);
    }
};

// The PIN typed twice; `_submit` refuses anything but 4 matching digits.
class NewPinDialog : public PelveraDialog {
public:
    NewPinDialog(const AppLocalizer& texts, bool change, std::shared_ptr<std::optional<QString>> result)
        : PelveraDialog(true), texts(texts), result(std::move(result))
    {
        setObjectName(QStringLiteral("newPinDialog"));
        setLayoutDirection(texts.textDirection());
        setMaximumDialogWidth(460);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(26, 26, 26, 22);
        column->setSpacing(0);
        auto* header = new QHBoxLayout;
        header->setSpacing(12);
        header->addWidget(new IconTile("password"_icon, 44, AppTheme::primaryTeal, this));
        QLabel* heading = AppTheme::label(texts.tr(change ? key("055") : key("056")), AppTheme::pageTitle(), this);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        header->addWidget(heading, 1);
        column->addLayout(header);
        column->addSpacing(10);
        column->addWidget(wrappedLabel(texts.tr(key("031")), {14, 500, AppTheme::mutedText, 1.4},
                                       Qt::AlignLeading | Qt::AlignVCenter, this));
        column->addSpacing(16);

        first = pinField(texts.tr(key("057")), QStringLiteral("newPinField"));
        second = pinField(texts.tr(key("058")), QStringLiteral("confirmPinField"));
        column->addWidget(first);
        column->addSpacing(12);
        column->addWidget(second);
        column->addSpacing(20);
        connect(first->lineEdit(), &QLineEdit::returnPressed, this, [this] { second->lineEdit()->setFocus(); });
        connect(second->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });

        buttons = new QBoxLayout(QBoxLayout::LeftToRight);
        buttons->setSpacing(10);
        cancel = textButton(texts.tr(key("050")), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        save = new PelveraButton(texts.tr(key("059")), this);
        save->setObjectName(QStringLiteral("saveButton"));
        save->setButtonHeight(48);
        save->setButtonWidth(PelveraButton::fullWidth);
        save->setOnPressed([this] { submit(); });
        column->addLayout(buttons);
        arrange(true);
        first->lineEdit()->setFocus();
    }

    ~NewPinDialog() override
    {
        first->lineEdit()->clear();
        second->lineEdit()->clear();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        PelveraDialog::resizeEvent(event);
        arrange(event->size().width() >= 360);
    }

private:
    FormField* pinField(const QString& caption, const QString& name)
    {
        auto* field = new FormField(caption, "password"_icon, this);
        field->setObjectName(name);
        field->setConcealable(true);
        field->lineEdit()->setMaxLength(4);
        field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
        field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
        return field;
    }

    void arrange(bool wide)
    {
        if (arranged && wide == sideBySide)
            return;
        arranged = true;
        sideBySide = wide;
        buttons->removeWidget(cancel);
        buttons->removeWidget(save);
        if (wide) {
            buttons->setDirection(QBoxLayout::LeftToRight);
            buttons->addWidget(cancel, 1);
            buttons->addWidget(save, 1);
        } else {
            buttons->setDirection(QBoxLayout::TopToBottom);
            buttons->addWidget(save);
            buttons->addWidget(cancel);
        }
    }

    void submit()
    {
        const QString pin = first->text();
        if (SecuritySettingsController::acceptNewPin(pin, second->text())) {
            *result = pin;
            done(QDialog::Accepted);
            return;
        }
        AppAlertService::ErrorOptions options;
        options.title = texts.tr(key("060"));
        detach(AppAlertService::showError(QPointer<QWidget>(this), ErrorValue(texts.tr(key("061"))), options),
               "PIN mismatch message");
    }

    AppLocalizer texts;
    std::shared_ptr<std::optional<QString>> result;
    FormField* first = nullptr;
    FormField* second = nullptr;
    QBoxLayout* buttons = nullptr;
    QPushButton* cancel = nullptr;
    PelveraButton* save = nullptr;
    bool arranged = false;
    bool sideBySide = true;
};

QCoro::Task<void> showSanitizedError(QPointer<QWidget> context, std::exception_ptr failure, QString title)
{
    AppAlertService::ErrorOptions options;
    options.title = title;
    co_await AppAlertService::showError(context, ErrorValue(ErrorMessageService::sanitize(ErrorValue(failure))),
                                        std::move(options));
}

// Setting up the first protection leads home without asking for the unlock it just set up.
QCoro::Task<void> returnHome(QPointer<QWidget> screen)
{
    LocalSecurityService::skipNextUnlock();
    co_await LocalSecurityService::clearRelockRequirement();
    if (!screen)
        co_return;
    if (Navigator* navigator = navigatorFor(screen.data()))
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/home"));
}

// The confirmation every PIN change asks first; the code may stand in for the PIN.
QCoro::Task<TransferSecurityResult> confirmPinChange(QPointer<QWidget> screen)
{
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    options.otpPurpose = TransferSecurityService::pinPurpose;
    co_return co_await TransferSecurityService::confirmTransfer(screen, options);
}

// Sends a PIN change, which the service accepts before the device's own store changes, and caches
// the user it answers with. False on failure, its error shown while `screen` is there.
QCoro::Task<bool> sendPinChange(QPointer<QWidget> screen, AuthService auth, QCoro::Task<Json> request)
{
    std::exception_ptr failure;
    try {
        const Json answer = co_await std::move(request);
        const Json* user = json::find(answer, "user");
        if (user && user->is_object())
            co_await auth.cacheCurrentUser(*user);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    if (screen) {
        const QString title = loc(screen.data()).tr(key("060"));
        co_await showSanitizedError(screen, failure, title);
    }
    co_return false;
}

} // namespace

SecuritySettingsScreen::SecuritySettingsScreen(bool showSetupHint, QVariantMap routeArguments, QWidget* parent)
    : QWidget(parent), setupHintFlag(showSetupHint), routeArguments(std::move(routeArguments))
{
    setObjectName(QStringLiteral("securitySettingsScreen"));
    useReadingOrderFocus(this);
    // The screen's own texts follow a change of language in place: the tab shown, the relock choice,
    // the focus and a change on its way stay; the device list keeps the names the service gave.
    screenTexts = new LanguageTexts(this);
    build();
    connect(&LocalSecurityService::notifier(), &LocalSecurityNotifier::securityStateVersionChanged, this,
            [this] { detach(load(), "Security settings reload"); });
    detach(load(), "Security settings load");
}

QWidget* SecuritySettingsScreen::create(const QVariantMap& arguments)
{
    return new SecuritySettingsScreen(false, arguments);
}

void SecuritySettingsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (state.readSetupHint(setupHintFlag, routeArguments)) {
        refresh();
        QTimer::singleShot(0, this, [this] { detach(showSetupWarningDialog(), "Setup warning"); });
    } else if (state.setupHint) {
        refresh();
    }
}

void SecuritySettingsScreen::selectTab(int index)
{
    tab = qBound(0, index, 2);
    refresh();
}

// ---- Layout ----

void SecuritySettingsScreen::build()
{
    pages = new QStackedLayout(this);
    pages->addWidget(new PelveraPageLoadingScaffold(this));

    scaffold = new PageScaffold(this);
    screenTexts->set(scaffold, &PageScaffold::setTitle, [](const AppLocalizer& t) { return t.tr(key("001")); });
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    hintCard = buildSetupHintCard();
    column->addWidget(hintCard);

    auto* tabs = new QFrame(content);
    tabs->setObjectName(QStringLiteral("tabBar"));
    tabs->setStyleSheet(QStringLiteral("QFrame#tabBar { background: #ffffff; border: 1px solid %1; border-radius: 20px; }")
                            .arg(AppTheme::line.name()));
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(6, 6, 6, 6);
    tabRow->setSpacing(6);
    const QList<std::pair<const char*, QString>> tabTitles = {
        {"065", "info"_icon}, {"066", "lock-open"_icon}, {"067", "devices"_icon}};
    for (int index = 0; index < int(tabTitles.size()); ++index) {
        auto* button = new SecurityTabButton(QString(), tabTitles[index].second, tabs);
        button->setObjectName(QStringLiteral("tab%1").arg(index));
        const char* titleKey = tabTitles[index].first;
        screenTexts->text(button, [titleKey](const AppLocalizer& t) { return t.tr(key(titleKey)); });
        connect(button, &QAbstractButton::clicked, this, [this, index] { selectTab(index); });
        tabRow->addWidget(button, 1);
        tabButtons.append(button);
    }
    column->addWidget(tabs);

    auto* overview = new QWidget(content);
    auto* overviewColumn = new QVBoxLayout(overview);
    overviewColumn->setContentsMargins(0, 0, 0, 0);
    overviewColumn->setSpacing(16);
    overviewColumn->addWidget(buildStatusOverview());
    overviewColumn->addWidget(buildTimeoutSection());
    tabPages.append(overview);
    tabPages.append(buildPinTab());
    tabPages.append(buildDevicesSection());
    for (QWidget* page : tabPages)
        column->addWidget(page);
    column->addStretch(1);

    // The page scrolls as a whole; the column keeps its width rule inside.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new ResponsiveScaffoldContainer(content, 1200, QMargins(0, 8, 0, 28), true));
    QWidget* body = scroll;
    scaffold->setBody(body);
    pages->addWidget(scaffold);
    // What is drawn from the state.
    screenTexts->alsoOnChange([this](const AppLocalizer&) { refresh(); });
}

QWidget* SecuritySettingsScreen::buildSetupHintCard()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("setupHintCard"));
    card->setPadding(QMargins(18, 16, 18, 16));
    card->setColor(QColor(0xFF, 0xFB, 0xEB));
    card->setBorderColor(AppTheme::withAlpha(AppTheme::amber, 0.45));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new IconTile("lock"_icon, 40, QColor(0xB4, 0x53, 0x09), card));
    QLabel* text = screenTexts->text(
        wrappedLabel(QString(), {15, 800, QColor(0x92, 0x40, 0x0E), 1.3}, Qt::AlignLeading | Qt::AlignVCenter, card),
        [](const AppLocalizer& t) { return t.tr(key("072")); });
    row->addWidget(text, 1);
    card->contentLayout()->addLayout(row);
    return card;
}

QWidget* SecuritySettingsScreen::buildStatusOverview()
{
    PelveraCard* card = sectionCard(screenTexts, "014", "verified-user"_icon);
    card->setObjectName(QStringLiteral("statusCard"));
    QVBoxLayout* column = card->contentLayout();
    const auto addRow = [&](const char* labelKey, QLabel*& value) -> QWidget* {
        auto* row = new QWidget(card);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(12);
        line->addWidget(screenTexts->text(wrappedLabel(QString(), {14.5, 600, AppTheme::mutedText, 1.3},
                                                       Qt::AlignLeading | Qt::AlignVCenter, row),
                                          [labelKey](const AppLocalizer& t) { return t.tr(key(labelKey)); }),
                        1);
        value = AppTheme::label(QString(), {14.5, 800, AppTheme::ink, 1.3}, row);
        line->addWidget(value, 0, Qt::AlignTrailing | Qt::AlignVCenter);
        column->addWidget(row);
        return row;
    };
    const char* labels[] = {"016", "019", "010", "025"};
    for (const char* label : labels) {
        QLabel* value = nullptr;
        addRow(label, value);
        value->setObjectName(QStringLiteral("statusValue%1").arg(statusValues.size()));
        statusValues.append(value);
    }
    trustedNameRow = addRow("026", trustedNameValue);
    trustedNameValue->setObjectName(QStringLiteral("trustedNameValue"));
    return card;
}

QWidget* SecuritySettingsScreen::buildTimeoutSection()
{
    PelveraCard* card = sectionCard(screenTexts, "035", "clock"_icon);
    card->setObjectName(QStringLiteral("relockCard"));
    QVBoxLayout* column = card->contentLayout();
    column->addWidget(screenTexts->text(AppTheme::label(QString(), {13.5, 700, AppTheme::ink, 0}, card),
                                        [](const AppLocalizer& t) { return t.tr(key("037")); }));
    column->addSpacing(6);
    timeoutBox = new QComboBox(card);
    timeoutBox->setObjectName(QStringLiteral("relockTimeout"));
    timeoutBox->setMinimumHeight(48);
    timeoutBox->setFont(AppTheme::font(15, 600));
    for (const int seconds : SecuritySettingsController::relockChoices)
        timeoutBox->addItem(QString(), seconds);
    // The same items relabelled, so the choice shown stays.
    screenTexts->add(timeoutBox, [this](const AppLocalizer& t) {
        for (int index = 0; index < timeoutBox->count(); ++index)
            timeoutBox->setItemText(index, SecuritySettingsController::timeoutLabel(t, timeoutBox->itemData(index).toInt()));
    });
    connect(timeoutBox, &QComboBox::activated, this, [this](int index) {
        detach(updateTimeout(timeoutBox->itemData(index).toInt()), "Relock timeout");
    });
    column->addWidget(timeoutBox);
    return card;
}

QWidget* SecuritySettingsScreen::buildPinTab()
{
    const auto own = [](const char* number) {
        return [number](const AppLocalizer& t) { return t.tr(key(number)); };
    };
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(16);

    PelveraCard* card = sectionCard(screenTexts, "027", "lock-open"_icon, page);
    card->setObjectName(QStringLiteral("methodsCard"));
    QVBoxLayout* column = card->contentLayout();

    QFrame* pinBox = panel(card);
    auto* pinColumn = new QVBoxLayout(pinBox);
    pinColumn->setContentsMargins(18, 16, 18, 16);
    pinColumn->setSpacing(12);
    auto* pinHeader = new QHBoxLayout;
    pinHeader->setSpacing(12);
    auto* pinTexts = new QVBoxLayout;
    pinTexts->setSpacing(4);
    pinTexts->addWidget(screenTexts->text(AppTheme::label(QString(), AppTheme::sectionTitle(), pinBox), own("019")));
    pinTexts->addWidget(screenTexts->text(
        wrappedLabel(QString(), {14, 500, AppTheme::mutedText, 1.4}, Qt::AlignLeading | Qt::AlignVCenter, pinBox), own("031")));
    pinHeader->addLayout(pinTexts, 1);
    pinSwitch = new ToggleSwitch(pinBox);
    pinSwitch->setObjectName(QStringLiteral("pinSwitch"));
    connect(pinSwitch, &ToggleSwitch::changeRequested, this, [this](bool on) { detach(togglePin(on), "PIN switch"); });
    pinHeader->addWidget(pinSwitch, 0, Qt::AlignTop);
    pinColumn->addLayout(pinHeader);
    auto* pinButtons = new SplitButtons(pinBox);
    setPinButton = new PelveraButton(QString(), pinBox);
    setPinButton->setObjectName(QStringLiteral("setPinButton"));
    setPinButton->setOutlined(true);
    setPinButton->setButtonHeight(46);
    setPinButton->setButtonWidth(PelveraButton::fullWidth);
    setPinButton->setOnPressed([this] { detach(createOrChangePin(), "PIN change"); });
    removePinButton = screenTexts->set(new PelveraButton(QString(), pinBox), &PelveraButton::setLabel, own("064"));
    removePinButton->setObjectName(QStringLiteral("removePinButton"));
    removePinButton->setOutlined(true);
    removePinButton->setDestructive(true);
    removePinButton->setButtonHeight(46);
    removePinButton->setButtonWidth(PelveraButton::fullWidth);
    pinButtons->add(setPinButton);
    pinButtons->add(removePinButton);
    pinColumn->addWidget(pinButtons);
    column->addWidget(pinBox);
    column->addSpacing(12);

    QFrame* bioBox = panel(card);
    auto* bioRow = new QHBoxLayout(bioBox);
    bioRow->setContentsMargins(18, 16, 18, 16);
    bioRow->setSpacing(12);
    auto* bioTexts = new QVBoxLayout;
    bioTexts->setSpacing(4);
    bioTexts->addWidget(screenTexts->text(AppTheme::label(QString(), AppTheme::sectionTitle(), bioBox), own("034")));
    biometricText = wrappedLabel(QString(), {14, 500, AppTheme::mutedText, 1.4}, Qt::AlignLeading | Qt::AlignVCenter, bioBox);
    biometricText->setObjectName(QStringLiteral("biometricDescription"));
    bioTexts->addWidget(biometricText);
    bioRow->addLayout(bioTexts, 1);
    biometricSwitch = new ToggleSwitch(bioBox);
    biometricSwitch->setObjectName(QStringLiteral("biometricSwitch"));
    connect(biometricSwitch, &ToggleSwitch::changeRequested, this,
            [this](bool on) { detach(toggleBiometric(on), "Biometric switch"); });
    bioRow->addWidget(biometricSwitch, 0, Qt::AlignTop);
    column->addWidget(bioBox);
    pageColumn->addWidget(card);

    clearTrustButton = screenTexts->set(new PelveraButton(QString(), page), &PelveraButton::setLabel, own("002"));
    clearTrustButton->setObjectName(QStringLiteral("clearTrustButton"));
    clearTrustButton->setOutlined(true);
    clearTrustButton->setButtonWidth(PelveraButton::fullWidth);
    clearTrustButton->setOnPressed([this] { detach(clearTrusted(), "Trust removal"); });
    pageColumn->addWidget(clearTrustButton);
    return page;
}

QWidget* SecuritySettingsScreen::buildDevicesSection()
{
    PelveraCard* card = sectionCard(screenTexts, "038", "devices"_icon);
    card->setObjectName(QStringLiteral("devicesCard"));
    auto* holder = new QWidget(card);
    deviceList = new QVBoxLayout(holder);
    deviceList->setContentsMargins(0, 0, 0, 0);
    deviceList->setSpacing(10);
    card->contentLayout()->addWidget(holder);
    return card;
}

QWidget* SecuritySettingsScreen::buildDeviceTile(const Json& record)
{
    const bool active = SecuritySettingsController::isActiveDevice(record);
    QFrame* tile = panel(nullptr);
    tile->setObjectName(QStringLiteral("methodPanel"));
    tile->setProperty("deviceTile", true);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);
    row->addWidget(new IconTile("phone"_icon, 42, active ? AppTheme::primaryTeal : AppTheme::mutedText, tile));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    // The record's name and id as the service gave them, in the screen's words where it gave none.
    QLabel* name = screenTexts->text(
        wrappedLabel(QString(), {15, 800, AppTheme::ink, 1.3}, Qt::AlignLeading | Qt::AlignVCenter, tile),
        [record](const AppLocalizer& t) { return SecuritySettingsController::deviceName(t, record); });
    name->setObjectName(QStringLiteral("deviceName"));
    name->setMaximumHeight(QFontMetrics(name->font()).lineSpacing() * 2 + 4);
    lines->addWidget(name);
    QLabel* id = screenTexts->text(AppTheme::label(QString(), AppTheme::caption(), tile), [record](const AppLocalizer& t) {
        return SecuritySettingsController::deviceIdLine(t, record);
    });
    id->setObjectName(QStringLiteral("deviceId"));
    lines->addWidget(id);
    if (active) {
        QLabel* badge = screenTexts->text(AppTheme::label(QString(), {12, 800, AppTheme::primaryTeal, 0}, tile),
                                          [](const AppLocalizer& t) { return t.tr(key("043")); });
        badge->setObjectName(QStringLiteral("currentDeviceBadge"));
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 3px 10px;")
                                 .arg(AppTheme::primaryTeal.name(), AppTheme::selectedFill.name()));
        lines->addWidget(badge, 0, Qt::AlignLeading);
    }
    row->addLayout(lines, 1);
    if (state.isReleasing(record)) {
        auto* spinner = new PelveraSpinner(20, 2.5, tile);
        spinner->setObjectName(QStringLiteral("releasingSpinner"));
        row->addWidget(spinner, 0, Qt::AlignVCenter);
    } else {
        auto* remove = new QToolButton(tile);
        remove->setObjectName(QStringLiteral("deleteDeviceButton"));
        remove->setIcon(icons().icon("delete"_icon, AppTheme::danger));
        remove->setIconSize(QSize(20, 20));
        screenTexts->set(remove, &QToolButton::setToolTip, [](const AppLocalizer& t) { return t.tr(key("044")); });
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFixedSize(40, 40);
        connect(remove, &QToolButton::clicked, this, [this, record] { detach(releaseDevice(record), "Device release"); });
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    return tile;
}

void SecuritySettingsScreen::rebuildDevices()
{
    while (QLayoutItem* item = deviceList->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Later: a tile's own button may be what asked for the rebuild.
            widget->deleteLater();
        }
        delete item;
    }
    if (state.devices.isEmpty()) {
        auto* note = new NoticeBox(QString(), AppTheme::mutedText, "devices"_icon);
        note->setObjectName(QStringLiteral("noDevicesNote"));
        screenTexts->text(note, [](const AppLocalizer& t) { return t.tr(key("040")); });
        deviceList->addWidget(note);
        return;
    }
    for (const Json& record : state.devices)
        deviceList->addWidget(buildDeviceTile(record));
}

void SecuritySettingsScreen::refresh()
{
    const AppLocalizer texts = loc(this);
    pages->setCurrentIndex(state.loading ? 0 : 1);
    hintCard->setVisible(state.setupHint);
    for (int index = 0; index < int(tabButtons.size()); ++index) {
        const bool selected = index == tab;
        tabButtons[index]->setChecked(selected);
        tabButtons[index]->update();
        tabPages[index]->setVisible(selected);
    }

    const auto setValue = [](QLabel* label, const QString& text, const QColor& color) {
        label->setText(text);
        AppTheme::styleLabel(label, {14.5, 800, color, 1.3});
    };
    setValue(statusValues[0], state.trustedDevice ? texts.tr(key("017")) : texts.tr(key("018")),
             state.trustedDevice ? AppTheme::success : AppTheme::danger);
    setValue(statusValues[1], state.pinStored ? texts.tr(key("020")) : texts.tr(key("021")),
             state.pinStored ? AppTheme::success : QColor(0xB4, 0x53, 0x09));
    setValue(statusValues[2], state.biometricsActive ? texts.tr(key("020")) : texts.tr(key("021")),
             state.biometricsActive ? AppTheme::success : AppTheme::mutedText);
    setValue(statusValues[3], state.lastAuthMethodLabel(texts), AppTheme::primaryTeal);
    trustedNameRow->setVisible(!state.trustedUsername.isEmpty());
    setValue(trustedNameValue, QStringLiteral("@") + state.trustedUsername, AppTheme::ink);

    int index = SecuritySettingsController::relockChoices.indexOf(state.relockTimeout);
    if (index < 0)
        index = SecuritySettingsController::relockChoices.indexOf(30);
    timeoutBox->setCurrentIndex(index);

    pinSwitch->setValue(state.pinStored);
    pinSwitch->setEnabled(!state.pinBusy);
    setPinButton->setLabel(state.pinStored ? texts.tr(key("029")) : texts.tr(key("030")));
    removePinButton->setVisible(state.pinStored);
    if (state.pinBusy)
        removePinButton->setOnPressed({});
    else
        removePinButton->setOnPressed([this] { detach(removePin(), "PIN removal"); });

    biometricText->setText(state.biometricDescription(texts));
    biometricSwitch->setValue(state.biometricsActive);
    biometricSwitch->setEnabled(state.biometricsAvailable && !state.biometricBusy);
    clearTrustButton->setVisible(state.trustedDevice);
}

// ---- Loading ----

QCoro::Task<void> SecuritySettingsScreen::load()
{
    LiveGuard<QWidget> self(this);
    SecuritySettingsController::Loaded loaded;
    try {
        loaded.hasPin = co_await LocalSecurityService::hasPin();
        loaded.biometricsAvailable = co_await LocalSecurityService::canUseBiometrics();
        loaded.biometricsEnabled = co_await LocalSecurityService::isBiometricEnabled();
        loaded.trustedDevice = co_await LocalSecurityService::isTrustedDevice();
        loaded.trustedUsername = co_await LocalSecurityService::trustedUsername();
        loaded.lastMethod = co_await LocalSecurityService::lastLocalAuthMethod();
        loaded.relockTimeout = co_await LocalSecurityService::relockTimeoutInSeconds();
    } catch (const std::exception& error) {
        qWarning("Security settings could not read local security: %s", error.what());
    }
    try {
        ApiService api;
        const Json answer = co_await api.getMyDevices();
        loaded.devices = SecuritySettingsController::devicesFrom(answer);
    } catch (const std::exception& error) {
        // The list stays empty; nothing is shown for it.
        qInfo("Device list not loaded: %s", error.what());
    }
    if (!self)
        co_return;
    state.applyLoaded(loaded);
    refresh();
    rebuildDevices();
}

QCoro::Task<void> SecuritySettingsScreen::showSetupWarningDialog()
{
    auto* dialog = new SetupWarningDialog(loc(this));
    co_await AlertHost::runDialog(QPointer<QWidget>(this), dialog, true);
}

QCoro::Task<void> SecuritySettingsScreen::updateTimeout(int seconds)
{
    LiveGuard<QWidget> self(this);
    co_await LocalSecurityService::setRelockTimeoutInSeconds(seconds);
    if (self)
        co_await load();
}

// ---- The PIN ----

QCoro::Task<void> SecuritySettingsScreen::togglePin(bool on)
{
    if (state.pinBusy)
        co_return;
    state.pinBusy = true;
    refresh();
    QCoro::Task<void> change = on ? createOrChangePin() : removePin();
    co_await finishSwitch(&SecuritySettingsController::pinBusy, std::move(change), "PIN");
}

QCoro::Task<void> SecuritySettingsScreen::finishSwitch(bool SecuritySettingsController::*busy, QCoro::Task<void> change,
                                                      const char* what)
{
    LiveGuard<QWidget> self(this);
    try {
        co_await std::move(change);
    } catch (const std::exception& error) {
        qWarning("%s switch failed: %s", what, error.what());
    }
    if (!self)
        co_return;
    state.*busy = false;
    refresh();
}

QCoro::Task<void> SecuritySettingsScreen::createOrChangePin()
{
    LiveGuard<QWidget> self(this);
    AuthService auth = this->auth;
    const bool hadPin = state.pinStored;
    const TransferSecurityResult confirmation = co_await confirmPinChange(QPointer<QWidget>(this));
    if (!self || !confirmation.approved)
        co_return;
    const std::optional<QString> newPin = co_await askNewPin(QPointer<QWidget>(this), hadPin);
    if (!self || !newPin || newPin->size() != 4)
        co_return;
    ApiService api;
    const bool sent =
        co_await sendPinChange(QPointer<QWidget>(this), auth, api.updateSecurityPin(*newPin, confirmation.pin, confirmation.otpCode));
    // Refused: the device keeps the PIN it had.
    if (!sent)
        co_return;
    co_await LocalSecurityService::savePin(*newPin);
    if (hadPin) {
        if (self)
            co_await load();
        co_return;
    }
    co_await returnHome(QPointer<QWidget>(self.get()));
}

QCoro::Task<void> SecuritySettingsScreen::removePin()
{
    if (!state.pinStored)
        co_return;
    LiveGuard<QWidget> self(this);
    AuthService auth = this->auth;
    const TransferSecurityResult confirmation = co_await confirmPinChange(QPointer<QWidget>(this));
    if (!self || !confirmation.approved)
        co_return;
    const bool remove = co_await ask(key("062"), key("063"), key("064"), true);
    if (!self || !remove)
        co_return;
    ApiService api;
    const bool sent = co_await sendPinChange(QPointer<QWidget>(this), auth, api.removeSecurityPin(confirmation.pin, confirmation.otpCode));
    if (!sent)
        co_return;
    co_await LocalSecurityService::removePin();
    if (self)
        co_await load();
}

QCoro::Task<std::optional<QString>> SecuritySettingsScreen::askNewPin(QPointer<QWidget> context, bool change)
{
    auto result = std::make_shared<std::optional<QString>>();
    auto* dialog = new NewPinDialog(loc(context.data()), change, result);
    co_await AlertHost::runDialog(context, dialog, true);
    co_return *result;
}

// ---- Biometrics, trust and devices ----

QCoro::Task<void> SecuritySettingsScreen::toggleBiometric(bool on)
{
    if (state.biometricBusy)
        co_return;
    state.biometricBusy = true;
    refresh();
    co_await finishSwitch(&SecuritySettingsController::biometricBusy, applyBiometric(on), "Biometric");
}

QCoro::Task<void> SecuritySettingsScreen::applyBiometric(bool on)
{
    LiveGuard<QWidget> self(this);
    bool proceed = true;
    if (on)
        proceed = co_await LocalSecurityService::authenticateWithBiometrics();
    if (!proceed)
        co_return;
    co_await LocalSecurityService::setBiometricEnabled(on);
    if (on) {
        co_await LocalSecurityService::markLocalUnlockCompleted();
        co_await returnHome(QPointer<QWidget>(self.get()));
    } else if (self) {
        co_await load();
    }
}

QCoro::Task<void> SecuritySettingsScreen::clearTrusted()
{
    LiveGuard<QWidget> self(this);
    AuthService auth = this->auth;
    co_await auth.logout();
    co_await LocalSecurityService::clearTrustedState();
    if (!self)
        co_return;
    if (Navigator* navigator = navigatorFor(this))
        navigator->pushReplacement(QStringLiteral("/login"));
}

QCoro::Task<void> SecuritySettingsScreen::releaseDevice(Json record)
{
    const std::optional<QString> id = SecuritySettingsController::deviceRecordId(record);
    if (!id)
        co_return;
    LiveGuard<QWidget> self(this);
    const bool confirmed = co_await ask(key("048"), key("049"), key("051"), true);
    if (!self || !confirmed)
        co_return;
    state.releasingDevice = id;
    rebuildDevices();
    std::exception_ptr failure;
    try {
        ApiService api;
        const Json answer = co_await api.releaseMyDevice(*id);
        if (self) {
            state.devices = SecuritySettingsController::devicesFrom(answer);
            const AppLocalizer texts = loc(this);
            const QString message = json::qtext(json::find(answer, "message")).value_or(texts.tr(key("053")));
            detach(AppAlertService::showSuccess(QPointer<QWidget>(this), message, texts.tr(key("052"))),
                   "Device release message");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        const QString title = loc(this).tr(key("054"));
        co_await showSanitizedError(QPointer<QWidget>(this), failure, title);
    }
    if (!self)
        co_return;
    state.releasingDevice.reset();
    rebuildDevices();
}

QCoro::Task<bool> SecuritySettingsScreen::ask(QString titleKey, QString textKey, QString confirmKey, bool destructive)
{
    const AppLocalizer texts = loc(this);
    auto* dialog = new QuestionDialog(texts, texts.tr(titleKey), texts.tr(textKey), texts.tr(confirmKey), destructive);
    const int code = co_await AlertHost::runDialog(QPointer<QWidget>(this), dialog, true);
    co_return code == QDialog::Accepted;
}

} // namespace pelvora
