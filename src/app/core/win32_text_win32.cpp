/*
 * Converts Windows UTF-16 text to UTF-8 and turns a system error code into its message text, both
 * for use by the Win32 sources.
 */
#include "core/win32_text_win32.h"

#include "core/windows_headers_win32.h"

std::string utf8FromWide(const std::wstring &text)
{
    if (text.empty())
        return {};
    // With no output buffer this call only measures: it returns the UTF-8 byte count, with no
    // terminator because the input length is passed explicitly.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

std::string windowsErrorText(unsigned long error)
{
    wchar_t *buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    // System messages end with a line break, so trailing CR, LF and spaces are stripped; an empty
    // message falls back to the numeric code.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        return "Windows error " + std::to_string(error);
    return utf8FromWide(text);
}
