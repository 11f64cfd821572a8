#pragma once

#include <QFont>
#include <QString>

namespace pelvora {

// The two faces every PDF of the program is written with, carried in the assets: one family,
// "Pelvora Sans", regular and bold, that covers Arabic, Latin, both kinds of digits and the
// direction marks. A sheet or report set in it never needs a fallback font, so the file does not
// depend on the fonts of the machine that wrote it.
namespace PrintFonts {

inline const QString regularAsset = QStringLiteral(":/fonts/PelvoraSans-Regular.ttf");
inline const QString boldAsset = QStringLiteral(":/fonts/PelvoraSans-Bold.ttf");

// The family name, registering both faces the first time; throws std::runtime_error when an asset
// cannot be read (and tries again on the next call). Safe from any thread.
QString family();

// The family at `points`, regular or bold, unhinted, with no fallback to another family.
QFont font(double points, bool bold);

} // namespace PrintFonts

} // namespace pelvora
