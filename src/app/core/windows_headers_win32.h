#pragma once

// Qt-free: built only for Windows. <windows.h> with the trimmed-down settings every Win32 source
// here uses, and an owning handle.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

#include <memory>

struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
// Only for handles whose failure value was checked before wrapping (INVALID_HANDLE_VALUE or null).
using UniqueHandle = std::unique_ptr<void, HandleCloser>;
