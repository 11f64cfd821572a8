#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;

namespace pelvora {

// Parts side by side (in the reading direction, with the given shares of the width) once the
// deciding width reaches `minWidthBeside`, else one under the other at full width. The deciding
// width is the row's own, that of a widget around it (the card it sits in), or the window's.
class SplitRow : public QWidget {
    Q_OBJECT

public:
    enum class Basis { Own, Window };
    struct Options {
        int minWidthBeside = 700;
        // One share per part; missing shares count as 1.
        QList<int> shares;
        int spacing = 14;
        Basis basis = Basis::Own;
        // Own basis: this widget's width decides instead of the row's (it must contain the row).
        QWidget* measured = nullptr;
        // Stacked, a part that cannot grow (an icon) keeps its width at the leading edge instead of
        // taking the whole width.
        bool stackAtLeadingEdge = false;
    };

    SplitRow(QList<QWidget*> parts, Options options, QWidget* parent = nullptr);
    SplitRow(QWidget* first, QWidget* second, Options options, QWidget* parent = nullptr);
    bool isSideBySide() const { return sideBySide; }

signals:
    void arrangementChanged(bool sideBySide);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void arrange();

    QBoxLayout* row;
    QList<QWidget*> parts;
    Options options;
    QPointer<QWidget> measured;
    bool sideBySide = false;
    bool arranged = false;
};

// Tells `onChange` whether `owner` is at least `minWidth` wide: once at once, and
// again whenever its width crosses the mark, for layouts that move parts rather than turn a row.
class WidthSwitch : public QObject {
public:
    WidthSwitch(QWidget* owner, int minWidth, std::function<void(bool wide)> onChange);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int minWidth;
    std::function<void(bool)> onChange;
    int state = -1;
};

} // namespace pelvora
