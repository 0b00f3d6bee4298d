/*
 * Wraps the Windows CNG SHA-256 provider: the constructor opens the algorithm and one hash object,
 * update feeds bytes, and finish returns the 32-byte digest and swaps in a fresh hash object. Each
 * failing call throws std::runtime_error naming its step.
 */
#include "update/sha256_cng_win32.h"

#include "core/windows_headers_win32.h"

#include <bcrypt.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace {

void check(NTSTATUS status, const char *step)
{
    // NTSTATUS values below zero are errors; success and informational codes pass.
    if (status < 0)
        throw std::runtime_error(std::string("SHA-256 (CNG) failed at ") + step);
}

} // namespace

CngSha256::CngSha256()
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    check(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0), "open provider");
    m_algorithm = algorithm;
    try {
        createHash();
    } catch (...) {
        BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(m_algorithm), 0);
        throw;
    }
}

CngSha256::~CngSha256()
{
    if (m_hash)
        BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(m_hash));
    BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(m_algorithm), 0);
}

void CngSha256::createHash()
{
    BCRYPT_HASH_HANDLE hash = nullptr;
    // Since Windows 7 the provider allocates the hash object itself.
    check(BCryptCreateHash(static_cast<BCRYPT_ALG_HANDLE>(m_algorithm), &hash, nullptr, 0, nullptr, 0, 0),
          "create hash");
    m_hash = hash;
}

void CngSha256::update(const void *data, std::size_t length)
{
    auto *bytes = static_cast<const unsigned char *>(data);
    while (length > 0) {
        // The length parameter is a ULONG: feed very large buffers in pieces.
        const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(length, ULONG_MAX / 2));
        check(BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(m_hash), const_cast<PUCHAR>(bytes), piece, 0),
              "hash data");
        bytes += piece;
        length -= piece;
    }
}

std::array<unsigned char, 32> CngSha256::finish()
{
    std::array<unsigned char, 32> digest{};
    check(
        BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(m_hash), digest.data(), static_cast<ULONG>(digest.size()), 0),
        "finish");
    // A finished CNG hash object cannot take more data: start a fresh one.
    BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(m_hash));
    // Null first, so a throw from createHash() leaves no destroyed handle for the destructor to
    // destroy again.
    m_hash = nullptr;
    createHash();
    return digest;
}
