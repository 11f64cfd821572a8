#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace pelvora::test {

// One fault of a shown view: the widget it is about (its object name, else its class) and what is
// wrong with it.
struct LayoutFault {
    QString widget;
    QString what;
};

// The object name of a widget, else its class.
QString nameOf(const QWidget* widget);

// Everything a user would see wrong in `pane` as it is shown now:
// - a widget reaching past the pane's sides, a scroll area with something to scroll sideways;
// - a widget cut by its parent's edge;
// - a field, button or drop-down smaller than its minimum size hint;
// - a button or single-line text drawn narrower than its text (neither shortened nor wrapped), a
//   table heading cut, a wrapped text shorter than its lines;
// - a text lying over a sibling, two texts in a row closer than 4 px;
// - a page's top bar not at the top, of the usual height, with its title;
// - a scroll area ending in more than a screen of nothing;
// - a tooltip drawn without the theme's colours (white on its dark colour).
QList<LayoutFault> layoutFaults(QWidget* pane);

// The same, each one line "[widget] what".
QStringList layoutFaultLines(QWidget* pane);

// Shows the tooltip of `widget` as Qt does when the pointer rests at `at` (in its coordinates) and
// says what is wrong with the colours it is drawn in: the theme's tooltip is white on its dark
// colour. None when it is right.
std::optional<QString> tooltipFault(QWidget* widget, QPoint at);

// A screenshot test's picture: saved as saveScreenshot does, and the view it shows checked with
// layoutFaults, each fault a test failure named by the picture.
QString saveCheckedScreenshot(QWidget* widget, const QString& name, std::optional<QSize> size = std::nullopt);

} // namespace pelvora::test
