#pragma once

// File helpers of the Qt-free Windows unit tests (a scratch folder, whole-file reads and writes)
// over the harness of win32_test.h.

#include "win32_test.h"

#include <windows.h>

#include <string>

namespace win32check {

using win32test::check;
using win32test::failures;

// A new folder under the temporary folder, named after the test and this process.
inline std::wstring scratchFolder(const std::wstring &name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"tavelo-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The whole file, or "<missing>" when it cannot be opened.
inline std::string readFile(const std::wstring &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string content;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    CloseHandle(file);
    return content;
}

inline void overwriteFile(const std::wstring &path, const std::string &bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Runs the test's checks; an exception that escapes them counts as one failure.
template <typename Checks>
int runChecks(const char *name, Checks checks)
{
    return win32test::run(name, checks);
}

} // namespace win32check
