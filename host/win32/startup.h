#pragma once

namespace pelvora::win32 {

// The program's start-up and message loop; gives the process exit code.
int runHost();

} // namespace pelvora::win32
