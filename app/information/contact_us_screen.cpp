/*
 * Shows the support contact: the screen opens on a loading page, fetches the contact in a
 * coroutine started by the constructor, and then swaps in a page of cards built from it.
 * ContactUsController turns the contact into three items, and showContact makes one card of each,
 * tappable where the item has a link. Texts that depend on the language are registered with
 * ownTexts as functions that are run again on a change, so they work from copies of the contact.
 * Taps end in openLink, which can outlast the screen.
 */
#include "app/information/contact_us_screen.h"

#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>

#include <chrono>

namespace pelvora {

namespace {

constexpr std::chrono::seconds launchLimit{8};

// A value of the contact that is the program's own (the built-in title or address, put in where
// the service gave none, in the language of then) as the contact service gives it now; one the
// service gave as it came.
QString inLanguage(const QString& value, const char* builtInKey)
{
    const QString key = QString::fromLatin1(builtInKey);
    // The value may have been made while the other language was on, so it is compared with both
    // translations; an Arabic built-in title is still recognised once the screen is in English.
    // The match is exact, to the character.
    for (const QLocale::Language language : {QLocale::Arabic, QLocale::English})
        if (value == AppLocalizer(QLocale(language)).tr(key))
            return AppLocalizer::serviceText(key);
    return value;
}

// These must stay the keys of the contact service's own defaults, or inLanguage no longer
// recognises them and the old language remains.
constexpr const char* builtInTitle = "services_contact_info_service.001";
constexpr const char* builtInAddress = "services_contact_info_service.002";

// The banner's contents: the icon beside the texts on a card at least 640 wide, above them on a
// narrower one.
class SupportBanner : public QWidget {
public:
    explicit SupportBanner(QWidget* parent) : QWidget(parent)
    {
        layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(18);
        auto* badge = new IconBadge("support-agent"_icon, Qt::white, AppTheme::withAlpha(Qt::white, 0.16), 64, 22, this);
        badge->setIconScale(0.55);
        layout->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(6);
        // Arabic in both interface languages.
        auto* heading = AppTheme::label(QStringLiteral("الدعم والمساعدة"), {22, 800, Qt::white, 0}, this);
        heading->setObjectName(QStringLiteral("bannerHeading"));
        auto* line = AppTheme::label(QStringLiteral("اختر قناة التواصل المناسبة."),
                                     {15, 500, AppTheme::withAlpha(Qt::white, 0.86), 0}, this);
        line->setWordWrap(true);
        texts->addWidget(heading);
        texts->addWidget(line);
        layout->addLayout(texts, 1);
    }

    // Holds in a right-to-left interface too: the layout mirrors itself there while direction()
    // keeps the value set.
    bool iconBeside() const { return layout->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The card's width: this content plus the card's padding.
        const QWidget* card = parentWidget();
        const bool beside = (card ? card->width() : width()) >= 640;
        if (beside != iconBeside())
            layout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

private:
    QBoxLayout* layout;
};

// Builds one card whose label and value keep fixed object names, because showContact finds the two
// labels by those names to tie them to the language. onTap is used only when the item has a link.
PelveraCard* contactItemCard(const ContactUsController::Item& item, QWidget* parent, std::function<void()> onTap)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("contactItem"));
    card->setProperty("kind", int(item.kind));
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(new IconBadge(item.icon, item.iconColor, AppTheme::withAlpha(item.iconColor, 0.1), 52, 18, card));
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addStretch(1);
    auto* label = AppTheme::label(item.label, {14, 600, AppTheme::mutedText, 0}, card);
    label->setObjectName(QStringLiteral("itemLabel"));
    auto* value = AppTheme::label(item.value, {17, 800, AppTheme::ink, 0}, card);
    value->setObjectName(QStringLiteral("itemValue"));
    value->setWordWrap(true);
    column->addWidget(label);
    column->addWidget(value);
    column->addStretch(1);
    row->addLayout(column, 1);
    if (item.link) {
        auto* arrow = new IconBadge("arrow-forward"_icon, AppTheme::primaryTeal, AppTheme::softFill, 36, 12, card);
        arrow->setObjectName(QStringLiteral("itemArrow"));
        row->addWidget(arrow, 0, Qt::AlignVCenter);
        card->setOnTap(std::move(onTap));
    }
    card->contentLayout()->addLayout(row);
    return card;
}

} // namespace

// ---- Controller ----

QString ContactUsController::digitsOf(const QString& text)
{
    // Keeps ASCII digits alone, so spaces, signs and digits of other scripts drop out: "+20 10-55"
    // gives "201055". Text without such digits gives an empty string, which items takes as no
    // number to link to.
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

QUrl ContactUsController::whatsappLink(const QString& digits)
{
    return QUrl(QStringLiteral("https://wa.me/") + digits);
}

// Returns the same three kinds in the same order for whatever contact and language, with empty
// values kept in place. showContact counts on this when it rebuilds the list in another language
// and picks an item by its index.
QList<ContactUsController::Item> ContactUsController::items(const ContactInfoService::Contact& contact,
                                                            const AppLocalizer& texts)
{
    QList<Item> result;
    const QString number = ContactInfoService::supportWhatsapp(contact);
    // The digits decide both value and link: with some, the number is shown as a plus sign and the
    // digits; with none, the text is shown trimmed and the card has no link.
    const QString digits = digitsOf(number);
    Item whatsapp{Kind::whatsapp, "chat"_icon, AppTheme::success,
                  texts.text(QStringLiteral("التواصل المباشر والواتساب"), QStringLiteral("Direct contact & WhatsApp")),
                  digits.isEmpty() ? number.trimmed() : QStringLiteral("+") + digits, std::nullopt};
    if (!digits.isEmpty())
        whatsapp.link = whatsappLink(digits);
    result.append(whatsapp);

    const QString email = ContactInfoService::supportEmail(contact);
    Item mail{Kind::email, "email"_icon, AppTheme::primaryTeal, texts.tr(QStringLiteral("screens_contact_us_screen.002")),
              email, std::nullopt};
    if (!email.isEmpty())
        mail.link = QUrl(QStringLiteral("mailto:") + email);
    result.append(mail);

    result.append({Kind::address, "location"_icon, AppTheme::primaryTeal,
                   texts.tr(QStringLiteral("screens_contact_us_screen.003")), ContactInfoService::address(contact),
                   std::nullopt});
    return result;
}

// ---- Screen ----

ContactUsScreen::ContactUsScreen(QWidget* parent) : QWidget(parent)
{
    // The order matters: the loading page must be the stack's first widget, where showContact
    // looks for it, and load runs at once up to its first wait, so the stack and ownTexts have to
    // exist before it.
    stack = new QStackedLayout(this);
    ownTexts = new LanguageTexts(this);
    stack->addWidget(new PelveraPageLoadingScaffold(this));
    ErrorHooks::detach(load());
}

QCoro::Task<void> ContactUsScreen::load()
{
    // The screen can be destroyed during the fetch, so the result waits in a local and members are
    // touched only after the guard has been checked.
    LiveGuard self(this);
    ContactInfoService::Contact fetched;
    try {
        fetched = co_await ContactInfoService::getContactInfo(true);
    } catch (...) {
        fetched = ContactInfoService::fallbackContact();
    }
    if (!self)
        co_return;
    // State comes before the signal: a receiver of loaded() already finds contact() filled,
    // isLoading() false and the page in place.
    contactValue = fetched;
    loading = false;
    showContact();
    emit loaded();
}

void ContactUsScreen::showContact()
{
    const ContactInfoService::Contact contact = contactValue.value_or(ContactInfoService::fallbackContact());
    const AppLocalizer texts = loc(this);

    page = new PageScaffold(this);
    page->setObjectName(QStringLiteral("contactPage"));
    ownTexts->set(page, &PageScaffold::setTitle,
                  [contact](const AppLocalizer&) { return inLanguage(ContactInfoService::title(contact), builtInTitle); });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(16);

    auto* banner = new PelveraCard(content);
    banner->setObjectName(QStringLiteral("supportBanner"));
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setColorAt(0, QColor(0x0F, 0x76, 0x6E));
    gradient.setColorAt(1, QColor(0x14, 0xB8, 0xA6));
    banner->setGradient(gradient);
    banner->setShadowLevel(PelveraShadowLevel::premium);
    banner->setChild(new SupportBanner(banner));
    column->addWidget(banner);

    const QPointer<ContactUsScreen> screen(this);
    const QList<ContactUsController::Item> items = ContactUsController::items(contact, texts);
    for (qsizetype index = 0; index < items.size(); ++index) {
        const ContactUsController::Item& item = items[index];
        std::function<void()> tap;
        if (item.link) {
            // Copied, since items is gone by the time the card is tapped.
            const QUrl link = *item.link;
            tap = [screen, link] { ErrorHooks::detach(openLink(screen, link)); };
        }
        PelveraCard* card = contactItemCard(item, content, tap);
        // The label is worked out afresh by index instead of captured, as a captured string would
        // stay in the language of its making.
        ownTexts->text(card->findChild<QLabel*>(QStringLiteral("itemLabel")), [contact, index](const AppLocalizer& shown) {
            return ContactUsController::items(contact, shown).at(index).label;
        });
        // Of the three values only the address is matched against a built-in text; the number and
        // the mail address do not depend on the language.
        if (item.kind == ContactUsController::Kind::address)
            ownTexts->text(card->findChild<QLabel*>(QStringLiteral("itemValue")), [contact, index](const AppLocalizer& shown) {
                return inLanguage(ContactUsController::items(contact, shown).at(index).value, builtInAddress);
            });
        column->addWidget(card);
    }

    auto* hours = new PelveraCard(content);
    hours->setObjectName(QStringLiteral("workingHours"));
    auto* hoursRow = new QHBoxLayout;
    hoursRow->setSpacing(16);
    hoursRow->addWidget(new IconBadge("clock"_icon, AppTheme::amber, AppTheme::withAlpha(AppTheme::amber, 0.12), 52, 18, hours),
                        0, Qt::AlignTop);
    auto* hoursText = new QVBoxLayout;
    hoursText->setSpacing(6);
    auto* hoursTitle = AppTheme::label(QString(), AppTheme::sectionTitle(), hours);
    ownTexts->text(hoursTitle, [](const AppLocalizer& shown) { return shown.tr(QStringLiteral("screens_contact_us_screen.004")); });
    hoursTitle->setWordWrap(true);
    auto* hoursLine = AppTheme::label(QString(), {14, 500, AppTheme::mutedText, 1.5}, hours);
    ownTexts->text(hoursLine, [](const AppLocalizer& shown) { return shown.tr(QStringLiteral("screens_contact_us_screen.005")); });
    hoursLine->setWordWrap(true);
    hoursText->addWidget(hoursTitle);
    hoursText->addWidget(hoursLine);
    hoursRow->addLayout(hoursText, 1);
    hours->contentLayout()->addLayout(hoursRow);
    column->addWidget(hours);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto* container = new ResponsiveScaffoldContainer(scroll, 1200, AppTheme::pagePadding(this, 18), true);
    container->setPaddingInsideScrollArea(true);
    page->setBody(container);

    // Fetched while it is still the stack's only page. The new page is made current before this
    // one is removed, so the stack goes straight from one to the other; removeWidget does not
    // delete, hence deleteLater.
    QWidget* loadingPage = stack->widget(0);
    stack->addWidget(page);
    stack->setCurrentWidget(page);
    if (loadingPage && loadingPage != page) {
        stack->removeWidget(loadingPage);
        loadingPage->deleteLater();
    }
}

// Static, with both arguments by value, because the wait can outlast the screen: the coroutine
// keeps its own copies and the QPointer turns null when the screen goes.
QCoro::Task<void> ContactUsScreen::openLink(QPointer<ContactUsScreen> screen, QUrl link)
{
    bool opened = false;
    // A link that is invalid or has no scheme is never handed to the launcher and counts as not
    // opened, as does an exception during the wait.
    if (link.isValid() && !link.scheme().isEmpty()) {
        try {
            opened = co_await withTimeout(platform::Platform::urlLauncher().openExternal(link), launchLimit);
        } catch (...) {
            opened = false;
        }
    }
    // Without the screen there is nowhere to show the message, so the failure then passes
    // silently.
    if (!opened && screen)
        AlertHost::showSnack(screen, ErrorMessageService::sanitize(ErrorValue(QStringLiteral("تعذر فتح وسيلة التواصل الآن."))),
                                   std::chrono::seconds(3), AppAlertType::error);
}

} // namespace pelvora
