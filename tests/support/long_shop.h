#pragma once

#include "app/base/json.h"

namespace pelvora::test {

// A store's snapshot with long data for the screens that list it: 36 of each of its records, with
// long names in both scripts, long codes and amounts up to 98,765,432.10.
Json longShop();

} // namespace pelvora::test
