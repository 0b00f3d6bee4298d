#pragma once

// Qt-free: built only for Windows. The arguments the host hands on to the application.

#include <cstddef>
#include <string>
#include <vector>

// At most this many UTF-16 units of one argument are read (the longest Windows string).
inline constexpr std::size_t kMaxArgumentLength = 32767;

// UTF-8 form of a UTF-16 text; empty when the text is not valid UTF-16 (an unpaired surrogate).
[[nodiscard]] std::string utf8FromUtf16OrEmpty(const std::wstring &text);

// The arguments of a Windows command line, split by the Windows rules (CommandLineToArgvW),
// without the first one (the program), each in UTF-8. An argument that is not valid UTF-16 becomes
// an empty argument; an argument longer than kMaxArgumentLength is cut to that length.
[[nodiscard]] std::vector<std::string> entryArguments(const wchar_t *commandLine);
