/*
 * Asks glibc to return free heap pages; elsewhere does nothing.
 */
#include "app/base/memory_release.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pelvora {

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace pelvora
