#pragma once

// Qt-free: built only for Windows.

#include <string>

// The current user's entry in the programs Windows starts at sign-in: the string value (REG_SZ)
// "Tavelo" under HKCU\Software\Microsoft\Windows\CurrentVersion\Run, whose data is the
// executable's full path between double quotes. Nothing is written for other users or for the
// whole machine.
class WindowsRunEntry
{
public:
    static constexpr const wchar_t *kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr const wchar_t *kValueName = L"Tavelo";

    explicit WindowsRunEntry(std::wstring executablePath);

    // The full path of the running executable; empty when it cannot be read.
    [[nodiscard]] static std::wstring currentExecutablePath();
    // The data written for a path: the path between double quotes.
    [[nodiscard]] static std::wstring quoted(const std::wstring &path);

    // True when the value is a string (REG_SZ or REG_EXPAND_SZ) naming exactly this executable,
    // quoted or not, compared case for case. A missing key or value, a value of another type,
    // or the path of another installation count as off.
    [[nodiscard]] bool isEnabled() const;
    // Writes the value, replacing whatever was there under that name; false when the registry
    // refuses or the path is empty.
    [[nodiscard]] bool enable() const;
    // Removes the value; a value (or key) that is not there counts as removed. False only when
    // the registry refuses.
    [[nodiscard]] bool disable() const;

private:
    std::wstring m_executablePath;
};
