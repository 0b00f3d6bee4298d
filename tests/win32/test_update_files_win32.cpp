// Unit test of the Qt-free Windows pieces of updates: SHA-256 through CNG (the FIPS 180-4
// example messages, data in pieces, a hash object used again after a result) and the durable
// move of a finished download over its artifact. Plain C++: built by scripts/check_win32.sh
// with MinGW and run under Wine.

#include "core/durable_file_win32.h"
#include "update/sha256_cng_win32.h"

#include "win32_check.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

using win32check::check;
using win32check::overwriteFile;
using win32check::readFile;

// Writes each of the 32 bytes as two lower-case hex digits, giving the 64-character form that the
// expected digests below are written in.
std::string hex(const std::array<unsigned char, 32> &digest)
{
    std::string text;
    char pair[3];
    for (const unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// Feeds the message to a single hash object in pieces of at most piece bytes, with std::min
// cutting the last piece short. An empty message makes no update at all, so finish then runs on an
// untouched hash.
std::string digestOf(const std::string &message, std::size_t piece)
{
    CngSha256 hash;
    // Example: a million bytes in pieces of 997 make 1003 full updates (999991 bytes) and a last
    // update of 9 bytes.
    for (std::size_t at = 0; at < message.size(); at += piece)
        hash.update(message.data() + at, std::min(piece, message.size() - at));
    return hex(hash.finish());
}

void knownDigests()
{
    struct Case
    {
        std::string message;
        const char *digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case &c : cases) {
        // The piece is one byte longer than the message, so each non-empty message goes in a
        // single update.
        check(digestOf(c.message, c.message.size() + 1) == c.digest,
              "digest of a message of " + std::to_string(c.message.size()) + " bytes");
        // Only the million-byte message is longer than 997 bytes, so it alone is split; the
        // shorter messages take the single-update path again.
        check(digestOf(c.message, 997) == c.digest,
              "digest in pieces of " + std::to_string(c.message.size()) + " bytes");
    }
    // A result starts the hash over.
    CngSha256 reused;
    // Discarding the digest of other data shows that finish leaves nothing of earlier input in the
    // next result.
    reused.update("unrelated", 9);
    (void)reused.finish();
    reused.update("abc", 3);
    check(hex(reused.finish()) == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
          "hash used again");
}

void movesOverTheArtifact()
{
    const std::wstring folder = win32check::scratchFolder(L"update-test");
    const std::wstring partial = folder + L"\\tavelo-1.0.exe.part";
    const std::wstring artifact = folder + L"\\tavelo-1.0.exe";
    overwriteFile(artifact, "old");
    overwriteFile(partial, "new release");
    moveFileDurablyWin32(partial, artifact);
    check(readFile(artifact) == "new release", "the artifact holds the moved file");
    check(GetFileAttributesW(partial.c_str()) == INVALID_FILE_ATTRIBUTES, "the partial file is gone");

    bool failed = false;
    try {
        // The first move took the partial file away, so this call has no source and is expected to
        // throw std::runtime_error without touching the artifact.
        moveFileDurablyWin32(partial, artifact);
    } catch (const std::runtime_error &) {
        failed = true;
    }
    check(failed, "moving a missing file fails");
    check(readFile(artifact) == "new release", "a failed move leaves the artifact");
    // The artifact is deleted first because RemoveDirectoryW only removes an empty folder.
    DeleteFileW(artifact.c_str());
    RemoveDirectoryW(folder.c_str());
}

} // namespace

int main()
{
    return win32check::runChecks("update files", [] {
        knownDigests();
        movesOverTheArtifact();
    });
}
