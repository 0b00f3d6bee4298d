#pragma once

// Qt-free: built only for Windows. Text helpers shared by the Win32 sources.

#include <string>

// UTF-8 form of a UTF-16 Windows string (paths, system messages).
[[nodiscard]] std::string utf8FromWide(const std::wstring &text);

// The system's message for a GetLastError() code, in UTF-8, without the trailing line break.
[[nodiscard]] std::string windowsErrorText(unsigned long error);
