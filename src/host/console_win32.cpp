/*
 * Decides which console the GUI host writes to. setUpConsole first tries the parent's console, and
 * only when that fails and a debugger is present does it allocate a new one. Then reopenStreams
 * points standard output and error at it. All process calls go through a ConsoleSystem, and
 * systemConsole fills one with the real Win32 and CRT calls.
 */
#include "console_win32.h"

#include "core/windows_headers_win32.h"

#include <cstdio>
#include <io.h>
#include <iostream>

namespace {

FILE *cStream(StandardStream stream)
{
    return stream == StandardStream::output ? stdout : stderr;
}

void reopenStreams(const ConsoleSystem &system, bool onlyUnconnected)
{
    for (const StandardStream stream : {StandardStream::output, StandardStream::error}) {
        // On a parent's console, a stream that is already redirected or piped keeps its target.
        if (onlyUnconnected && system.streamConnected(stream))
            continue;
        if (!system.reopenOnConsole(stream))
            system.duplicateStandardOutput(stream);
    }
    // Resynchronising after both streams are reopened lets std::cout and std::cerr write to the
    // new targets.
    system.resynchroniseStreams();
}

} // namespace

ConsoleOutcome setUpConsole(const ConsoleSystem &system)
{
    if (system.attachToParentConsole()) {
        reopenStreams(system, true);
        return ConsoleOutcome::parentConsole;
    }
    // When no parent console exists and no debugger is attached, as on a desktop launch, no
    // console is made.
    if (!system.debuggerPresent() || !system.allocateConsole())
        return ConsoleOutcome::none;
    reopenStreams(system, false);
    return ConsoleOutcome::newConsole;
}

ConsoleSystem systemConsole()
{
    ConsoleSystem system;
    system.attachToParentConsole = [] { return AttachConsole(ATTACH_PARENT_PROCESS) != FALSE; };
    system.debuggerPresent = [] { return IsDebuggerPresent() != FALSE; };
    system.allocateConsole = [] { return AllocConsole() != FALSE; };
    system.streamConnected = [](StandardStream stream) {
        // A GUI program started from a prompt has no standard handles unless they were redirected.
        const int descriptor = _fileno(cStream(stream));
        // _fileno is negative for a stream with no descriptor, and _get_osfhandle is negative when
        // the descriptor has no OS handle. Either case counts as not connected.
        return descriptor >= 0 && _get_osfhandle(descriptor) >= 0;
    };
    system.reopenOnConsole = [](StandardStream stream) {
        FILE *reopened = nullptr;
        return _wfreopen_s(&reopened, L"CONOUT$", L"w", cStream(stream)) == 0;
    };
    system.duplicateStandardOutput = [](StandardStream stream) {
        _dup2(_fileno(stdout), stream == StandardStream::output ? 1 : 2);
    };
    system.resynchroniseStreams = [] { std::ios::sync_with_stdio(); };
    return system;
}
