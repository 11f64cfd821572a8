/*
 * Draws the card issuing page in two modes, a four-step wizard and a one-field quick form, and
 * runs the requests behind them. Choices and typed text are kept in the state object; a change is
 * written there and then shown either by a full rebuild or by a refresh function that patches the
 * drawn widgets. Issuing goes through validation, a security confirmation and the service call,
 * then reloads the account and offers follow-up actions. The longer operations are coroutines that
 * hold a LiveGuard and test it after a wait, because the screen may have been closed meanwhile.
 */
#include "app/cards/issue/create_card_screen.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/base/number_text.h"
#include "app/cards/issue/card_print_layout.h"
#include "app/cards/issue/create_card_dialogs.h"
#include "app/cards/issue/pdf_service.h"
#include "app/cards/issue/print_request_rules.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/scan_card_screen_dialogs.h"
#include "app/cards/scan/temporary_transfer.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "app/core/country_selector.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/highlight_fade.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/platform/platform.h"
#include "app/platform/printing.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>

#include <cmath>

namespace pelvora {

namespace {

// Makes a translation key from its number: key("029") gives screens_create_card_screen.029. The
// number is passed as text because its leading zeros belong to the key.
QString key(const char* number) { return QStringLiteral("screens_create_card_screen.") + QLatin1String(number); }

// A missing member and one without a text both come back as an empty string, so callers test
// isEmpty() and need no second case for absence.
QString textOf(const Json& map, const char* name) { return json::qtext(json::find(map, name)).value_or(QString()); }

QLabel* wrapped(const QString& text, const TextStyle& style, QWidget* parent = nullptr)
{
    QLabel* label = AppTheme::label(text, style, parent);
    label->setWordWrap(true);
    return label;
}

// The card starts without a parent, and the layout it is added to adopts it. The object name
// matters beyond styling: refreshDesignStep() looks up the preview panel by it.
PelveraCard* panel(const QString& name, QColor fill = Qt::white)
{
    auto* card = new PelveraCard;
    card->setObjectName(name);
    card->setColor(fill);
    card->contentLayout()->setSpacing(10);
    return card;
}

// A label at the start side and its value bold at the end side; stacked, the label above the value.
QWidget* summaryRow(const QString& label, const QString& value, const QString& name = {}, bool stacked = false)
{
    auto* row = new QWidget;
    if (!name.isEmpty())
        row->setObjectName(name);
    auto* line = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, row);
    line->setContentsMargins(0, 2, 0, 2);
    line->addWidget(AppTheme::label(label, AppTheme::mutedLabel(), row));
    if (!stacked)
        line->addStretch(1);
    QLabel* shown = AppTheme::label(value, {14, 800, AppTheme::ink, 1.3}, row);
    // The same name in each row lets refreshQuickFlow() find a row by its own name first and then
    // this label within it, so a new amount is shown without rebuilding the page.
    shown->setObjectName(QStringLiteral("value"));
    line->addWidget(shown);
    return row;
}

QLabel* noteBox(const QString& text, const QColor& accent, const QString& name)
{
    QLabel* note = wrapped(text, AppTheme::body());
    note->setObjectName(name);
    // The colours are written as HexArgb because the accent is used at 10 percent for the fill and
    // 40 percent for the border. The default colour name has no alpha part and would paint both at
    // full strength.
    note->setStyleSheet(QStringLiteral("background:%1;border:1px solid %2;border-radius:12px;padding:10px;")
                            .arg(AppTheme::withAlpha(accent, 0.10).name(QColor::HexArgb), AppTheme::withAlpha(accent, 0.4).name(QColor::HexArgb)));
    return note;
}

// The text passed in is the stored copy, so a rebuilt field shows what was typed before. The name
// has to be unique on the page, since rebuild() finds the field that had the keyboard by it.
QLineEdit* lineField(const QString& name, const QString& text, const QString& placeholder)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumHeight(44);
    return edit;
}


// A panel's heading: its icon and title on one line.
QHBoxLayout* headingRow(const QString& icon, const QString& title)
{
    auto* heading = new QHBoxLayout;
    auto* picture = new QLabel;
    picture->setPixmap(icons().pixmap(icon, QSize(22, 22), AppTheme::primaryTeal));
    heading->addWidget(picture);
    heading->addWidget(AppTheme::label(title, AppTheme::sectionTitle()), 1);
    return heading;
}

// An error dialog under its title. What the user did himself (a cancelled save) is told, never
// reported as a fault.
QCoro::Task<void> showTitledError(QPointer<QWidget> context, QString title, QString message, bool reported = true)
{
    AppAlertService::ErrorOptions options;
    options.title = std::move(title);
    options.reportVisibleError = reported;
    co_await AppAlertService::showError(context, message, options);
}

QString issuedCountMessage(const AppLocalizer& texts, qsizetype count)
{
    TextParams params;
    params.append({QStringLiteral("count"), QString::number(count)});
    return texts.tr(key("021"), params);
}

} // namespace

// ---- Construction and routes ----

QWidget* CreateCardScreen::create(const QVariantMap& arguments)
{
    // Without a cardType argument the type is an empty string. The whole map goes along as well,
    // because the constructor looks for the quick flag in it.
    return new CreateCardScreen(false, route_args::text(arguments, QStringLiteral("cardType")).value_or(QString()), arguments);
}

QWidget* CreateCardScreen::createQuick(const QVariantMap&) { return new CreateCardScreen(true, QString()); }

CreateCardScreen::CreateCardScreen(bool quickMode, QString cardType, QVariantMap arguments, QWidget* parent)
    : QWidget(parent), routeArguments(std::move(arguments)), initialType(std::move(cardType))
{
    setObjectName(QStringLiteral("createCardScreen"));
    useReadingOrderFocus(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The order below matters: the page must exist before the redraw helper draws into it, and the
    // state must be opened before the first draw because rebuild() reads loading, canIssue and
    // quickMode from it.
    page = new PageScaffold(this);
    root->addWidget(page);
    Json args = Json::object();
    // The flag is copied just when the route carries a real bool. A text such as "true" is left
    // out, and the state then sees arguments without the key, not with a false value.
    if (routeArguments.value(QStringLiteral("quick")).typeId() == QMetaType::Bool)
        args["quick"] = routeArguments.value(QStringLiteral("quick")).toBool();
    state.open(initialType, args, quickMode);
    redraw = new PageRedraw(this, [this] { rebuild(); });
    redraw->now(page);
    // Loading starts on the next turn of the event loop, after the constructor has returned, so
    // whoever created the screen can still connect to loaded(). With this as the context, the call
    // is dropped if the screen is deleted first.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(load()); });
}

// Below 620 a card takes the full width. From there on three cards and two gaps of 12 are aimed
// at, held between 240 and 320: 900 gives (900 - 24) / 3 = 292, 620 gives 198 raised to 240, and
// 1200 gives 392 cut to 320.
int CreateCardScreen::typeCardWidth(int available)
{
    if (available < 620)
        return available;
    return std::clamp((available - 24) / 3, 240, 320);
}

// A screen that has no width yet counts as wide, so the first drawing before layout does not pick
// the compact flow.
bool CreateCardScreen::isCompact() const { return width() > 0 && width() < compactWidth; }

void CreateCardScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Redraws when the layout kind flips, not on each resize step. The null test covers a resize
    // that arrives before the constructor has made the redraw helper. The other width limits used
    // by the builders are read at the next rebuild.
    if (redraw && isCompact() != lastCompact)
        redraw->request();
}

// ---- Load ----

QCoro::Task<void> CreateCardScreen::load()
{
    // Runs once after opening and again after cards were issued or cancelled, when the balance has
    // changed. A failing user lookup is thrown on to the caller, while failing fees are tolerated.
    LiveGuard self(this);
    std::optional<Json> user;
    try {
        AuthService auth;
        user = co_await auth.currentUser();
    } catch (...) {
        if (self) {
            // Loading has to end before the error leaves, since rebuild() shows nothing but the
            // loading content while the flag is set.
            state.loading = false;
            redraw->now(page);
        }
        throw;
    }
    if (!self)
        co_return;
    state.loadSavedPrintPreferences();
    Json fees = Json::object();
    try {
        ApiService client;
        fees = co_await client.getFeeSettings();
    } catch (...) {
        // The page can be used without the fee settings: applyLoaded() then gets an empty object
        // instead of a half-filled one.
        fees = Json::object();
    }
    if (!self)
        co_return;
    state.applyLoaded(user, fees, loc(this).tr(key("001")));
    redraw->now(page);
    // The page is already drawn at this point, so the slots delay just the loaded() signal. In
    // wizard mode no slots are asked for and the signal follows directly.
    if (state.quickMode) {
        co_await refreshOfflineSlots();
        if (!self)
            co_return;
    }
    emit loaded();
}

QCoro::Task<void> CreateCardScreen::refreshOfflineSlots()
{
    LiveGuard self(this);
    const int count = co_await CardIssuingState::ensureOfflineTemporaryTransferSlots(state.user);
    if (!self)
        co_return;
    // Stored in the state and then patched into the drawn row. A later rebuild reads the same
    // number from the state, so both ways of drawing agree.
    state.shownSlotCount = count;
    refreshQuickFlow();
}

// ---- Steps ----

void CreateCardScreen::goToStep(int index)
{
    // Keeps the index within the four steps: -1 becomes 0 and 4 becomes 3. kSteps is indexed by
    // this value without a further check, so the limit must hold here.
    state.step = std::clamp(index, 0, 3);
    redraw->request();
}

void CreateCardScreen::openStepHeader(int index)
{
    // Any step up to the highest reachable one may be opened, which includes going back. A tap on
    // a later header does nothing, so the data check cannot be jumped over from the rail.
    if (index <= state.highestReachableStep(loc(this)))
        goToStep(index);
}

// After the redraw the selector lists this type alone and the forward button gets its action,
// because both depend on hasSelectedType(). Clearing the selection brings the other issuable types
// back.
void CreateCardScreen::selectCardType(const QString& type)
{
    state.selectCardType(type);
    redraw->request();
}

void CreateCardScreen::clearSelectedCardType()
{
    state.clearSelectedCardType();
    redraw->request();
}

QCoro::Task<void> CreateCardScreen::handleStepContinue(bool isLastStep)
{
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    // The data step is the one checked on leaving it; steps 0 and 2 simply move on. createCards()
    // runs the complete check again at the end, since the rail lets the user return and change
    // things later.
    if (state.step == 1) {
        if (const std::optional<QString> message = state.propertiesStepValidationMessage(texts)) {
            co_await showTitledError(this, texts.text(QStringLiteral("تحقق من البيانات"), QStringLiteral("Check Data")), *message);
            co_return;
        }
    }
    // The flag was fixed when the button was drawn, so it describes the step the user saw when
    // pressing, and the press on the confirmation step issues instead of moving on.
    if (isLastStep) {
        co_await createCards();
        co_return;
    }
    goToStep(state.step + 1);
}

// ---- Rebuilding ----

void CreateCardScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    // Edits update the drawn page in place; a redraw (a step, a choice, a language) gives the
    // keyboard back to the field that had it.
    QString focusedName;
    int cursor = -1;
    // The field is remembered by object name and cursor position because the widget itself is
    // replaced below. A focused widget of another kind, or one outside this screen, is not
    // restored.
    if (auto* focused = qobject_cast<QLineEdit*>(focusWidget()); focused && isAncestorOf(focused)) {
        focusedName = focused->objectName();
        cursor = focused->cursorPosition();
    }
    // These pointers refer to parts of the body that is about to be replaced. They are cleared
    // first and set again by the builders that run, so a refresh function whose part is not on the
    // page finds null and returns.
    dataStep = nullptr;
    customBarcodeBox = nullptr;
    designStep = nullptr;
    previewHolder = nullptr;
    quickFlow = nullptr;
    lastCompact = isCompact();
    const bool mayIssue = state.canIssue;
    page->setTitle(state.quickMode && mayIssue ? texts.text(QStringLiteral("إنشاء بطاقة سريعة"), QStringLiteral("Quick Card Creation"))
                                               : texts.tr(key("029")));
    // Leaves with all part pointers null and highlightedType unchanged, so an edit or a late
    // preview cannot write into a page that is still loading.
    if (state.loading) {
        page->setBody(new PelveraPageLoadingContent);
        return;
    }
    auto* body = new QWidget;
    // A grid is used so that two widgets can share cell (0, 0): the scrolled content, and the busy
    // overlay that is laid over it with the same size.
    auto* stack = new QGridLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    // Covers both modes. Neither the wizard nor the quick form is built, so no control that could
    // start an issue exists for such an account.
    if (!mayIssue) {
        auto* locked = panel(QStringLiteral("noPermissionNotice"));
        auto* icon = new QLabel;
        icon->setPixmap(icons().pixmap("lock"_icon, QSize(54, 54), AppTheme::mutedText));
        icon->setAlignment(Qt::AlignCenter);
        locked->contentLayout()->addWidget(icon);
        QLabel* notice = wrapped(CardIssueForm::noPermissionNotice(texts), AppTheme::body());
        notice->setAlignment(Qt::AlignCenter);
        locked->contentLayout()->addWidget(notice);
        locked->setMaximumWidth(520);
        stack->addWidget(locked, 0, 0, Qt::AlignCenter);
        page->setBody(body);
        return;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("createCardContent"));
    if (width() >= 520)
        content->setMaximumWidth(1200);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(0);
    if (state.quickMode) {
        column->addWidget(buildQuickFlow(texts));
    } else {
        column->addWidget(buildWizard(texts));
        if (!recent.isEmpty()) {
            column->addSpacing(20);
            column->addWidget(buildRecent(texts));
        }
    }
    column->addStretch(1);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(content, 1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("createCardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(holder);
    stack->addWidget(scroll, 0, 0);
    // Added after the scroll area, which puts it on top. Mouse clicks land on the overlay and do
    // not reach the controls beneath while an operation runs; the overlay goes away with the
    // redraw that setLoadingState(false) asks for.
    if (busy)
        stack->addWidget(buildOverlay(texts), 0, 0);
    page->setBody(body);
    // Updated after the cards were built. The selector compares this older value with the current
    // selection to decide which card fades; set any earlier, the two would be equal and nothing
    // would fade.
    highlightedType = state.selectedType;
    // Searched in the new body: the old one is still a child until its deferred delete.
    if (!focusedName.isEmpty())
        if (auto* again = body->findChild<QLineEdit*>(focusedName)) {
            again->setFocus();
            // The stored text may be shorter than it was, so the position is limited to its
            // length: a cursor at 8 in a text of 5 characters goes to 5.
            again->setCursorPosition(std::min(cursor, int(again->text().size())));
        }
}

QWidget* CreateCardScreen::buildOverlay(const AppLocalizer& texts)
{
    auto* scrim = new QWidget;
    scrim->setObjectName(QStringLiteral("busyOverlay"));
    scrim->setAttribute(Qt::WA_StyledBackground);
    scrim->setStyleSheet(QStringLiteral("#busyOverlay{background:rgba(0,0,0,41);}"));
    auto* centre = new QVBoxLayout(scrim);
    auto* box = panel(QStringLiteral("busyPanel"));
    box->setMaximumWidth(360);
    auto* spinner = new PelveraSpinner(32);
    box->contentLayout()->addWidget(spinner, 0, Qt::AlignHCenter);
    // Callers that pass no headline, or a blank one, get the general processing text. The details
    // line has no such default and is left out when blank.
    QLabel* headline = wrapped(loadingHeadline.trimmed().isEmpty()
                                   ? texts.text(QStringLiteral("جارٍ تنفيذ العملية"), QStringLiteral("Processing..."))
                                   : loadingHeadline,
                               AppTheme::sectionTitle());
    headline->setObjectName(QStringLiteral("busyHeadline"));
    headline->setAlignment(Qt::AlignCenter);
    box->contentLayout()->addWidget(headline);
    if (!loadingDetails.trimmed().isEmpty()) {
        QLabel* details = wrapped(loadingDetails, AppTheme::caption());
        details->setAlignment(Qt::AlignCenter);
        box->contentLayout()->addWidget(details);
    }
    centre->addStretch(1);
    centre->addWidget(box, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    return scrim;
}

// A plain flag, not a counter: the first call with false ends the busy state whoever turned it on.
// Turning it off also drops both texts, so the next operation without a headline does not show the
// previous one.
void CreateCardScreen::setLoadingState(bool on, const QString& headline, const QString& details)
{
    busy = on;
    loadingHeadline = on ? headline : QString();
    loadingDetails = on ? details : QString();
    redraw->request();
}

// ---- The wizard ----

namespace {

// Texts are held as UTF-8 in both languages. The compact pair may be null, which means that the
// compact flow shows the ordinary subtitle.
struct StepText {
    const char* titleAr;
    const char* titleEn;
    const char* subtitleAr;
    const char* subtitleEn;
    const char* compactAr;
    const char* compactEn;
};

// The position in this table is the step number used throughout the screen, so the order here must
// match currentStepContent(). Step 1 is the one entry with a separate compact subtitle.
const StepText kSteps[4] = {
    {"اختيار نوع البطاقة", "Select Card Type", "تظهر الأنواع المتاحة حسب صلاحيات الحساب.",
     "Available types appear based on account permissions.", nullptr, nullptr},
    {"البيانات والمستفيدون", "Data and Recipients", "القيمة والكمية ونطاق الصلاحية والخصوصية.",
     "Value, quantity, validity range, and privacy.", "القيمة والكمية والخصوصية في مكان واحد.",
     "Value, quantity, and privacy in one place."},
    {"تصميم الطباعة والمعاينة", "Print Design and Preview", "تحديث مباشر للشعار والعنوان والختم.",
     "Live update for logo, title, and stamp.", nullptr, nullptr},
    {"ملخص الحساب والتأكيد", "Account Summary and Confirmation", "مراجعة الرسوم والتكلفة قبل الإصدار.",
     "Review fees and cost before issuing.", nullptr, nullptr},
};

QString stepTitle(const AppLocalizer& texts, int step)
{
    return texts.text(QString::fromUtf8(kSteps[step].titleAr), QString::fromUtf8(kSteps[step].titleEn));
}

QString stepSubtitle(const AppLocalizer& texts, int step, bool compact)
{
    const StepText& s = kSteps[step];
    // Testing the Arabic text alone decides for both languages, so a compact pair has to be given
    // whole or not at all.
    if (compact && s.compactAr)
        return texts.text(QString::fromUtf8(s.compactAr), QString::fromUtf8(s.compactEn));
    return texts.text(QString::fromUtf8(s.subtitleAr), QString::fromUtf8(s.subtitleEn));
}

} // namespace

namespace {

// One step of the wide wizard: a numbered circle on the rail at the start side with the title
// and subtitle beside it; under the current step its content and controls, beside the rail's line
// that runs on to the next step's circle. A tap on the header asks to open the step.
class WizardStep : public QWidget {
public:
    static constexpr int circle = 28;
    static constexpr int gap = 14;

    WizardStep(int index, bool active, bool complete, bool last, std::function<void()> onHeaderTap)
        : index(index), active(active), complete(complete), last(last), onTap(std::move(onHeaderTap))
    {
        setObjectName(QStringLiteral("wizardStep%1").arg(index));
        setProperty("active", active);
        setProperty("complete", complete);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, last ? 0 : 10);
        row->setSpacing(0);
        // Leaves 28 + 14 = 42 pixels free at the start side. Nothing is laid out there;
        // paintEvent() draws the circle and the rail into it.
        row->addSpacing(circle + gap);
        column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        row->addLayout(column, 1);
    }

    // The title and subtitle; what is added after them is the step's body.
    void setHeader(QWidget* words)
    {
        header = words;
        header->setObjectName(QStringLiteral("stepHeader%1").arg(index));
        header->setCursor(Qt::PointingHandCursor);
        header->setMinimumHeight(circle);
        column->addWidget(header);
    }
    QVBoxLayout* body() const { return column; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Qt mirrors the layout for right-to-left languages but not what a painter draws, so the
        // side is worked out here. At a width of 600 the centre lies at 14, or at 586 when
        // mirrored.
        const qreal centreX = isRightToLeft() ? width() - circle / 2.0 : circle / 2.0;
        const QRectF dot(centreX - circle / 2.0, 0, circle, circle);
        if (!last) {
            painter.setPen(QPen(complete ? AppTheme::primaryTeal : AppTheme::line, 1.5));
            // Starts 4 below the circle and ends 4 above the widget's bottom edge: with a height
            // of 120 the line runs from 32 to 116. It follows the height, so it grows with the
            // step that holds the content.
            painter.drawLine(QPointF(centreX, dot.bottom() + 4), QPointF(centreX, height() - 4));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(active ? AppTheme::primaryTeal : AppTheme::line);
        painter.drawEllipse(dot);
        const QColor mark = active ? QColor(Qt::white) : AppTheme::mutedText;
        // A finished step shows a check mark in place of its number. The number is the index plus
        // one, since steps are counted from zero inside.
        if (complete) {
            icons().paint(painter, dot.adjusted(7, 7, -7, -7), "check"_icon, mark);
            return;
        }
        painter.setPen(mark);
        painter.setFont(AppTheme::font(13, 800));
        painter.drawText(dot, Qt::AlignCenter, QString::number(index + 1));
    }

    // The circle and the header take the tap; the body below takes its own clicks.
    bool onHeader(const QMouseEvent* event) const
    {
        // The tap area reaches down to the header's lower edge but at least over the circle's 28
        // pixels, for the case of a shorter header or none. The header's geometry is in this
        // widget's coordinates because it is a direct child.
        const int headerBottom = header ? std::max(header->geometry().bottom(), circle) : circle;
        return event->button() == Qt::LeftButton && event->position().y() <= headerBottom;
    }
    // Accepting the press makes Qt send the matching release here. Without that, the release on
    // the header would go elsewhere and the tap would be lost.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (onHeader(event))
            event->accept();
        else
            QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The position is tested again on release, so a press on the header that is dragged down
        // into the body and let go there opens nothing.
        if (!onHeader(event))
            return QWidget::mouseReleaseEvent(event);
        event->accept();
        if (onTap)
            onTap();
    }

private:
    int index;
    bool active;
    bool complete;
    bool last;
    std::function<void()> onTap;
    QVBoxLayout* column = nullptr;
    QWidget* header = nullptr;
};

} // namespace

QWidget* CreateCardScreen::buildWizard(const AppLocalizer& texts)
{
    // Both flows use the same step content and controls; they differ in the frame around them.
    // That lets resizeEvent() switch from one to the other at any step without losing input, which
    // lives in the state.
    if (isCompact())
        return buildCompactFlow(texts);
    auto* wizard = new QWidget;
    wizard->setObjectName(QStringLiteral("creationStepper"));
    auto* column = new QVBoxLayout(wizard);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    for (int i = 0; i < 4; ++i) {
        // The first step is shown as active in all cases, the others once they are reached.
        // Complete means a chosen type for step 0 and having been passed for steps 1 and 2; the
        // last step is never complete. At step 2 with a type chosen, steps 0 and 1 carry a check
        // mark, 2 is highlighted and 3 is grey.
        const bool active = i == 0 || state.step >= i;
        const bool complete = i == 0 ? state.hasSelectedType() : (i < 3 && state.step > i);
        // Opening a step leads to a rebuild that replaces this very widget, so the work is put off
        // until its mouse handler has returned. The inner lambda keeps its own copy of the index.
        auto* step = new WizardStep(i, active, complete, i == 3, [this, i] {
            QTimer::singleShot(0, this, [this, i] { openStepHeader(i); });
        });
        auto* words = new QWidget;
        auto* lines = new QVBoxLayout(words);
        lines->setContentsMargins(0, 3, 0, 0);
        lines->setSpacing(2);
        lines->addWidget(AppTheme::label(stepTitle(texts, i), {15, i == state.step ? 800 : 700, active ? AppTheme::ink : AppTheme::mutedText, 1.3}));
        lines->addWidget(wrapped(stepSubtitle(texts, i, false), AppTheme::caption()));
        step->setHeader(words);
        // Just the current step gets a body, so there is one set of fields on the page and object
        // names such as valueField stay unique.
        if (i == state.step) {
            step->body()->addWidget(currentStepContent(texts));
            step->body()->addWidget(buildStepControls(texts));
        }
        column->addWidget(step);
    }
    return wizard;
}

QWidget* CreateCardScreen::buildCompactFlow(const AppLocalizer& texts)
{
    auto* flow = new QWidget;
    flow->setObjectName(QStringLiteral("compactCreationFlow"));
    auto* column = new QVBoxLayout(flow);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = panel(QStringLiteral("compactHeader"));
    header->contentLayout()->addWidget(AppTheme::label(stepTitle(texts, state.step), {20, 800, AppTheme::ink, 1.3}));
    header->contentLayout()->addWidget(wrapped(stepSubtitle(texts, state.step, true), AppTheme::caption()));
    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    for (int i = 0; i < 4; ++i) {
        auto* segment = new QWidget;
        // Segments are filled up to and including the current step: at step 1 two of the four are
        // coloured. The filled property carries the same fact in a form that can be read without
        // comparing colours.
        segment->setObjectName(QStringLiteral("progressSegment%1").arg(i));
        segment->setProperty("filled", i <= state.step);
        segment->setFixedHeight(4);
        segment->setAttribute(Qt::WA_StyledBackground);
        const QColor fill = i <= state.step ? AppTheme::primaryTeal : AppTheme::withAlpha(AppTheme::line, 0.8);
        segment->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(fill.name(QColor::HexArgb)));
        bar->addWidget(segment, 1);
    }
    header->contentLayout()->addLayout(bar);
    column->addWidget(header);
    column->addWidget(currentStepContent(texts));
    column->addWidget(buildStepControls(texts));
    return flow;
}

QWidget* CreateCardScreen::currentStepContent(const AppLocalizer& texts)
{
    if (state.step == 0)
        return buildTypeSelector(texts);
    // A later step without a type has nothing to draw, because fields, preview and costs all
    // depend on it, so a hint takes the place of the content.
    if (!state.hasSelectedType())
        return buildTypeEmptyState(texts);
    if (state.step == 1)
        return buildForm(texts);
    if (state.step == 2)
        return buildDesignStep(texts);
    auto* confirmation = new QWidget;
    confirmation->setObjectName(QStringLiteral("confirmationStep"));
    auto* column = new QVBoxLayout(confirmation);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildReadinessPanel(texts));
    column->addWidget(buildCostSummary(texts));
    return confirmation;
}

QWidget* CreateCardScreen::buildStepControls(const AppLocalizer& texts)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("stepControls"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 4);
    const bool last = state.step == 3;
    auto* forward = new PelveraButton(last ? texts.text(QStringLiteral("إصدار الدفعة الآن"), QStringLiteral("Issue Batch Now"))
                                           : texts.text(QStringLiteral("التالي"), QStringLiteral("Next")));
    forward->setObjectName(QStringLiteral("forwardButton"));
    // The same button advances and issues. Its width, icon and text change on the last step, and
    // the handler below receives the same flag, so what it says and what it does cannot differ.
    forward->setButtonIcon(last ? "verified-user"_icon : "arrow-forward"_icon);
    forward->setButtonHeight(54);
    forward->setButtonWidth(last ? 210 : 160);
    forward->setLoading(busy);
    // A button without an action is the design system's disabled button.
    if (state.hasSelectedType() && !busy)
        forward->setOnPressed([this, last] { ErrorHooks::detach(handleStepContinue(last)); });
    line->addWidget(forward);
    if (state.step >= 1) {
        auto* back = new PelveraButton(texts.text(QStringLiteral("السابق"), QStringLiteral("Previous")));
        back->setObjectName(QStringLiteral("backButton"));
        back->setOutlined(true);
        // Put off until the click handler has ended, for the same reason as the header tap. The
        // target is computed when the timer fires, from the step that is current then, and
        // goToStep() limits it at 0.
        back->setOnPressed([this] { QTimer::singleShot(0, this, [this] { goToStep(state.step - 1); }); });
        line->addWidget(back);
    }
    line->addStretch(1);
    return row;
}

// ---- Step 0: the type ----

QWidget* CreateCardScreen::buildTypeSelector(const AppLocalizer& texts)
{
    auto* selector = new QWidget;
    selector->setObjectName(QStringLiteral("cardTypeSelector"));
    auto* column = new QVBoxLayout(selector);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(12);
    column->addWidget(AppTheme::label(texts.tr(key("034")), AppTheme::sectionTitle()));
    const QStringList issuable = state.sortedIssuableTypes();
    QStringList shown;
    // Once a type is chosen the list shrinks to that one card, which leaves the page short. The
    // full list is kept in issuable, because its size decides below whether a change button makes
    // sense.
    for (const QString& type : issuable)
        if (!state.hasSelectedType() || type == state.selectedType)
            shown.append(type);
    if (shown.isEmpty()) {
        column->addWidget(noteBox(texts.text(QStringLiteral("لا توجد أنواع بطاقات متاحة لحسابك حاليًا. تواصل مع الإدارة لتفعيل صلاحية الإصدار المناسبة."),
                                             QStringLiteral("No card types are available for your account currently. Contact admin to activate the appropriate issuance permission.")),
                                  AppTheme::amber, QStringLiteral("noCardTypesNotice")));
        return selector;
    }
    // The 64 stands for margins and padding around the grid, so this is an estimate of the room,
    // with 280 as the least for a very narrow or not yet sized screen.
    const int available = std::max(280, width() - 64);
    const int cardWidth = typeCardWidth(available);
    // With n cards there are n - 1 gaps of 12, so n cards fit when n * (cardWidth + 12) is at most
    // available + 12. For 900 that is 912 / 304 = 3; for 620 it is 632 / 252, rounded down to 2.
    const int perRow = std::max(1, (available + 12) / (cardWidth + 12));
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    for (int i = 0; i < shown.size(); ++i) {
        const QString type = shown[i];
        const bool selected = type == state.selectedType;
        auto* card = new PelveraCard;
        card->setObjectName(QStringLiteral("typeCard_") + type);
        // The columns share the room the grid is given, up to the card's width: the screen's width
        // only estimates that room, and fixed cards reached past the page's edge.
        card->setCardWidth(std::nullopt);
        card->setMaximumWidth(cardWidth);
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        const QString icon = CardIssueForm::cardTypeIcon(type);
        auto* tile = new IconBadge(icon, AppTheme::mutedText, Qt::white, 38, 10, card);
        tile->setIconScale(22.0 / 38.0);
        // A change of the selection since the last drawing fades over; anything else is drawn as it is.
        fadeHighlight(card, type == highlightedType ? 1 : 0, selected ? 1 : 0, [card, tile, icon](qreal t) {
            // Here t runs from 0 for an unselected card to 1 for a selected one, and colours and
            // border follow it together: halfway the border is 1.2 wide. A card whose state did
            // not change starts and ends at the same value.
            card->setColor(mixColors(AppTheme::softFill, AppTheme::withAlpha(AppTheme::primaryTeal, 0.08), t));
            card->setBorderColor(mixColors(AppTheme::line, AppTheme::primaryTeal, t));
            card->setBorderWidth(1 + 0.4 * t);
            tile->setIcon(icon, mixColors(AppTheme::mutedText, AppTheme::primaryTeal, t), mixColors(Qt::white, AppTheme::selectedFill, t));
        });
        auto* top = new QHBoxLayout;
        top->addWidget(tile);
        top->addWidget(AppTheme::label(texts.tr(CardIssueForm::cardTypeLabelKey(type)), {15, 800, AppTheme::ink, 1.3}), 1);
        // With one issuable type there is nothing to change to, so the button is left out and that
        // type stays selected.
        if (selected && issuable.size() > 1) {
            auto* change = new PelveraButton;
            change->setObjectName(QStringLiteral("changeCardTypeButton"));
            change->setButtonIcon("close"_icon);
            change->setOutlined(true);
            change->setButtonWidth(40);
            change->setButtonHeight(40);
            change->setToolTip(texts.text(QStringLiteral("تغيير نوع البطاقة"), QStringLiteral("Change Card Type")));
            change->setOnPressed([this] { clearSelectedCardType(); });
            top->addWidget(change);
        }
        card->contentLayout()->addLayout(top);
        card->contentLayout()->addWidget(wrapped(texts.tr(CardIssueForm::cardTypeDescriptionKey(type)), AppTheme::caption()));
        // Asked for this card's type but with the privacy currently chosen, so the fee on a card
        // can differ after the user has switched between general and private and come back to this
        // step.
        const double fee = state.issueFeePerCardForType(type, state.isPrivateIssuance());
        QLabel* feeLine = wrapped(fee > 0 ? texts.text(QStringLiteral("رسوم الإصدار: %1 لكل بطاقة"), QStringLiteral("Issue fee: %1 per card"))
                                                .arg(CurrencyFormatter::ils(fee))
                                          : texts.text(QStringLiteral("بدون رسوم إصدار مباشرة"), QStringLiteral("No direct issue fees")),
                                  AppTheme::caption());
        feeLine->setObjectName(QStringLiteral("feeLine"));
        feeLine->setStyleSheet(QStringLiteral("border:1px solid #E2E8F0;border-radius:8px;padding:4px 8px;"));
        card->contentLayout()->addWidget(feeLine);
        // The selected card gets no tap handler; it is given up through its change button, not by
        // tapping it again.
        if (!selected)
            card->setOnTap([this, type] { selectCardType(type); });
        grid->addWidget(card, i / perRow, i % perRow);
    }
    // The stretch is set for columns without a card as well. A single selected card in a grid of
    // three therefore stays in its own third.
    for (int c = 0; c < perRow; ++c)
        grid->setColumnStretch(c, 1);
    grid->setAlignment(Qt::AlignTop);
    column->addLayout(grid);
    return selector;
}

QWidget* CreateCardScreen::buildTypeEmptyState(const AppLocalizer& texts)
{
    auto* hint = panel(QStringLiteral("cardTypeEmptyState"), AppTheme::softFill);
    auto* line = new QHBoxLayout;
    auto* tile = new QLabel;
    tile->setFixedSize(42, 42);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icons().pixmap("touch-app"_icon, QSize(24, 24), AppTheme::primaryTeal));
    line->addWidget(tile);
    line->addWidget(wrapped(texts.text(QStringLiteral("اختر نوع البطاقة أولًا. بعد الاختيار ستظهر حقول الإنشاء ومعاينة الدفع فقط لهذا النوع."),
                                       QStringLiteral("Select a card type first. After selection, creation fields and payment preview for that type will appear.")),
                            AppTheme::body()),
                    1);
    hint->contentLayout()->addLayout(line);
    return hint;
}

// ---- Step 1: data and recipients ----

namespace {

// One source for both texts, used when the form is built and when refreshDataStep() changes the
// note after an edit, so the two cannot drift apart.
QString customBarcodeNote(const AppLocalizer& texts, bool switchable)
{
    return switchable ? texts.text(QStringLiteral("أدخل رقمًا مخصصًا من 16 خانة بدل الرقم التلقائي."),
                                   QStringLiteral("Enter a custom 16-digit number instead of the automatic one."))
                      : texts.text(QStringLiteral("متاح عند إصدار بطاقة واحدة فقط."), QStringLiteral("Available when issuing one card only."));
}

} // namespace

// Brings the custom number controls in line with the state after an edit, for instance when the
// quantity no longer allows a custom number. It changes existing widgets, so the field being typed
// in keeps its focus and cursor.
void CreateCardScreen::refreshDataStep()
{
    if (!dataStep)
        return;
    const bool switchable = state.customBarcodeSwitchable();
    if (auto* custom = dataStep->findChild<QCheckBox*>(QStringLiteral("customBarcodeSwitch")))
        custom->setEnabled(switchable);
    if (auto* note = dataStep->findChild<QLabel*>(QStringLiteral("customBarcodeNote")))
        note->setText(customBarcodeNote(loc(this), switchable));
    // Follows the stored choice, not whether the switch is enabled at the moment, so the box stays
    // open if the switch is greyed out while it is on.
    if (customBarcodeBox)
        customBarcodeBox->setVisible(state.useCustomBarcode);
}

QWidget* CreateCardScreen::buildForm(const AppLocalizer& texts)
{
    auto* form = panel(QStringLiteral("dataStep"));
    dataStep = form;
    QVBoxLayout* column = form->contentLayout();
    column->addWidget(AppTheme::label(texts.text(QStringLiteral("البيانات المالية والمستفيدون"), QStringLiteral("Financial Data and Recipients")),
                                      AppTheme::sectionTitle()));
    column->addWidget(buildPrivacySection(texts));
    // Ties a line edit to one text in the state. The pointer refers to a member of this screen's
    // state and the connection ends with the screen, so the target outlives the handler. Edits are
    // written through at once, which lets a rebuild at any moment lose nothing.
    const auto bind = [this](QLineEdit* edit, QString* field) {
        // textEdited fires for the user's typing and not for setText(), so filling a field from
        // the state does not write back into it.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            *field = text;
            refreshDataStep();
        });
    };
    // No label means that the chosen type takes no value, and the field is then left out entirely,
    // not shown disabled.
    if (const std::optional<QString> label = state.valueFieldLabel(texts)) {
        column->addWidget(AppTheme::label(*label, AppTheme::mutedLabel()));
        QLineEdit* value = lineField(QStringLiteral("valueField"), state.valueText, QString());
        bind(value, &state.valueText);
        column->addWidget(value);
    }
    column->addWidget(AppTheme::label(texts.tr(key("037")), AppTheme::mutedLabel()));
    QLineEdit* quantity = lineField(QStringLiteral("quantityField"), state.quantityText, QString());
    quantity->setMaximumWidth(190);
    bind(quantity, &state.quantityText);
    column->addWidget(quantity);
    QLabel* quantityHint = wrapped(state.quantityHint(texts), AppTheme::caption());
    quantityHint->setObjectName(QStringLiteral("quantityHint"));
    column->addWidget(quantityHint);

    auto* custom = new QCheckBox(texts.text(QStringLiteral("تخصيص رقم البطاقة"), QStringLiteral("Customize Card Number")));
    custom->setObjectName(QStringLiteral("customBarcodeSwitch"));
    custom->setChecked(state.useCustomBarcode);
    custom->setEnabled(state.customBarcodeSwitchable());
    connect(custom, &QCheckBox::toggled, this, [this](bool on) {
        state.useCustomBarcode = on;
        refreshDataStep();
    });
    column->addWidget(custom);
    QLabel* customNote = wrapped(customBarcodeNote(texts, state.customBarcodeSwitchable()), AppTheme::caption());
    customNote->setObjectName(QStringLiteral("customBarcodeNote"));
    column->addWidget(customNote);
    {
        // Always built, shown with the switch: the switch's toggle draws nothing anew.
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("customBarcodeBox"));
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->addWidget(AppTheme::label(texts.text(QStringLiteral("رقم البطاقة المخصص"), QStringLiteral("Custom Card Number")), AppTheme::mutedLabel()));
        QLineEdit* number = lineField(QStringLiteral("customBarcodeField"), state.customBarcodeText, QStringLiteral("1234567890123456"));
        // The field stops at 16 characters but does not check that they are digits or that there
        // are as many as 16. It is laid out left to right so that the number reads the same on an
        // Arabic page.
        number->setMaxLength(16);
        number->setLayoutDirection(Qt::LeftToRight);
        bind(number, &state.customBarcodeText);
        lines->addWidget(number);
        if (!state.useCustomBarcode)
            box->hide();
        customBarcodeBox = box;
        column->addWidget(box);
    }
    // The second part of the note picks the tone: true gives the amber box, false a muted one.
    if (const auto note = state.typeNote(texts))
        column->addWidget(noteBox(note->first, note->second ? AppTheme::amber : AppTheme::mutedText, QStringLiteral("typeNote")));

    const QString type = state.selectedType;
    if (CardIssuingState::needsTypeDetails(type)) {
        const bool teal = type == QLatin1String("appointment") || type == QLatin1String("subscription");
        auto* details = panel(QStringLiteral("typeDetails"), AppTheme::withAlpha(teal ? AppTheme::primaryTeal : AppTheme::mutedText, 0.06));
        details->contentLayout()->addWidget(AppTheme::label(state.typeDetailsTitle(texts), AppTheme::sectionTitle()));
        // Adds a label and a bound field for one detail. It may capture by reference because it is
        // used within this function; the handler that remains is the one made by bind, which holds
        // copies.
        const auto textField = [&](const QString& name, const QString& label, QString* field) {
            details->contentLayout()->addWidget(AppTheme::label(label, AppTheme::mutedLabel()));
            QLineEdit* edit = lineField(name, *field, QString());
            bind(edit, field);
            details->contentLayout()->addWidget(edit);
        };
        textField(QStringLiteral("detailsTitleField"), state.typeTitleFieldLabel(texts), &state.detailsTitle);
        textField(QStringLiteral("detailsLocationField"), state.typeLocationFieldLabel(texts), &state.location);
        textField(QStringLiteral("detailsDescriptionField"), state.typeDescriptionFieldLabel(texts), &state.detailsDescription);
        using F = CardIssueForm::DateField;
        // The date pairs depend on the type: an appointment and a subscription each have a start
        // and an end of their own, kept apart in the state by their DateField value.
        if (type == QLatin1String("appointment")) {
            details->contentLayout()->addWidget(buildDateField(texts, QStringLiteral("بداية الموعد"), F::appointmentStart));
            details->contentLayout()->addWidget(buildDateField(texts, QStringLiteral("نهاية الموعد"), F::appointmentEnd));
        }
        if (type == QLatin1String("subscription")) {
            details->contentLayout()->addWidget(buildDateField(texts, QStringLiteral("بداية الاشتراك"), F::subscriptionStart));
            details->contentLayout()->addWidget(buildDateField(texts, QStringLiteral("نهاية الاشتراك"), F::subscriptionEnd));
        }
        if (type == QLatin1String("attendance"))
            details->contentLayout()->addWidget(noteBox(texts.text(QStringLiteral("كل بطاقة تمثل موظفًا واحدًا. عند فحصها يسجل النظام دخولًا ثم خروجًا بالتناوب، ويظهر تقرير شهري من تقارير الحضور والانصراف."),
                                                                   QStringLiteral("Each card represents one employee. When scanned, the system records entry then exit alternately, and a monthly report appears in attendance reports.")),
                                                        AppTheme::amber, QStringLiteral("attendanceNote")));
        column->addWidget(details);
    }
    auto* advanced = new PelveraButton(texts.text(QStringLiteral("إعدادات متقدمة"), QStringLiteral("Advanced Settings")));
    advanced->setObjectName(QStringLiteral("advancedSettingsToggle"));
    advanced->setOutlined(true);
    advanced->setButtonIcon(advancedOpen ? "chevron-up"_icon : "tune"_icon);
    // Whether the section is open belongs to the screen, not to the state. Folding it removes the
    // two date fields from the page but does not clear the dates that were chosen in them.
    advanced->setOnPressed([this] {
        advancedOpen = !advancedOpen;
        redraw->request();
    });
    column->addWidget(advanced);
    if (advancedOpen) {
        column->addWidget(AppTheme::label(texts.text(QStringLiteral("نافذة الصلاحية"), QStringLiteral("Validity Window")), AppTheme::sectionTitle()));
        column->addWidget(buildDateField(texts, QStringLiteral("فعالة من"), CardIssueForm::DateField::validFrom));
        column->addWidget(buildDateField(texts, QStringLiteral("تنتهي في"), CardIssueForm::DateField::validUntil));
    }
    return form;
}

QWidget* CreateCardScreen::buildDateField(const AppLocalizer& texts, const QString& label, CardIssueForm::DateField field)
{
    const std::optional<QDateTime> value = state.dateValue(field);
    auto* box = new PelveraCard;
    // The number of the DateField makes the name unique, since several of these boxes can stand on
    // the page at once.
    box->setObjectName(QStringLiteral("dateField%1").arg(int(field)));
    box->setColor(AppTheme::inputFill);
    box->setBorderColor(AppTheme::line);
    auto* line = new QHBoxLayout;
    auto* words = new QVBoxLayout;
    words->addWidget(AppTheme::label(label, AppTheme::mutedLabel()));
    QLabel* shown = AppTheme::label(value ? CardIssueForm::formatDateTime(value)
                                          : texts.text(QStringLiteral("اختر التاريخ والوقت"), QStringLiteral("Select date and time")),
                                    value ? AppTheme::body() : TextStyle{14, 500, AppTheme::hint, 1.3});
    shown->setObjectName(QStringLiteral("dateValue"));
    words->addWidget(shown);
    line->addLayout(words, 1);
    // A clear button appears once a date is set, and it empties this field alone. A tap elsewhere
    // on the box opens the pickers.
    if (value) {
        auto* clear = new PelveraButton;
        clear->setObjectName(QStringLiteral("clearDateButton"));
        clear->setButtonIcon("close"_icon);
        clear->setOutlined(true);
        clear->setButtonWidth(40);
        clear->setButtonHeight(40);
        clear->setOnPressed([this, field] {
            state.setDate(field, std::nullopt);
            redraw->request();
        });
        line->addWidget(clear);
    }
    box->contentLayout()->addLayout(line);
    box->setOnTap([this, field] { ErrorHooks::detach(pickDate(field)); });
    return box;
}

// Asks for a day and then for a time. Cancelling either dialog leaves the old value as it was,
// because the state is written just once, at the end, when both answers are there.
QCoro::Task<void> CreateCardScreen::pickDate(CardIssueForm::DateField field)
{
    LiveGuard self(this);
    const QDateTime now = Clock::nowQt();
    // Opens at the start the state suggests for this field, or at the present moment if it has
    // none. The conversion to local time comes before splitting into day and time: a value stored
    // in UTC shortly before midnight can fall on another local day.
    const QDateTime initial = state.pickerStart(field).value_or(now).toLocalTime();
    const std::pair<QDate, QDate> range = CardIssueForm::pickerRange(now.date());
    const QDate first = range.first;
    const QDate last = range.second;
    const QDate initialDay = initial.date();
    const std::optional<QDate> day = co_await pickIssueDate(this, initialDay, first, last);
    if (!self || !day)
        co_return;
    const QTime initialTime = initial.time();
    const std::optional<QTime> time = co_await pickIssueTime(this, initialTime);
    if (!self || !time)
        co_return;
    // A QDateTime built from a date and a time without a zone is local time, matching what the
    // pickers showed. Seconds are zero, so 09:30 is stored as 09:30:00.
    state.setDate(field, QDateTime(*day, QTime(time->hour(), time->minute())));
    redraw->request();
}

QWidget* CreateCardScreen::buildPrivacySection(const AppLocalizer& texts)
{
    auto* section = panel(QStringLiteral("privacySection"), AppTheme::withAlpha(AppTheme::primaryTeal, 0.05));
    QVBoxLayout* column = section->contentLayout();
    // The scope is copied into the press handler, while texts is used by reference just during
    // building. Choosing redraws the page, because the recipients editor below may appear or go.
    const auto choiceCard = [this, &texts](const QString& scope, bool selected) {
        const bool isPrivate = scope == QLatin1String("restricted");
        auto* card = new PelveraButton(texts.tr(isPrivate ? key("010") : key("011")));
        card->setObjectName(QStringLiteral("visibility_") + scope);
        card->setButtonIcon(isPrivate ? "lock"_icon : "globe"_icon);
        card->setOutlined(!selected);
        card->setOnPressed([this, scope] {
            state.setVisibilityScope(scope);
            redraw->request();
        });
        return card;
    };
    // The state decides which of three forms is shown: a real choice, a fixed private card, or a
    // plain note for cards that are general. In the choice, any scope other than restricted is
    // shown as general.
    switch (state.visibilityChoice()) {
    case CardIssueForm::VisibilityChoice::publicOrPrivate: {
        column->addWidget(AppTheme::label(texts.tr(key("038")), AppTheme::sectionTitle()));
        auto* choices = new QBoxLayout(width() >= 520 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        choices->addWidget(choiceCard(QStringLiteral("general"), state.visibilityScope != QLatin1String("restricted")));
        choices->addWidget(choiceCard(QStringLiteral("restricted"), state.visibilityScope == QLatin1String("restricted")));
        column->addLayout(choices);
        break;
    }
    case CardIssueForm::VisibilityChoice::privateOnly:
        column->addWidget(AppTheme::label(texts.text(QStringLiteral("ظهور البطاقة"), QStringLiteral("Card Visibility")), AppTheme::sectionTitle()));
        column->addWidget(choiceCard(QStringLiteral("restricted"), true));
        column->addWidget(wrapped(texts.text(QStringLiteral("هذا النوع خاص. اختر المستفيدين قبل الإصدار."),
                                             QStringLiteral("This type is private. Select recipients before issuing.")),
                                  AppTheme::caption()));
        break;
    case CardIssueForm::VisibilityChoice::publicNote: {
        QLabel* note = wrapped(texts.text(QStringLiteral("البطاقات العامة يمكن استخدامها ونقل رصيدها لدى كل المحلات والأماكن المشاركة حسب صلاحيات الحساب."),
                                          QStringLiteral("General cards can be used and their balance transferred across all participating stores and places, according to the account permissions.")),
                               AppTheme::caption());
        note->setObjectName(QStringLiteral("publicCardsNote"));
        column->addWidget(note);
        break;
    }
    }
    // Without private recipients the section ends here, and neither the phone field nor the chips
    // exist. Recipients already in the state are not removed by this.
    if (!state.showsRecipientsEditor())
        return section;
    auto* editor = new QWidget;
    editor->setObjectName(QStringLiteral("recipientsEditor"));
    auto* rows = new QVBoxLayout(editor);
    rows->setContentsMargins(0, 6, 0, 0);
    rows->addWidget(AppTheme::label(texts.text(QStringLiteral("المستفيدون من البطاقات الخاصة"), QStringLiteral("Private Card Recipients")),
                                    AppTheme::sectionTitle()));
    rows->addWidget(wrapped(texts.text(QStringLiteral("البطاقات الخاصة مخصصة للأرقام المحددة فقط. اختر الدولة ثم أدخل رقم الهاتف للتحقق من وجود الحساب. إذا لم يكن موجودًا نرسل له دعوة واتساب لاستخدام النظام."),
                                       QStringLiteral("Private cards are limited to the selected phone numbers only. Select the country, enter the phone number, and the system will verify the account. If it does not exist, a WhatsApp invitation is sent.")),
                            AppTheme::caption()));
    auto* input = new QBoxLayout(width() >= 560 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    auto* country = new CountrySelectorField(state.recipientDialCode, texts.text(QStringLiteral("الدولة"), QStringLiteral("Country")));
    country->setObjectName(QStringLiteral("recipientCountry"));
    if (width() >= 560)
        country->setFixedWidth(220);
    // Stored without a redraw, since the selector shows its own new value. The code is read again
    // when the number is checked.
    connect(country, &CountrySelectorField::changed, this, [this](const QString& code) { state.recipientDialCode = code; });
    input->addWidget(country);
    // The half-typed number is kept in the screen so that it survives the redraws caused by the
    // busy overlay; a failed lookup leaves it there for correction.
    QLineEdit* phone = lineField(QStringLiteral("recipientPhoneField"), recipientPhoneText,
                                 texts.text(QStringLiteral("رقم هاتف المستفيد"), QStringLiteral("Recipient Phone Number")));
    connect(phone, &QLineEdit::textEdited, this, [this](const QString& text) { recipientPhoneText = text; });
    // One lookup at a time: Enter does nothing while one runs.
    connect(phone, &QLineEdit::returnPressed, this, [this] {
        if (!busy)
            ErrorHooks::detach(addAllowedPhoneFromInput());
    });
    input->addWidget(phone, 1);
    auto* add = new PelveraButton(texts.text(QStringLiteral("تحقق وأضف"), QStringLiteral("Verify and Add")));
    add->setObjectName(QStringLiteral("addRecipientButton"));
    add->setButtonIcon("person-add"_icon);
    add->setButtonHeight(48);
    if (!busy)
        add->setOnPressed([this] { ErrorHooks::detach(addAllowedPhoneFromInput()); });
    input->addWidget(add);
    rows->addLayout(input);
    // Builds a chip for one recipient that removes it when pressed anywhere; the cross is the
    // tooltip. The remove function holds its number or id by value, because the list it came from
    // changes as soon as it runs.
    const auto chip = [this](const QString& name, const QString& text, const QString& icon, std::function<void()> remove) {
        auto* button = new PelveraButton(text);
        button->setObjectName(name);
        button->setButtonIcon(icon);
        button->setOutlined(true);
        button->setToolTip(QStringLiteral("×"));
        button->setOnPressed([this, remove] {
            remove();
            redraw->request();
        });
        return button;
    };
    if (!state.recipientPhones.isEmpty()) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (const QString& number : state.recipientPhones)
            chips->addWidget(chip(QStringLiteral("phoneChip_") + number,
                                  texts.text(QStringLiteral("دعوة: %1"), QStringLiteral("Invited: %1")).arg(isolate(number)),
                                  "email"_icon, [this, number] { state.removeRecipientPhone(number); }));
        chips->addStretch(1);
        rows->addLayout(chips);
    }
    if (!state.recipients.isEmpty()) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (const Json& user : state.recipients) {
            const QString id = textOf(user, "id");
            chips->addWidget(chip(QStringLiteral("userChip_") + id, isolate(CardIssueForm::userOptionLabel(user)),
                                  "verified-user"_icon, [this, id] { state.removeRecipient(id); }));
        }
        chips->addStretch(1);
        rows->addLayout(chips);
    }
    column->addWidget(editor);
    return section;
}

QCoro::Task<void> CreateCardScreen::addAllowedPhoneFromInput()
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    const QString typed = recipientPhoneText.trimmed();
    QString phone;
    // Checked before any request. The typed text is what goes to the lookup together with the dial
    // code, while the form written into phone is the one handed to acceptLookupAnswer()
    // afterwards.
    const CardIssueForm::PhoneCheck check = state.checkRecipientPhone(typed, &phone);
    if (check == CardIssueForm::PhoneCheck::invalid) {
        co_await showTitledError(this, texts.text(QStringLiteral("رقم غير صالح"), QStringLiteral("Invalid Number")),
                                 texts.text(QStringLiteral("أدخل رقم الهاتف مع اختيار الدولة أولًا."),
                                            QStringLiteral("Enter the phone number after selecting the country.")));
        co_return;
    }
    // A number that is already listed clears the input and ends quietly, without a request.
    if (check == CardIssueForm::PhoneCheck::alreadyListed) {
        recipientPhoneText.clear();
        redraw->request();
        co_return;
    }
    setLoadingState(true);
    Json answer;
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and showing the error has to be awaited. The other requests of this screen use
    // the same form.
    std::exception_ptr failure;
    try {
        ApiService client;
        answer = co_await client.lookupUserByPhone(typed, state.recipientDialCode, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    if (failure) {
        co_await showTitledError(this, texts.text(QStringLiteral("تعذر إضافة المستفيد"), QStringLiteral("Could Not Add Recipient")),
                                 ErrorMessageService::sanitize(failure));
    } else {
        // The answer is stored in both cases; the returned flag tells whether it named an account.
        // If not, the number itself stays among the recipients, and the message speaks of an
        // invitation instead.
        const bool found = state.acceptLookupAnswer(answer, phone);
        recipientPhoneText.clear();
        redraw->request();
        if (found) {
            const QString shownMessage = texts.text(QStringLiteral("تم العثور على الحساب وإضافته للمستفيدين."),
                QStringLiteral("The account was found and added as a recipient."));
            const std::optional<QString> shownTitle = texts.text(QStringLiteral("تم اختيار الحساب"), QStringLiteral("Account Selected"));
            co_await AppAlertService::showSuccess(this, shownMessage, shownTitle);
        } else {
            const QString shownMessage = texts.text(QStringLiteral("لا يوجد حساب بهذا الرقم حاليًا. تم إرسال دعوة واتساب له، وسيبقى الرقم ضمن المستفيدين عند التسجيل بنفس الرقم."),
                QStringLiteral("No account exists for this number yet. A WhatsApp invitation was sent, and the number remains allowed when they register with it."));
            const QString shownTitle = texts.text(QStringLiteral("تم إرسال دعوة"), QStringLiteral("Invitation Sent"));
            co_await AppAlertService::showInfo(this, shownMessage, shownTitle);
        }
    }
    if (!self)
        co_return;
    // Comes after the message was closed, so the busy state spans the lookup and the message, and
    // a second lookup cannot start in between.
    setLoadingState(false);
}

// ---- Step 2: print design and preview ----

QWidget* CreateCardScreen::buildDesignStep(const AppLocalizer& texts)
{
    auto* stepWidget = new QWidget;
    stepWidget->setObjectName(QStringLiteral("designStep"));
    designStep = stepWidget;
    // Below 820 the preview stands above the settings; otherwise they share the width in the ratio
    // 6 to 5, so 1100 pixels of room are split into about 600 and 500.
    const bool narrow = width() < 820;
    auto* layout = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, stepWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(narrow ? 16 : 18);

    auto* previewPanel = panel(QStringLiteral("printPreviewPanel"));
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(icons().pixmap("eye"_icon, QSize(22, 22), AppTheme::primaryTeal));
    heading->addWidget(icon);
    auto* words = new QVBoxLayout;
    words->addWidget(AppTheme::label(QStringLiteral("معاينة البطاقة"), AppTheme::sectionTitle()));
    words->addWidget(wrapped(QStringLiteral("مطابقة لتصميم الطباعة على صفحة A4 بواقع 35 بطاقة."), AppTheme::caption()));
    heading->addLayout(words, 1);
    previewPanel->contentLayout()->addLayout(heading);
    previewPanel->contentLayout()->addSpacing(narrow ? 4 : 8);
    // Kept in a member so that refreshDesignStep() can replace this one part. Building it may also
    // start a render, in which case it first shows a spinner.
    previewHolder = buildPreview(state.previewCard(), texts);
    previewPanel->contentLayout()->addWidget(previewHolder);

    auto* settings = panel(QStringLiteral("printSettingsPanel"));
    QVBoxLayout* column = settings->contentLayout();
    column->addWidget(AppTheme::label(texts.tr(key("044")), AppTheme::sectionTitle()));
    column->addWidget(wrapped(texts.tr(key("045")), AppTheme::caption()));
    // A limit of 0 means no limit, so the title is held to 24 characters and the stamp text is
    // free. Typing refreshes the preview without a rebuild, and the field keeps its cursor.
    const auto textField = [&](const QString& name, const QString& label, QString* field, int limit) {
        column->addWidget(AppTheme::label(label, AppTheme::mutedLabel()));
        QLineEdit* edit = lineField(name, *field, QString());
        if (limit > 0)
            edit->setMaxLength(limit);
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            *field = text;
            refreshDesignStep();
        });
        column->addWidget(edit);
    };
    textField(QStringLiteral("printTitleField"), texts.tr(key("046")), &state.printTitle, 24);
    textField(QStringLiteral("stampTextField"), texts.tr(key("047")), &state.stampText, 0);
    // Joins a check box to a flag in the state. The captured pointer refers to a member of the
    // state, so it stays valid after this function has returned.
    const auto toggle = [&](const QString& name, const QString& label, const QString& note, bool* flag, bool enabled) {
        auto* box = new QCheckBox(label);
        box->setObjectName(name);
        box->setChecked(*flag);
        box->setEnabled(enabled);
        connect(box, &QCheckBox::toggled, this, [this, flag](bool on) {
            *flag = on;
            refreshDesignStep();
        });
        column->addWidget(box);
        column->addWidget(wrapped(note, AppTheme::caption()));
    };
    const bool accountLogo = state.hasAccountLogo();
    toggle(QStringLiteral("showLogoSwitch"), texts.tr(key("048")), texts.tr(accountLogo ? key("049") : key("050")), &state.showLogo, true);
    // This switch is offered when the account has a logo, and it can be used while logos are shown
    // at all. refreshDesignStep() repeats that second condition when the logo switch changes.
    if (accountLogo)
        toggle(QStringLiteral("useAccountLogoSwitch"), texts.tr(key("051")), texts.tr(key("052")), &state.useAccountLogo, state.showLogo);
    toggle(QStringLiteral("showStampSwitch"), texts.tr(key("053")), texts.tr(key("054")), &state.showStamp, true);

    layout->addWidget(previewPanel, narrow ? 0 : 6, Qt::AlignTop);
    layout->addWidget(settings, narrow ? 0 : 5, Qt::AlignTop);
    return stepWidget;
}

void CreateCardScreen::refreshDesignStep()
{
    if (!designStep)
        return;
    if (auto* own = designStep->findChild<QCheckBox*>(QStringLiteral("useAccountLogoSwitch")))
        own->setEnabled(state.showLogo);
    auto* previewPanel = designStep->findChild<PelveraCard*>(QStringLiteral("printPreviewPanel"));
    if (!previewHolder || !previewPanel)
        return;
    // May start another render, and a finished render calls this function again. The chain stops
    // there, because the signature is unchanged on the second pass and the stored picture is
    // simply drawn.
    QWidget* fresh = buildPreview(state.previewCard(), loc(this));
    QWidget* old = previewHolder;
    // replaceWidget() returns the old layout item, which the caller has to delete, but it does not
    // delete the old widget. That is why the widget is retired separately, after previewHolder
    // points to the new one.
    delete previewPanel->contentLayout()->replaceWidget(old, fresh);
    previewHolder = fresh;
    retirePage(old);
}

// Gives back a widget for the present state of the preview and, if the card's look has changed,
// starts the render that will fill it. The caller does not wait; renderPreview() brings the result
// to the page later.
QWidget* CreateCardScreen::buildPreview(const VirtualCard& card, const AppLocalizer& texts)
{
    const QString issuer = state.resolvedIssuerName(texts);
    const CardDesignSettings settings = state.pdfDesignSettings(texts);
    // The PDF service is shared, so the settings are set again before a render can start. Printing
    // and saving do the same for their own output.
    PDFService::instance().setDesignSettings(settings);
    const QString signature = CardIssueForm::previewSignature(card, issuer, settings);
    // The signature stands for what the preview shows. Typing one more letter of the title changes
    // it and renders again, while a redraw for another reason finds it equal and reuses the
    // picture.
    if (signature != previewSignature) {
        // Only a change of what the card shows renders again; the render replaces the kept one.
        previewSignature = signature;
        previewPng.reset();
        ++renders;
        ErrorHooks::detach(renderPreview(card, issuer, signature));
    }
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("cardPreview"));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // There are three cases: no value means a render is still running, an empty array means it
    // failed, and anything else should load as a PNG. Data that does not load is treated like a
    // failure.
    if (!previewPng) {
        holder->setMinimumHeight(240);
        layout->addWidget(new PelveraSpinner(28), 0, Qt::AlignCenter);
        return holder;
    }
    QImage image;
    if (previewPng->isEmpty() || !image.loadFromData(*previewPng, "PNG")) {
        QLabel* failed = wrapped(QStringLiteral("تعذر توليد معاينة الطباعة."), AppTheme::body());
        failed->setObjectName(QStringLiteral("previewFailed"));
        failed->setAlignment(Qt::AlignCenter);
        failed->setStyleSheet(QStringLiteral("background:#F1F5F9;border-radius:8px;padding:24px;"));
        layout->addWidget(failed);
        return holder;
    }
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("previewImage"));
    // A third of the screen width, held between 200 and 360: 900 gives 300, 480 gives 200 and 1500
    // gives 360. The picture keeps its own proportions inside that square.
    const int side = std::min(360, std::max(200, width() / 3));
    QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage rounded(scaled.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    {
        // The block ends the painter before the image is turned into a pixmap, since an image
        // should not be read while a painter is still active on it.
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(scaled.size())), 8, 8);
        painter.setClipPath(clip);
        painter.drawImage(0, 0, scaled);
    }
    picture->setPixmap(QPixmap::fromImage(rounded));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    return holder;
}

// Goes through the real print path: a PDF is made and its first page, index 0, is turned into a
// picture. An unreadable page or a failed PNG write gives an empty array; errors thrown on the way
// are left to the caller.
QCoro::Task<QByteArray> CreateCardScreen::renderCardPreviewPng(VirtualCard card, QString issuerName)
{
    const QByteArray pdf = co_await PDFService::instance().createSmallCardSheetPreviewPDF(card, issuerName);
    const QImage raster = co_await platform::Platform::printing().rasterizePage(pdf, 0, 220);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (raster.isNull() || !raster.save(&out, "PNG"))
        co_return QByteArray();
    co_return png;
}

// Card, issuer and signature are taken by value, so the coroutine works on its own copies while
// the state goes on changing during the render.
QCoro::Task<void> CreateCardScreen::renderPreview(VirtualCard card, QString issuerName, QString signature)
{
    LiveGuard self(this);
    QByteArray png;
    try {
        png = co_await renderCardPreviewPng(card, issuerName);
    } catch (...) {
        png.clear();
    }
    // Drops a result that is no longer wanted. If the title goes from A to AB while the first
    // render runs, the signature is already that of AB, so the late picture of A cannot replace
    // it.
    if (!self || signature != previewSignature)
        co_return;
    // A failed render is stored as well, as an empty array. The page then shows the failure text,
    // and the same signature is not rendered again at each redraw.
    previewPng = png;
    // With the design step on the page, just the preview is exchanged. Otherwise, as in quick mode
    // where the picture is part of the issued card, the whole page is redrawn.
    if (previewHolder)
        refreshDesignStep();
    else
        redraw->request();
    emit previewRendered();
}

QWidget* CreateCardScreen::buildReadinessPanel(const AppLocalizer& texts)
{
    auto* readiness = panel(QStringLiteral("printReadinessPanel"));
    QVBoxLayout* column = readiness->contentLayout();
    column->addWidget(AppTheme::label(QStringLiteral("جاهزية الطباعة"), AppTheme::sectionTitle()));
    column->addWidget(summaryRow(QStringLiteral("النوع"), texts.tr(CardIssueForm::cardTypeLabelKey(state.selectedType))));
    column->addWidget(summaryRow(QStringLiteral("القيمة"), state.cardValueLabel(texts, PrintRequestRules::cardValueFromText(state.valueText))));
    const int q = state.quantity();
    // A quantity below 1, which includes input that gives no usable number, is shown as a dash
    // instead of a misleading count.
    column->addWidget(summaryRow(QStringLiteral("العدد المطلوب"), q >= 1 ? QString::number(q) : QStringLiteral("-")));
    const bool isPrivate = state.isPrivateIssuance();
    column->addWidget(summaryRow(QStringLiteral("الخصوصية"), texts.tr(isPrivate ? key("010") : key("011"))));
    // Accounts and bare phone numbers are counted apart, since the state keeps them in two lists:
    // 2 accounts and 1 number read as 2 and 1, not as 3.
    if (isPrivate)
        column->addWidget(summaryRow(QStringLiteral("مستفيدون محددون"),
                                     QString::number(state.recipients.size()) + QStringLiteral(" مستخدم - ")
                                         + QString::number(state.recipientPhones.size()) + QStringLiteral(" رقم")));
    if (const QString window = state.formatValidityWindow(texts); !window.isEmpty())
        column->addWidget(summaryRow(QStringLiteral("الصلاحية"), window));
    const auto onOff = [](bool on) { return on ? QStringLiteral("مفعل") : QStringLiteral("مخفي"); };
    column->addWidget(summaryRow(QStringLiteral("الشعار والختم"), onOff(state.showLogo) + QStringLiteral(" / ") + onOff(state.showStamp)));
    if (!recent.isEmpty()) {
        auto* reprint = new PelveraButton(texts.tr(key("065")));
        reprint->setObjectName(QStringLiteral("reprintButton"));
        reprint->setOutlined(true);
        reprint->setButtonIcon("printer"_icon);
        // Appears after a batch was issued here and prints that batch, not the card being
        // prepared. The list is copied when the button is pressed.
        reprint->setOnPressed([this] { ErrorHooks::detach(printCards(recent)); });
        column->addWidget(reprint);
    }
    return readiness;
}

// ---- Step 3: costs ----

QWidget* CreateCardScreen::buildCostSummary(const AppLocalizer& texts)
{
    // The figures are computed once and all rows read the same result, so the lines of the summary
    // belong together even though the state may change before the next drawing.
    const CardIssueCosts c = state.costs();
    auto* summary = panel(QStringLiteral("issueCostSummary"), AppTheme::softFill);
    QVBoxLayout* column = summary->contentLayout();
    column->addWidget(AppTheme::label(texts.text(QStringLiteral("ملخص الدفع والرسوم"), QStringLiteral("Payment and Fees Summary")),
                                      AppTheme::sectionTitle()));
    column->addWidget(wrapped(texts.text(QStringLiteral("راجع ما سيتم خصمه الآن لكل بطاقة وفي إجمالي العملية قبل المتابعة."),
                                         QStringLiteral("Review what will be deducted now per card and in total before continuing.")),
                              AppTheme::caption()));
    const bool privateBalance = c.isPrivate && CardIssuingState::isBalanceCard(state.selectedType);
    column->addWidget(summaryRow(privateBalance ? texts.text(QStringLiteral("قيمة البطاقة للمستفيد"), QStringLiteral("Card Value for Recipient"))
                                                : texts.text(QStringLiteral("قيمة البطاقة الواحدة"), QStringLiteral("Single Card Value")),
                                 CurrencyFormatter::ils(c.faceValue), QStringLiteral("faceValueRow")));
    // Fee rows are shown for private cards. Within them, the free offer and the monthly allowance
    // appear when some fee was actually waived, so a zero discount is not displayed.
    if (c.isPrivate) {
        column->addWidget(summaryRow(texts.text(QStringLiteral("رسوم الإصدار لكل بطاقة"), QStringLiteral("Issue Fee per Card")),
                                     CurrencyFormatter::ils(c.creationFeePerCard), QStringLiteral("issueFeeRow")));
        if (c.waivedFees > 0) {
            column->addWidget(summaryRow(texts.text(QStringLiteral("مجانا عرض خاص"), QStringLiteral("Free Special Offer")),
                                         QStringLiteral("- ") + CurrencyFormatter::ils(c.waivedFees), QStringLiteral("freeOfferRow")));
            column->addWidget(summaryRow(texts.text(QStringLiteral("من مجموع قيمة البطاقات المجانية هذا الشهر"),
                                                    QStringLiteral("From total free card value this month")),
                                         CurrencyFormatter::ils(c.freeValueApplied) + QStringLiteral(" / ") + CurrencyFormatter::ils(c.monthlyFreeLimit),
                                         QStringLiteral("allowanceRow")));
        }
    }
    column->addWidget(summaryRow(texts.text(QStringLiteral("المخصوم الآن لكل بطاقة"), QStringLiteral("Deducted Now per Card")),
                                 CurrencyFormatter::ils(c.chargeNowPerCard), QStringLiteral("perCardRow")));
    // Without a valid quantity there is no total, and a dash is shown, while the amount per card
    // above can still be read.
    column->addWidget(summaryRow(texts.text(QStringLiteral("إجمالي الخصم الآن"), QStringLiteral("Total Deduction Now")),
                                 c.quantity < 1 ? QStringLiteral("-") : CurrencyFormatter::ils(c.totalChargeNow), QStringLiteral("totalRow")));
    QLabel* policy = wrapped(state.issueCostPolicyNote(texts), AppTheme::caption());
    policy->setObjectName(QStringLiteral("policyNote"));
    column->addWidget(policy);
    return summary;
}

// ---- Issuing ----

QCoro::Task<void> CreateCardScreen::createCards()
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    // The complete check before anything is asked or sent, for both modes. The state returns the
    // first problem with its own title, and nothing has changed yet when the function leaves here.
    if (const std::optional<CardIssueProblem> problem = state.issueProblem(texts)) {
        co_await showTitledError(this, problem->title, problem->message);
        co_return;
    }
    // Quantity and value are read once and passed along, so what the user confirms in the dialogs
    // is what goes into the request, whatever the state holds by then.
    const int quantity = state.quantity();
    const double value = state.faceValue();
    // Saved now because load() at the end reads the saved preferences back into the state.
    state.savePrintPreferences();
    if (state.quickMode) {
        const QString valueText = CurrencyFormatter::ils(value);
        const QString deductionText = CurrencyFormatter::ils(state.costs().totalChargeNow);
        const bool confirmed = co_await showQuickIssueConfirmation(this, valueText, deductionText);
        if (!self || !confirmed)
            co_return;
        // Asked after the confirmation, when the decision is due, and not taken from the label on
        // the button. Offline, the card becomes a signed transfer code from a prepared slot, and
        // no issue request is made.
        if (!ConnectivityService::instance().isOnline()) {
            co_await createQuickOfflineTransferCard(value);
            co_return;
        }
    }
    // An empty result means that the user declined or that the error was already shown, so nothing
    // more is said here.
    const std::optional<QList<VirtualCard>> cards = co_await issueCardsAfterSecurity(quantity, value);
    if (!self || !cards)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    // Set before the reload, so the redraws during it already show the new batch. The first card
    // of this list is also what quick mode displays.
    recent = *cards;
    setLoadingState(true, texts.tr(key("123")), texts.tr(key("124")));
    // The cards exist at this point. A failed reload leaves an older balance on the page but must
    // not keep the user from seeing what was issued, so it is swallowed.
    try {
        co_await load();
    } catch (...) {
    }
    if (!self)
        co_return;
    setLoadingState(false);
    // Started after the busy state has ended, with its own copy of the cards, since recent may
    // change through a cancel while the dialog is open.
    ErrorHooks::detach(showSuccess(*cards));
}

// Confirms, sends the request and repeats it at most once when the service asks for a fresh
// confirmation. On success it returns with the busy state still on, and createCards() ends it
// after the reload; on failure it turns it off and shows the error itself.
QCoro::Task<std::optional<QList<VirtualCard>>> CreateCardScreen::issueCardsAfterSecurity(int quantity, double value)
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    const TransferSecurityOptions security;
    TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this, security);
    if (!self || !confirmation.approved)
        co_return std::nullopt;
    for (int attempt = 0;; ++attempt) {
        setLoadingState(true, texts.tr(key("125")), texts.tr(key("126")));
        // Built anew in each round, because the second attempt must carry the proof of the second
        // confirmation.
        const CardIssueRequest request = state.issueRequest(quantity, value, confirmation.proof(), texts);
        QList<VirtualCard> cards;
        std::exception_ptr failure;
        try {
            ApiService client;
            cards = co_await client.issueCards(request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return std::nullopt;
        if (!failure) {
            // Without a user id there is no cache to merge into, and the step is skipped; the
            // cards are returned all the same.
            const QString userId = state.user ? textOf(*state.user, "id") : QString();
            if (!userId.isEmpty()) {
                try {
                    const OfflineCardService store;
                    co_await store.mergeCardsIntoCache(cards, userId);
                } catch (...) {
                    // The cards are issued; the offline copy catches up on the next sync.
                }
                if (!self)
                    co_return std::nullopt;
            }
            co_return cards;
        }
        // Turned off before a dialog opens, so neither the second confirmation nor the error
        // message stands over a page that is still marked busy.
        setLoadingState(false);
        const QString message = ErrorMessageService::sanitize(failure);
        // Just the first failure may lead to a retry. If the service answers the second attempt in
        // the same way, the message is shown and the loop ends, so the user is not asked over and
        // over.
        if (attempt == 0 && CardIssueForm::isLocalSecurityRequiredMessage(message)) {
            confirmation = co_await TransferSecurityService::confirmTransfer(this, security);
            if (!self || !confirmation.approved)
                co_return std::nullopt;
            texts = loc(this); // the language may have changed during the wait
            continue;
        }
        co_await showTitledError(this, texts.tr(key("018")), message);
        co_return std::nullopt;
    }
}

QWidget* CreateCardScreen::buildIssuedCardsDetails(const QList<VirtualCard>& cards, const AppLocalizer& texts)
{
    auto* details = panel(QStringLiteral("issuedCardsDetails"), AppTheme::softFill);
    QVBoxLayout* column = details->contentLayout();
    column->addWidget(AppTheme::label(texts.text(QStringLiteral("تفاصيل الدفعة المنشأة"), QStringLiteral("Created Batch Details")),
                                      AppTheme::sectionTitle()));
    // The list must not be empty; showSuccess() calls this when there are cards. Type, title and
    // expiry are taken from the first card and stand for the whole batch.
    const VirtualCard& first = cards.first();
    column->addWidget(summaryRow(texts.text(QStringLiteral("النوع"), QStringLiteral("Type")), texts.tr(CardIssueForm::cardTypeLabelKey(first.cardType))));
    column->addWidget(summaryRow(texts.text(QStringLiteral("عدد البطاقات"), QStringLiteral("Card Count")), QString::number(cards.size())));
    // Privacy of the first card decides what is added up: issue costs for private cards, face
    // values for general ones. Three general cards of 50 give 150; three private cards that cost 2
    // each give 6, whatever their value.
    double sum = 0;
    for (const VirtualCard& card : cards)
        sum += first.isPrivate() ? card.issueCost : card.value;
    if (first.isPrivate()) {
        column->addWidget(summaryRow(texts.text(QStringLiteral("إجمالي الرسوم"), QStringLiteral("Total Fees")), CurrencyFormatter::ils(sum)));
        column->addWidget(summaryRow(texts.text(QStringLiteral("المخصوم من الرصيد"), QStringLiteral("Deducted from Balance")), CurrencyFormatter::ils(sum)));
    } else {
        column->addWidget(summaryRow(texts.text(QStringLiteral("إجمالي القيم"), QStringLiteral("Total Values")), CurrencyFormatter::ils(sum)));
        column->addWidget(summaryRow(texts.text(QStringLiteral("إجمالي الخصم"), QStringLiteral("Total Deduction")), CurrencyFormatter::ils(sum)));
    }
    if (const QString title = first.title().value_or(QString()).trimmed(); !title.isEmpty())
        column->addWidget(summaryRow(texts.text(QStringLiteral("العنوان"), QStringLiteral("Title")), isolate(title)));
    if (first.validUntil)
        column->addWidget(summaryRow(texts.text(QStringLiteral("تنتهي"), QStringLiteral("Expires")), CardIssueForm::formatDateTime(first.validUntil)));
    return details;
}

// Used in the success dialog and again on the quick page while the batch is shown, so a change
// here appears in both.
QWidget* CreateCardScreen::buildQuickIssuedCard(const VirtualCard& card, const AppLocalizer& texts)
{
    auto* ready = panel(QStringLiteral("quickIssuedCard"));
    QVBoxLayout* column = ready->contentLayout();
    column->addLayout(headingRow("bolt"_icon, texts.text(QStringLiteral("البطاقة جاهزة للاستخدام المباشر"), QStringLiteral("Card Ready for Direct Use"))));
    column->addWidget(buildPreview(card, texts));
    column->addWidget(summaryRow(texts.text(QStringLiteral("رقم البطاقة"), QStringLiteral("Card Number")), isolate(card.barcode)));
    column->addWidget(summaryRow(texts.text(QStringLiteral("القيمة"), QStringLiteral("Value")), CurrencyFormatter::ils(card.value)));
    return ready;
}

QCoro::Task<void> CreateCardScreen::showSuccess(QList<VirtualCard> cards)
{
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    // Stays null for an empty batch, and the dialog then shows the message alone. Otherwise the
    // dialog takes over the widget, so it is not touched here after the wait.
    QWidget* content = nullptr;
    if (!cards.isEmpty()) {
        content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        if (state.quickMode && cards.size() == 1)
            column->addWidget(buildQuickIssuedCard(cards.first(), texts));
        column->addWidget(buildIssuedCardsDetails(cards, texts));
    }
    // Cancelling is offered for a single unused card from quick mode. This also guarantees that
    // first() has a card in the cancelCard branch below.
    const bool offerCancel = state.quickMode && cards.size() == 1 && cards.first().status == CardStatus::unused;
    const bool offerPrint = AppPermissions::fromUser(state.user).canRequestCardPrinting();
    const QString message = issuedCountMessage(texts, cards.size());
    const IssueSuccessChoice choice = co_await showIssueSuccess(this, message, content, offerCancel, offerPrint);
    if (!self)
        co_return;
    // Runs after the dialog has closed, so a follow-up that shows its own questions or errors does
    // not stack them on top of it.
    switch (choice) {
    case IssueSuccessChoice::savePdf:
        co_await saveCardsPdf(cards);
        break;
    case IssueSuccessChoice::cancelCard:
        co_await cancelIssuedCard(cards.first());
        break;
    case IssueSuccessChoice::requestPrint:
        co_await requestCardsPrint(cards);
        break;
    case IssueSuccessChoice::openInventory:
        openRouteUnlessCurrent(QStringLiteral("/inventory"));
        break;
    case IssueSuccessChoice::later:
        break;
    }
}

// Avoids opening the same page twice on top of itself. Without a navigator the call does nothing.
void CreateCardScreen::openRouteUnlessCurrent(const QString& name)
{
    Navigator* navigator = AppAlertService::navigator();
    if (navigator && navigator->currentRouteName() != name)
        navigator->push(name);
}

// Asks a plain question first and then for the security proof, for actions that move money. A no
// at the question ends it without the second dialog, and callers treat an empty result as a quiet
// stop.
QCoro::Task<std::optional<MoneyRequestConfirmation>> CreateCardScreen::askThenConfirm(QString title, QString text, QString noLabel,
                                                                                       QString yesLabel, QString yesIcon)
{
    LiveGuard self(this);
    const bool yes = co_await showScanConfirmDialog(this, title, text, noLabel, yesLabel, yesIcon);
    if (!self || !yes)
        co_return std::nullopt;
    TransferSecurityOptions security;
    // Set for the actions that come through here, cancelling a card and requesting a print.
    // Issuing and printing use the default options instead.
    security.allowOtpFallback = true;
    co_return co_await TransferSecurityService::approvedProof(this, security);
}

QCoro::Task<void> CreateCardScreen::cancelIssuedCard(VirtualCard card)
{
    LiveGuard self(this);
    // Leaves if another operation is running. The card arrives as a copy, so the status tested
    // next is the one it had when the button was drawn or the dialog was opened.
    if (busy)
        co_return;
    AppLocalizer texts = loc(this);
    if (card.status != CardStatus::unused) {
        co_await showTitledError(this, texts.text(QStringLiteral("لا يمكن إلغاء البطاقة"), QStringLiteral("Cannot Cancel Card")),
                                 texts.text(QStringLiteral("يمكن إلغاء البطاقة فقط قبل استخدامها."),
                                            QStringLiteral("The card can only be cancelled before use.")));
        co_return;
    }
    const QString askTitle = texts.text(QStringLiteral("تأكيد إلغاء البطاقة"), QStringLiteral("Confirm Card Cancellation"));
    const QString askText = texts.text(QStringLiteral("سيتم إلغاء البطاقة غير المستخدمة واسترجاع الرصيد حسب النظام. هل تريد المتابعة؟"),
                                       QStringLiteral("The unused card will be cancelled and the balance refunded according to policy. Continue?"));
    const QString noLabel = texts.text(QStringLiteral("تراجع"), QStringLiteral("Cancel"));
    const QString yesLabel = texts.text(QStringLiteral("متابعة"), QStringLiteral("Continue"));
    const QString yesIcon = "check"_icon;
    const std::optional<MoneyRequestConfirmation> proof = co_await askThenConfirm(askTitle, askText, noLabel, yesLabel, yesIcon);
    // Nothing has been sent up to here. Declining the question or the confirmation leaves the card
    // and the batch as they are.
    if (!self || !proof)
        co_return;
    setLoadingState(true);
    std::exception_ptr failure;
    try {
        ApiService client;
        co_await client.deleteCard(card.id, *proof);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    if (failure) {
        co_await showTitledError(this, texts.text(QStringLiteral("تعذر إلغاء البطاقة"), QStringLiteral("Failed to Cancel Card")),
                                 ErrorMessageService::sanitize(failure));
    } else {
        // Takes the cancelled card out of the latest batch by its id. In quick mode the batch had
        // one card, so it is now empty and the next drawing shows the create button and an
        // editable value again.
        QList<VirtualCard> kept;
        for (const VirtualCard& issued : recent)
            if (issued.id != card.id)
                kept.append(issued);
        recent = kept;
        // The card is already cancelled, so a failed reload does not turn into an error; the
        // success message follows either way.
        try {
            co_await load();
        } catch (...) {
        }
        if (!self)
            co_return;
        {
            const QString shownMessage = texts.text(QStringLiteral("تم إلغاء البطاقة غير المستخدمة واسترجاع الرصيد حسب النظام."),
                QStringLiteral("The unused card has been cancelled and balance refunded per system policy."));
            const std::optional<QString> shownTitle = texts.text(QStringLiteral("تم إلغاء البطاقة"), QStringLiteral("Card Cancelled"));
            co_await AppAlertService::showSuccess(this, shownMessage, shownTitle);
        }
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, once the message has been closed, so the busy state
    // cannot stay on.
    setLoadingState(false);
}

// ---- The latest batch ----

QWidget* CreateCardScreen::buildRecent(const AppLocalizer& texts)
{
    auto* latest = panel(QStringLiteral("latestIssuancePanel"));
    QVBoxLayout* column = latest->contentLayout();
    column->addLayout(headingRow("clock"_icon, texts.tr(key("060"))));
    // rebuild() calls this with a batch that is not empty, which first() needs. As in the success
    // details, the first card speaks for all of them apart from the count.
    const VirtualCard& first = recent.first();
    // Side by side from 320 logical pixels of panel width, else the label above its value.
    const bool stacked = width() - 64 < 320;
    const auto row = [stacked](const QString& label, const QString& value, const QString& name = {}) {
        return summaryRow(label, value, name, stacked);
    };
    TextParams count;
    count.append({QStringLiteral("count"), QString::number(recent.size())});
    column->addWidget(row(texts.tr(key("061")), texts.tr(key("062"), count)));
    column->addWidget(row(texts.tr(key("063")), texts.tr(first.isPrivate() ? key("010") : key("011"))));
    column->addWidget(row(QStringLiteral("النوع"), first.isTrial() ? QStringLiteral("بطاقة تجريبية") : texts.tr(CardIssueForm::cardTypeLabelKey(first.cardType))));
    // An appointment may carry no money, and the row then says so in words instead of showing a
    // zero amount. An appointment with a value, and any other type, shows the amount.
    column->addWidget(row(texts.tr(key("064")), first.isAppointment() && !(first.value > 0) ? QStringLiteral("بدون قيمة مالية")
                                                                                                : CurrencyFormatter::ils(first.value),
                                 QStringLiteral("recentValueRow")));
    if (const QString title = first.title().value_or(QString()).trimmed(); !title.isEmpty())
        column->addWidget(row(QStringLiteral("العنوان"), isolate(title)));
    if (first.validUntil)
        column->addWidget(row(QStringLiteral("تنتهي"), CardIssueForm::formatDateTime(first.validUntil)));
    auto* reprint = new PelveraButton(texts.tr(key("065")));
    reprint->setObjectName(QStringLiteral("recentReprintButton"));
    reprint->setOutlined(true);
    reprint->setButtonIcon("printer"_icon);
    reprint->setOnPressed([this] { ErrorHooks::detach(printCards(recent)); });
    column->addWidget(reprint);
    return latest;
}

// ---- Output: print, save, print request ----

QCoro::Task<void> CreateCardScreen::printCards(QList<VirtualCard> cards)
{
    LiveGuard self(this);
    const TransferSecurityOptions security;
    // Printing asks for the security confirmation as well, and does so before the PDF is made.
    // Declining ends the call without a message.
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this, security);
    if (!self || !confirmation.approved)
        co_return;
    AppLocalizer texts = loc(this);
    const QString issuer = state.resolvedIssuerName(texts);
    // Set right before the PDF is created, because the service is shared and the preview may have
    // left other settings there.
    PDFService::instance().setDesignSettings(state.pdfDesignSettings(texts));
    state.savePrintPreferences();
    std::exception_ptr failure;
    try {
        // The print uses completed copies; the cards in the batch are not changed by the
        // fallbacks.
        const QList<VirtualCard> completed = state.cardsWithPrintFallbacks(cards);
        const QByteArray pdf = co_await PDFService::instance().createMultiCardPDF(completed, issuer, this);
        // Closed meanwhile: no print dialog over another page.
        if (!self)
            co_return;
        // An empty file is turned into an exception so that it takes the same way out as other
        // failures, to the error dialog at the end.
        if (pdf.isEmpty())
            throw std::runtime_error("تعذر توليد ملف الطباعة.");
        // Probe the document before the print dialog opens: an unreadable sheet fails here.
        QImage probe;
        // An error while reading the page and a page that comes back empty are treated alike: both
        // leave the probe null, and one message covers them.
        try {
            probe = co_await platform::Platform::printing().rasterizePage(pdf, 0, 110);
        } catch (...) {
            probe = QImage();
        }
        if (probe.isNull())
            throw std::runtime_error("تعذر تجهيز معاينة الطباعة. يرجى المحاولة لاحقاً.");
        co_await PDFService::instance().printPdfBytes(pdf);
    } catch (...) {
        failure = std::current_exception();
    }
    // Success ends in silence, since the print dialog was the visible result. Just a failure on a
    // screen that is still open goes on to the message.
    if (!self || !failure)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    co_await showTitledError(this, texts.tr(QStringLiteral("screens_admin_card_print_requests_screen.print_failed_title")),
                             ErrorMessageService::sanitize(failure));
}

QCoro::Task<void> CreateCardScreen::saveCardsPdf(QList<VirtualCard> cards)
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    const QString issuer = state.resolvedIssuerName(texts);
    PDFService::instance().setDesignSettings(state.pdfDesignSettings(texts));
    state.savePrintPreferences();
    QString path;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        const QList<VirtualCard> completed = state.cardsWithPrintFallbacks(cards);
        const QByteArray pdf = co_await PDFService::instance().createMultiCardPDF(completed, issuer, this);
        if (!self)
            co_return;
        // The name is derived from the moment of saving, after the PDF was made.
        const QString fileName = CardIssueForm::pdfFileName(Clock::now());
        const PdfSaveResult saved = co_await PDFService::instance().savePDF(pdf, fileName);
        path = saved.path;
    } catch (const PdfSaveCancelled&) {
        // This handler has to stand before the general one, which would take the cancellation too.
        // The flag then keeps the user's own choice to stop from being reported, though the dialog
        // still tells him the file was not saved.
        failure = std::current_exception();
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    if (failure) {
        co_await showTitledError(this, texts.tr(QStringLiteral("screens_admin_card_print_requests_screen.print_failed_title")),
                                 ErrorMessageService::sanitize(failure), !cancelled);
        co_return;
    }
    {
        const QString shownMessage = texts.text(QStringLiteral("تم تنزيل الملف في:\n"), QStringLiteral("File downloaded to:\n")) + path;
        const QString shownTitle = texts.text(QStringLiteral("تم حفظ نسخة PDF"), QStringLiteral("PDF Copy Saved"));
        co_await AppAlertService::showInfo(this, shownMessage, shownTitle);
    }
}

QCoro::Task<void> CreateCardScreen::requestCardsPrint(QList<VirtualCard> cards)
{
    LiveGuard self(this);
    if (busy)
        co_return;
    AppLocalizer texts = loc(this);
    const QString failedTitle = texts.text(QStringLiteral("تعذر إرسال طلب الطباعة"), QStringLiteral("Failed to Send Print Request"));
    // Cards with a blank id cannot be named to the service and are left out. The estimate and the
    // number in the question count the ids, not the cards, so they match what is sent.
    QStringList ids;
    for (const VirtualCard& card : cards)
        if (const QString id = card.id.trimmed(); !id.isEmpty())
            ids.append(id);
    if (ids.isEmpty()) {
        co_await showTitledError(this, failedTitle,
                                 texts.text(QStringLiteral("لا توجد بطاقات صالحة لإرسالها للإدارة."),
                                            QStringLiteral("No valid cards to send to the admin.")));
        co_return;
    }
    const PrintRequestMemory::Estimate estimate = PrintRequestMemory::estimate(int(ids.size()));
    const QString n = QString::number(ids.size());
    const QString pages = QString::number(estimate.pages);
    const QString fee = QString::number(estimate.fee);
    const QString text = texts.isArabic()
                             ? QStringLiteral("سيتم إرسال ") + n + QStringLiteral(" بطاقة للإدارة وخصم رسوم الطباعة حسب إعدادات النظام.\nالتقدير الحالي: ")
                                   + pages + QStringLiteral(" صفحة A4، ورسوم تقريبية ") + fee + QStringLiteral(" شيكل.")
                             : n + QStringLiteral(" cards will be sent to admin and printing fees deducted per system settings.\nCurrent estimate: ")
                                   + pages + QStringLiteral(" A4 page(s), approx. ") + fee + QStringLiteral(" shekel.");
    const QString askTitle = texts.text(QStringLiteral("تأكيد طلب الطباعة"), QStringLiteral("Confirm Print Request"));
    const QString noLabel = texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel"));
    const QString yesLabel = texts.text(QStringLiteral("إرسال الطلب"), QStringLiteral("Send Request"));
    const QString yesIcon = "printer"_icon;
    const std::optional<MoneyRequestConfirmation> proof = co_await askThenConfirm(askTitle, text, noLabel, yesLabel, yesIcon);
    if (!self || !proof)
        co_return;
    const QString notes = ApiService::defaultExistingCardsPrintNotes();
    // The key belongs to this set of ids and notes and is remembered in printRequests. It is taken
    // after the user agreed, so a declined question leaves no key behind from this call.
    const QString idempotencyKey = printRequests.keyFor(ids, notes);
    setLoadingState(true, texts.text(QStringLiteral("جارٍ إرسال طلب الطباعة..."), QStringLiteral("Sending print request...")),
                    texts.text(QStringLiteral("سيتم إشعار الإدارة بالبطاقات المطلوبة للطباعة."),
                               QStringLiteral("Admin will be notified about the requested cards for printing.")));
    Json answer;
    std::exception_ptr failure;
    try {
        ApiService client;
        answer = co_await client.requestExistingCardsPrint(ids, idempotencyKey, notes, *proof);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    // The overlay ends before either message is shown, so both outcomes are read on a page that is
    // no longer busy.
    setLoadingState(false);
    if (failure) {
        // The key stays, so sending the same cards again is the same request to the service.
        co_await showTitledError(this, failedTitle, ErrorMessageService::sanitize(failure));
        co_return;
    }
    // Forgotten once the service has accepted the request, so a later request for the same cards
    // counts as a new one instead of a repeat.
    printRequests.forget();
    const QString message = json::qtext(json::find(answer, "message")).value_or(QString()).trimmed();
        {
            // A text sent by the service wins over the built-in one. A missing or blank message,
            // after trimming, falls back to the general sentence.
            const QString shownMessage = message.isEmpty() ? texts.text(QStringLiteral("تم إرسال الطلب إلى الإدارة وبانتظار المراجعة."),
                QStringLiteral("Request sent to admin and awaiting review."))
                : message;
            const std::optional<QString> shownTitle = texts.text(QStringLiteral("تم إرسال طلب الطباعة"), QStringLiteral("Print Request Sent"));
            co_await AppAlertService::showSuccess(this, shownMessage, shownTitle);
        }
}

// ---- Quick mode ----

QWidget* CreateCardScreen::buildQuickFlow(const AppLocalizer& texts)
{
    auto* flow = new QWidget;
    flow->setObjectName(QStringLiteral("quickCreationFlow"));
    // Set before refreshQuickFlow() is called further down, because that function works through
    // this pointer and returns at once when it is null.
    quickFlow = flow;
    flow->setMaximumWidth(720);
    auto* outer = new QVBoxLayout(flow);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    auto* quick = panel(QStringLiteral("quickPanel"));
    QVBoxLayout* column = quick->contentLayout();
    column->addLayout(headingRow("bolt"_icon, texts.text(QStringLiteral("بطاقة جاهزة للاستخدام"), QStringLiteral("Card Ready for Use"))));
    column->addWidget(wrapped(texts.text(QStringLiteral("أدخل القيمة فقط، ثم استخدم البطاقة مباشرة من الشاشة."),
                                         QStringLiteral("Enter the value only, then use the card directly from the screen.")),
                              AppTheme::caption()));
    const bool hasBatch = !recent.isEmpty();
    column->addWidget(AppTheme::label(texts.text(QStringLiteral("قيمة البطاقة"), QStringLiteral("Card Value")), AppTheme::mutedLabel()));
    QLineEdit* value = lineField(QStringLiteral("valueField"), state.valueText, QString());
    // While an issued card is displayed its value cannot be edited; the field is freed again by
    // creating another card or by cancelling this one.
    value->setEnabled(!hasBatch);
    connect(value, &QLineEdit::textEdited, this, [this](const QString& text) {
        state.valueText = text;
        refreshQuickFlow();
    });
    column->addWidget(value);
    // No user or no readable balance is shown as 0. The figure is as old as the last load(), which
    // runs again after issuing and cancelling.
    const double balance = state.user ? json::toDouble(json::find(*state.user, "balance")).value_or(0) : 0;
    column->addWidget(summaryRow(texts.text(QStringLiteral("الرصيد الحالي"), QStringLiteral("Current Balance")), CurrencyFormatter::ils(balance)));
    column->addWidget(summaryRow(texts.text(QStringLiteral("الخصم عند الإنشاء"), QStringLiteral("Deduction on Creation")),
                                 CurrencyFormatter::ils(state.costs().totalChargeNow), QStringLiteral("quickDeductionRow")));
    column->addWidget(summaryRow(texts.text(QStringLiteral("بطاقات أوفلاين جاهزة"), QStringLiteral("Offline Cards Ready")),
                                 QString::number(state.shownSlotCount), QStringLiteral("offlineSlotsRow")));
    if (!hasBatch) {
        // Chooses the label and icon at drawing time. createCards() asks again when it runs, so
        // the path taken follows the connection at that moment, even if the label is older.
        const bool online = ConnectivityService::instance().isOnline();
        // The button gets no action here. refreshQuickFlow() gives it one when the typed value
        // allows it, which keeps that rule in one place for the first drawing and for later edits.
        auto* create = new PelveraButton(online ? texts.text(QStringLiteral("إنشاء البطاقة الآن"), QStringLiteral("Create Card Now"))
                                                : texts.text(QStringLiteral("إنشاء بطاقة أوفلاين"), QStringLiteral("Create Offline Card")));
        create->setObjectName(QStringLiteral("quickCreateButton"));
        create->setButtonIcon(online ? "add-card"_icon : "qr-code"_icon);
        create->setLoading(busy);
        column->addWidget(create);
    } else {
        auto* another = new PelveraButton(texts.text(QStringLiteral("إنشاء بطاقة أخرى"), QStringLiteral("Create Another Card")));
        another->setObjectName(QStringLiteral("createAnotherButton"));
        another->setOutlined(true);
        another->setButtonIcon("add-circle"_icon);
        // Drops the displayed batch and the typed value from the screen, which brings back the
        // empty form. The card itself is untouched and remains issued.
        another->setOnPressed([this] {
            recent = {};
            state.valueText.clear();
            redraw->request();
        });
        column->addWidget(another);
        auto* full = new PelveraButton(texts.text(QStringLiteral("فتح خيارات إنشاء البطاقات الكاملة"), QStringLiteral("Open Full Card Creation Options")));
        full->setObjectName(QStringLiteral("openFullCreationButton"));
        full->setOutlined(true);
        full->setButtonIcon("tune"_icon);
        full->setOnPressed([this] { openRouteUnlessCurrent(routeName); });
        column->addWidget(full);
    }
    outer->addWidget(quick);
    // Called once the rows and the button are in place, so the button's action already fits a
    // value restored from the state.
    refreshQuickFlow();
    if (hasBatch) {
        // A copy is taken because the cancel handler below keeps the card, while recent may be
        // replaced before the button is pressed.
        const VirtualCard card = recent.first();
        outer->addWidget(buildQuickIssuedCard(card, texts));
        if (card.status == CardStatus::unused) {
            auto* cancel = new PelveraButton(texts.text(QStringLiteral("إلغاء البطاقة واسترجاع الرصيد"), QStringLiteral("Cancel Card and Refund Balance")));
            cancel->setObjectName(QStringLiteral("quickCancelButton"));
            cancel->setDestructive(true);
            cancel->setButtonIcon("refresh"_icon);
            cancel->setLoading(busy);
            cancel->setOnPressed([this, card] { ErrorHooks::detach(cancelIssuedCard(card)); });
            outer->addWidget(cancel);
        }
    }
    return flow;
}

// Updates the amounts and the create button after typing or after the slots were counted. The
// value field is left alone, so the user can go on typing in it.
void CreateCardScreen::refreshQuickFlow()
{
    if (!quickFlow)
        return;
    const auto setValue = [this](const QString& row, const QString& text) {
        if (auto* line = quickFlow->findChild<QWidget*>(row))
            if (auto* shown = line->findChild<QLabel*>(QStringLiteral("value")))
                shown->setText(text);
    };
    setValue(QStringLiteral("quickDeductionRow"), CurrencyFormatter::ils(state.costs().totalChargeNow));
    setValue(QStringLiteral("offlineSlotsRow"), QString::number(state.shownSlotCount));
    if (auto* create = quickFlow->findChild<PelveraButton*>(QStringLiteral("quickCreateButton"))) {
        // The action exists for a number above zero while nothing is running: 25 enables the
        // button, while 0, -5 and a text that is no number remove the action again.
        const std::optional<double> typed = json::parseDouble(state.valueText);
        // A button without an action is the design system's disabled button.
        if (typed && *typed > 0 && !busy)
            create->setOnPressed([this] { ErrorHooks::detach(createCards()); });
        else
            create->setOnPressed({});
    }
}

QCoro::Task<void> CreateCardScreen::createQuickOfflineTransferCard(double value)
{
    LiveGuard self(this);
    AppLocalizer texts = loc(this);
    // Slots are kept per user, so without an id there is none to take and the function ends before
    // anything is asked.
    const QString userId = state.user ? textOf(*state.user, "id") : QString();
    if (userId.isEmpty())
        co_return;
    // The code made here hands the value straight to whoever scans it, so the transfer permission
    // is required in addition to the one for issuing. The check comes before the security question
    // and before a slot is spent.
    if (!AppPermissions::fromUser(state.user).canTransfer()) {
        co_await showTitledError(this, texts.text(QStringLiteral("الإنشاء الأوفلاين غير متاح"), QStringLiteral("Offline Creation Unavailable")),
                                 texts.text(QStringLiteral("إنشاء بطاقة أوفلاين يحتاج صلاحية التحويل لأن المستلم سيستلم القيمة مباشرة عند مسح الرمز وهو متصل."),
                                            QStringLiteral("Offline card creation requires transfer permission because the recipient receives the value directly when scanning the code while online.")));
        co_return;
    }
    const TransferSecurityOptions security;
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this, security);
    if (!self || !confirmation.approved)
        co_return;
    std::optional<Json> slot;
    std::exception_ptr failure;
    try {
        // Taken after the confirmation, so declining costs no slot. The slot leaves the pool
        // before anything is signed, so one slot cannot serve two codes.
        slot = co_await OfflineTransferCodeService::takeNextSlot(userId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    texts = loc(this); // the language may have changed during the wait
    if (failure) {
        // The pool without the slot was not stored: no code is signed, and the user is told why.
        co_await showTitledError(this, texts.tr(key("018")), ErrorMessageService::sanitize(failure));
        co_return;
    }
    if (!slot) {
        // Tries to fill the pool again and updates the count on the page before the user is told
        // that no slot was ready. The present call does not go on with a new slot.
        co_await refreshOfflineSlots();
        if (!self)
            co_return;
        {
            const QString shownMessage = texts.text(QStringLiteral("افتح هذه الشاشة مرة واحدة أثناء الاتصال ليتم تجهيز بطاقات أوفلاين آمنة مرتبطة بهذا الجهاز."),
                QStringLiteral("Open this screen once while connected to prepare secure offline cards linked to this device."));
            const QString shownTitle = texts.text(QStringLiteral("لا توجد بطاقات أوفلاين جاهزة"), QStringLiteral("No Offline Cards Ready"));
            co_await AppAlertService::showInfo(this, shownMessage, shownTitle);
        }
        co_return;
    }
    // The slot is used up either way; an expired or incomplete one signs nothing.
    const std::optional<Json> signedCode = signOfflineTransferCode(*slot, value, Clock::now(), *state.user, QStringLiteral("quick_card_offline"));
    // Brings the displayed number of ready cards in line with the slot just used, and comes before
    // the check of the signature, since the slot is gone in either case.
    co_await refreshOfflineSlots();
    if (!self || !signedCode)
        co_return;
    const TemporaryTransferPayload payload = offlineTransferRecord(*signedCode);
    // The dialog gets the QR text and the expiry from the signed record, so the countdown shows
    // the limit that was signed. The text is not stored in the screen and cannot be shown again
    // from here once the dialog is closed.
    auto* dialog = new QuickOfflineTransferCardDialog(payload.qrText, value, payload.expiry);
    co_await AlertHost::runDialog(this, dialog, false);
}

} // namespace pelvora
