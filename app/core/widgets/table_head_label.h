#pragma once

#include <QLabel>

namespace pelvora {

// The heading of a table column: one line that is never cut. The column takes at least the width
// of its text (and at least `floor`); where the table is wider than its place, it scrolls sideways.
class TableHeadLabel : public QLabel {
public:
    TableHeadLabel(const QString& text, int floor, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

private:
    int floorWidth;
};

} // namespace pelvora
