/*
 * Offers, at most once per call, to set up biometrics or a PIN on this device, and tells the
 * caller whether the person chose to go to the settings. The function first asks the local
 * security service whether protection already exists and whether a reminder is due, then runs the
 * dialog and records that it was shown. It opens no settings page itself: a true answer leaves
 * that to the caller.
 */
#include "app/signin/local_security_prompt.h"

#include "app/auth/local_security_service.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/pelvera_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelvora {

namespace {

// The texts and the direction are fixed when the dialog is built and do not follow a later change
// of language. Its two buttons only end it with a result code, which the function below reads.
class SetupPromptDialog : public PelveraDialog {
public:
    explicit SetupPromptDialog(const AppLocalizer& texts) : PelveraDialog(false)
    {
        setObjectName(QStringLiteral("localSecuritySetupPrompt"));
        setLayoutDirection(texts.textDirection());
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(26, 26, 26, 22);
        column->setSpacing(0);
        column->addWidget(new IconBadge("verified-user"_icon, AppTheme::primaryTeal, AppTheme::selectedFill, 64, 22, this), 0, Qt::AlignHCenter);
        column->addSpacing(16);
        auto* title = AppTheme::label(texts.text(QStringLiteral("حماية الدخول على هذا الجهاز"),
                                                 QStringLiteral("Protect this device")),
                                      AppTheme::pageTitle(), this);
        title->setObjectName(QStringLiteral("dialogTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        column->addWidget(title);
        column->addSpacing(10);
        auto* text = AppTheme::label(
            texts.text(QStringLiteral("يمكنك تفعيل البصمة أو PIN لتسهيل الدخول لاحقًا. هذا اختياري ويمكنك المتابعة الآن دون تفعيله."),
                       QStringLiteral("You can enable biometrics or a PIN for easier access later. This is optional and you "
                                      "can continue without it.")),
            AppTheme::body(), this);
        text->setObjectName(QStringLiteral("dialogText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        column->addSpacing(22);

        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        auto* cancel = new QPushButton(texts.text(QStringLiteral("إلغاء والمتابعة"), QStringLiteral("Cancel and continue")), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setProperty("role", QStringLiteral("text"));
        cancel->setCursor(Qt::PointingHandCursor);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* open = new PelveraButton(texts.text(QStringLiteral("الانتقال"), QStringLiteral("Open settings")), this);
        open->setObjectName(QStringLiteral("openSettingsButton"));
        open->setButtonIcon("arrow-forward"_icon);
        open->setIconAfterLabel(true);
        open->setButtonHeight(48);
        open->setOnPressed([this] { accept(); });
        // A horizontal layout follows the layout direction: the cancel button stands on the left
        // in English and on the right in Arabic, with the stretch pushing the other button to the
        // far side.
        actions->addWidget(cancel);
        actions->addStretch(1);
        actions->addWidget(open);
        column->addLayout(actions);
    }
};

} // namespace

QCoro::Task<bool> showOptionalLocalSecuritySetupPrompt(QPointer<QWidget> context)
{
    // The prompt is optional: a keyring that cannot answer skips it rather than failing the
    // sign-in that asked for it.
    try {
        // A device that already has protection gets no prompt, and the reminder question is not
        // even asked.
        if (co_await LocalSecurityService::hasConfiguredLocalSecurity())
            co_return false;
        const bool due = co_await LocalSecurityService::shouldPromptLocalSecuritySetupReminder();
        // Checked after both waits, since the page may have been deleted or hidden meanwhile. The
        // QPointer turns null by itself when its widget is deleted.
        if (!due || !context || !context->isVisible())
            co_return false;
    } catch (const std::exception& error) {
        qWarning("Local security prompt skipped: %s", error.what());
        co_return false;
    }

    // No wait lies between the test above and this use, so the context is still alive here.
    auto* dialog = new SetupPromptDialog(loc(context.data()));
    const int code = co_await AlertHost::runDialog(context, dialog, false);
    try {
        // Recorded after the dialog closes, whichever button ended it. If the program stops while
        // the dialog is open, nothing is stored. A failure to store is only logged and does not
        // change the answer.
        co_await LocalSecurityService::markLocalSecuritySetupReminderShown();
    } catch (const std::exception& error) {
        qWarning("Local security reminder not stored: %s", error.what());
    }
    co_return code == QDialog::Accepted;
}

} // namespace pelvora
