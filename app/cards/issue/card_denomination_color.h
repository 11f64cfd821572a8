#pragma once

#include <QColor>

namespace pelvora {

// The colour of a card face by its value: common denominations have their own colour, every other
// value one spread round the colour wheel by the golden angle, so denominations tell apart at a glance.
class CardDenominationColor {
public:
    static QColor forValue(double value);
};

} // namespace pelvora
