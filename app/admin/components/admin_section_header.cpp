/*
 * Draws section headings whose texts are wrapped and cut by hand. ClampedText takes both its
 * height and its painted lines from linesAt(), so the space it asks for matches what it draws at
 * that width. AdminSectionHeader keeps the badge and the texts in one child widget, and arrange()
 * puts the trailing widget beside or below it. resizeEvent() chooses the form and rebuilds the
 * layout only when the choice changes.
 */
#include "app/admin/components/admin_section_header.h"

#include "app/core/widgets/icon_badge.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>

#include <cmath>

namespace pelvora {

namespace {

constexpr int iconSize = 26;
constexpr int badgeSize = 46;
constexpr int trailingGapInRow = 16;
constexpr int trailingGapBelow = 14;
constexpr int verticalSpace = 12;

} // namespace

// ---- ClampedText ------------------------------------------------------------------------------

ClampedText::ClampedText(QString text, TextStyle textStyle, int maxLines, QWidget* parent)
    : QWidget(parent), textValue(std::move(text)), style(std::move(textStyle)), maxLines(maxLines)
{
    // The measuring and the painting both read font(), so the style's font has to be set on the
    // widget itself.
    setFont(style.font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(textValue);
}

QStringList ClampedText::linesAt(int width) const
{
    QStringList shown;
    if (width <= 0 || textValue.isEmpty())
        return shown;
    QString flowing = textValue;
    // QTextLayout breaks a line at a LineSeparator but not at a plain newline.
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    while (line.isValid()) {
        line.setLineWidth(width);
        const int start = line.textStart();
        // The following line is created before the current one is stored, since its validity tells
        // whether text would be left over. With maxLines 2, a text of exactly two lines keeps
        // both; if a third exists, everything from the start of the second line is elided into
        // one.
        QTextLine following = layout.createLine();
        if (shown.size() == maxLines - 1 && following.isValid()) {
            // The last allowed line takes the rest of the text, cut with an ellipsis.
            QString rest = flowing.mid(start);
            // The elided text is drawn as a single line, so breaks inside the remainder become
            // spaces.
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            shown.append(QFontMetricsF(font()).elidedText(rest.simplified(), Qt::ElideRight, width));
            break;
        }
        shown.append(flowing.mid(start, line.textLength()).remove(QChar::LineSeparator).trimmed());
        line = following;
    }
    layout.endLayout();
    return shown;
}

int ClampedText::heightForWidth(int width) const
{
    // Empty text or a width of zero gives no lines, yet the height of one line is still reserved.
    const qsizetype lines = qMax<qsizetype>(1, linesAt(width).size());
    return int(std::ceil(QFontMetricsF(font()).lineSpacing() * qreal(lines)));
}

QSize ClampedText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The spare pixel on top of the rounded-up advance keeps rounding from wrapping a text at its
    // own natural width. A text 900 wide is hinted at 480, with the height of its wrapped lines.
    const int natural = int(std::ceil(metrics.horizontalAdvance(textValue))) + 1;
    const int width = qMin(natural, 480);
    return {width, heightForWidth(width)};
}

QSize ClampedText::minimumSizeHint() const { return {40, int(std::ceil(QFontMetricsF(font()).lineSpacing()))}; }

void ClampedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(style.color);
    // AlignLeading below follows the painter's direction, so in a right-to-left layout the lines
    // start at the right edge.
    painter.setLayoutDirection(layoutDirection());
    const qreal step = QFontMetricsF(font()).lineSpacing();
    qreal top = 0;
    for (const QString& line : linesAt(width())) {
        painter.drawText(QRectF(0, top, width(), step), int(Qt::AlignLeading | Qt::AlignVCenter), line);
        top += step;
    }
}

// ---- AdminSectionHeader -----------------------------------------------------------------------

AdminSectionHeader::AdminSectionHeader(QString titleText, std::optional<QString> subtitleText, QString icon,
                                       QWidget* trailing, QWidget* parent, int rowWidth)
    : QWidget(parent), trailingWidget(trailing), rowWidth(rowWidth)
{
    setObjectName(QStringLiteral("adminSectionHeader"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    texts = new QWidget(this);
    auto* row = new QHBoxLayout(texts);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* badge = new IconBadge(std::move(icon), AppTheme::primaryTeal, AppTheme::withAlpha(AppTheme::primaryTeal, 0.1),
                                badgeSize, 14, texts);
    badge->setIconScale(qreal(iconSize) / badgeSize);
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    title = new ClampedText(std::move(titleText), {20, 800, AppTheme::ink, 0}, 2, texts);
    title->setObjectName(QStringLiteral("adminSectionTitle"));
    column->addWidget(title);
    // A missing and an empty subtitle are treated alike: `subtitle` stays null and the column
    // holds the title alone.
    if (subtitleText && !subtitleText->isEmpty()) {
        subtitle = new ClampedText(std::move(*subtitleText), {13, 500, AppTheme::mutedText, 0}, 3, texts);
        subtitle->setObjectName(QStringLiteral("adminSectionSubtitle"));
        column->addWidget(subtitle);
    }
    row->addLayout(column, 1);

    // Being a child of the header, the trailing widget is deleted with it and outlives each layout
    // that arrange() throws away.
    if (trailingWidget)
        trailingWidget->setParent(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, verticalSpace, 0, verticalSpace);
    outer->setSpacing(0);
    // Starts stacked because that form also works without a trailing widget; a wide enough resize
    // then switches to the row.
    arrange(true);
}

void AdminSectionHeader::arrange(bool stack)
{
    stacked = stack;
    auto* outer = static_cast<QVBoxLayout*>(layout());
    if (content) {
        outer->removeItem(content);
        delete content;
    }
    if (!stack) {
        auto* row = new QHBoxLayout;
        row->setSpacing(trailingGapInRow);
        row->addWidget(texts, 1);
        // Needs a trailing widget. The constructor asks for the stacked form, and resizeEvent()
        // keeps it whenever there is none.
        row->addWidget(trailingWidget, 0, Qt::AlignVCenter);
        content = row;
    } else {
        auto* column = new QVBoxLayout;
        column->setSpacing(trailingGapBelow);
        column->addWidget(texts);
        if (trailingWidget)
            column->addWidget(trailingWidget, 0, Qt::AlignLeading);
        content = column;
    }
    outer->addLayout(content);
    updateGeometry();
}

void AdminSectionHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // With the default rowWidth, 819 stacks and 820 gives one row.
    const bool stack = !trailingWidget || event->size().width() < rowWidth;
    if (stack != stacked)
        arrange(stack);
}

} // namespace pelvora
