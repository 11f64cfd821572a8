/*
 * Opens a console for the standard streams and turns the process's wide command line into UTF-8
 * arguments, leaving the text rules to the host functions.
 */
#include "host/win32/win32_utils.h"

#include "engine/engine.h"
#include "host/host_rules.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace pelvora::win32 {

void openDebugConsole()
{
    // Fails when the process already has a console; the streams then stay as they are.
    if (!AllocConsole())
        return;
    if (!std::freopen("CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (!std::freopen("CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    engine::resyncOutputStreams();
}

std::vector<std::string> commandLineArguments()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> all;
    for (int i = 0; i < count; ++i)
        all.push_back(utf8FromWide(arguments[i]));
    // The pointer array and its strings are one allocation, released by this single call once the
    // UTF-8 copies are made.
    LocalFree(arguments);
    return host::argumentsWithoutProgram(std::move(all));
}

std::string utf8FromWide(const wchar_t* text)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");
    return host::utf8FromWide(reinterpret_cast<const char16_t*>(text));
}

} // namespace pelvora::win32
