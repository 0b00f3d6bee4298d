// Unit test of the Qt-free Windows secure store (DPAPI-protected file) and the durable file
// replacement. Plain C++: built by scripts/check_win32.sh with MinGW and run under Wine.

#include "core/dpapi_store_win32.h"
#include "core/durable_file_win32.h"

#include "win32_check.h"

#include <windows.h>

#include <iostream>
#include <stdexcept>
#include <string>

namespace {

using win32check::check;
using win32check::overwriteFile;
using win32check::readFile;

// The first write creates the file; the second replaces it in place.
void durableReplace(const std::wstring &folder)
{
    const std::wstring path = folder + L"\\queue.json";
    writeFileDurablyWin32(path, "[1]");
    check(readFile(path) == "[1]", "the first write creates the file");
    // The explicit length of 10 keeps the embedded NUL and "tail", which a C string would cut off.
    writeFileDurablyWin32(path, std::string("[1,2]\0tail", 10), true);
    check(readFile(path) == std::string("[1,2]\0tail", 10), "a replacement holds the new bytes exactly");

    // A target that is a folder cannot be replaced: the call fails and leaves nothing behind.
    const std::wstring blocked = folder + L"\\blocked";
    // A folder at the target path makes the replacement fail.
    CreateDirectoryW(blocked.c_str(), nullptr);
    bool failed = false;
    try {
        writeFileDurablyWin32(blocked, "x");
    } catch (const std::runtime_error &) {
        failed = true;
    }
    check(failed, "replacing a folder fails");
    WIN32_FIND_DATAW found;
    // Any file matching *.tmp* in the folder counts as a leftover from the failed write.
    const HANDLE search = FindFirstFileW((folder + L"\\*.tmp*").c_str(), &found);
    check(search == INVALID_HANDLE_VALUE, "no temporary file is left after a failure");
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

void protectedStore(const std::wstring &folder)
{
    const std::wstring path = folder + L"\\secure_store.dat";
    DpapiFileStore store(path);
    // The file does not exist yet, so the store starts with no keys.
    check(!store.read("waiter_api_token").has_value(), "an absent key reads as nothing");

    const std::string token = "secret-token-\xc3\xa9";
    store.write("waiter_api_token", token);
    const std::string large(200000, 'q'); // far above the Credential Manager's limit
    store.write("waiter_print_queue", large);
    // A new DpapiFileStore on the same path reads the file, so the values must have reached disk,
    // not just memory.
    check(DpapiFileStore(path).read("waiter_api_token") == token, "a value reads back from a new store");
    check(DpapiFileStore(path).read("waiter_print_queue") == large, "a large value reads back whole");
    // Searches the raw file bytes for the token's plain prefix.
    check(readFile(path).find("secret-token") == std::string::npos, "the value is not stored in the clear");

    store.write("waiter_api_token", "second");
    check(store.read("waiter_api_token") == std::string("second"), "a write replaces the value");
    store.remove("waiter_api_token");
    // Removing a key that was never written must leave the store as it was.
    store.remove("never_written");
    check(!store.read("waiter_api_token").has_value(), "a removed key reads as nothing");
    check(store.read("waiter_print_queue") == large, "removing one key keeps the others");

    // The damaged file reads as nothing rather than throwing. The older store object then writes a
    // fresh file.
    overwriteFile(path, "not a store file");
    check(!DpapiFileStore(path).read("waiter_print_queue").has_value(), "a damaged file reads as empty");
    store.write("waiter_locale", "ar");
    check(store.read("waiter_locale") == std::string("ar"), "a write replaces a damaged file");
}

} // namespace

int main()
{
    // Both tests share one scratch folder, and durableReplace runs first.
    return win32check::runChecks("secure files", [] {
        const std::wstring folder = win32check::scratchFolder(L"win32-test");
        durableReplace(folder);
        protectedStore(folder);
    });
}
