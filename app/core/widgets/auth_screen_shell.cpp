/*
 * Builds a page that centres a titled form card in a scroll area and shows one of two brand blocks
 * with it. The constructor creates both blocks and the card once; applyLayout() rearranges them,
 * at construction and when a resize changes the choice made by usesWideLayout(). Texts take a
 * separate path: setTexts() and a language change both end in retranslate(), which reads the
 * stored subtitle. Painting fills a gradient first and then draws the shadows that the shell
 * hosts.
 */
#include "app/core/widgets/auth_screen_shell.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/box_shadow.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/pelvera_logo.h"
#include "app/core/widgets/responsive_scaffold_container.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace pelvora {

AuthScreenShell::AuthScreenShell(const QString& title, const QString& subtitle, QWidget* form, qreal maxWidth,
                                 bool showBrandPanel, QWidget* parent)
    : QWidget(parent), subtitleValue(subtitle), formWidget(form), maxWidthValue(maxWidth), showBrand(showBrandPanel)
{
    // Marked before any caster attaches: ShadowHostState reads the mark once, when it is created,
    // and installs its own painting filter on unmarked hosts, so a later mark would have the
    // shadows painted twice.
    ShadowCaster::markExplicitHost(this);
    scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->addStretch(1);
    // Between two zero stretches the frame takes the whole row until it meets its maximum width;
    // the spacers then share the rest and keep it centred.
    auto* centredRow = new QHBoxLayout;
    centredRow->addStretch(0);
    frame = new QWidget(content);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centredRow->addWidget(frame, 1);
    centredRow->addStretch(0);
    contentColumn->addLayout(centredRow);
    contentColumn->addStretch(1);
    scroll->setWidget(content);

    frameLayout = new QBoxLayout(QBoxLayout::TopToBottom, frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);

    // The brand panel of wide windows.
    brandPanelWidget = new QWidget(frame);
    brandPanelWidget->setObjectName(QStringLiteral("brandPanel"));
    // Ignored drops the width hint, here and in cardHolder, so the equal stretches of the wide
    // layout decide: a frame 780 wide gives each half (780 - 28) / 2 = 376 pixels, unless a
    // minimum width asks for more.
    brandPanelWidget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* brandColumn = new QVBoxLayout(brandPanelWidget);
    brandColumn->setContentsMargins(0, 26, 0, 26);
    brandColumn->setSpacing(0);
    brandColumn->addStretch(1);
    brandColumn->addWidget(new PelveraLogo(86, Qt::white, AppTheme::line, brandPanelWidget), 0, Qt::AlignLeft);
    brandColumn->addSpacing(20);
    TextStyle nameStyle = AppTheme::displayTitle();
    nameStyle.size = 36;
    brandName = AppTheme::label(QString(), nameStyle, brandPanelWidget);
    brandName->setObjectName(QStringLiteral("brandName"));
    brandColumn->addWidget(brandName);
    brandColumn->addSpacing(8);
    brandSubtitle = AppTheme::label(QString(), AppTheme::mutedLabel(), brandPanelWidget);
    brandSubtitle->setObjectName(QStringLiteral("brandSubtitle"));
    brandSubtitle->setWordWrap(true);
    brandColumn->addWidget(brandSubtitle);
    brandColumn->addStretch(1);

    // The compact brand of narrow windows.
    compactBrandWidget = new QWidget(frame);
    compactBrandWidget->setObjectName(QStringLiteral("compactBrand"));
    auto* compactColumn = new QVBoxLayout(compactBrandWidget);
    compactColumn->setContentsMargins(0, 0, 0, 0);
    compactColumn->setSpacing(0);
    compactColumn->addWidget(new PelveraLogo(76, Qt::white, AppTheme::line, compactBrandWidget), 0, Qt::AlignHCenter);
    compactColumn->addSpacing(12);
    compactName = AppTheme::label(QString(), AppTheme::pageTitle(), compactBrandWidget);
    compactName->setObjectName(QStringLiteral("compactName"));
    compactName->setAlignment(Qt::AlignCenter);
    compactColumn->addWidget(compactName);
    compactSubtitle = AppTheme::label(QString(), {13, 500, AppTheme::mutedText, 0}, compactBrandWidget);
    compactSubtitle->setObjectName(QStringLiteral("compactSubtitle"));
    compactSubtitle->setAlignment(Qt::AlignCenter);
    compactSubtitle->setWordWrap(true);
    compactColumn->addSpacing(4);
    compactColumn->addWidget(compactSubtitle);

    // The form card.
    cardHolder = new QWidget(frame);
    cardHolder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* holderRow = new QHBoxLayout(cardHolder);
    holderRow->setContentsMargins(0, 0, 0, 0);
    holderRow->addStretch(0);
    cardWidget = new PelveraCard(cardHolder);
    cardWidget->setObjectName(QStringLiteral("authCard"));
    cardWidget->setShadowLevel(PelveraShadowLevel::medium);
    cardWidget->setBorderRadius(24);
    cardWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titleLabel = AppTheme::label(title, AppTheme::displayTitle(), cardWidget);
    titleLabel->setObjectName(QStringLiteral("authTitle"));
    titleLabel->setWordWrap(true);
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cardWidget->contentLayout()->addWidget(titleLabel);
    cardWidget->contentLayout()->addSpacing(22);
    // A null form is accepted and leaves the card with its title alone.
    if (formWidget)
        cardWidget->contentLayout()->addWidget(formWidget);
    holderRow->addWidget(cardWidget, 1);
    holderRow->addStretch(0);

    // applyLayout() addresses these items by index (0 brand panel, 1 compact brand, 2 card
    // holder), so a change of order here must be made there too.
    frameLayout->addWidget(brandPanelWidget, 1);
    frameLayout->addWidget(compactBrandWidget);
    frameLayout->addWidget(cardHolder, 1);

    containerWidget = new ResponsiveScaffoldContainer(scroll, containerMaxWidth, AppTheme::pagePadding(this, 18), true, this);
    containerWidget->setPaddingInsideScrollArea(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(containerWidget);

    // The brand's texts follow the language in place; the owner gives its title and subtitle again.
    (new LanguageTexts(this))->alsoOnChange([this](const AppLocalizer&) { retranslate(); });
    // The size is still provisional here, but this first pass already hides one of the two brand
    // blocks; resizeEvent() decides again.
    applyLayout();
}

QString AuthScreenShell::title() const { return titleLabel->text(); }

void AuthScreenShell::setTexts(const QString& title, const QString& subtitle)
{
    titleLabel->setText(title);
    // Stored first, since retranslate() takes the subtitle from here, now and at each later change
    // of language.
    subtitleValue = subtitle;
    retranslate();
}

// Uses the same maximum width and padding that containerWidget is given; if one of them is changed
// in only one place, the layout is chosen for a width the content does not have.
int AuthScreenShell::contentWidth() const
{
    // The container fills the shell; its own resize comes after the shell's.
    return ResponsiveScaffoldContainer::layoutFor(size(), containerMaxWidth, AppTheme::pagePadding(this, 18)).child.width();
}

void AuthScreenShell::retranslate()
{
    const AppLocalizer texts = loc(this);
    const QString productName = texts.tr(QStringLiteral("main.001"));
    brandName->setText(productName);
    compactName->setText(productName);
    const QString trimmed = subtitleValue.trimmed();
    // For a blank subtitle the wide panel falls back to a translated text, while the compact brand
    // hides its line; trimming makes a subtitle of spaces count as blank.
    brandSubtitle->setText(trimmed.isEmpty() ? texts.tr(QStringLiteral("main.006")) : trimmed);
    compactSubtitle->setText(trimmed);
    compactSubtitle->setVisible(!trimmed.isEmpty());
}

void AuthScreenShell::applyLayout()
{
    // Refreshed ahead of the early return, because the padding may change while the layout stays
    // the same.
    containerWidget->setPadding(AppTheme::pagePadding(this, 18));
    const bool nowWide = usesWideLayout(contentWidth(), showBrand);
    // wide starts out false, so without layoutApplied a first pass that comes out narrow would
    // return here with nothing arranged.
    if (layoutApplied && nowWide == wide)
        return;
    layoutApplied = true;
    wide = nowWide;
    const bool phone = AppTheme::isPhone(this);
    const int cardPadding = phone ? 22 : 30;
    cardWidget->setPadding(QMargins(cardPadding, cardPadding, cardPadding, cardPadding));
    if (wide) {
        frameLayout->setDirection(QBoxLayout::LeftToRight);
        frameLayout->setSpacing(28);
        frameLayout->setStretch(0, 1);
        frameLayout->setStretch(2, 1);
        brandPanelWidget->show();
        compactBrandWidget->hide();
        // The width limit sits on the card when wide and on the whole frame when narrow, and the
        // other one is lifted each time. With a limit of 460 and a frame 1000 wide, each half is
        // 486 and the card stands in its half with 13 pixels on either side.
        frame->setMaximumWidth(QWIDGETSIZE_MAX);
        cardWidget->setMaximumWidth(int(maxWidthValue));
        cardHolder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    } else {
        frameLayout->setDirection(QBoxLayout::TopToBottom);
        frameLayout->setSpacing(22);
        frameLayout->setStretch(0, 0);
        frameLayout->setStretch(2, 0);
        brandPanelWidget->hide();
        compactBrandWidget->show();
        frame->setMaximumWidth(int(maxWidthValue));
        cardWidget->setMaximumWidth(QWIDGETSIZE_MAX);
        cardHolder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
}

void AuthScreenShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void AuthScreenShell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, QColor(0xF8, 0xFA, 0xFC));
    gradient.setColorAt(0.5, QColor(0xF2, 0xFB, 0xF9));
    gradient.setColorAt(1, QColor(0xF4, 0xFF, 0xFC));
    painter.fillRect(rect(), gradient);
    // Drawn after the fill, which would otherwise cover them. Casters inside the scroll area find
    // a nearer host there, at the latest its content widget, so these are the ones attached to the
    // shell itself.
    ShadowCaster::paintHostedShadows(this, painter);
}

} // namespace pelvora
