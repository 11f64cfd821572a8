#include "app/base/iso_time.h"
#include "fuzz_support.h"

#include <cstdlib>

using namespace pelvora;

// A text that reads must write and read back as the same moment.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto value = parseIso(fuzzText(data, size));
    if (!value)
        return 0;
    const auto again = parseIso(isoText(*value));
    if (!again || again->time != value->time || again->utc != value->utc)
        std::abort();
    return 0;
}
