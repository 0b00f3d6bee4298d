// Unit test of the start-with-Windows entry in the current user's Run key. Plain C++: built by
// scripts/check_win32.sh with MinGW and run under Wine, against the registry of the throw-away
// Wine prefix that script makes; it refuses to run anywhere else.

#include "win32_test.h"
#include "core/windows_headers_win32.h"
#include "core/windows_run_entry_win32.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using win32test::check;

// Both paths contain spaces, which is why the stored value is checked in quotes; kOtherCopy stands
// for a second installation of the same program.
const std::wstring kThisCopy = L"C:\\Program Files\\Tavelo\\tavelo.exe";
const std::wstring kOtherCopy = L"D:\\Old Tavelo\\tavelo.exe";

struct StoredValue
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Reads the value raw through two queries, the first with no buffer so that it learns the size in
// bytes. The key is closed before the status is checked, and a missing key, a missing value or a
// failed read all give nullopt.
std::optional<StoredValue> storedValue(const wchar_t *name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WindowsRunEntry::kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    StoredValue value;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        value.data.resize(size);
        status = RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::wstring textOf(const StoredValue &value)
{
    // Takes the bytes as UTF-16 units; if the byte count is odd, the division drops the trailing
    // byte.
    std::wstring text(reinterpret_cast<const wchar_t *>(value.data.data()), value.data.size() / sizeof(wchar_t));
    // Trailing nulls are stripped so that stored terminators don't affect comparisons; the size
    // check in onAndOff is what proves the terminator is stored.
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// Creates the Run key when it is missing; the results of the registry calls are not checked.
void writeValue(const wchar_t *name, DWORD type, const void *data, DWORD size)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, WindowsRunEntry::kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE *>(data), size);
    RegCloseKey(key);
}

void writeText(const wchar_t *name, DWORD type, const std::wstring &text)
{
    // The size counts the terminating null, as a REG_SZ is normally stored.
    writeValue(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Only the values this test writes: the prefix's other entries stay.
void removeRunKey()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WindowsRunEntry::kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    // The errors of a missing value are ignored, so this also works as cleanup when nothing was
    // written.
    RegDeleteValueW(key, WindowsRunEntry::kValueName);
    RegDeleteValueW(key, L"Other App");
    RegCloseKey(key);
}

void onAndOff()
{
    // Every scenario starts by removing the values, so leftovers from one scenario never decide
    // the checks of another.
    removeRunKey();
    const WindowsRunEntry entry(kThisCopy);
    check(!entry.isEnabled(), "without the value the entry is off");
    // Disabling with nothing stored is expected to report success rather than failure.
    check(entry.disable(), "turning off without the value counts as done");

    check(entry.enable(), "turning on succeeds");
    check(entry.isEnabled(), "turned on, the entry reads as on");
    const std::optional<StoredValue> written = storedValue(WindowsRunEntry::kValueName);
    check(written && written->type == REG_SZ, "the value is a REG_SZ string");
    check(written && textOf(*written) == L"\"C:\\Program Files\\Tavelo\\tavelo.exe\"",
          "the value holds the quoted executable path");
    // Example: kThisCopy is 34 characters; the two quotes and the null make 37, so the value takes
    // 74 bytes.
    check(written && written->data.size() == (kThisCopy.size() + 3) * sizeof(wchar_t),
          "the value is stored with its terminating null");

    // Another program's value sits beside ours so that disable is seen to delete only its own
    // value.
    writeText(L"Other App", REG_SZ, L"\"C:\\Other\\other.exe\" /quiet");
    check(entry.disable(), "turning off succeeds");
    check(!entry.isEnabled(), "turned off, the entry reads as off");
    check(!storedValue(WindowsRunEntry::kValueName), "turning off removes the value");
    check(storedValue(L"Other App").has_value(), "the other programs' entries stay");
    check(entry.disable(), "turning off a value already removed counts as done");
}

void anotherInstallationCountsAsOff()
{
    removeRunKey();
    writeText(WindowsRunEntry::kValueName, REG_SZ, WindowsRunEntry::quoted(kOtherCopy));
    const WindowsRunEntry entry(kThisCopy);
    check(!entry.isEnabled(), "an entry of another installation reads as off");
    check(WindowsRunEntry(kOtherCopy).isEnabled(), "that installation sees its own entry as on");
    // The same path in different case reads as off, because the comparison is case-sensitive.
    check(!WindowsRunEntry(L"C:\\Program Files\\TAVELO\\tavelo.exe").isEnabled(), "paths compare case for case");
    // A prefix of the stored path is not a match; the whole path must agree.
    check(!WindowsRunEntry(L"D:\\Old Tavelo").isEnabled(), "a path that is only part of the data reads as off");

    check(entry.enable(), "turning on over another installation's entry succeeds");
    const std::optional<StoredValue> replaced = storedValue(WindowsRunEntry::kValueName);
    check(replaced && textOf(*replaced) == WindowsRunEntry::quoted(kThisCopy), "turning on replaces that path");

    // Written without quotes, and then as REG_EXPAND_SZ, this executable's path still reads as on,
    // so both forms are accepted.
    writeText(WindowsRunEntry::kValueName, REG_SZ, kThisCopy);
    check(entry.isEnabled(), "the path written without quotes reads as on");
    writeText(WindowsRunEntry::kValueName, REG_EXPAND_SZ, WindowsRunEntry::quoted(kThisCopy));
    check(entry.isEnabled(), "an expandable string naming this executable reads as on");
}

void valueThatIsNotAString()
{
    removeRunKey();
    const WindowsRunEntry entry(kThisCopy);
    const DWORD number = 1;
    // Values of another type read as off whatever their bytes hold, and enable then replaces them
    // with a REG_SZ.
    writeValue(WindowsRunEntry::kValueName, REG_DWORD, &number, sizeof number);
    check(!entry.isEnabled(), "a number reads as off");

    const std::wstring quoted = WindowsRunEntry::quoted(kThisCopy);
    writeValue(WindowsRunEntry::kValueName, REG_BINARY, quoted.c_str(),
               static_cast<DWORD>((quoted.size() + 1) * sizeof(wchar_t)));
    check(!entry.isEnabled(), "binary data, even holding the path, reads as off");

    // Each string keeps its null and a further null ends the list; appending L'\0' adds a real
    // character, so size() counts all three nulls.
    const std::wstring several = quoted + L'\0' + quoted + L'\0' + L'\0';
    writeValue(WindowsRunEntry::kValueName, REG_MULTI_SZ, several.c_str(),
               static_cast<DWORD>(several.size() * sizeof(wchar_t)));
    check(!entry.isEnabled(), "a list of strings reads as off");

    check(entry.enable(), "turning on replaces a value of another type");
    const std::optional<StoredValue> replaced = storedValue(WindowsRunEntry::kValueName);
    check(replaced && replaced->type == REG_SZ && textOf(*replaced) == quoted, "the replacement is the quoted path");

    // A REG_SZ of zero bytes gives an empty text, which matches no path.
    writeValue(WindowsRunEntry::kValueName, REG_SZ, nullptr, 0);
    check(!entry.isEnabled(), "an empty string reads as off");
    check(entry.disable(), "an empty value is removed");
}

void emptyPathIsNeverWritten()
{
    removeRunKey();
    // Braces are used because parentheses around std::wstring() would declare a function instead
    // of an object.
    const WindowsRunEntry entry{std::wstring()};
    check(!entry.enable(), "an unknown executable path is not written");
    check(!storedValue(WindowsRunEntry::kValueName), "nothing was stored");
    check(!entry.isEnabled(), "an unknown executable path reads as off");

    // Only a length above four and the .exe suffix are checked.
    const std::wstring running = WindowsRunEntry::currentExecutablePath();
    check(running.size() > 4 && running.compare(running.size() - 4, 4, L".exe") == 0,
          "the running executable's path ends with .exe");
}

// The registry written here must be the throw-away one of a Wine prefix made for the test.
bool inScratchPrefix()
{
    // Being set and non-empty is all that is required; an unset or empty variable makes main
    // refuse.
    const char *prefix = std::getenv("WINEPREFIX");
    return prefix != nullptr && *prefix != '\0';
}

} // namespace

int main()
{
    if (!inScratchPrefix()) {
        std::cerr << "windows run entry: refusing to change the registry outside a scratch WINEPREFIX\n";
        return 1;
    }
    // removeRunKey, listed last, clears the values that the scenarios leave behind.
    return win32test::run("windows run entry", onAndOff, anotherInstallationCountsAsOff, valueThatIsNotAString,
                          emptyPathIsNeverWritten, removeRunKey);
}
