#pragma once

// Qt-free: built only for Windows.

#include <map>
#include <optional>
#include <string>

// Secret values kept in one file, each protected with DPAPI for the current Windows user (so only
// that user on that machine can read it back) and bound to its key. No size limit, unlike the
// Credential Manager. The file is read on every call and rewritten durably on every change; a file
// that cannot be parsed reads as empty and the next change replaces it. Keys and values are UTF-8.
// Failures throw std::runtime_error with a UTF-8 message.
class DpapiFileStore
{
public:
    explicit DpapiFileStore(std::wstring filePath);

    [[nodiscard]] std::optional<std::string> read(const std::string &key) const;
    void write(const std::string &key, const std::string &value);
    // Removing an absent key is not an error.
    void remove(const std::string &key);

private:
    using Entries = std::map<std::string, std::string>; // key -> protected blob

    [[nodiscard]] Entries load() const;
    void save(const Entries &entries) const;

    std::wstring m_filePath;
};
