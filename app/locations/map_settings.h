#pragma once

#include <QString>
#include <QUrl>

namespace pelvora::map_settings {

// The raster tile server of the build, with {z}, {x} and {y} in it.
QString tileUrlTemplate();
// The external map search of the build for a point, its {query} being "latitude,longitude" in
// the numbers' textual form.
QUrl searchUrl(const QString& latitude, const QString& longitude);

} // namespace pelvora::map_settings
