/*
 * Converts the process's Windows command line into UTF-8 arguments. CommandLineToArgvW splits the
 * line, the program name is dropped, and each argument is cut in length and passed through
 * utf8FromUtf16OrEmpty.
 */
#include "command_line_win32.h"

#include "core/windows_headers_win32.h"

#include <shellapi.h>

#include <cwchar>

std::string utf8FromUtf16OrEmpty(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    // The first call passes no buffer and only measures the UTF-8 size. With WC_ERR_INVALID_CHARS
    // it fails on invalid UTF-16, which gives an empty result.
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    // The second call fills the buffer, and a count that differs from the measured size also gives
    // an empty result.
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, result.data(), size, nullptr, nullptr)
        != size)
        return {};
    return result;
}

std::vector<std::string> entryArguments(const wchar_t *commandLine)
{
    std::vector<std::string> arguments;
    // CommandLineToArgvW reads an empty command line as the path of the running program.
    if (commandLine == nullptr || *commandLine == L'\0')
        return arguments;
    int count = 0;
    wchar_t **split = CommandLineToArgvW(commandLine, &count);
    if (split == nullptr)
        return arguments;
    // Index 0 is the program path, so the loop starts at 1.
    for (int i = 1; i < count; ++i) {
        const std::size_t length = wcsnlen(split[i], kMaxArgumentLength);
        arguments.push_back(utf8FromUtf16OrEmpty(std::wstring(split[i], length)));
    }
    // CommandLineToArgvW allocates the array as one block, and LocalFree releases it after every
    // argument has been copied.
    LocalFree(split);
    return arguments;
}
