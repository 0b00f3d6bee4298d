#pragma once

// Qt-free: built only for Windows. SHA-256 through the system's CNG provider (bcrypt.dll).

#include <array>
#include <cstddef>

class CngSha256
{
public:
    // Opens the provider and a hash object; throws std::runtime_error when CNG refuses.
    CngSha256();
    ~CngSha256();
    CngSha256(const CngSha256 &) = delete;
    CngSha256 &operator=(const CngSha256 &) = delete;

    void update(const void *data, std::size_t length);
    // The digest of everything added since the start or the last finish; the object starts over.
    [[nodiscard]] std::array<unsigned char, 32> finish();

private:
    void createHash();

    void *m_algorithm = nullptr; // BCRYPT_ALG_HANDLE
    void *m_hash = nullptr;      // BCRYPT_HASH_HANDLE
};
