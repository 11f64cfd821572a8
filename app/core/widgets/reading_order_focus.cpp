#include "app/core/widgets/reading_order_focus.h"

#include <QScrollArea>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace pelvora {

namespace {

constexpr const char* formMark = "pelvoraReadingOrderForm";

bool takesTab(const QWidget* widget, const QWidget* form)
{
    return widget->isVisibleTo(form) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// A stop, or a scrolling area whose content is read as one block in its place.
struct Item {
    QWidget* widget;
    QRect place; // in the coordinates of the block being read
    bool block;
};

void collect(const QWidget* under, const QWidget* form, const QWidget* frame, QList<Item>& items)
{
    for (QObject* object : under->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisibleTo(form))
            continue;
        const QRect place(child->mapTo(frame, QPoint(0, 0)), child->size());
        // A scrolling column is a frame of its own, not a stop: what it holds is read whole before what
        // follows it (a form's buttons fixed under its scrolling fields come after the last field).
        if (auto* area = qobject_cast<QScrollArea*>(child); area && area->widget()) {
            items.append({area, place, true});
            continue;
        }
        if (takesTab(child, form))
            items.append({child, place, false});
        collect(child, form, frame, items);
    }
}

void read(const QWidget* frame, const QWidget* form, bool rightToLeft, QList<QWidget*>& ordered)
{
    QList<Item> items;
    collect(frame, form, frame, items);
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.place.top() < b.place.top(); });
    // Lines: an item whose middle lies above the bottom of the line so far belongs to it (a field's
    // eye inside the field, fields side by side of a few pixels' difference in height).
    QList<QList<Item>> lines;
    int lineBottom = 0;
    for (const Item& item : items) {
        if (lines.isEmpty() || item.place.center().y() >= lineBottom) {
            lines.append(QList<Item>());
            lineBottom = item.place.bottom();
        }
        lines.last().append(item);
        lineBottom = std::max(lineBottom, item.place.bottom());
    }
    for (QList<Item>& line : lines) {
        std::stable_sort(line.begin(), line.end(), [rightToLeft](const Item& a, const Item& b) {
            return rightToLeft ? a.place.right() > b.place.right() : a.place.left() < b.place.left();
        });
        for (const Item& item : line) {
            if (item.block)
                read(static_cast<QScrollArea*>(item.widget)->widget(), form, rightToLeft, ordered);
            else
                ordered.append(item.widget);
        }
    }
}

} // namespace

QList<QWidget*> readingOrderStops(const QWidget* form)
{
    QList<QWidget*> ordered;
    if (form->isVisible())
        read(form, form, form->layoutDirection() == Qt::RightToLeft, ordered);
    return ordered;
}

bool focusInReadingOrder(QWidget* form, bool next)
{
    const QList<QWidget*> stops = readingOrderStops(form);
    if (stops.isEmpty())
        return false;
    const QWidget* current = form->window()->focusWidget();
    qsizetype at = stops.indexOf(const_cast<QWidget*>(current));
    // Else the stop that holds the focused widget (a field's own entry).
    for (qsizetype i = 0; i < stops.size() && at < 0; ++i)
        if (current && stops[i]->isAncestorOf(current))
            at = i;
    const qsizetype count = stops.size();
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget* stop = stops[target];
    stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Into view, in every scrolling area around it.
    for (QWidget* up = stop->parentWidget(); up && up != form; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            area->ensureWidgetVisible(stop);
    return true;
}

void useReadingOrderFocus(QWidget* form) { form->setProperty(formMark, true); }

QWidget* readingOrderFormAround(const QWidget* widget)
{
    for (QWidget* up = const_cast<QWidget*>(widget); up; up = up->parentWidget()) {
        if (up->property(formMark).toBool())
            return up;
        if (up->isWindow())
            break;
    }
    return nullptr;
}

} // namespace pelvora
