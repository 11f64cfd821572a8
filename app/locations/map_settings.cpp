/*
 * Supplies the tile template and the search link of the map, each from a macro that the build may
 * define beforehand to replace the default.
 */
#include "app/locations/map_settings.h"

#ifndef PELVORA_MAP_TILE_URL
#define PELVORA_MAP_TILE_URL "https://tile.openstreetmap.org/{z}/{x}/{y}.png"
#endif
#ifndef PELVORA_MAP_SEARCH_URL
#define PELVORA_MAP_SEARCH_URL "https://www.google.com/maps/search/?api=1&query={query}"
#endif

namespace pelvora::map_settings {

QString tileUrlTemplate() { return QStringLiteral(PELVORA_MAP_TILE_URL); }

QUrl searchUrl(const QString& latitude, const QString& longitude)
{
    const QString query = latitude + u',' + longitude;
    QString address = QStringLiteral(PELVORA_MAP_SEARCH_URL);
    // The comma is excluded from the encoding, so "31.5,34.47" goes in unchanged.
    address.replace(QStringLiteral("{query}"), QString::fromLatin1(QUrl::toPercentEncoding(query, ",")));
    return QUrl(address);
}

} // namespace pelvora::map_settings
