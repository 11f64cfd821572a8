/*
 * Builds small widgets for store pages: wrapped labels, notices, a spinner row, tinted chips,
 * titled sections and a clickable card. The functions keep no state and hand back a new widget for
 * the caller to place. A notice, a spinner box and a section come without a parent, so the caller
 * has to put them into a layout or delete them.
 */
#include "app/locations/store_widgets.h"

#include "app/admin/dashboard/admin_page_parts.h"
#include "app/core/widgets/spinner.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace pelvora::store_widgets {

QLabel* wrapped(const QString& value, const TextStyle& style, QWidget* parent, int maxLines)
{
    QLabel* label = AppTheme::label(value, style, parent);
    label->setWordWrap(true);
    // The cap is the line spacing times maxLines plus 4: at 20 pixels a line, two lines allow 44.
    // Text past it is cut off, and 0 leaves the height free.
    if (maxLines > 0)
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 4);
    return label;
}

QWidget* notice(const QString& value, const QString& name)
{
    QWidget* card = admin_page::noticeCard(value);
    card->setObjectName(name);
    return card;
}

QWidget* spinnerBox(const QString& name)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->addStretch(1);
    row->addWidget(new PelveraSpinner(28, 3, box));
    row->addStretch(1);
    return box;
}

QLabel* chip(const QString& value, const QColor& color, QWidget* parent)
{
    QLabel* label = AppTheme::label(value, {12, 700, color, 0}, parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 3px 10px; }")
                             .arg(color.name(), AppTheme::withAlpha(color, 0.12).name(QColor::HexArgb)));
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QWidget* section(const QString& title, const QString& count, QWidget* content)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QHBoxLayout;
    heading->addWidget(AppTheme::label(title, AppTheme::sectionTitle(), box), 1);
    heading->addWidget(AppTheme::label(count, AppTheme::mutedLabel(), box));
    column->addLayout(heading);
    column->addWidget(content);
    return box;
}

TappableCard::TappableCard(std::function<void()> onTap, QWidget* parent) : PelveraCard(parent), tap(std::move(onTap))
{
    if (tap)
        setCursor(Qt::PointingHandCursor);
}

void TappableCard::mouseReleaseEvent(QMouseEvent* event)
{
    PelveraCard::mouseReleaseEvent(event);
    // The release point is tested so that a press can be abandoned by dragging off the card before
    // letting go.
    if (tap && rect().contains(event->position().toPoint()))
        tap();
}

} // namespace pelvora::store_widgets
