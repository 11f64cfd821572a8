// The settings editor's tabs whose tools act on the service at once: the message gateway monitor,
// the top-up and withdrawal methods, the prepaid payments report and the external card store.

#include "app/admin/settings/admin_system_settings_screen.h"
#include "app/admin/settings/settings_form_dialog.h"
#include "app/admin/settings/settings_tools.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/base/async.h"
#include "app/base/number_text.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/spinner.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace pelvora {

namespace {

using namespace settings_tools;

// The cast is unchecked, so pass in just widgets whose real type is PelveraCard. It exists to
// reach contentLayout on the plain QWidget pointers the builders hold.
PelveraCard* asCard(QWidget* widget) { return static_cast<PelveraCard*>(widget); }

PelveraButton* smallButton(const QString& label, const QString& objectName, QWidget* parent, bool outlined = true)
{
    auto* button = new PelveraButton(label, parent);
    button->setObjectName(objectName);
    button->setOutlined(outlined);
    button->setButtonHeight(42);
    return button;
}

// Wraps by default, so long Arabic or service text grows downwards. A caller that needs a single
// line turns wrapping off afterwards, as the payment rows do.
QLabel* mutedLine(const QString& text, QWidget* parent, QColor color = AppTheme::mutedText)
{
    auto* label = AppTheme::label(text, {13, 500, color, 1.4}, parent);
    label->setWordWrap(true);
    AppTheme::keepToStart(label);
    return label;
}

QToolButton* iconButton(const QString& icon, const QString& tooltip, const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icons().icon(icon, AppTheme::primaryTeal));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    return button;
}

// A label, ": " and the value in bold.
QLabel* chip(const QString& label, const QString& value, QWidget* parent)
{
    // The label is rich text because the value is bold, so both parts are escaped first. A value
    // such as "a<b" then shows as typed instead of being read as markup.
    auto* text = new QLabel(parent);
    text->setTextFormat(Qt::RichText);
    text->setText(label.toHtmlEscaped() + QStringLiteral(": <b>") + value.toHtmlEscaped() + QStringLiteral("</b>"));
    text->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; padding: 6px 10px; color: %2; }")
                            .arg(AppTheme::softFill.name(), AppTheme::ink.name()));
    return text;
}

// Prefers the service's own message for an alert. A missing message and one made of spaces both
// give the fallback, so the alert has a text to show.
QString messageOr(const Json& reply, const QString& fallback)
{
    const QString message = json::qtext(json::find(reply, "message")).value_or(QString()).trimmed();
    return message.isEmpty() ? fallback : message;
}

QList<Json> recordsToList(const JsonRecords& records) { return QList<Json>(records.begin(), records.end()); }

// ---- Method dialogs ----

struct MethodSave {
    // Empty until the service has answered a save with the new list. submitMethod fills it and
    // runMethodDialog reads it once the dialog has closed; the two share it through a shared_ptr.
    std::optional<JsonRecords> methods;
};

// The save action behind both method dialogs: checks the required fields, sends the values, stores
// the returned list in result and accepts the dialog. After a failure the dialog stays open with
// the typed values. The arguments are taken by value because the coroutine goes on after the press
// handler has returned. An id of nullopt stands for a new method.
QCoro::Task<void> submitMethod(QPointer<SettingsFormDialog> dialog, std::shared_ptr<ApiService> api, bool withdrawal,
                               std::optional<QString> id, std::shared_ptr<MethodSave> result)
{
    if (!dialog || dialog->isSaving())
        co_return;
    const AppLocalizer texts = loc(dialog);
    const auto k = [&](const char* number) {
        return texts.tr(QStringLiteral("screens_admin_system_settings_screen.") + QLatin1String(number));
    };
    // Trims just for the test. A title of three spaces counts as missing, while " Bank " passes
    // and is sent with its spaces.
    const auto blank = [&](const char* name) { return dialog->value(QLatin1String(name)).trimmed().isEmpty(); };
    const bool missing = withdrawal ? blank("code") || blank("title") || blank("accountLabel")
                                    : blank("title") || blank("accountNumber");
    if (missing) {
        const QString message = withdrawal ? k("132") : k("036");
        const QString title = withdrawal ? k("131") : k("003");
        co_await settings_tools::showErrorTitled(dialog.data(), message, title);
        co_return;
    }
    // One set of reads serves both kinds of dialog. A name the open dialog lacks, such as "code"
    // in the top-up one, yields an empty string or false, and the matching request below does not
    // use it. The reading is done before the wait, while the dialog is known to exist.
    const QString code = dialog->value(QStringLiteral("code"));
    const QString title = dialog->value(QStringLiteral("title"));
    const QString description = dialog->value(QStringLiteral("description"));
    const QString accountLabel = dialog->value(QStringLiteral("accountLabel"));
    const QString accountNumber = dialog->value(QStringLiteral("accountNumber"));
    const QString imageUrl = dialog->value(QStringLiteral("imageUrl"));
    const bool requiresBankName = dialog->switchValue(QStringLiteral("requiresBankName"));
    const bool isActive = dialog->switchValue(QStringLiteral("isActive"));
    const int sortOrder = wholeNumberOrZero(dialog->value(QStringLiteral("sortOrder")));
    const QString failureTitle = withdrawal ? k("133") : k("004");
    // Must come before the request: it disables save and cancel and makes the isSaving test at the
    // top turn away a second start.
    dialog->setSaving(true);
    // The exception is carried out of the catch block because co_await is not allowed inside a
    // handler, and showing the error needs one.
    std::exception_ptr failure;
    try {
        JsonRecords methods;
        if (withdrawal)
            methods = co_await api->saveAdminWithdrawalMethod(id, code, title, description, accountLabel,
                                                              requiresBankName, isActive, sortOrder);
        else
            methods = co_await api->saveAdminTopupPaymentMethod(id, title, description, imageUrl, accountNumber,
                                                                isActive, sortOrder);
        // Stored before accept, since accepting lets runMethodDialog continue and it drops the
        // save if the list is not there.
        result->methods = std::move(methods);
    } catch (...) {
        failure = std::current_exception();
    }
    // The dialog may have been destroyed during the request. The QPointer is null then, and there
    // is nothing left to close or to show an error on.
    if (!dialog)
        co_return;
    if (!failure) {
        dialog->accept();
        co_return;
    }
    // Both buttons work again before the error appears, so the user can correct the values and
    // save once more or cancel.
    dialog->setSaving(false);
    co_await settings_tools::showErrorTitled(dialog.data(), ErrorMessageService::sanitize(failure), failureTitle);
}

// Tells two cases apart: nullopt means a new method, while an empty string means an existing one
// whose record has no id.
std::optional<QString> methodId(const std::optional<Json>& method)
{
    if (!method)
        return std::nullopt;
    return json::qtext(json::find(*method, "id")).value_or(QString());
}

// A new method and a record without this key both give an empty string, so the dialogs fill their
// fields the same way for adding and editing.
QString methodText(const std::optional<Json>& method, const char* key)
{
    return method ? json::qtext(json::find(*method, key)).value_or(QString()) : QString();
}

// Just a JSON boolean false switches a method off. A new method, a missing member, null or the
// text "false" all come out as active.
bool activeUnlessFalse(const std::optional<Json>& method)
{
    const Json* value = method ? json::find(*method, "isActive") : nullptr;
    return !(value && value->is_boolean() && !value->get<bool>());
}

} // namespace

// ==== Messages ====

QWidget* AdminSystemSettingsScreen::buildMessagingTab()
{
    // Draws the tab from dashboard and the flags gatewayRefreshing, smsTesting and busyChannel.
    // The actions further down change those members and then rebuild the tab; they do not touch
    // the widgets made here.
    const AppLocalizer texts = loc(this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    layout->addWidget(sectionHeader(texts.text(QStringLiteral("متابعة الرسائل"), QStringLiteral("Message tracking")),
                                    QStringLiteral("مراقبة الإشعارات وOTP وبيانات الحساب خلال آخر 24 ساعة مع إدارة القنوات يدويًا."),
                                    "notifications-active"_icon));

    QWidget* statsCard = card(column);
    // The default covers a dashboard without a summary. value() throws on anything but a JSON
    // object, so dashboard must be an object whenever this tab is built.
    const Json summary = dashboard.value("summary", Json::object());
    const std::tuple<QString, QString, QString, QString> stats[] = {
        {"chat"_icon, texts.text(QStringLiteral("واتساب 24 ساعة"), QStringLiteral("WhatsApp 24h")),
         counter(summary, {"whatsapp", "sentCount24h"}) + QStringLiteral(" إرسال"),
         counter(summary, {"whatsapp", "uniqueRecipients24h"}) + QStringLiteral(" رقم مختلف")},
        {"error"_icon, texts.text(QStringLiteral("فشل واتساب"), QStringLiteral("WhatsApp failures")),
         counter(summary, {"whatsapp", "failedCount24h"}) + QStringLiteral(" عملية"),
         counter(summary, {"blockedChannels"}) + QStringLiteral(" توكن متوقف")},
        {"sms"_icon, QStringLiteral("SMS 24 ساعة"), counter(summary, {"sms", "sentCount24h"}) + QStringLiteral(" إرسال"),
         counter(summary, {"sms", "uniqueRecipients24h"}) + QStringLiteral(" رقم مختلف")},
        {"devices"_icon, texts.text(QStringLiteral("أجهزة SMS"), QStringLiteral("SMS devices")),
         counter(summary, {"sms", "onlineDevicesCount"}) + QStringLiteral(" أونلاين"),
         counter(summary, {"sms", "devicesCount"}) + QStringLiteral(" إجمالي")},
    };
    QList<QWidget*> statCards;
    // Numbers the object names in array order, from gatewayStat0 for WhatsApp sends to
    // gatewayStat3 for the SMS devices. Reordering the array moves the names to other statistics.
    int index = 0;
    for (const auto& [icon, title, value, caption] : stats) {
        auto* stat = new PelveraCard(statsCard);
        stat->setObjectName(QStringLiteral("gatewayStat%1").arg(index++));
        stat->setFixedWidth(220);
        stat->contentLayout()->setSpacing(6);
        stat->contentLayout()->addWidget(new IconBadge(icon, AppTheme::primaryTeal, AppTheme::selectedFill, 36, 12, stat));
        stat->contentLayout()->addWidget(AppTheme::label(title, {13, 700, AppTheme::mutedText, 0}, stat));
        auto* valueLabel = AppTheme::label(value, {18, 800, AppTheme::ink, 0}, stat);
        valueLabel->setObjectName(QStringLiteral("statValue"));
        stat->contentLayout()->addWidget(valueLabel);
        auto* captionLabel = AppTheme::label(caption, {12, 500, AppTheme::mutedText, 0}, stat);
        captionLabel->setObjectName(QStringLiteral("statCaption"));
        stat->contentLayout()->addWidget(captionLabel);
        statCards.append(stat);
    }
    asCard(statsCard)->contentLayout()->addWidget(wrapRow(statCards, statsCard));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    // The same line serves as status and as help: it reports the running refresh, and otherwise
    // explains that a token failing its test is stopped until it is enabled by hand.
    auto* hint = mutedLine(gatewayRefreshing ? QStringLiteral("جارٍ تحديث لوحة المتابعة...")
                                             : QStringLiteral("يمكنك اختبار كل توكن، وإذا فشل سيتم إيقافه تلقائيًا حتى تعيد تفعيله يدويًا."),
                           statsCard);
    hint->setObjectName(QStringLiteral("gatewayHint"));
    actions->addWidget(hint, 1);
    auto* refresh = smallButton(texts.text(QStringLiteral("تحديث"), QStringLiteral("Refresh")),
                                QStringLiteral("gatewayRefreshButton"), statsCard, false);
    refresh->setButtonIcon("sync"_icon);
    refresh->setLoading(gatewayRefreshing);
    // A press handler cannot wait, so the coroutine is started and detached. It reports its own
    // errors and emits toolFinished at its end.
    refresh->setOnPressed([this] { detach(refreshMessageGatewayDashboard()); });
    actions->addWidget(refresh);
    auto* sms = smallButton(texts.text(QStringLiteral("فحص SMS"), QStringLiteral("Check SMS")),
                            QStringLiteral("smsTestButton"), statsCard);
    sms->setButtonIcon("sms"_icon);
    sms->setLoading(smsTesting);
    sms->setOnPressed([this] { detach(testSmsGateway()); });
    actions->addWidget(sms);
    asCard(statsCard)->contentLayout()->addLayout(actions);
    layout->addWidget(statsCard);

    const Json* channels = json::find(dashboard, "channels");
    // Missing, not an array and empty are treated alike. The statistics card is already in the
    // layout, so its refresh and SMS buttons stay usable when there is no channel to list.
    if (!channels || !channels->is_array() || channels->empty()) {
        QWidget* empty = card(column);
        empty->setObjectName(QStringLiteral("noChannelsCard"));
        asCard(empty)->contentLayout()->addWidget(
            mutedLine(QStringLiteral("لا توجد توكنات واتساب معرفة حاليًا داخل إعدادات البيئة."), empty));
        layout->addWidget(empty);
        return tabScroll(column);
    }
    for (const Json& channel : *channels) {
        const QString channelKey = json::qtext(json::find(channel, "channelKey")).value_or(QString());
        QWidget* tile = card(column);
        tile->setObjectName(QStringLiteral("channelCard"));
        auto* content = asCard(tile)->contentLayout();
        auto* top = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        const QString name = json::qtext(json::find(channel, "displayName")).value_or(QStringLiteral("توكن واتساب"));
        auto* title = AppTheme::label(name, AppTheme::sectionTitle(), tile);
        title->setWordWrap(true);
        // Room for two lines of the name: with a line spacing of 20 the cap is 44 pixels, so a
        // long name cannot stretch the tile.
        title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 4);
        names->addWidget(title);
        names->addWidget(mutedLine(QStringLiteral("آخر 8 أحرف: ")
                                       + json::qtext(json::find(channel, "tokenLastEight")).value_or(QStringLiteral("-")),
                                   tile));
        top->addLayout(names, 1);
        // The colour is looked up from the label text, not from the channel. Changing the wording
        // of a status therefore means changing channelStatusColor along with it.
        const QString status = channelStatusLabel(channel);
        const QColor color = channelStatusColor(status);
        auto* pill = new QLabel(status, tile);
        pill->setObjectName(QStringLiteral("channelStatus"));
        // The background needs the HexArgb form because the plain name() of a QColor leaves out
        // the alpha value, which would turn the light tint into the full colour.
        pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; padding: 4px 12px; font-weight: 700; }")
                                .arg(color.name(), AppTheme::withAlpha(color, 0.12).name(QColor::HexArgb)));
        top->addWidget(pill, 0, Qt::AlignTop);
        content->addLayout(top);
        const Json stats24 = channel.value("stats24h", Json::object());
        content->addWidget(wrapRow({chip(QStringLiteral("أرقام 24 ساعة"), counter(stats24, {"uniqueRecipients24h"}), tile),
                                    chip(QStringLiteral("إرسال 24 ساعة"), counter(stats24, {"sentCount24h"}), tile),
                                    chip(QStringLiteral("فشل 24 ساعة"), counter(stats24, {"failedCount24h"}), tile),
                                    chip(QStringLiteral("آخر نجاح"), shortDateTime(json::find(channel, "lastSuccessAt")), tile),
                                    chip(QStringLiteral("آخر اختبار"), shortDateTime(json::find(channel, "lastTestedAt")), tile)},
                                   tile));
        const std::tuple<const char*, QString, QColor> notes[] = {
            {"blockedReason", QStringLiteral("سبب الإيقاف: "), AppTheme::danger},
            {"lastFailureReason", QStringLiteral("آخر خطأ: "), AppTheme::danger},
            {"lastTestMessage", QStringLiteral("ملاحظة الاختبار: "), AppTheme::mutedText}};
        // Notes that are missing or blank are skipped, so a healthy channel shows none. The order
        // puts the reason for a stop first, then the last error, then the remark from the last
        // test.
        for (const auto& [member, prefix, noteColor] : notes) {
            const QString text = json::qtext(json::find(channel, member)).value_or(QString()).trimmed();
            if (text.isEmpty())
                continue;
            QLabel* note = mutedLine(prefix + text, tile, noteColor);
            // Caps a note at about three lines, for example 16 * 3 + 6 = 54 pixels, since service
            // error texts can be long.
            note->setMaximumHeight(QFontMetrics(note->font()).lineSpacing() * 3 + 6);
            content->addWidget(note);
        }
        // The find has to come first: indexing a const JSON object with a key it lacks is
        // undefined. Just a literal true counts as enabled, so a channel without the member is
        // offered for enabling.
        const bool enabled = json::find(channel, "isEnabled") && channel["isEnabled"] == true;
        // busyChannel holds one key, so the matching tile alone shows the loading state and loses
        // its two actions, while the other tiles stay usable.
        const bool busy = busyChannel && *busyChannel == channelKey;
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* test = smallButton(texts.text(QStringLiteral("اختبار"), QStringLiteral("Test")), QStringLiteral("channelTestButton"), tile);
        test->setLoading(busy);
        // A busy tile gets no handler at all. The rebuild after the request makes new buttons that
        // have one again.
        if (!busy)
            test->setOnPressed([this, channelKey] { detach(testWhatsAppChannel(channelKey)); });
        buttons->addWidget(test);
        auto* toggle = smallButton(enabled ? QStringLiteral("إيقاف يدوي") : QStringLiteral("تفعيل يدوي"),
                                   QStringLiteral("channelToggleButton"), tile, false);
        // Captures the state the tile was drawn with and asks for the opposite: a tile showing an
        // enabled channel sends false. The label above follows the same value, so text and request
        // agree.
        if (!busy)
            toggle->setOnPressed([this, channelKey, enabled] { detach(toggleWhatsAppChannel(channelKey, !enabled)); });
        buttons->addWidget(toggle);
        content->addLayout(buttons);
        layout->addWidget(tile);
    }
    return tabScroll(column);
}

// Takes the dashboard out of a test or toggle reply and redraws the tab. A reply without a
// dashboard object leaves the current one on screen. busyChannel and smsTesting are still set at
// this point, so the new widgets keep their loading state until the caller clears them.
void AdminSystemSettingsScreen::replaceGatewayDashboard(const Json& reply)
{
    const Json* next = json::find(reply, "dashboard");
    if (next && next->is_object()) {
        dashboard = *next;
        rebuildTab(MessagingTab);
    }
}

// The entry point for the refresh button. It adds toolFinished to reloadGatewayDashboard, which
// testWhatsAppChannel also calls; keeping the signal out of the inner method means one signal per
// action.
QCoro::Task<void> AdminSystemSettingsScreen::refreshMessageGatewayDashboard()
{
    LiveGuard self(this);
    co_await reloadGatewayDashboard();
    if (self)
        emit toolFinished();
}

// Fetches the dashboard and redraws the tab. It does nothing before the settings are loaded or
// while another refresh runs. After a failure the old dashboard stays visible and an error is
// shown.
QCoro::Task<void> AdminSystemSettingsScreen::reloadGatewayDashboard()
{
    if (!loaded || gatewayRefreshing)
        co_return;
    // Tells after a wait whether the screen still exists. Members may be touched again just after
    // this test, which is why a check follows the awaits in these coroutines.
    LiveGuard self(this);
    gatewayRefreshing = true;
    // Deferred on purpose: a coroutine runs inside its caller up to the first wait, so this can
    // still be within the press handler of a button on the very tab to be rebuilt.
    rebuildTabLater(MessagingTab);
    // A copy of the shared pointer keeps the service object alive through the request, even if the
    // screen that holds api is destroyed meanwhile.
    const std::shared_ptr<ApiService> client = api;
    // capture hands the exception back as a value beside the reply. No catch block is needed, and
    // the error can be awaited further down.
    const auto [reply, failure] = co_await settings_tools::capture(client->getAdminMessageGatewayDashboard());
    if (!self)
        co_return;
    // Cleared before the rebuild, because buildMessagingTab reads it for the button and the hint.
    // This happens on failure too; otherwise the refresh button would go on loading.
    gatewayRefreshing = false;
    // Here the reply itself is the dashboard, whereas the test and toggle replies carry it in a
    // "dashboard" member and go through replaceGatewayDashboard.
    if (!failure)
        dashboard = reply;
    rebuildTab(MessagingTab);
    if (failure)
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(failure), loc(this).text(QStringLiteral("تعذر تحميل متابعة الرسائل"),
                                                                     QStringLiteral("Failed to load message tracking")));
}

// Tests one token and shows the result. Success brings a new dashboard with the reply; after a
// failure the dashboard is fetched separately. The key is taken by value, since the handler that
// held it belongs to a button the rebuild replaces.
QCoro::Task<void> AdminSystemSettingsScreen::testWhatsAppChannel(QString channelKey)
{
    LiveGuard self(this);
    // Set before the rebuild is requested, so the tile is drawn as loading and without actions
    // while the test runs.
    busyChannel = channelKey;
    rebuildTabLater(MessagingTab);
    const std::shared_ptr<ApiService> client = api;
    const auto [reply, failure] = co_await settings_tools::capture(client->testWhatsAppGatewayChannel(channelKey));
    if (!self)
        co_return;
    AppLocalizer texts = loc(this);
    if (!failure) {
        replaceGatewayDashboard(reply);
        co_await AppAlertService::showSuccess(this, messageOr(reply, QStringLiteral("تم اختبار التوكن بنجاح.")),
                                              texts.text(QStringLiteral("نجح الاختبار"), QStringLiteral("Test succeeded")));
    } else {
        // The service may have just stopped the token: show that before the error.
        co_await reloadGatewayDashboard();
        // The reload waits for the service and, if it fails itself, for its own error alert, so
        // the screen has to be checked again before it is used as the parent of the next one.
        if (!self)
            co_return;
        texts = loc(this); // the language may have changed during the wait
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(failure), texts.text(QStringLiteral("فشل اختبار التوكن"), QStringLiteral("Token test failed")));
    }
    if (!self)
        co_return;
    // Released after the awaited alert has returned, on success and on failure alike. The rebuild
    // then gives the tile its actions back.
    busyChannel.reset();
    rebuildTab(MessagingTab);
    emit toolFinished();
}

// enabled is the state wanted, not the present one. The steps match testWhatsAppChannel, except
// that a failure does not reload the dashboard: the tile is redrawn from the data already held.
QCoro::Task<void> AdminSystemSettingsScreen::toggleWhatsAppChannel(QString channelKey, bool enabled)
{
    LiveGuard self(this);
    busyChannel = channelKey;
    rebuildTabLater(MessagingTab);
    const std::shared_ptr<ApiService> client = api;
    const auto [reply, failure] = co_await settings_tools::capture(client->toggleWhatsAppGatewayChannel(channelKey, enabled));
    if (!self)
        co_return;
    const AppLocalizer texts = loc(this);
    if (!failure) {
        replaceGatewayDashboard(reply);
        co_await AppAlertService::showSuccess(this, messageOr(reply, QStringLiteral("تم تحديث حالة التوكن.")),
                                              enabled ? QStringLiteral("تم التفعيل") : QStringLiteral("تم الإيقاف"));
    } else {
        co_await settings_tools::showErrorTitled(
            this, ErrorMessageService::sanitize(failure), texts.text(QStringLiteral("تعذر تحديث حالة التوكن"), QStringLiteral("Failed to update token status")));
    }
    if (!self)
        co_return;
    // The key must be dropped before the rebuild; with it still set, the new tile would again be
    // drawn without actions.
    busyChannel.reset();
    rebuildTab(MessagingTab);
    emit toolFinished();
}

// Runs the gateway check, one at a time. smsTesting covers the request and the alert after it, and
// a second start in between returns at once without emitting toolFinished.
QCoro::Task<void> AdminSystemSettingsScreen::testSmsGateway()
{
    if (smsTesting)
        co_return;
    LiveGuard self(this);
    smsTesting = true;
    rebuildTabLater(MessagingTab);
    const std::shared_ptr<ApiService> client = api;
    const auto [reply, failure] = co_await settings_tools::capture(client->testSmsGateway());
    if (!self)
        co_return;
    const AppLocalizer texts = loc(this);
    if (failure) {
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(failure), texts.text(QStringLiteral("تعذر فحص SMS"), QStringLiteral("Failed to check SMS")));
    } else {
        replaceGatewayDashboard(reply);
        const Json* ok = json::find(reply, "ok");
        // A reply that arrived is not yet a success. With {"ok": false, "message": "No device"}
        // the dashboard is updated and "No device" appears as information; just a literal true
        // gives the success alert.
        if (ok && *ok == true)
            co_await AppAlertService::showSuccess(this, messageOr(reply, QStringLiteral("الفحص ناجح.")),
                                                  texts.text(QStringLiteral("بوابة SMS جاهزة"), QStringLiteral("SMS gateway ready")));
        else
            co_await AppAlertService::showInfo(this, messageOr(reply, QStringLiteral("تم تنفيذ الفحص.")),
                                               texts.text(QStringLiteral("فحص SMS"), QStringLiteral("SMS check")));
    }
    if (!self)
        co_return;
    // Reached after each of the three outcomes, so the button stops loading even when the check
    // failed.
    smsTesting = false;
    rebuildTab(MessagingTab);
    emit toolFinished();
}

// ==== Top-up ====

QWidget* AdminSystemSettingsScreen::buildTopupTab()
{
    // Builds three cards: top-up, withdrawal and the card quantity limits. The method rows open
    // dialogs or delete directly on the service, and the lists they show are read from values,
    // which runMethodDialog and deleteMethod replace before they rebuild this tab.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    layout->addWidget(sectionHeader(key("024"), key("063"), "add-card"_icon));

    // One row builder for both lists. The withdrawal flag picks the object name, the detail line
    // and which dialog or delete call the buttons use. The reference capture is fine for the
    // builder itself because it is called just within this method.
    const auto methodRow = [&](QWidget* parent, const Json& method, bool withdrawal) {
        auto* row = new QWidget(parent);
        row->setObjectName(withdrawal ? QStringLiteral("withdrawalMethodRow") : QStringLiteral("topupMethodRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        auto* names = new QVBoxLayout;
        const QString title = json::qtext(json::find(method, "title")).value_or(QString());
        auto* titleLabel = AppTheme::label(title.isEmpty() ? QStringLiteral("-") : title, {15, 700, AppTheme::ink, 0}, row);
        names->addWidget(titleLabel);
        QString detail;
        // A withdrawal method with code "bank" and label "IBAN" reads "bank | IBAN". A top-up
        // method shows its account number, or "-" if that is empty.
        if (withdrawal) {
            detail = json::qtext(json::find(method, "code")).value_or(QString()) + QStringLiteral(" | ")
                     + json::qtext(json::find(method, "accountLabel")).value_or(QString());
        } else {
            detail = json::qtext(json::find(method, "accountNumber")).value_or(QString());
            if (detail.isEmpty())
                detail = QStringLiteral("-");
        }
        names->addWidget(mutedLine(detail, row));
        line->addLayout(names, 1);
        const AppLocalizer texts = loc(this);
        auto* edit = iconButton("tune"_icon, texts.text(QStringLiteral("تعديل"), QStringLiteral("Edit")), QStringLiteral("editMethodButton"), row);
        auto* remove = iconButton("delete"_icon, texts.text(QStringLiteral("حذف"), QStringLiteral("Delete")), QStringLiteral("deleteMethodButton"), row);
        // The handlers keep their own copy of the record. The list it came from is replaced after
        // a save, and the loop variable is gone long before a click.
        connect(edit, &QToolButton::clicked, this, [this, method, withdrawal] {
            detach(withdrawal ? showWithdrawalMethodDialog(method) : showTopupMethodDialog(method));
        });
        connect(remove, &QToolButton::clicked, this, [this, method, withdrawal] {
            detach(deleteMethod(method, withdrawal));
        });
        line->addWidget(edit);
        line->addWidget(remove);
        return row;
    };
    // Returns a layout, not a widget, so the label and button are given the card as parent here
    // and the caller adds the result with addLayout.
    const auto headingRow = [&](QWidget* parent, const QString& heading, const QString& button, const QString& name,
                                bool withdrawal) {
        auto* row = new QHBoxLayout;
        row->addWidget(AppTheme::label(heading, AppTheme::sectionTitle(), parent), 1);
        auto* add = smallButton(button, name, parent);
        add->setButtonIcon("library-add"_icon);
        // Passing nullopt opens the same dialog as editing, but empty and for a new method. The
        // flag is captured by value since the handler runs after this method has returned.
        add->setOnPressed([this, withdrawal] {
            detach(withdrawal ? showWithdrawalMethodDialog(std::nullopt) : showTopupMethodDialog(std::nullopt));
        });
        row->addWidget(add);
        return row;
    };

    QWidget* topup = card(column);
    auto* topupContent = asCard(topup)->contentLayout();
    topupContent->addWidget(switchTile(key("047"), {}, QStringLiteral("topup_requests.enabled")));
    topupContent->addWidget(multiLineField(key("048"), QStringLiteral("topup_requests.instructions"), 3, 5));
    topupContent->addWidget(wrapRow({numberField(QStringLiteral("الحد الأدنى لطلب الشحن"), QStringLiteral("topup_requests.minAmount"), true),
                                     numberField(QStringLiteral("الحد الأعلى لطلب الشحن"), QStringLiteral("topup_requests.maxAmount"), true)},
                                    topup));
    topupContent->addLayout(headingRow(topup, key("155"), key("025"), QStringLiteral("addTopupMethodButton"), false));
    // The note stands in for an empty list; the loop after it then adds nothing.
    if (values.topupMethods().isEmpty())
        topupContent->addWidget(mutedLine(key("049"), topup));
    for (const Json& method : values.topupMethods())
        topupContent->addWidget(methodRow(topup, method, false));
    layout->addWidget(topup);

    QWidget* withdrawals = card(column);
    auto* withdrawalContent = asCard(withdrawals)->contentLayout();
    withdrawalContent->addLayout(headingRow(withdrawals, key("156"), key("134"), QStringLiteral("addWithdrawalMethodButton"), true));
    withdrawalContent->addWidget(switchTile(key("157"), {}, QStringLiteral("withdrawal_requests.enabled")));
    withdrawalContent->addWidget(multiLineField(key("158"), QStringLiteral("withdrawal_requests.instructions"), 3, 5));
    withdrawalContent->addWidget(wrapRow({numberField(key("159"), QStringLiteral("withdrawal_requests.minAmount"), true),
                                          numberField(key("160"), QStringLiteral("withdrawal_requests.maxAmount"), true)},
                                         withdrawals));
    if (values.withdrawalMethods().isEmpty())
        withdrawalContent->addWidget(mutedLine(key("161"), withdrawals));
    for (const Json& method : values.withdrawalMethods())
        withdrawalContent->addWidget(methodRow(withdrawals, method, true));
    layout->addWidget(withdrawals);

    QWidget* quantities = card(column);
    auto* quantityContent = asCard(quantities)->contentLayout();
    quantityContent->addWidget(AppTheme::label(key("173"), AppTheme::sectionTitle(), quantities));
    quantityContent->addWidget(mutedLine(key("174"), quantities));
    quantityContent->addWidget(
        roleLimitFields("card_quantity_limits", {"175", "176", "177", "178", "179", "180", "181", "182", "183"}, quantities));
    layout->addWidget(quantities);
    return tabScroll(column);
}

// Opens the dialog for a new top-up method, or for the given one. The field names are the contract
// with submitMethod, which reads the values back by the same strings; a name changed on one side
// alone would read as empty. A new method starts active and with sort order 0.
QCoro::Task<void> AdminSystemSettingsScreen::showTopupMethodDialog(std::optional<Json> method)
{
    const QList<SettingsFormDialog::Field> fields = {
        {QStringLiteral("title"), key("007"), methodText(method, "title")},
        {QStringLiteral("accountNumber"), key("037"), methodText(method, "accountNumber")},
        {QStringLiteral("imageUrl"), key("008"), methodText(method, "imageUrl")},
        {QStringLiteral("sortOrder"), key("009"), QString::number(method ? sortOrderOf(*method) : 0)},
        {QStringLiteral("description"), key("010"), methodText(method, "description"), {}, 2, 4},
    };
    // The last three texts are the cancel, save and saving labels, in that order. The number after
    // them is the largest width of the dialog.
    auto* dialog = new SettingsFormDialog(method ? key("006") : key("005"), fields,
                                          {{QStringLiteral("isActive"), key("011"), activeUnlessFalse(method)}},
                                          key("012"), key("014"), key("013"), 460);
    dialog->setObjectName(QStringLiteral("topupMethodDialog"));
    co_await runMethodDialog(dialog, false, methodId(method));
}

QCoro::Task<void> AdminSystemSettingsScreen::showWithdrawalMethodDialog(std::optional<Json> method)
{
    // An empty label is replaced by a general one, for new methods and for old records without it.
    // The field is required, so the form can be saved without touching it, and the text shown is
    // what gets sent.
    QString accountLabel = methodText(method, "accountLabel");
    if (accountLabel.isEmpty())
        accountLabel = QStringLiteral("رقم الحساب أو المحفظة");
    const QList<SettingsFormDialog::Field> fields = {
        {QStringLiteral("code"), key("136"), methodText(method, "code"), key("137")},
        {QStringLiteral("title"), key("138"), methodText(method, "title")},
        {QStringLiteral("accountLabel"), key("139"), accountLabel},
        {QStringLiteral("sortOrder"), key("140"), QString::number(method ? sortOrderOf(*method) : 0)},
        {QStringLiteral("description"), key("141"), methodText(method, "description"), {}, 2, 4},
    };
    // Opposite defaults for the two switches: the bank name is required just if the record holds a
    // literal true, while isActive is on unless it holds false.
    const Json* bank = method ? json::find(*method, "requiresBankName") : nullptr;
    auto* dialog = new SettingsFormDialog(method ? key("135") : key("134"), fields,
                                          {{QStringLiteral("requiresBankName"), key("142"), bank && *bank == true},
                                           {QStringLiteral("isActive"), key("143"), activeUnlessFalse(method)}},
                                          key("012"), key("145"), key("144"), 460);
    dialog->setObjectName(QStringLiteral("withdrawalMethodDialog"));
    co_await runMethodDialog(dialog, true, methodId(method));
}

// Shared end of both method dialogs: wires the save action, shows the dialog and takes over the
// new list. The request is made by submitMethod while the dialog is still open, so by the time
// runDialog returns the outcome is in result. Cancelling changes nothing and emits no
// toolFinished.
QCoro::Task<void> AdminSystemSettingsScreen::runMethodDialog(SettingsFormDialog* dialog, bool withdrawal,
                                                             std::optional<QString> id)
{
    LiveGuard self(this);
    auto result = std::make_shared<MethodSave>();
    QPointer<SettingsFormDialog> guarded(dialog);
    const std::shared_ptr<ApiService> client = api;
    // The action holds a QPointer because it can still be running after the dialog is gone. It
    // captures nothing of the screen: client and result are shared pointers that stay valid until
    // the request has ended.
    dialog->setSubmit([guarded, client, withdrawal, id, result] {
        ErrorHooks::detach(submitMethod(guarded, client, withdrawal, id, result));
    });
    const int code = co_await AlertHost::runDialog(this, dialog, false);
    if (!self || code != QDialog::Accepted || !result->methods)
        co_return;
    // The service answers with the complete list, so the old one is replaced as a whole. This
    // covers adding, editing and any reordering the service did.
    if (withdrawal)
        values.setWithdrawalMethods(recordsToList(*result->methods));
    else
        values.setTopupMethods(recordsToList(*result->methods));
    rebuildTab(TopupTab);
    emit toolFinished();
}

// Deletes one method on the service and shows the list that comes back. The record is taken by
// value, so it outlives the row whose button started this.
QCoro::Task<void> AdminSystemSettingsScreen::deleteMethod(Json method, bool withdrawal)
{
    LiveGuard self(this);
    const QString id = json::qtext(json::find(method, "id")).value_or(QString()).trimmed();
    // Chosen before the wait, while the screen is certain to exist, and used just if the deletion
    // fails.
    const QString title = withdrawal ? loc(this).text(QStringLiteral("تعذر الحذف"), QStringLiteral("Failed to delete"))
                                     : key("015");
    const std::shared_ptr<ApiService> client = api;
    std::exception_ptr failure;
    std::optional<JsonRecords> methods;
    if (id.isEmpty()) {
        // A record without an id cannot be addressed, so no request is sent. Wrapping the message
        // in an exception lets it take the same path to the alert as a service error.
        failure = std::make_exception_ptr(std::runtime_error(
            withdrawal ? "تعذر تحديد طريقة السحب المطلوبة." : "تعذر تحديد طريقة الشحن المطلوبة."));
    } else {
        try {
            if (withdrawal)
                methods = co_await client->deleteAdminWithdrawalMethod(id);
            else
                methods = co_await client->deleteAdminTopupPaymentMethod(id);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (failure) {
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(failure), title);
    } else {
        // Reading through the optional is valid here: with no failure, one of the two requests
        // returned and filled methods.
        if (withdrawal)
            values.setWithdrawalMethods(recordsToList(*methods));
        else
            values.setTopupMethods(recordsToList(*methods));
        rebuildTab(TopupTab);
    }
    // Showing the error is another wait during which the screen may go, so the guard is asked
    // again before the signal.
    if (self)
        emit toolFinished();
}

// ==== Prepaid cards ====

QWidget* AdminSystemSettingsScreen::buildPrepaidMultipayTab()
{
    // Shows the payment limits and below them a report with filters. Building the tab fetches
    // nothing: it draws reportPayments and reportSummary as loadPrepaidReport left them, and
    // export works on the same rows.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    layout->addWidget(sectionHeader(key("184"), key("185"), "credit-card"_icon));
    QWidget* limits = card(column);
    asCard(limits)->contentLayout()->addWidget(wrapRow(
        {numberField(key("186"), QStringLiteral("prepaid_multipay.maxCardAmount"), true),
         numberField(key("187"), QStringLiteral("prepaid_multipay.maxPaymentAmount"), true),
         numberField(key("188"), QStringLiteral("prepaid_multipay.maxActiveCards")),
         numberField(key("189"), QStringLiteral("prepaid_multipay.maxExpiryDays")),
         numberField(key("190"), QStringLiteral("prepaid_multipay.dailyPaymentAmountLimit"), true),
         numberField(key("191"), QStringLiteral("prepaid_multipay.dailyPaymentCountLimit"))},
        limits));
    layout->addWidget(limits);

    auto* reportActions = new QWidget;
    auto* actionRow = new QHBoxLayout(reportActions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    auto* refresh = smallButton(key("164"), QStringLiteral("reportRefreshButton"), reportActions);
    auto* csv = smallButton(QStringLiteral("CSV"), QStringLiteral("reportCsvButton"), reportActions);
    // While a report loads, both buttons are drawn without an action, which keeps out a second
    // load and an export of the outgoing rows. The rebuild at the end of loadPrepaidReport
    // connects them again.
    if (!reportLoading) {
        refresh->setOnPressed([this] { detach(loadPrepaidReport()); });
        csv->setOnPressed([this] { detach(exportPrepaidReport()); });
    }
    actionRow->addWidget(refresh);
    actionRow->addWidget(csv);
    layout->addWidget(sectionHeader(key("162"), key("163"), "receipt"_icon, reportActions));

    QWidget* report = card(column);
    auto* content = asCard(report)->contentLayout();
    // The names starting with "report." are read back by loadPrepaidReport from values, so both
    // places must use the same strings.
    QWidget* search = textField(key("165"), QStringLiteral("report.q"), key("166"));
    QWidget* buyer = numberField(key("192"), QStringLiteral("report.buyerUserId"));
    QWidget* merchant = numberField(key("193"), QStringLiteral("report.merchantUserId"));
    QWidget* from = textField(key("194"), QStringLiteral("report.dateFrom"), QStringLiteral("2026-04-26"));
    QWidget* to = textField(key("195"), QStringLiteral("report.dateTo"), QStringLiteral("2026-04-26"));
    auto* statusBox = new QWidget;
    statusBox->setFixedWidth(220);
    auto* statusColumn = new QVBoxLayout(statusBox);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(6);
    statusColumn->addWidget(AppTheme::label(key("167"), {13, 700, AppTheme::ink, 0}, statusBox));
    auto* status = new QComboBox(statusBox);
    status->setObjectName(QStringLiteral("reportCardStatus"));
    // Pairs the word sent to the service with the number of its translated text. The word is kept
    // as item data, so the request does not depend on the language shown.
    const std::pair<const char*, const char*> statuses[] = {{"all", "168"},    {"active", "196"},  {"frozen", "197"},
                                                            {"spent", "198"},  {"expired", "199"}, {"cancelled", "200"}};
    for (const auto& [value, number] : statuses)
        status->addItem(key(number), QLatin1String(value));
    // findData gives -1 for a status not in the list, and qMax turns that into 0, so the box shows
    // "all" instead of a blank.
    status->setCurrentIndex(qMax(0, status->findData(reportCardStatus)));
    // activated fires for a choice by the user, not for the setCurrentIndex above, so rebuilding
    // the tab does not write to reportCardStatus. The choice is just stored; it takes effect with
    // the next load.
    connect(status, &QComboBox::activated, this, [this, status](int index) {
        reportCardStatus = status->itemData(index).toString();
    });
    statusColumn->addWidget(status);
    content->addWidget(wrapRow({search, buyer, merchant, from, to, statusBox}, report));

    // Both figures come from the service's summary and are not added up from the rows below.
    // Without a count the chip shows 0.
    auto* pills = wrapRow({chip(QStringLiteral("عدد العمليات"),
                                QString::number(json::toInt(json::find(reportSummary, "count")).value_or(0)), report),
                           chip(QStringLiteral("الإجمالي"), CurrencyFormatter::ils(amountOf(reportSummary, "totalAmount")), report)},
                          report);
    pills->setObjectName(QStringLiteral("reportPills"));
    content->addWidget(pills);
    // Loading is tested first, so the spinner takes the place of the previous rows, which are
    // still held until the new reply arrives.
    if (reportLoading) {
        content->addWidget(new PelveraSpinner(28, 3, report), 0, Qt::AlignHCenter);
    } else if (reportPayments.isEmpty()) {
        QLabel* empty = mutedLine(QStringLiteral("لا توجد مدفوعات مطابقة للفلاتر الحالية."), report);
        empty->setObjectName(QStringLiteral("noPayments"));
        content->addWidget(empty);
    } else {
        for (const Json& payment : reportPayments) {
            auto* row = new QWidget(report);
            row->setObjectName(QStringLiteral("paymentRow"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 5, 0, 5);
            line->addWidget(new IconBadge("receipt"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 36, 12, row));
            auto* texts = new QVBoxLayout;
            auto* parties = AppTheme::label(paymentParties(payment), {14, 700, AppTheme::ink, 0}, row);
            parties->setObjectName(QStringLiteral("paymentParties"));
            texts->addWidget(parties);
            auto* details = mutedLine(paymentDetails(payment), row);
            // Undoes the wrapping that mutedLine sets, which keeps the details of a payment on one
            // line.
            details->setWordWrap(false);
            details->setObjectName(QStringLiteral("paymentDetails"));
            texts->addWidget(details);
            line->addLayout(texts, 1);
            line->addWidget(AppTheme::label(CurrencyFormatter::ils(amountOf(payment, "amount")),
                                            {15, 800, AppTheme::success, 0}, row));
            content->addWidget(row);
        }
    }
    layout->addWidget(report);
    return tabScroll(column);
}

// Fetches the payments that match the filters and replaces rows and summary together. There is no
// success alert, as the rebuilt table shows the result.
QCoro::Task<void> AdminSystemSettingsScreen::loadPrepaidReport()
{
    if (!loaded)
        co_return;
    LiveGuard self(this);
    reportLoading = true;
    rebuildTabLater(PrepaidTab);
    const std::shared_ptr<ApiService> client = api;
    // The filters are copied before the wait, so typing during the request does not change what
    // was asked. The card status comes from its own member because the combo box is not stored in
    // values.
    const QString buyer = values.text(QStringLiteral("report.buyerUserId"));
    const QString merchant = values.text(QStringLiteral("report.merchantUserId"));
    const QString dateFrom = values.text(QStringLiteral("report.dateFrom"));
    const QString dateTo = values.text(QStringLiteral("report.dateTo"));
    const QString query = values.text(QStringLiteral("report.q"));
    const QString cardStatus = reportCardStatus;
    std::exception_ptr failure;
    Json reply;
    try {
        reply = co_await client->getAdminPrepaidMultipayPayments(buyer, merchant, dateFrom, dateTo, query, cardStatus);
        QList<Json> rows;
        // Rows are gathered in a local list first. Entries that are not objects are dropped:
        // [{"amount": 5}, null] gives one row, and a missing or unsuitable "payments" gives an
        // empty list.
        const Json* list = json::find(reply, "payments");
        if (list && list->is_array())
            for (const Json& row : *list)
                if (row.is_object())
                    rows.append(row);
        // The request has ended but the screen may be gone, so this test stands before the first
        // write to a member.
        if (!self)
            co_return;
        // Replaced just after the reply has been read. If the request throws, this line is not
        // reached and the earlier report stays available for display and export.
        reportPayments = std::move(rows);
        const Json* summary = json::find(reply, "summary");
        // A summary of another type becomes an empty object, which the tab shows as a count of 0
        // rather than the figures of the previous report.
        reportSummary = summary && summary->is_object() ? *summary : Json::object();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Runs for success and failure alike and ahead of the rebuild, which decides from this flag
    // between spinner and rows and whether the buttons work.
    reportLoading = false;
    rebuildTab(PrepaidTab);
    if (failure)
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(failure), key("125"));
    if (self)
        emit toolFinished();
}

// Exports the rows already loaded, not the filters as they stand now: after changing a filter, the
// report has to be refreshed before the file follows it. With no rows it shows an error and sends
// no request.
QCoro::Task<void> AdminSystemSettingsScreen::exportPrepaidReport()
{
    LiveGuard self(this);
    if (reportPayments.isEmpty()) {
        co_await settings_tools::showErrorTitled(this, key("127"), key("126"));
        if (self)
            emit toolFinished();
        co_return;
    }
    // The request gets its own copy of the rows, so a reload that replaces reportPayments during
    // the wait does not alter the file.
    Json rows = Json::array();
    for (const Json& payment : reportPayments)
        rows.push_back(payment);
    const std::shared_ptr<ApiService> client = api;
    std::exception_ptr failure;
    // Holds a meaningful result just if the export returned, so failure is tested before it below.
    platform::FileSaveResult saved;
    try {
        saved = co_await client->exportAdminPrepaidMultipayPaymentsCsv(std::move(rows));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Only a file that was written is an export; a cancelled save dialog says nothing.
    if (failure)
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(failure), key("130"));
    else if (saved.isFailed())
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(saved.message()), key("130"));
    else if (saved.isSaved())
        co_await AppAlertService::showSuccess(this, key("129"), key("128"));
    if (self)
        emit toolFinished();
}

// ==== External card store ====

QWidget* AdminSystemSettingsScreen::buildExternalCardStoreTab()
{
    // Builds the store settings, the provider's balance and the catalogue controls from values.
    // The balance and catalogue actions go to the service at once and rebuild the tab from what
    // comes back, so text the user types is kept in values to survive that.
    const AppLocalizer texts = loc(this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    layout->addWidget(sectionHeader(QStringLiteral("إعدادات متجر البطاقات الخارجية"),
                                    QStringLiteral("تفعيل المتجر، سعر الدولار بالشيكل، نسبة الربح والاتصال بواجهة API لمزود البطاقات."),
                                    "storefront"_icon));

    QWidget* settings = card(column);
    auto* content = asCard(settings)->contentLayout();
    content->addWidget(switchTile(QStringLiteral("تفعيل متجر البطاقات"),
                                  QStringLiteral("عند التفعيل تظهر شاشة المتجر للحسابات التي تملك الصلاحية."),
                                  QStringLiteral("external_card_store.enabled")));
    content->addWidget(wrapRow(
        {textField(QStringLiteral("رابط API"), QStringLiteral("external_card_store.baseUrl"),
                   SystemSettingsEditor::defaultExternalCardStoreBaseUrl()),
         textField(QStringLiteral("API Token"), QStringLiteral("external_card_store.apiToken"), {}, true),
         textField(QStringLiteral("Bearer Token اختياري"), QStringLiteral("external_card_store.bearerToken"), {}, true),
         textField(QStringLiteral("User"), QStringLiteral("external_card_store.username")),
         textField(QStringLiteral("Password"), QStringLiteral("external_card_store.password"), {}, true),
         numberField(QStringLiteral("سعر الدولار بالشيكل"), QStringLiteral("external_card_store.usdToIlsRate"), true, QStringLiteral("₪")),
         numberField(QStringLiteral("نسبة الربح"), QStringLiteral("external_card_store.profitPercent"), true, QStringLiteral("%"))},
        settings));
    content->addWidget(AppTheme::label(QStringLiteral("نسبة الربح حسب نوع الحساب"), AppTheme::sectionTitle(), settings));
    QList<QWidget*> roleFields;
    // These fields are built by hand because their values are stored per role rather than under a
    // settings path. An item without a role is skipped: there would be no key to store its
    // percentage under. A missing label falls back to the role itself.
    for (const Json& item : values.roleProfitItems()) {
        const QString role = json::qtext(json::find(item, "role")).value_or(QString());
        if (role.isEmpty())
            continue;
        const QString label = json::qtext(json::find(item, "label")).value_or(role);
        auto* edit = new QLineEdit(values.roleProfitText(role));
        // textEdited reports typing but not text set by code, so filling the field does not count
        // as a change. The role is copied into the handler, since the loop variable ends with its
        // pass.
        connect(edit, &QLineEdit::textEdited, this, [this, role](const QString& text) { values.setRoleProfitText(role, text); });
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("roleProfit.") + role);
        box->setFixedWidth(220);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->addWidget(AppTheme::label(label, {13, 700, AppTheme::ink, 0}, box));
        // The edit was made without a parent; adding this row to the box's layout hands it over to
        // the box.
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(AppTheme::label(QStringLiteral("%"), {14, 700, AppTheme::mutedText, 0}, box));
        boxColumn->addLayout(row);
        roleFields.append(box);
    }
    content->addWidget(wrapRow(roleFields, settings));
    layout->addWidget(settings);

    // Provider balance.
    QWidget* balanceCard = card(column);
    auto* balanceRow = new QHBoxLayout;
    // The presence test keeps the index from naming a missing key. Anything but a literal true
    // shows the warning icon instead of the wallet.
    const bool available = json::find(values.providerBalance(), "available") && values.providerBalance()["available"] == true;
    balanceRow->addWidget(new IconBadge(available ? "wallet"_icon : "warning"_icon,
                                        available ? QColor(0x16, 0xA3, 0x4A) : QColor(0xB4, 0x53, 0x09),
                                        AppTheme::softFill, 44, 14, balanceCard));
    auto* balanceTexts = new QVBoxLayout;
    balanceTexts->addWidget(AppTheme::label(QStringLiteral("رصيد حساب مزود البطاقات لدى المصدر"), AppTheme::sectionTitle(), balanceCard));
    auto* amount = AppTheme::label(providerBalanceText(values.providerBalance()), {16, 800, AppTheme::ink, 0}, balanceCard);
    amount->setObjectName(QStringLiteral("providerBalance"));
    balanceTexts->addWidget(amount);
    const QString checkedAt = json::qtext(json::find(values.providerBalance(), "checkedAt")).value_or(QString());
    // A balance that carries no check time gets no line for it.
    if (!checkedAt.isEmpty())
        balanceTexts->addWidget(mutedLine(QStringLiteral("آخر فحص: ") + checkedAt, balanceCard));
    balanceRow->addLayout(balanceTexts, 1);
    auto* balanceRefresh = smallButton(QStringLiteral("تحديث"), QStringLiteral("balanceRefreshButton"), balanceCard);
    balanceRefresh->setOnPressed([this] { detach(refreshExternalProviderBalance()); });
    balanceRow->addWidget(balanceRefresh, 0, Qt::AlignVCenter);
    asCard(balanceCard)->contentLayout()->addLayout(balanceRow);
    layout->addWidget(balanceCard);

    // Catalogue.
    QWidget* catalog = card(column);
    auto* catalogContent = asCard(catalog)->contentLayout();
    auto* head = new QHBoxLayout;
    head->addWidget(AppTheme::label(QStringLiteral("تحكم كتالوج العرض السريع"), AppTheme::sectionTitle(), catalog), 1);
    auto* reloadCatalog = smallButton(QStringLiteral("تحديث"), QStringLiteral("catalogRefreshButton"), catalog);
    reloadCatalog->setLoading(catalogLoading);
    reloadCatalog->setOnPressed([this] { detach(loadExternalCatalogControls()); });
    head->addWidget(reloadCatalog);
    auto* sync = smallButton(QStringLiteral("مزامنة"), QStringLiteral("catalogSyncButton"), catalog, false);
    sync->setButtonIcon("sync"_icon);
    sync->setLoading(catalogSyncing);
    sync->setOnPressed([this] { detach(syncExternalCatalog()); });
    head->addWidget(sync);
    catalogContent->addLayout(head);
    auto* searchRow = new QHBoxLayout;
    // The search text lives in values, so it is still there after a rebuild, and runCatalogRequest
    // reads it from the same key.
    auto* search = new QLineEdit(values.text(QStringLiteral("catalog.search")), catalog);
    search->setObjectName(QStringLiteral("catalogSearch"));
    search->setPlaceholderText(QStringLiteral("بحث عن قسم، بطاقة، أو EAN"));
    // Typing just stores the text. The request starts with Return or the search button, which both
    // call loadExternalCatalogControls.
    connect(search, &QLineEdit::textEdited, this, [this](const QString& text) { values.setText(QStringLiteral("catalog.search"), text); });
    connect(search, &QLineEdit::returnPressed, this, [this] { detach(loadExternalCatalogControls()); });
    searchRow->addWidget(search, 1);
    auto* searchButton = iconButton("search"_icon, QStringLiteral("بحث"), QStringLiteral("catalogSearchButton"), catalog);
    connect(searchButton, &QToolButton::clicked, this, [this] { detach(loadExternalCatalogControls()); });
    searchRow->addWidget(searchButton);
    catalogContent->addLayout(searchRow);

    // Counted from the complete lists, while the rows further down are cut off, so the chips can
    // show more than the tab displays.
    const CatalogCounts counts = countCatalog(values.catalogCategories(), values.catalogCards());
    auto* strip = wrapRow({chip(QStringLiteral("الأقسام"), QString::number(counts.categories) + QStringLiteral(" قسم"), catalog),
                           chip(QStringLiteral("البطاقات"), QString::number(counts.cards) + QStringLiteral(" بطاقة"), catalog),
                           chip(QStringLiteral("المخفي"), QString::number(counts.hidden) + QStringLiteral(" مخفي"), catalog),
                           chip(QStringLiteral("غير المتوفر"), QString::number(counts.unavailable) + QStringLiteral(" غير متوفر"), catalog)},
                          catalog);
    strip->setObjectName(QStringLiteral("catalogSummary"));
    catalogContent->addWidget(strip);

    // Draws a category or a card. A card row adds the price to its subtitle, plus a box to show
    // the card as unavailable and a dividing line.
    const auto itemRow = [&](const Json& item, bool isCard) {
        // The key identifies the item in an update request. Where it is empty, the edit button,
        // the switch and the box are all disabled, since the service could not be told which item
        // to change.
        const QString itemKey = catalogKey(item, isCard);
        auto* row = new QWidget(catalog);
        row->setObjectName(isCard ? QStringLiteral("catalogCardRow") : QStringLiteral("catalogCategoryRow"));
        auto* outer = new QVBoxLayout(row);
        outer->setContentsMargins(0, 2, 0, 2);
        auto* line = new QHBoxLayout;
        line->addWidget(new IconBadge(isCard ? "credit-card"_icon : "layers"_icon, AppTheme::primaryTeal,
                                      AppTheme::selectedFill, 34, 10, row));
        auto* names = new QVBoxLayout;
        const QString title = json::qtext(json::find(item, "title")).value_or(QString());
        names->addWidget(AppTheme::label(title.isEmpty() ? (isCard ? QStringLiteral("بطاقة") : QStringLiteral("قسم")) : title,
                                         {14, 700, AppTheme::ink, 0}, row));
        QString subtitle = isCard ? QStringLiteral("EAN: ") + itemKey + QStringLiteral(" | $")
                                        + QString::fromStdString(fixedDecimals(amountOf(item, "providerPriceUsd"), 4))
                                  : QStringLiteral("ID: ") + itemKey;
        subtitle += QStringLiteral(" | ترتيب: ") + QString::number(sortOrderOf(item));
        auto* sub = mutedLine(subtitle, row);
        sub->setObjectName(QStringLiteral("catalogSubtitle"));
        names->addWidget(sub);
        line->addLayout(names, 1);
        auto* edit = iconButton("tune"_icon, QStringLiteral("تعديل"), QStringLiteral("catalogEditButton"), row);
        edit->setEnabled(!itemKey.isEmpty());
        // Copies the whole record, because the dialog is filled from it and the list it came from
        // is replaced with the next catalogue reply.
        connect(edit, &QToolButton::clicked, this, [this, item, isCard] { detach(editExternalCatalogItem(item, isCard)); });
        line->addWidget(edit);
        auto* hidden = new ToggleSwitch(row);
        hidden->setObjectName(QStringLiteral("catalogHiddenSwitch"));
        const Json* hiddenValue = json::find(item, "hidden");
        hidden->setValue(hiddenValue && *hiddenValue == true);
        hidden->setEnabled(!itemKey.isEmpty());
        // The switch is not set here, unlike the ones in the form dialog. It keeps the loaded
        // position while the request runs, and the tab rebuilt from the reply shows the new one;
        // after a failure it is still right.
        connect(hidden, &ToggleSwitch::changeRequested, this, [this, itemKey, isCard](bool on) {
            CatalogItemChanges changes;
            changes.hidden = on;
            detach(updateExternalCatalogItem(itemKey, isCard, changes));
        });
        line->addWidget(hidden);
        outer->addLayout(line);
        if (isCard) {
            auto* unavailable = new QCheckBox(QStringLiteral("عرضها كغير متوفرة"), row);
            unavailable->setObjectName(QStringLiteral("catalogUnavailableBox"));
            const Json* forced = json::find(item, "forceUnavailable");
            unavailable->setChecked(forced && *forced == true);
            unavailable->setEnabled(!itemKey.isEmpty());
            // The box shows the loaded state until the reply's catalogue replaces it.
            connect(unavailable, &QCheckBox::clicked, this, [this, itemKey, unavailable](bool checked) {
                // A click has already flipped the box, so this flips it back. Clicking an empty
                // box gives checked = true: the box returns to empty and the request asks for
                // true. setChecked does not emit clicked, so the handler does not start itself
                // again.
                unavailable->setChecked(!checked);
                CatalogItemChanges changes;
                changes.forceUnavailable = checked;
                detach(updateExternalCatalogItem(itemKey, true, changes));
            });
            outer->addWidget(unavailable);
            auto* divider = new QFrame(row);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::line.name()));
            outer->addWidget(divider);
        }
        return row;
    };
    catalogContent->addWidget(AppTheme::label(QStringLiteral("الأقسام"), {15, 800, AppTheme::ink, 0}, catalog));
    if (values.catalogCategories().isEmpty())
        catalogContent->addWidget(mutedLine(QStringLiteral("لا توجد أقسام مزامنة بعد."), catalog));
    // Limits the number of widgets the tab has to create. mid() simply returns the whole list if
    // it is shorter.
    for (const Json& category : values.catalogCategories().mid(0, 80))
        catalogContent->addWidget(itemRow(category, false));
    catalogContent->addWidget(AppTheme::label(QStringLiteral("البطاقات"), {15, 800, AppTheme::ink, 0}, catalog));
    if (values.catalogCards().isEmpty())
        catalogContent->addWidget(mutedLine(QStringLiteral("لا توجد بطاقات مزامنة بعد."), catalog));
    // With 200 cards loaded, the first 120 get a row; the search narrows the list to reach the
    // others.
    for (const Json& item : values.catalogCards().mid(0, 120))
        catalogContent->addWidget(itemRow(item, true));
    layout->addWidget(catalog);
    return tabScroll(column);
}

// Takes over the catalogue from an update reply and redraws the tab. The pointer is null if the
// reply has no catalogControls. Call it inside a try block, as updateExternalCatalogItem does, so
// that a reply it cannot read ends as an error alert.
void AdminSystemSettingsScreen::applyCatalogReply(const Json& reply)
{
    values.applyCatalogControls(json::find(reply, "catalogControls"));
    rebuildTab(CardStoreTab);
}

// Asks for the store settings but takes just the balance from them, so edits in the other fields
// that are not saved yet remain.
QCoro::Task<void> AdminSystemSettingsScreen::refreshExternalProviderBalance()
{
    LiveGuard self(this);
    const std::shared_ptr<ApiService> client = api;
    const auto [reply, failure] = co_await settings_tools::capture(client->getAdminExternalCardStoreSettings());
    if (!self)
        co_return;
    if (failure) {
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(failure), loc(this).text(QStringLiteral("تعذر تحديث رصيد المصدر"),
                                                                     QStringLiteral("Failed to update provider balance")));
    } else {
        const Json* balance = json::find(reply, "providerBalance");
        // A reply without a balance object clears the stored balance instead of leaving the old
        // figure, which would look freshly checked.
        values.setProviderBalance(balance && balance->is_object() ? *balance : Json::object());
        rebuildTab(CardStoreTab);
    }
    if (self)
        emit toolFinished();
}

// Not a coroutine itself: it passes on the task of runCatalogRequest, as syncExternalCatalog does
// with the other flag value.
QCoro::Task<void> AdminSystemSettingsScreen::loadExternalCatalogControls() { return runCatalogRequest(false); }

QCoro::Task<void> AdminSystemSettingsScreen::syncExternalCatalog() { return runCatalogRequest(true); }

QCoro::Task<void> AdminSystemSettingsScreen::runCatalogRequest(bool sync)
{
    // One load and one synchronisation at a time; each ignores a second start.
    bool& busy = sync ? catalogSyncing : catalogLoading;
    // busy refers to a member of the screen, so after a wait it may be used just once the guard
    // has confirmed that the screen exists. Loading and synchronising have separate flags and do
    // not block each other.
    if (busy)
        co_return;
    LiveGuard self(this);
    busy = true;
    rebuildTabLater(CardStoreTab);
    const std::shared_ptr<ApiService> client = api;
    // Read before the wait, so the request uses the text as it was at the start. Just a load sends
    // it; a synchronisation takes no search.
    const QString search = values.text(QStringLiteral("catalog.search"));
    settings_tools::Captured result;
    if (sync)
        result = co_await settings_tools::capture(client->syncAdminExternalCardStoreCatalog());
    else
        result = co_await settings_tools::capture(client->getAdminExternalCardStoreCatalog(search));
    if (!self)
        co_return;
    // A separate copy, so that an exception while applying the reply can be put in the same place
    // as one from the request. Both then end in the same alert.
    std::exception_ptr failure = result.failure;
    if (!failure) {
        try {
            values.applyCatalogControls(json::find(result.reply, "catalogControls"));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Reset on success and failure before the rebuild, which reads the flag for the button's
    // loading state.
    busy = false;
    rebuildTab(CardStoreTab);
    const AppLocalizer texts = loc(this);
    if (failure) {
        const QString title = sync ? texts.text(QStringLiteral("تعذر مزامنة الكتالوج"), QStringLiteral("Failed to sync catalog"))
                                   : texts.text(QStringLiteral("تعذر تحميل الكتالوج"), QStringLiteral("Failed to load catalog"));
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(failure), title);
    } else if (sync) {
        // Just a synchronisation reports success, with the number of categories and cards from the
        // reply; a plain load shows its result in the list.
        const Json synced = result.reply.value("synced", Json::object());
        const QString message = QStringLiteral("الأقسام: ") + counter(synced, {"categories"}) + QStringLiteral("، البطاقات: ")
                                + counter(synced, {"cards"}) + QStringLiteral(".");
        co_await AppAlertService::showSuccess(this, message, texts.text(QStringLiteral("تمت المزامنة"), QStringLiteral("Sync complete")));
    }
    if (self)
        emit toolFinished();
}

// Lets the user change the text, image and order of a catalogue item, then sends the change
// through updateExternalCatalogItem. No submit action is set, so save closes the dialog first and
// the request follows; after a failed request the dialog is not there to return to.
QCoro::Task<void> AdminSystemSettingsScreen::editExternalCatalogItem(Json item, bool isCard)
{
    const QString itemKey = catalogKey(item, isCard);
    // Without a key the update could not name the item, so no dialog is opened.
    if (itemKey.isEmpty())
        co_return;
    LiveGuard self(this);
    const AppLocalizer texts = loc(this);
    const auto seed = [&](const char* name) { return json::qtext(json::find(item, name)).value_or(QString()); };
    const QList<SettingsFormDialog::Field> fields = {
        {QStringLiteral("title"), texts.text(QStringLiteral("الاسم المعروض"), QStringLiteral("Display name")), seed("title")},
        {QStringLiteral("description"), texts.text(QStringLiteral("الوصف"), QStringLiteral("Description")), seed("description"), {}, 3, 3},
        {QStringLiteral("imageUrl"), texts.text(QStringLiteral("رابط الصورة"), QStringLiteral("Image URL")), seed("imageUrl")},
        {QStringLiteral("sortOrder"), texts.text(QStringLiteral("الترتيب"), QStringLiteral("Sort order")), QString::number(sortOrderOf(item))},
    };
    // The saving label repeats the save label because this form does not enter the saving state.
    // The empty list means it has no switches.
    auto* dialog = new SettingsFormDialog(isCard ? QStringLiteral("تعديل البطاقة") : QStringLiteral("تعديل القسم"), fields, {},
                                          texts.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                          texts.text(QStringLiteral("حفظ"), QStringLiteral("Save")),
                                          texts.text(QStringLiteral("حفظ"), QStringLiteral("Save")), 480);
    dialog->setObjectName(QStringLiteral("catalogItemDialog"));
    QPointer<SettingsFormDialog> guarded(dialog);
    // Lives in the coroutine's frame, which stays in place while runDialog waits. That is what
    // lets the accepted handler below write to it by reference.
    CatalogItemChanges changes;
    // Read as the dialog closes: it is deleted once it has finished.
    connect(dialog, &QDialog::accepted, dialog, [guarded, &changes] {
        changes.title = guarded->value(QStringLiteral("title"));
        changes.description = guarded->value(QStringLiteral("description"));
        changes.imageUrl = guarded->value(QStringLiteral("imageUrl"));
        changes.sortOrder = wholeNumberOrZero(guarded->value(QStringLiteral("sortOrder")));
    });
    const int code = co_await AlertHost::runDialog(this, dialog, false);
    // After a cancel the handler has not run and changes is still empty, so no request is sent.
    if (!self || code != QDialog::Accepted)
        co_return;
    // toolFinished is emitted by the called method, not here, so an edit gives one signal.
    co_await updateExternalCatalogItem(itemKey, isCard, changes);
}

// The single way to change a catalogue item, used by the edit dialog, the hidden switch and the
// unavailable box. The callers fill in just the members they mean to change; the reply brings the
// catalogue controls to draw.
QCoro::Task<void> AdminSystemSettingsScreen::updateExternalCatalogItem(QString itemKey, bool isCard, CatalogItemChanges changes)
{
    LiveGuard self(this);
    const std::shared_ptr<ApiService> client = api;
    std::exception_ptr failure;
    try {
        const Json reply = co_await client->updateAdminExternalCardStoreCatalogItem(
            isCard ? QStringLiteral("card") : QStringLiteral("category"), itemKey, changes);
        // Inside the try, so a reply that cannot be applied is reported like a failed request. The
        // screen is tested first because the wait has just ended.
        if (self)
            applyCatalogReply(reply);
    } catch (...) {
        // The tab is not rebuilt for a failed request, so the switch and the box keep showing the
        // state last loaded.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        co_await settings_tools::showErrorTitled(this, ErrorMessageService::sanitize(failure), loc(this).text(QStringLiteral("تعذر تحديث الكتالوج"), QStringLiteral("Failed to update catalog")));
    if (self)
        emit toolFinished();
}

} // namespace pelvora
