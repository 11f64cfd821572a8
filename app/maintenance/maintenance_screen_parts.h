#pragma once

#include "app/base/json.h"
#include "app/core/widgets/language_texts.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace pelvora {

struct TextStyle;

// The small pieces every part of the maintenance screen builds with.
namespace maintenance_screen {

// Profit figures are the only ones with a colour of their own.
extern const QColor kProfitGreen;

QString textOf(const Json& record, const char* key);
// A text of the screen in both languages, read in the language of the moment.
LanguageTexts::Text both(const char* arabic, const char* english);
// The value when it is an object, else an empty object.
const Json& mapOf(const Json* value);
// Only the boolean true grants a right of the section.
bool grants(const Json& snapshot, const char* right);
// A label that wraps its words.
QLabel* label(const QString& text, const TextStyle& style, QWidget* parent);
// An order's status as a chip: its label (Arabic in both languages) and its icon.
QWidget* statusChip(const QString& status, QWidget* parent);

} // namespace maintenance_screen
} // namespace pelvora
