#pragma once

#include "app/core/app_theme.h"
#include "app/core/widgets/pelvera_card.h"

#include <QString>

#include <functional>

class QLabel;

namespace pelvora {

// The small pieces the two store screens (the external card store and the public stores) are
// built from.
namespace store_widgets {

// A word-wrapped label, at most `maxLines` high when given.
QLabel* wrapped(const QString& value, const TextStyle& style, QWidget* parent, int maxLines = 0);
// A card with one centred line: empty and unavailable states.
QWidget* notice(const QString& value, const QString& name);
// A centred spinner while a part loads.
QWidget* spinnerBox(const QString& name);
// A short text on a rounded tint of its colour.
QLabel* chip(const QString& value, const QColor& color, QWidget* parent);
// A section: its title and a count at the end of the heading, then its content.
QWidget* section(const QString& title, const QString& count, QWidget* content);

// A card that runs its action on a click anywhere on it; without one it does not react.
class TappableCard : public PelveraCard {
public:
    TappableCard(std::function<void()> onTap, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> tap;
};

} // namespace store_widgets

} // namespace pelvora
