#include "layout_check.h"

#include "app/core/app_theme.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "cut_texts.h"
#include "screenshot.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pelvora::test {

QString nameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

namespace {

QRect placeIn(const QWidget* widget, const QWidget* pane) { return {widget->mapTo(pane, QPoint(0, 0)), widget->size()}; }

QString box(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// The shown widgets of `pane`, the pane's own included only where asked.
QList<QWidget*> shownWidgets(QWidget* pane)
{
    QList<QWidget*> shown;
    for (QWidget* widget : pane->findChildren<QWidget*>())
        if (shownIn(widget, pane))
            shown.append(widget);
    return shown;
}

// A scroll area's own parts and what it scrolls: its content may be larger than its view.
bool scrolledContent(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    if (!parent)
        return false;
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()); area && area->viewport() == parent)
        return true;
    return false;
}

// The widgets reaching past the pane's left or right edge, and the scroll areas with something to
// scroll sideways.
void widerThanThePane(QWidget* pane, const QList<QWidget*>& shown, QList<LayoutFault>& found)
{
    for (QWidget* widget : shown) {
        const QRect place = placeIn(widget, pane);
        if (place.left() < -1 || place.right() > pane->width())
            found.append({nameOf(widget), QStringLiteral("wider than the pane: %1 at x %2..%3 of %4")
                                              .arg(describe(widget))
                                              .arg(place.left())
                                              .arg(place.right())
                                              .arg(pane->width())});
    }
    for (QAbstractScrollArea* area : pane->findChildren<QAbstractScrollArea*>())
        if (shownIn(area, pane) && area->horizontalScrollBar()->isVisible() && area->horizontalScrollBar()->maximum() > 0)
            found.append({nameOf(area), QStringLiteral("wider than the pane: %1 scrolls sideways by %2")
                                            .arg(describe(area))
                                            .arg(area->horizontalScrollBar()->maximum())});
}

// A widget laid out past its parent's edge shows only in part: the parent clips it. What a scroll
// area scrolls is left out, it is larger than its view by design.
void cutByTheirParent(QWidget* pane, const QList<QWidget*>& shown, QList<LayoutFault>& found)
{
    for (QWidget* widget : shown) {
        QWidget* parent = widget->parentWidget();
        if (scrolledContent(widget) || (parent != pane && !shownIn(parent, pane)))
            continue;
        const QRect room = parent->rect().adjusted(-1, -1, 1, 1);
        if (!room.contains(widget->geometry()))
            found.append({nameOf(widget), QStringLiteral("cut by its parent's edge: %1 at %2 in %3 of %4x%5")
                                              .arg(describe(widget), box(widget->geometry()), nameOf(parent))
                                              .arg(parent->width())
                                              .arg(parent->height())});
    }
}

// The smallest size a layout gives the widget, as Qt's layouts work it out: the minimum size hint
// where the widget may shrink, its size hint where it may not, a minimum size set on it instead.
QSize smallestSize(const QWidget* widget)
{
    const QSizePolicy policy = widget->sizePolicy();
    const QSize hint = widget->sizeHint();
    const QSize least = widget->minimumSizeHint();
    QSize size;
    if (policy.horizontalPolicy() != QSizePolicy::Ignored)
        size.setWidth(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag ? least.width() : qMax(hint.width(), least.width()));
    if (policy.verticalPolicy() != QSizePolicy::Ignored)
        size.setHeight(policy.verticalPolicy() & QSizePolicy::ShrinkFlag ? least.height() : qMax(hint.height(), least.height()));
    if (widget->minimumWidth() > 0)
        size.setWidth(widget->minimumWidth());
    if (widget->minimumHeight() > 0)
        size.setHeight(widget->minimumHeight());
    return size.expandedTo(QSize(0, 0));
}

// The fields, buttons and drop-downs squashed below the size they need: values and captions
// become slivers.
void squashed(const QList<QWidget*>& shown, QList<LayoutFault>& found)
{
    for (QWidget* widget : shown) {
        const bool control = qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
            qobject_cast<QAbstractButton*>(widget);
        // A field's own action buttons, a spin box's field and a drop-down's are laid out by them.
        QWidget* parent = widget->parentWidget();
        if (!control || qobject_cast<QLineEdit*>(parent) || qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent))
            continue;
        const QSize need = smallestSize(widget);
        if (widget->width() + 1 < need.width() || widget->height() + 1 < need.height())
            found.append({nameOf(widget), QStringLiteral("squashed: %1 is %2x%3 of at least %4x%5")
                                              .arg(describe(widget))
                                              .arg(widget->width())
                                              .arg(widget->height())
                                              .arg(need.width())
                                              .arg(need.height())});
    }
}

bool holdsText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return !button->text().isEmpty();
    return false;
}

// What a text may not lie over: a sibling that draws something of its own (a text, a field, an
// icon), not a box holding other widgets such as a card under it.
bool drawsItself(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
        qobject_cast<const QLineEdit*>(widget) || widget->findChildren<QWidget*>().isEmpty();
}

// Texts and frames laid out before their size was known: a text drawn over a sibling of its box, a
// word-wrapped text shorter than its lines need, and a page's top bar that is not a bar of the
// usual height at the top of the pane with its title in it.
void misplaced(QWidget* pane, const QList<QWidget*>& shown, QList<LayoutFault>& found)
{
    QSet<QPair<QWidget*, QWidget*>> told;
    for (QWidget* widget : shown) {
        if (!holdsText(widget))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (label->height() + 1 < needed)
                found.append({nameOf(label), QStringLiteral("%1 is %2 tall of %3 at %4 wide")
                                                 .arg(describe(label))
                                                 .arg(label->height())
                                                 .arg(needed)
                                                 .arg(label->width())});
        }
        for (QWidget* sibling : widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (sibling == widget || !sibling->isVisible() || sibling->isWindow() || !drawsItself(sibling) ||
                told.contains(QPair<QWidget*, QWidget*>(sibling, widget)))
                continue;
            // Touching is not lying over: siblings that share an edge (table cells) do not intersect.
            const QRect overlap = sibling->geometry().intersected(widget->geometry());
            if (!overlap.isEmpty()) {
                told.insert(QPair<QWidget*, QWidget*>(widget, sibling));
                found.append({nameOf(widget), QStringLiteral("%1 at %2 lies over %3 at %4")
                                                  .arg(describe(widget), box(widget->geometry()), describe(sibling), box(sibling->geometry()))});
            }
        }
    }
    auto* frame = qobject_cast<PageScaffold*>(pane);
    for (PageScaffold* inner : pane->findChildren<PageScaffold*>())
        if (!frame && shownIn(inner, pane))
            frame = inner;
    if (!frame)
        return;
    QWidget* bar = frame->appBar();
    const QRect place = placeIn(bar, pane);
    if (!bar->isVisible() || place.top() != 0 || qAbs(place.height() - PageScaffold::toolbarHeight) > 8)
        found.append({nameOf(bar), QStringLiteral("the top bar is at y %1..%2").arg(place.top()).arg(place.bottom())});
    if (QWidget* body = frame->body(); body && body->isVisible() && body->geometry().intersects(bar->geometry()))
        found.append({nameOf(body), QStringLiteral("the body at y %1 lies over the top bar").arg(body->y())});
    // A page without a title (home) leaves the bar to its actions.
    const auto* title = bar->findChild<QLabel*>(QStringLiteral("pageTitle"));
    if (title && !frame->title().isEmpty() &&
        (!title->isVisible() || !bar->rect().contains(QRect(title->mapTo(bar, QPoint(0, 0)), title->size()))))
        found.append({QStringLiteral("pageTitle"), QStringLiteral("the top bar does not show its title \"%1\"").arg(frame->title())});
}

// Where a text is drawn, in `pane`'s coordinates: a label's text where its alignment puts it, a
// button's caption (with its icon) in the middle of its box, a check box's or radio button's beside
// its mark.
QRect drawnText(const QWidget* widget, const QWidget* pane)
{
    const QRect place = placeIn(widget, pane);
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (!label) {
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (!button || qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
            return place;
        QFont font = button->font();
        if (const auto* designed = qobject_cast<const PelveraButton*>(button))
            font = AppTheme::font(designed->look().fontSize, 900);
        int width = QFontMetrics(font).horizontalAdvance(button->text());
        if (!button->icon().isNull() || (qobject_cast<const PelveraButton*>(button) && static_cast<const PelveraButton*>(button)->buttonIcon()))
            width += button->iconSize().width() + 8;
        width = qMin(width, place.width());
        return {place.left() + (place.width() - width) / 2, place.top(), width, place.height()};
    }
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const bool rich = label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    int width = 0;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setHtml(label->text());
        document.setDocumentMargin(0);
        width = int(std::ceil(document.idealWidth()));
    } else {
        const QFontMetrics metrics(label->font());
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            width = qMax(width, metrics.horizontalAdvance(line));
    }
    width = qMin(width, room.width());
    // A plain label aligns by its text's own direction, as QLabel paints it.
    const Qt::LayoutDirection direction =
        rich ? label->layoutDirection() : (label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const Qt::Alignment alignment = QStyle::visualAlignment(direction, label->alignment());
    int left = room.left();
    if (alignment & Qt::AlignRight)
        left = room.right() + 1 - width;
    else if (alignment & Qt::AlignHCenter)
        left = room.left() + (room.width() - width) / 2;
    return {place.left() + left, place.top(), width, place.height()};
}

// Whether something shown later over it hides `widget` whole: a later sibling of it or of one of
// its boxes (a page laid over another, as a sheet over the screen it opens from).
bool covered(const QWidget* widget, const QWidget* pane)
{
    const QRect mine = placeIn(widget, pane);
    for (const QWidget* child = widget; child != pane && child->parentWidget(); child = child->parentWidget()) {
        bool later = false;
        for (const QObject* sibling : child->parentWidget()->children()) {
            if (sibling == child) {
                later = true;
                continue;
            }
            const auto* over = qobject_cast<const QWidget*>(sibling);
            if (later && over && over->isVisible() && !over->isWindow() && placeIn(over, pane).contains(mine))
                return true;
        }
    }
    return false;
}

// Two texts side by side in a row that (nearly) touch read as one: at least 4 px between them.
void tooClose(QWidget* pane, const QList<QWidget*>& shown, QList<LayoutFault>& found)
{
    struct Text {
        QWidget* widget;
        QRect drawn;
        const QWidget* scroller; // the scroll area it moves with, if any: what scrolls passes under what stays
    };
    const auto scrollerOf = [pane](const QWidget* widget) -> const QWidget* {
        for (const QWidget* up = widget->parentWidget(); up && up != pane; up = up->parentWidget())
            if (qobject_cast<const QAbstractScrollArea*>(up))
                return up;
        return nullptr;
    };
    QList<Text> texts;
    // A caption written to run on into the value beside it ("Duration: " then the value) ends in
    // a space of its own.
    const auto runsOn = [](const QWidget* widget) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        return label && (label->text().front().isSpace() || label->text().back().isSpace());
    };
    for (QWidget* widget : shown)
        if (holdsText(widget) && !runsOn(widget) && !covered(widget, pane))
            texts.append({widget, drawnText(widget, pane), scrollerOf(widget)});
    std::sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) { return a.drawn.top() < b.drawn.top(); });
    for (int i = 0; i < texts.size(); ++i)
        for (int j = i + 1; j < texts.size() && texts[j].drawn.top() <= texts[i].drawn.bottom(); ++j) {
            const Text& a = texts[i];
            const Text& b = texts[j];
            if (a.scroller != b.scroller || a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget))
                continue;
            // In a row: they share at least half the height of the lower one.
            const int shared = qMin(a.drawn.bottom(), b.drawn.bottom()) - qMax(a.drawn.top(), b.drawn.top()) + 1;
            if (shared * 2 < qMin(a.drawn.height(), b.drawn.height()))
                continue;
            const int gap = a.drawn.left() > b.drawn.left() ? a.drawn.left() - b.drawn.right() - 1 : b.drawn.left() - a.drawn.right() - 1;
            if (gap < 4)
                found.append({nameOf(a.widget), QStringLiteral("%1 at %2 is %3 px from %4 at %5")
                                                    .arg(describe(a.widget), box(a.drawn))
                                                    .arg(gap)
                                                    .arg(describe(b.widget), box(b.drawn))});
        }
}

// A scroll area that goes on past its content by more than its own height: a user scrolls into
// blank screens.
void emptyEnds(QWidget* pane, QList<LayoutFault>& found)
{
    for (QScrollArea* area : pane->findChildren<QScrollArea*>()) {
        QWidget* content = area->widget();
        if (!shownIn(area, pane) || !content)
            continue;
        int end = 0;
        for (QWidget* part : content->findChildren<QWidget*>())
            if (part->isVisible() && !part->isWindow() && part->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
                end = qMax(end, part->mapTo(content, QPoint(0, part->height())).y());
        const int empty = content->height() - end;
        if (end > 0 && empty > area->viewport()->height())
            found.append({nameOf(area), QStringLiteral("%1 ends in %2 px of nothing below its content (its view is %3 tall)")
                                            .arg(describe(area))
                                            .arg(empty)
                                            .arg(area->viewport()->height())});
    }
}

QWidget* shownTooltip()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && qstrcmp(window->metaObject()->className(), "QTipLabel") == 0)
            return window;
    return nullptr;
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Widgets under the same style sheets draw the same tip, so one of each is looked at.
void tooltipColours(const QList<QWidget*>& shown, QList<LayoutFault>& found)
{
    QSet<QString> looked;
    for (QWidget* widget : shown) {
        if (widget->toolTip().isEmpty())
            continue;
        QString sheets;
        for (const QWidget* up = widget; up; up = up->parentWidget())
            sheets += up->styleSheet() + QLatin1Char('\n');
        if (looked.contains(sheets))
            continue;
        looked.insert(sheets);
        if (const std::optional<QString> fault = tooltipFault(widget, widget->rect().center()))
            found.append({nameOf(widget), QStringLiteral("the tooltip of %1 %2").arg(describe(widget), *fault)});
    }
}

} // namespace

std::optional<QString> tooltipFault(QWidget* widget, QPoint at)
{
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &help);
    QWidget* tip = shownTooltip();
    if (!tip)
        return QStringLiteral("did not show");
    const QImage image = tip->grab().toImage();
    tip->hide();
    const QColor fill = image.pixelColor(image.width() / 2, 2);
    bool light = false;
    for (int y = 0; y < image.height() && !light; ++y)
        for (int x = 0; x < image.width() && !light; ++x)
            light = near(image.pixelColor(x, y), Qt::white, 40);
    if (near(fill, AppTheme::ink, 12) && light)
        return std::nullopt;
    return QStringLiteral("is drawn in %1 on %2, not white on %3")
        .arg(light ? QStringLiteral("white") : QStringLiteral("no light ink"), fill.name(), AppTheme::ink.name());
}

QList<LayoutFault> layoutFaults(QWidget* pane)
{
    QList<LayoutFault> found;
    const QList<QWidget*> shown = shownWidgets(pane);
    widerThanThePane(pane, shown, found);
    cutByTheirParent(pane, shown, found);
    squashed(shown, found);
    for (const CutText& cut : findCutTexts(pane))
        found.append({nameOf(cut.widget), QStringLiteral("cut: ") + cut.what});
    for (const QString& heading : cutTableHeadings(pane))
        found.append({QStringLiteral("tableHeading"), QStringLiteral("a table heading cut: ") + heading});
    misplaced(pane, shown, found);
    tooClose(pane, shown, found);
    emptyEnds(pane, found);
    tooltipColours(shown, found);
    return found;
}

QStringList layoutFaultLines(QWidget* pane)
{
    QStringList lines;
    for (const LayoutFault& fault : layoutFaults(pane))
        lines.append(QStringLiteral("[%1] %2").arg(fault.widget, fault.what));
    return lines;
}

QString saveCheckedScreenshot(QWidget* widget, const QString& name, std::optional<QSize> size)
{
    const QString path = saveScreenshot(widget, name, size);
    const QStringList faults = layoutFaultLines(widget);
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
    return path;
}

} // namespace pelvora::test
