/*
 * Decides what a success, error or information dialog says and offers, shows it, and acts on the
 * answer. The public show calls end in one coroutine, which asks decide() for a Decision, starts a
 * report when one is due, builds the dialog from the Decision and waits for its answer code. That
 * code and the Decision's flags then choose between closing, going home and leaving for the unlock
 * or sign-in screen. The navigator is shared state held weakly, so code looks it up again after
 * each wait and copes with finding none.
 */
#include "app/services/app_alert_service.h"

#include "app/auth/local_security_service.h"
#include "app/services/offline_session_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/base/async.h"
#include "app/services/client_error_report_service.h"
#include "app/core/alert_host.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/realtime_notification_service.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace pelvora {

namespace {

// The slot is created on first use, so it is ready even for calls made during static
// initialisation. QPointer turns null by itself when the navigator is destroyed, which is what
// "mounted" is tested by.
QPointer<Navigator>& navigatorSlot()
{
    static QPointer<Navigator> slot;
    return slot;
}

// The page frame hands the shell's side menu the route its page stands in; only the navigator
// knows it.
[[maybe_unused]] const bool routeNamesInstalled = [] {
    // The call happens as a side effect of initialising the constant at program start; the value
    // itself is never read, hence maybe_unused.
    PageScaffold::setRouteNameLookup(&AppAlertService::currentRouteName);
    return true;
}();

// Builds the full text key from its number: "007" becomes "services_app_alert_service.007".
const QString alertKey(const char* number) { return QStringLiteral("services_app_alert_service.") + QLatin1String(number); }

// The circle in the soft colour with the kind's icon in the accent colour.
class AlertBadge : public QWidget {
public:
    AlertBadge(const AlertHost::Style& style, QWidget* parent) : QWidget(parent), style(style)
    {
        setFixedSize(68, 68);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.soft);
        painter.drawEllipse(rect());
        // The icon square is centred in the 68 pixel badge: 17 + 34 + 17 = 68.
        icons().paint(painter, QRectF(17, 17, 34, 34), style.icon, style.accent, layoutDirection());
    }

private:
    AlertHost::Style style;
};

// A full-width outlined button in an accent colour with a leading icon.
QPushButton* outlinedAccentButton(const QString& label, QString icon, const QColor& accent, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setIcon(icons().icon(icon, accent));
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(50);
    button->setFont(AppTheme::font(15, 700));
    // Both %1 places take the accent, for text and border. The hover colour is written as HexArgb
    // because the plain name() form drops the alpha and would give a solid fill.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: #ffffff; border: 1.5px solid %1;"
                                         " border-radius: 18px; padding: 0 16px; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(accent.name(), AppTheme::withAlpha(accent, 0.06).name(QColor::HexArgb)));
    return button;
}

// The success, error and information dialog.
class AlertDialog : public PelveraDialog {
public:
    // Stacks badge, title, message, the optional buttons and the OK button from top to bottom.
    // Each button that closes the dialog does so through done() with a DialogAnswer, which show()
    // later reads.
    AlertDialog(const AppAlertService::Decision& decision, AppAlertType type, const AppLocalizer& texts,
                bool closesWithEscape)
        : PelveraDialog(false)
    {
        setObjectName(QStringLiteral("alertDialog"));
        const AlertHost::Style style = AlertHost::styleFor(type);
        setLayoutDirection(texts.textDirection());

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(26, 28, 26, 24);
        column->setSpacing(0);
        column->addWidget(new AlertBadge(style, this), 0, Qt::AlignHCenter);
        column->addSpacing(16);

        auto* title = AppTheme::label(decision.title, {21, 800, style.accent, 0}, this);
        title->setObjectName(QStringLiteral("alertTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        column->addWidget(title);
        column->addSpacing(10);

        auto* message = AppTheme::label(keepIsolatedNumbersWhole(decision.message), AppTheme::body(), this);
        message->setObjectName(QStringLiteral("alertMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setLayoutDirection(texts.textDirection());
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(message);
        column->addSpacing(22);

        if (decision.supportPhone) {
            auto* sms = outlinedAccentButton(texts.tr(alertKey("005")), "sms"_icon, AppTheme::success, this);
            sms->setObjectName(QStringLiteral("contactSupportButton"));
            const QString phone = *decision.supportPhone;
            // The phone is captured by value, so the click handler doesn't depend on how long the
            // caller's Decision lives.
            connect(sms, &QPushButton::clicked, this, [phone] {
                // The dialog stays open.
                ErrorHooks::detach(AppAlertService::openSms(phone));
            });
            column->addWidget(sms);
            column->addSpacing(10);
        }
        if (decision.freshLogin) {
            auto* signIn = outlinedAccentButton(texts.tr(alertKey("009")), "login"_icon, AppTheme::primaryTeal, this);
            signIn->setObjectName(QStringLiteral("signInAgainButton"));
            connect(signIn, &QPushButton::clicked, this, [this] { done(AppAlertService::SignInAgain); });
            column->addWidget(signIn);
            column->addSpacing(10);
        }
        auto* acknowledge = new PelveraButton(texts.tr(alertKey("006")), this);
        acknowledge->setObjectName(QStringLiteral("acknowledgeButton"));
        acknowledge->setColor(style.accent);
        acknowledge->setButtonWidth(PelveraButton::fullWidth);
        acknowledge->setButtonHeight(52);
        acknowledge->setOnPressed([this] { done(AppAlertService::Acknowledged); });
        column->addWidget(acknowledge);
        setInitialFocus(acknowledge);
        // Needs the caller's wish and an OK without consequences. With closesWithEscape true and
        // returnHome true the result is still false, so Escape can't trigger the move to the home
        // screen.
        escapeAcknowledges = closesWithEscape && !decision.freshLogin && !decision.returnHome;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Where it is asked for, Escape says what OK says if OK only closes the dialog; one whose OK
        // leads on (to sign in again, to home) waits for it.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && escapeAcknowledges) {
            event->accept();
            done(AppAlertService::Acknowledged);
            return;
        }
        // Other keys, Escape with a modifier, and Escape while the flag is false keep the base
        // dialog's handling.
        PelveraDialog::keyPressEvent(event);
    }

private:
    bool escapeAcknowledges = false;
};

} // namespace

// ---- The navigator ----

void AppAlertService::setNavigator(Navigator* navigator)
{
    // Passing null clears the slot; ownership stays with the caller.
    navigatorSlot() = navigator;
    // Dialogs and snack bars without a screen of their own open in the navigator's window.
    AlertHost::setFallbackContext(navigator);
}

Navigator* AppAlertService::navigator() { return navigatorSlot().data(); }

// ---- Looks and decisions ----

bool AppAlertService::messageContainsAny(const QString& text, const QString& key)
{
    // The text may have been made in another language than the current one, so it is compared with
    // the current translation and with both built-in tables. Without a navigator only the built-in
    // texts are tried.
    QStringList candidates;
    if (Navigator* mounted = navigator())
        candidates.append(loc(mounted).tr(key));
    candidates.append(TextTables::builtIn().arabic.value(key));
    candidates.append(TextTables::builtIn().english.value(key));
    // A key missing from a table yields an empty string, and contains() is true for an empty
    // string. Without the isEmpty() test such a key would match every text.
    for (const QString& candidate : candidates)
        if (!candidate.isEmpty() && text.contains(candidate))
            return true;
    return false;
}

bool AppAlertService::shouldReturnHomeOnAcknowledge(const QString& text)
{
    // Text 007 is also the title decide() gives a network failure; here it is looked for in the
    // message.
    return messageContainsAny(text, alertKey("007"));
}

std::optional<QString> AppAlertService::extractSupportPhone(const QString& text)
{
    // A number counts as a support phone only when the text also holds the marker text 008; other
    // long numbers in a message must not produce an SMS button.
    if (!messageContainsAny(text, alertKey("008")))
        return std::nullopt;
    // The shown message of an Arabic interface has its numbers wrapped in direction isolates,
    // which would split a number written with spaces or dashes; read it without them.
    static const QRegularExpression number(QStringLiteral("(\\+?\\d[\\d\\s-]{7,}\\d)"));
    // The pattern needs at least nine characters, starting (after an optional plus) and ending
    // with a digit. From "+12 345-6789" it captures everything, and the loop below keeps
    // "123456789", without plus, space or dash.
    const QRegularExpressionMatch match = number.match(stripIsolates(text));
    if (!match.hasMatch())
        return std::nullopt;
    QString digits;
    for (const QChar c : match.captured(1))
        if (c.isDigit())
            digits.append(c);
    // Separators count towards the pattern's length, so a match can still hold too few digits: "1
    // 2 3 4 5" matches with nine characters but has only five digits and is refused.
    if (digits.size() < 8)
        return std::nullopt;
    return digits;
}

std::optional<QString> AppAlertService::currentRouteName(const QWidget* context)
{
    Navigator* mounted = navigator();
    if (!mounted || !context)
        return std::nullopt;
    const std::optional<QString> name = mounted->routeNameOf(context);
    // A name of nothing but spaces is treated like no name.
    if (!name || name->trimmed().isEmpty())
        return std::nullopt;
    return name->trimmed();
}

// The order matters: the network check comes first because title and report depend on it, and the
// message comes before the three decisions that read it. For a network error the result has report
// false even if reportVisibleError is true. For success and information only supportPhone can be
// set beside the texts.
AppAlertService::Decision AppAlertService::decide(AppAlertType type, const ErrorValue& error,
                                                  const std::optional<QString>& title, bool reportVisibleError)
{
    Decision decision;
    decision.networkFailure = type == AppAlertType::error && ErrorMessageService::isNetworkIssue(error);
    Navigator* mounted = navigator();
    // The fixed title needs a navigator for its translation; without one a network failure falls
    // back to the caller's title.
    if (decision.networkFailure && mounted)
        decision.title = loc(mounted).tr(alertKey("007"));
    else
        decision.title = ErrorMessageService::forUser(title ? ErrorValue(*title) : ErrorValue());
    decision.message = ErrorMessageService::forUser(error);
    decision.report = type == AppAlertType::error && reportVisibleError && !decision.networkFailure;
    decision.supportPhone = extractSupportPhone(decision.message);
    decision.returnHome = type == AppAlertType::error && shouldReturnHomeOnAcknowledge(decision.message);
    decision.freshLogin = type == AppAlertType::error && ErrorMessageService::requiresFreshLogin(decision.message);
    return decision;
}

// The parameters are taken by value because the coroutine outlives the call while the dialog is
// open. The context is a QPointer since its screen can be destroyed in that time.
QCoro::Task<void> AppAlertService::show(QPointer<QWidget> context, ErrorValue error, QString title, AppAlertType type,
                                        std::optional<Json> extraContext, bool reportVisibleError, bool closesWithEscape)
{
    const Decision decision = decide(type, error, title, reportVisibleError);
    if (decision.report) {
        // Runs on its own; the dialog does not wait for it.
        ErrorHooks::detach(ClientErrorReportService::reportVisibleError(std::move(extraContext), decision.message,
                                                                        currentRouteName(context.data()), decision.title));
    }
    // Without a living context the navigator supplies the language.
    const AppLocalizer texts = loc(context ? context.data() : static_cast<QWidget*>(navigator()));
    auto* dialog = new AlertDialog(decision, type, texts, closesWithEscape);
    const int answer = co_await AlertHost::runDialog(context, dialog, false);

    // An answer other than the two enum values matches no branch, so the dialog just ends. Here
    // the login flow is awaited, and its failure is reported instead of being thrown at whoever
    // awaits the dialog.
    if (answer == SignInAgain) {
        // The dialog completes once the sign-in or unlock screen is there.
        try {
            co_await restartLoginFlow();
        } catch (...) {
            ErrorHooks::reportZoneError(std::current_exception());
        }
    } else if (answer == Acknowledged && decision.freshLogin) {
        // Unlike the branch above, OK doesn't wait for the login flow. Testing freshLogin before
        // returnHome lets the login win when both are set.
        ErrorHooks::detach(restartLoginFlow());
    } else if (answer == Acknowledged && decision.returnHome) {
        if (Navigator* mounted = navigator())
            mounted->pushNamedAndRemoveUntil(QStringLiteral("/home"));
    }
}

QCoro::Task<void> AppAlertService::showError(QPointer<QWidget> context, ErrorValue error, ErrorOptions options)
{
    // A title given in the options wins, even an empty one; otherwise text 002 is used.
    const QString title = options.title ? *options.title : loc(context ? context.data() : static_cast<QWidget*>(navigator())).tr(alertKey("002"));
    co_await show(context, std::move(error), title, AppAlertType::error, std::move(options.extraContext),
                  options.reportVisibleError, options.closesWithEscape);
}

QCoro::Task<void> AppAlertService::showError(QPointer<QWidget> context, ErrorValue error)
{
    // Passes the inner task on and is no coroutine itself.
    return showError(std::move(context), std::move(error), ErrorOptions{});
}

QCoro::Task<void> AppAlertService::showSuccess(QPointer<QWidget> context, QString message, std::optional<QString> title)
{
    const QString shownTitle = title ? *title : loc(context ? context.data() : static_cast<QWidget*>(navigator())).tr(alertKey("001"));
    // The last argument asks for reporting, but decide() reports errors only, so a success is
    // never reported.
    co_await show(context, ErrorValue(message), shownTitle, AppAlertType::success, std::nullopt, true);
}

QCoro::Task<void> AppAlertService::showInfo(QPointer<QWidget> context, QString message, QString title)
{
    co_await show(context, ErrorValue(message), std::move(title), AppAlertType::info, std::nullopt, true);
}

// ---- Leaving the session ----

QCoro::Task<void> AppAlertService::openSms(QString phone)
{
    // Filters again because any caller may pass a formatted number; digits from
    // extractSupportPhone() pass unchanged. "+12 345-6789" leads to the address sms:123456789.
    QString digits;
    for (const QChar c : phone)
        if (c.isDigit())
            digits.append(c);
    QUrl uri;
    uri.setScheme(QStringLiteral("sms"));
    uri.setPath(digits);
    bool opened = false;
    try {
        // A launcher that throws and one that answers false end alike with opened false, so the
        // snack bar below covers both.
        opened = co_await withTimeout(platform::Platform::urlLauncher().openExternal(uri), smsLaunchLimit);
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        if (Navigator* mounted = navigator())
            AlertHost::showSnack(mounted, QStringLiteral("تعذر فتح رسائل SMS الآن. انسخ الرقم وتواصل يدويًا."), std::chrono::seconds(3),
                      AppAlertType::error);
    }
}

QCoro::Task<void> AppAlertService::restartLoginFlow()
{
    // Notifications are stopped before anything else, and the wait ends before the offline flag
    // changes and the next screen is chosen.
    co_await RealtimeNotificationService::stop();
    OfflineSessionService::setOfflineMode(false);
    bool trusted = false;
    try {
        trusted = co_await LocalSecurityService::canUseTrustedUnlock();
    } catch (const std::exception& error) {
        // A keyring that cannot answer must not leave the user on a screen without a session.
        qWarning("Trusted unlock check failed: %s", error.what());
        trusted = false;
    }
    // Fetched only after the waits, as the navigator may have gone meanwhile; then no route
    // changes.
    if (Navigator* mounted = navigator())
        mounted->pushNamedAndRemoveUntil(trusted ? QStringLiteral("/unlock") : QStringLiteral("/login"));
}

} // namespace pelvora
