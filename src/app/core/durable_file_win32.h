#pragma once

// Qt-free: built only for Windows.

#include <string>

// Replaces the file at path with bytes so that a crash leaves either the old or the new content:
// a temporary file beside it is written and flushed, then moved over the target with
// write-through. With ownerOnly the file grants access to the current user alone. On failure the
// temporary file is removed and std::runtime_error carries a UTF-8 message.
void writeFileDurablyWin32(const std::wstring &path, const std::string &bytes, bool ownerOnly = false);

// Moves the finished file at source over target (same folder) with its content flushed first and
// the move written through, so that a crash leaves the old target or the whole new file.
// std::runtime_error carries a UTF-8 message on failure; the file then stays where it was.
void moveFileDurablyWin32(const std::wstring &source, const std::wstring &target);
