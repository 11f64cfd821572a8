// The Windows program's entry point.
#include "host/win32/startup.h"

#include <windows.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    return pelvora::win32::runHost();
}
