#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace pelvora::card_admin {

// The signed-in user as the card screens check it: the copy in memory, else the stored one.
QCoro::Task<std::optional<Json>> peekOrReadCurrentUser();

// Keeps a floating action button at the bottom corner of `over` that ends the reading direction.
void placeFloatingButton(QWidget* button, const QWidget* over);

} // namespace pelvora::card_admin
