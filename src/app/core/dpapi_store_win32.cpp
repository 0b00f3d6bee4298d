/*
 * Keeps DPAPI-protected secrets in one file whose layout is a magic line followed by
 * length-prefixed key/blob pairs. Every public call loads the whole file through load and decode.
 * write and remove then change the map and hand it to save, which encodes it and replaces the file
 * through writeFileDurablyWin32 with owner-only access. protect and unprotect wrap the value with
 * CryptProtectData and CryptUnprotectData and pass the key as extra entropy. A blob therefore only
 * opens under the key it was written for.
 */
#include "core/dpapi_store_win32.h"

#include "core/durable_file_win32.h"
#include "core/win32_text_win32.h"
#include "core/windows_headers_win32.h"

#include <wincrypt.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// File layout: the magic line, then for each entry the key and the protected blob, each as a
// 32-bit little-endian length followed by that many bytes.
constexpr char kMagic[] = "TAVELO-DPAPI 1\n";
constexpr size_t kMagicSize = sizeof(kMagic) - 1;

void appendSized(std::string &out, const std::string &bytes)
{
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // Writes the length lowest byte first; for example, a length of 300 (0x12C) becomes the bytes
    // 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((size >> shift) & 0xFF));
    out += bytes;
}

bool takeSized(const std::string &in, size_t &pos, std::string &out)
{
    // pos never passes in.size(), so these subtractions cannot wrap; a truncated length or body
    // makes the caller discard the whole file.
    if (in.size() - pos < 4)
        return false;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    pos += 4;
    if (in.size() - pos < size)
        return false;
    out.assign(in, pos, size);
    pos += size;
    return true;
}

std::string encode(const std::map<std::string, std::string> &entries)
{
    std::string out(kMagic, kMagicSize);
    // std::map iterates in key order, so the same entries always encode to the same bytes.
    for (const auto &[key, blob] : entries) {
        appendSized(out, key);
        appendSized(out, blob);
    }
    return out;
}

// Anything malformed gives an empty store: a damaged file must not stop the program.
std::map<std::string, std::string> decode(const std::string &in)
{
    std::map<std::string, std::string> entries;
    // An input shorter than the magic line also fails this compare.
    if (in.compare(0, kMagicSize, kMagic, kMagicSize) != 0)
        return {};
    size_t pos = kMagicSize;
    while (pos < in.size()) {
        std::string key;
        std::string blob;
        if (!takeSized(in, pos, key) || !takeSized(in, pos, blob))
            return {};
        // If a key appears twice, the later blob wins.
        entries[std::move(key)] = std::move(blob);
    }
    return entries;
}

[[noreturn]] void fail(const std::string &what, DWORD error)
{
    throw std::runtime_error(what + ": " + windowsErrorText(error));
}

DATA_BLOB blobOf(const std::string &bytes)
{
    // On 64-bit builds size_t can exceed the DWORD length that DATA_BLOB carries, so such a value
    // is refused instead of truncated.
    if (bytes.size() > 0xFFFFFFFFu)
        throw std::runtime_error("The secret value is too large to protect");
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    // The blob points into the string's own buffer without copying, so the string must outlive
    // every use of the blob; the const_cast is there only because the API takes a non-const
    // pointer.
    blob.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(bytes.data()));
    return blob;
}

// Binds each blob to its key, so blobs cannot be swapped between keys in the file.
std::string entropyFor(const std::string &key)
{
    // protect and unprotect must build identical entropy, so changing this prefix makes every
    // stored blob unreadable.
    return std::string("Tavelo secure store\n") + key;
}

struct LocalBlob
{
    DATA_BLOB blob{0, nullptr};
    LocalBlob() = default;
    LocalBlob(const LocalBlob &) = delete;
    LocalBlob &operator=(const LocalBlob &) = delete;
    // The output buffer belongs to DPAPI's allocation and holds plaintext after unprotect, so it
    // is zeroed before LocalFree. Copying is deleted so that the buffer is freed exactly once.
    ~LocalBlob()
    {
        if (blob.pbData) {
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
    [[nodiscard]] std::string bytes() const
    {
        return std::string(reinterpret_cast<const char *>(blob.pbData), blob.cbData);
    }
};

std::string protect(const std::string &key, const std::string &value)
{
    const std::string entropyBytes = entropyFor(key);
    DATA_BLOB input = blobOf(value);
    DATA_BLOB entropy = blobOf(entropyBytes);
    LocalBlob output;
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of showing a prompt.
    if (!CryptProtectData(&input, L"Tavelo", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output.blob))
        fail("Could not protect a secret value", GetLastError());
    return output.bytes();
}

std::string unprotect(const std::string &key, const std::string &protectedBytes)
{
    const std::string entropyBytes = entropyFor(key);
    DATA_BLOB input = blobOf(protectedBytes);
    DATA_BLOB entropy = blobOf(entropyBytes);
    LocalBlob output;
    // Fails for a blob made by another user, on another machine or under another key.
    if (!CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output.blob))
        fail("Could not unprotect a secret value (another user or machine?)", GetLastError());
    return output.bytes();
}

} // namespace

DpapiFileStore::DpapiFileStore(std::wstring filePath) : m_filePath(std::move(filePath))
{ }

std::optional<std::string> DpapiFileStore::read(const std::string &key) const
{
    const Entries entries = load();
    const auto it = entries.find(key);
    if (it == entries.end())
        return std::nullopt;
    // A key that is present but whose blob cannot be unprotected throws instead of reading as
    // absent.
    return unprotect(key, it->second);
}

void DpapiFileStore::write(const std::string &key, const std::string &value)
{
    Entries entries = load();
    entries[key] = protect(key, value);
    save(entries);
}

void DpapiFileStore::remove(const std::string &key)
{
    Entries entries = load();
    // The file is saved only when something was erased, so removing an absent key leaves an
    // unparsable file untouched.
    if (entries.erase(key) > 0)
        save(entries);
}

DpapiFileStore::Entries DpapiFileStore::load() const
{
    HANDLE raw = CreateFileW(m_filePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing file or folder is an empty store; every other open error throws.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {};
        fail("Could not open " + utf8FromWide(m_filePath), error);
    }
    const UniqueHandle file(raw);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(raw, &size))
        fail("Could not read " + utf8FromWide(m_filePath), GetLastError());
    // A file over 4 GiB reads as empty, like any other file that cannot be parsed.
    if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > 0xFFFFFFFFull)
        return {};
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    // ReadFile may return fewer bytes than asked, so the loop continues until the buffer is full
    // or a read returns nothing.
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(raw, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr))
            fail("Could not read " + utf8FromWide(m_filePath), GetLastError());
        if (got == 0)
            break; // shrank meanwhile: parse what is there
        done += got;
    }
    bytes.resize(done);
    return decode(bytes);
}

void DpapiFileStore::save(const Entries &entries) const
{
    writeFileDurablyWin32(m_filePath, encode(entries), true);
}
