/*
 * Holds the shared row list and prints rows by name.
 */
#include "shell_language/route_rows.h"

namespace pelvora::test {

QList<RouteRow>& routeRows()
{
    // Built on first call, so static initialisers can append in any order.
    static QList<RouteRow> rows;
    return rows;
}

void PrintTo(const RouteRow& row, std::ostream* out) { *out << row.name.toStdString(); }

} // namespace pelvora::test
