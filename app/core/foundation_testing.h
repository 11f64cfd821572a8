#pragma once

// Seams that only tests reach: the program never includes this header.

#include <QString>

namespace pelvora::testonly {

// Back to "no locale yet", as before AppLocaleService::init() (the application shows Arabic).
void resetAppLocaleService();

} // namespace pelvora::testonly
