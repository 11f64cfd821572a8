/*
 * Puts together a failure card in one pass, inside the constructor. Icon, title, message and retry
 * button go from top to bottom into the content column of a card that fills the widget. The
 * message and the button pointer are kept for the accessors, while the retry callback moves into
 * the button's press handler and is not kept elsewhere.
 */
#include "app/admin/components/admin_load_error_card.h"

#include "app/admin/components/admin_card_frame.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pelvora {

AdminLoadErrorCard::AdminLoadErrorCard(QString message, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), messageValue(std::move(message))
{
    setObjectName(QStringLiteral("admin-load-error"));
    // The full width it is given, only the height its content needs.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The texts are picked once here, through the parent, and nothing in the class sets them
    // again.
    const AppLocalizer texts = loc(parent);

    PelveraCard* card = fillWithCard(this, 10);
    card->setShadowLevel(PelveraShadowLevel::soft);
    QVBoxLayout* column = card->contentLayout();

    auto* icon = new IconBadge("cloud-off"_icon, AppTheme::amber, Qt::transparent, 46, 0, card);
    icon->setIconScale(1.0);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* title = AppTheme::label(texts.text(QStringLiteral("تعذر تحميل البيانات مؤقتًا"),
                                             QStringLiteral("Data could not be loaded temporarily")),
                                  {17, 800, AppTheme::ink, 0}, card);
    title->setObjectName(QStringLiteral("adminLoadErrorTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);

    // Reads the member, because the `message` parameter was moved from in the initialiser list and
    // may be empty by now.
    auto* text = AppTheme::label(messageValue, {14, 500, AppTheme::mutedText, 1.5}, card);
    text->setObjectName(QStringLiteral("adminLoadErrorMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(4);

    retry = new PelveraButton(texts.text(QStringLiteral("إعادة المحاولة"), QStringLiteral("Retry")), card);
    retry->setObjectName(QStringLiteral("adminLoadErrorRetry"));
    retry->setButtonIcon("sync"_icon);
    // Always enabled: an empty callback still leaves the button pressable.
    retry->setOnPressed([action = std::move(onRetry)] {
        // Calling an empty std::function throws std::bad_function_call, so without this test a
        // press with no callback would throw.
        if (action)
            action();
    });
    column->addWidget(retry, 0, Qt::AlignHCenter);
}

} // namespace pelvora
