/*
 * Fetches the usage policy once per screen and draws it as two highlight cards above a card with
 * the policy text. The constructor draws the loading page and queues load(), which hands the
 * answer or the failure to the controller, redraws, and then emits loaded(). rebuild() takes what
 * it shows from the controller, so state has to be changed before a redraw is asked for. Each
 * rebuild makes a whole new body instead of updating the old widgets.
 */
#include "app/information/usage_policy_screen.h"

#include "app/api/api_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/services/error_hooks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

namespace pelvora {

namespace {

// The number is the last part of a text key: "004" looks up "screens_usage_policy_screen.004".
QString policyText(const AppLocalizer& texts, const char* number)
{
    return texts.tr(QStringLiteral("screens_usage_policy_screen.") + QLatin1String(number));
}

// The card width of 320 set here is the same 320 that HighlightRow uses for its fit test and its
// height; change them together.
PelveraCard* highlightCard(QString icon, const QString& heading, const QString& line, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("highlightCard"));
    card->setCardWidth(320);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new IconBadge(icon, AppTheme::primaryTeal, AppTheme::selectedFill, 46, 16, card), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = AppTheme::label(heading, AppTheme::sectionTitle(), card);
    title->setWordWrap(true);
    auto* text = AppTheme::label(line, {13, 500, AppTheme::mutedText, 1.5}, card);
    text->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(text);
    column->addStretch(1);
    row->addLayout(column, 1);
    card->contentLayout()->addLayout(row);
    return card;
}

// The two highlight cards side by side, one above the other when they do not fit.
class HighlightRow : public QWidget {
public:
    // The cards have to be the first two items of the layout, before the stretch, because
    // heightForWidth() reaches them as items 0 and 1.
    HighlightRow(QWidget* first, QWidget* second, QWidget* parent) : QWidget(parent)
    {
        layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addStretch(1);
        // The row decides its direction from the width it gets, so it must not demand the width
        // of both cards side by side.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // One card's width is the least the row asks for; anything narrower than two cards is handled
    // by stacking.
    QSize minimumSizeHint() const override { return {320, QWidget::minimumSizeHint().height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // With a spacing of 16 the limit is 2 * 320 + 16 = 656: at 656 the cards stand side by
        // side, at 655 they are stacked. resizeEvent() uses the same test, and the two must agree
        // or the height reserved would belong to the other arrangement.
        const bool fits = width >= 2 * 320 + layout->spacing();
        int height = 0;
        for (int i = 0; i < 2; ++i) {
            QWidget* card = layout->itemAt(i)->widget();
            const int cardHeight = card->hasHeightForWidth() ? card->heightForWidth(320) : card->sizeHint().height();
            // Side by side the taller card counts, stacked they add up with one gap. Heights of
            // 120 and 150 give 150 in a row, and 120 + 150 + 16 = 286 in a column.
            height = fits ? qMax(height, cardHeight) : height + cardHeight + (i ? layout->spacing() : 0);
        }
        return height;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const bool fits = width() >= 2 * 320 + layout->spacing();
        const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (layout->direction() != direction)
            layout->setDirection(direction);
    }

private:
    QBoxLayout* layout;
};

} // namespace

// Title and content fall back to empty strings independently, so an answer with only one of them
// still shows that one.
void UsagePolicyController::applyPolicy(const Json& policy)
{
    // Without one of the service's, the generic title is worded when shown, in the language then.
    title = json::qtext(json::find(policy, "title")).value_or(QString());
    content = json::qtext(json::find(policy, "content")).value_or(QString());
    loading = false;
}

// Title and content stay empty after a failed request, which leads rebuild() to the generic title
// and the "003" line.
void UsagePolicyController::applyFailure() { loading = false; }

QString UsagePolicyController::shownTitle(const AppLocalizer& texts) const
{
    return title.isEmpty() ? policyText(texts, "001") : title;
}

UsagePolicyScreen::UsagePolicyScreen(QWidget* parent) : QWidget(parent), api(std::make_shared<ApiService>())
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    root->addWidget(page);
    redraw = new PageRedraw(this, [this] { rebuild(); });
    redraw->now(page);
    // After the first frame.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(load()); });
}

// A failure of any kind is caught here and ends as a page without a policy; it is not reported to
// the user separately.
QCoro::Task<void> UsagePolicyScreen::load()
{
    // Set up before the wait, so that it can tell afterwards whether the screen still exists.
    LiveGuard self(this);
    std::optional<Json> policy;
    const std::shared_ptr<ApiService> client = api; // kept for the request if the screen goes
    try {
        policy = co_await client->getUsagePolicy();
    } catch (...) {
        policy.reset();
    }
    // The screen may have been closed during the request. From here on members are used, so
    // nothing may come before this check.
    if (!self)
        co_return;
    if (policy)
        controller.applyPolicy(*policy);
    else
        controller.applyFailure();
    redraw->now(page);
    // Emitted last, when the controller already holds the outcome and the redraw has been asked
    // for.
    emit loaded();
}

void UsagePolicyScreen::rebuild()
{
    const AppLocalizer texts = loc(this);
    page->setTitle(controller.shownTitle(texts));
    // The page title is set before this branch, so the generic title already stands above the
    // loading content.
    if (controller.loading) {
        page->setBody(new PelveraPageLoadingContent);
        return;
    }

    // Has no parent yet; the scroll area takes ownership in setWidget() below.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(18);
    column->addWidget(new HighlightRow(highlightCard("verified-user"_icon, policyText(texts, "004"), policyText(texts, "005"), content),
                                       highlightCard("eye"_icon, policyText(texts, "006"), policyText(texts, "007"), content), content));

    auto* policyCard = new PelveraCard(content);
    policyCard->setObjectName(QStringLiteral("policyCard"));
    policyCard->setShadowLevel(PelveraShadowLevel::medium);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new IconBadge("document"_icon, Qt::white, AppTheme::primaryTeal, 52, 18, policyCard), 0, Qt::AlignTop);
    auto* headings = new QVBoxLayout;
    headings->setSpacing(4);
    auto* title = AppTheme::label(controller.shownTitle(texts), AppTheme::pageTitle(), policyCard);
    title->setObjectName(QStringLiteral("policyTitle"));
    title->setWordWrap(true);
    auto* line = AppTheme::label(policyText(texts, "002"), {14, 500, AppTheme::mutedText, 1.5}, policyCard);
    line->setWordWrap(true);
    headings->addWidget(title);
    headings->addWidget(line);
    header->addLayout(headings, 1);
    policyCard->contentLayout()->addLayout(header);
    policyCard->contentLayout()->addSpacing(18);

    auto* box = new QWidget(policyCard);
    box->setObjectName(QStringLiteral("policyBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector limits the border and background to the box itself. Without it the label inside
    // would inherit them and draw a second frame.
    box->setStyleSheet(QStringLiteral("#policyBox { background: %1; border: 1px solid %2; border-radius: 18px; }")
                           .arg(AppTheme::pageBackground.name(), AppTheme::line.name()));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(20, 18, 20, 18);
    // Content of blanks only counts as none and gets the muted "003" line, while real content is
    // shown untrimmed.
    QLabel* body = controller.hasContent() ? AppTheme::label(controller.content, AppTheme::body(), box)
                                           : AppTheme::label(policyText(texts, "003"), AppTheme::mutedLabel(), box);
    body->setObjectName(QStringLiteral("policyContent"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boxLayout->addWidget(body);
    policyCard->contentLayout()->addWidget(box);
    column->addWidget(policyCard);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the width of the viewport. The wrapped labels and the direction of
    // HighlightRow depend on this, as there is no horizontal scrolling to fall back on.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto* container = new ResponsiveScaffoldContainer(scroll, 1200, AppTheme::pagePadding(this, 18), true);
    container->setPaddingInsideScrollArea(true);
    page->setBody(container);
}

} // namespace pelvora
