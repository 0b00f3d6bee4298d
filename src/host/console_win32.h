#pragma once

// Qt-free: built only for Windows. The console rules of the host program, which is a GUI program
// and so starts without a console of its own.

#include <functional>

enum class StandardStream { output, error };

// The process operations the console rules use; systemConsole() gives the real ones.
struct ConsoleSystem
{
    std::function<bool()> attachToParentConsole;
    std::function<bool()> debuggerPresent;
    std::function<bool()> allocateConsole;
    // Whether the stream already writes somewhere (a redirection, a pipe, an inherited console).
    std::function<bool(StandardStream)> streamConnected;
    // Reopens the stream on the process's console ("CONOUT$").
    std::function<bool(StandardStream)> reopenOnConsole;
    // Makes the stream's descriptor a duplicate of standard output's.
    std::function<void(StandardStream)> duplicateStandardOutput;
    // Resynchronises the C++ streams with the reopened C streams.
    std::function<void()> resynchroniseStreams;
};

enum class ConsoleOutcome {
    parentConsole, // started from a command prompt: its console is used
    newConsole,    // started under a debugger without a console: a new one was opened
    none,          // started from the desktop: no console
};

// Attaches to the console of the parent process. Failing that, and only under a debugger, opens a
// new console and reopens standard output and standard error on it (a stream that cannot be
// reopened becomes a duplicate of standard output). On a parent's console, a stream that is not
// already connected (not redirected) is reopened on that console so the host's messages show.
ConsoleOutcome setUpConsole(const ConsoleSystem &system);

[[nodiscard]] ConsoleSystem systemConsole();
