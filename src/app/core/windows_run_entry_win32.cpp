#include "core/windows_run_entry_win32.h"

#include "core/windows_headers_win32.h"

#include <optional>
#include <vector>

namespace {

// Closes a registry key however the function that opened it ends.
class OpenKey
{
public:
    OpenKey() = default;
    ~OpenKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;

    [[nodiscard]] HKEY get() const { return m_key; }
    [[nodiscard]] HKEY *receive() { return &m_key; }

private:
    HKEY m_key = nullptr;
};

// Values far longer than any path are not ours; they are not read whole.
constexpr DWORD kMaxValueBytes = 64 * 1024;

// The text of a string value, without its terminating nulls; nothing when the value is missing,
// is not a string, or cannot be read.
std::optional<std::wstring> readStringValue(HKEY key, const wchar_t *name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size > kMaxValueBytes)
        return std::nullopt;
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD read = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &read) != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // The stored data need not end with a null, and may hold several.
    std::wstring text(buffer.data(), read / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

} // namespace

WindowsRunEntry::WindowsRunEntry(std::wstring executablePath) : m_executablePath(std::move(executablePath))
{ }

std::wstring WindowsRunEntry::currentExecutablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2); // truncated: try a larger buffer
    }
    return {};
}

std::wstring WindowsRunEntry::quoted(const std::wstring &path)
{
    return L"\"" + path + L"\"";
}

bool WindowsRunEntry::isEnabled() const
{
    if (m_executablePath.empty())
        return false;
    OpenKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS)
        return false;
    const std::optional<std::wstring> data = readStringValue(key.get(), kValueName);
    return data && (*data == quoted(m_executablePath) || *data == m_executablePath);
}

bool WindowsRunEntry::enable() const
{
    if (m_executablePath.empty())
        return false;
    OpenKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        key.receive(), nullptr)
        != ERROR_SUCCESS) {
        return false;
    }
    const std::wstring data = quoted(m_executablePath);
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)); // with its null
    return RegSetValueExW(key.get(), kValueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()), bytes)
        == ERROR_SUCCESS;
}

bool WindowsRunEntry::disable() const
{
    OpenKey key;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, key.receive());
    if (opened == ERROR_FILE_NOT_FOUND)
        return true;
    if (opened != ERROR_SUCCESS)
        return false;
    const LSTATUS deleted = RegDeleteValueW(key.get(), kValueName);
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}
