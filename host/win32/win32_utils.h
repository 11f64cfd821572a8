#pragma once

#include <string>
#include <vector>

namespace pelvora::win32 {

// Opens a new console and points standard output and standard error at it.
void openDebugConsole();

// The process's arguments, without the program path, as UTF-8.
std::vector<std::string> commandLineArguments();

// None, and text that is not valid UTF-16, give the empty string.
std::string utf8FromWide(const wchar_t* text);

} // namespace pelvora::win32
