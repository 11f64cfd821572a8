#pragma once

#include <QString>

#include <optional>

namespace pelvora::balance_adjustment {

// The typed amount as the form accepts it: read by the one number reader (json::parseDouble), a
// number above zero; none when the form must stay open.
std::optional<double> validAmount(const QString& text);

// The amount sent once the form was accepted (0 when it does not read).
double sentAmount(const QString& text);

// The success text when the service's reply carries no "message": one Arabic text in both languages.
QString fallbackSuccessText(bool adding);

} // namespace pelvora::balance_adjustment
