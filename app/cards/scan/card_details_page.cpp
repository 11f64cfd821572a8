/*
 * Builds the whole page in the constructor: a title bar with a back button, a heading, a tinted
 * summary and a flow of fact tiles. Texts are bound through LanguageTexts, so a language change
 * rewrites them in the widgets already there. Widths are set in arrange(), which runs at the end
 * of construction, when the page is resized and when the event filter sees the summary or the tile
 * container resized. tileWidgets and wideTiles are filled side by side and share one index.
 */
#include "app/cards/scan/card_details_page.h"

#include "app/cards/scan/scan_card_presentation.h"
#include "app/core/widgets/scan_widgets.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/pelvera_logo.h"
#include "app/core/widgets/responsive_scaffold_container.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace pelvora {

namespace {

// A wide tile covers two normal ones and the gap between them: 204 + 12 + 204 = 420. Change the
// three together, or wide tiles no longer line up with the columns.
constexpr int kTileWidth = 204;
constexpr int kWideTileWidth = 420;
constexpr int kTileSpacing = 12;

class TintedPanel : public QWidget {
public:
    TintedPanel(QColor color, QWidget* parent) : QWidget(parent), color(color) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::withAlpha(color, 0.25), 1));
        painter.setBrush(AppTheme::withAlpha(color, 0.08));
        // The 1-pixel pen is centred on the path, so the half-pixel inset keeps the whole stroke
        // inside the widget instead of having its outer half clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }

private:
    QColor color;
};

class Chip : public QLabel {
public:
    Chip(const QString& text, QColor color, QWidget* parent) : QLabel(text, parent), color(color)
    {
        // The style sheet keeps the label's own background transparent, otherwise it would cover
        // the pill painted below it. Its padding is also what gives the pill room around the text.
        setFont(AppTheme::font(13, 800));
        setStyleSheet(QStringLiteral("color: %1; background: transparent; padding: 5px 12px;").arg(color.name()));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withAlpha(color, 0.14));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // QLabel::paintEvent opens its own painter on this widget, and only one may be active at a
        // time, so this one must end first. The order also puts the text on top of the pill.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor color;
};

class DetailTile : public QWidget {
public:
    DetailTile(const CardDetailRow& row, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("detailTile"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(4);
        label = AppTheme::label(QString(), {12.5, 600, AppTheme::mutedText, 0}, this);
        label->setObjectName(QStringLiteral("tileLabel"));
        label->setWordWrap(true);
        value = AppTheme::label(QString(), {15, 800, AppTheme::ink, 1.35}, this);
        value->setObjectName(QStringLiteral("tileValue"));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
        column->addWidget(value);
        showRow(row);
    }

    // Fills the tile both at construction and on a language change, so the property and the two
    // labels stay in step.
    void showRow(const CardDetailRow& row)
    {
        setProperty("label", row.label);
        label->setText(row.label);
        value->setText(row.value);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::line, 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }

private:
    QLabel* label = nullptr;
    QLabel* value = nullptr;
};

} // namespace

CardDetailsPage::CardDetailsPage(const VirtualCard& card, bool revealIdentity, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cardDetailsPage"));
    // Shown over its opener, inside it: it reads in the opener's language and follows its changes.
    auto* texts = new LanguageTexts(this);
    // Shared by the title bar and the heading below it, so both show the same text in every
    // language.
    const auto title = [](const AppLocalizer& t) { return t.tr(QStringLiteral("screens_scan_card_screen.007")); };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageScaffold(this);
    texts->set(page, &PageScaffold::setTitle, title);
    // The button only emits closed(); the page neither hides nor deletes itself, so its opener has
    // to act on the signal.
    texts->set(addScanBackButton(page, QString(), [this] { emit closed(); }), &QWidget::setToolTip,
               [](const AppLocalizer& t) { return t.tr(QStringLiteral("shared.back")); });
    outer->addWidget(page);

    // Made without a parent: the scroll area takes ownership in setWidget() further down.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(14);
    heading->addWidget(new PelveraLogo(52, Qt::white, AppTheme::line, content));
    heading->addWidget(texts->text(AppTheme::label(QString(), AppTheme::pageTitle(), content), title), 1);
    column->addLayout(heading);

    // Only the used status gives red and the first state text; every other status gives green and
    // the second. The chip takes its words from the status itself.
    const bool used = card.status == CardStatus::used;
    const QColor tone = used ? ScanCardPresentation::red : ScanCardPresentation::green;
    summary = new TintedPanel(tone, content);
    summary->setObjectName(QStringLiteral("detailsSummary"));
    summaryLayout = new QBoxLayout(QBoxLayout::LeftToRight, summary);
    summaryLayout->setContentsMargins(20, 18, 20, 18);
    summaryLayout->setSpacing(14);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(texts->text(AppTheme::label(QString(), {14, 700, AppTheme::mutedText, 0}, summary), [](const AppLocalizer& t) {
        return t.tr(QStringLiteral("screens_scan_card_screen.109"));
    }));
    auto* state = texts->text(AppTheme::label(QString(), {16, 800, tone, 0}, summary), [used](const AppLocalizer& t) {
        return t.tr(used ? QStringLiteral("screens_scan_card_screen.015") : QStringLiteral("screens_scan_card_screen.016"));
    });
    state->setObjectName(QStringLiteral("summaryState"));
    left->addWidget(state);
    summaryLayout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    // Captures the card by value, because the text is made again on later language changes, when
    // the constructor's reference may no longer be valid.
    auto* amount = texts->text(AppTheme::label(QString(), {30, 900, tone, 0}, summary), [card](const AppLocalizer& t) {
        return ScanCardPresentation::cardAmountLabel(card, t);
    });
    amount->setObjectName(QStringLiteral("summaryAmount"));
    right->addWidget(amount, 0, Qt::AlignVCenter);
    right->addWidget(texts->text(new Chip(QString(), tone, summary), [status = card.status](const AppLocalizer& t) {
                         return ScanCardPresentation::statusLabel(status, t);
                     }),
                     0, Qt::AlignLeading);
    summaryLayout->addLayout(right, 0);
    column->addWidget(summary);

    tiles = new QWidget(content);
    tiles->setObjectName(QStringLiteral("detailTiles"));
    auto* flow = new FlowLayout(tiles, kTileSpacing, kTileSpacing);
    for (const CardDetailRow& row : ScanCardPresentation::detailRows(card, revealIdentity, loc(this))) {
        auto* tile = new DetailTile(row, tiles);
        flow->addWidget(tile);
        // Only DetailTile objects go into this list, which is what makes the static_cast in the
        // language callback valid. Append to both lists together, since arrange() looks up the
        // width kind by the tile's index.
        tileWidgets.append(tile);
        wideTiles.append(row.wide);
    }
    // The card's facts stay; their names and the program's words among the values follow the language.
    texts->add(tiles, [this, card, revealIdentity](const AppLocalizer& t) {
        // Rows are matched to tiles by position, so detailRows() has to give the same rows in the
        // same order for every language. The double bound only prevents reading past either list;
        // no tile is added or removed here, and the wide flags stay as first read.
        const QList<CardDetailRow> rows = ScanCardPresentation::detailRows(card, revealIdentity, t);
        for (int i = 0; i < rows.size() && i < tileWidgets.size(); ++i)
            static_cast<DetailTile*>(tileWidgets[i])->showRow(rows[i]);
    });
    column->addWidget(tiles);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With no sideways scrolling the tiles have to fit the width they get, which arrange() sees
    // to.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The page has not been laid out yet at this point, so the padding is asked for the parent
    // when there is one.
    auto* container = new ResponsiveScaffoldContainer(scroll, 1200, AppTheme::pagePadding(parent ? parent : this, 18), true);
    container->setPaddingInsideScrollArea(true);
    page->setBody(container);
    // Installed once the layouts and tile lists exist, as arrange() uses them all. The containers
    // are watched separately because their width can change without a page resize, for example
    // when the vertical scroll bar appears.
    tiles->installEventFilter(this);
    summary->installEventFilter(this);
    arrange();
}

bool CardDetailsPage::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == tiles || watched == summary) && event->type() == QEvent::Resize)
        arrange();
    return QWidget::eventFilter(watched, event);
}

void CardDetailsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void CardDetailsPage::arrange()
{
    // Falls back to the page's width while the container has none.
    const int available = tiles->width() > 0 ? tiles->width() : width();
    // A summary 559 wide stacks its halves and one 560 wide keeps them side by side; width 0 means
    // not laid out yet and does not stack.
    summaryLayout->setDirection(summary->width() > 0 && summary->width() < summaryStackWidth ? QBoxLayout::TopToBottom
                                                                                            : QBoxLayout::LeftToRight);
    // From 620 on, tiles get 204 or 420; below that each fills the row, so a container 600 wide
    // gives tiles of 600. Only widths enter the calculation, so a resize that merely changes the
    // height gives the same result again.
    flowing = available >= tileFlowWidth;
    for (int i = 0; i < tileWidgets.size(); ++i) {
        if (flowing)
            tileWidgets[i]->setFixedWidth(wideTiles[i] ? qMin(kWideTileWidth, available) : kTileWidth);
        else
            tileWidgets[i]->setFixedWidth(qMax(0, available));
    }
}

} // namespace pelvora
