/*
 * Win32 version of the durable replace and move. writeFileDurablyWin32 optionally builds an
 * owner-only security descriptor first. It then creates a uniquely named temporary file beside the
 * target, writes and flushes it, closes it and moves it over the target with write-through. If any
 * step fails, the temporary file is deleted. moveFileDurablyWin32 flushes an existing file the
 * same way before moving it. Every failure throws std::runtime_error with a UTF-8 message naming
 * the step.
 */
#include "core/durable_file_win32.h"

#include "core/win32_text_win32.h"
#include "core/windows_headers_win32.h"

#include <memory>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const char *step, const std::wstring &path, DWORD error)
{
    throw std::runtime_error("Could not save " + utf8FromWide(path) + " (" + step + "): " + windowsErrorText(error));
}

// A protected DACL that grants the current user full access and inherits nothing from the folder.
class OwnerOnlySecurity
{
public:
    explicit OwnerOnlySecurity(const std::wstring &path)
    {
        HANDLE rawToken = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken))
            fail("read the user", path, GetLastError());
        const UniqueHandle token(rawToken);
        DWORD size = 0;
        // This first call only asks for the needed buffer size; it is expected to fail.
        GetTokenInformation(rawToken, TokenUser, nullptr, 0, &size);
        m_user = std::make_unique<unsigned char[]>(size);
        if (!GetTokenInformation(rawToken, TokenUser, m_user.get(), size, &size))
            fail("read the user", path, GetLastError());
        PSID sid = reinterpret_cast<TOKEN_USER *>(m_user.get())->User.Sid;

        // An ACL header plus one access-allowed ACE whose final DWORD is replaced by the SID
        // itself.
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
        m_acl = std::make_unique<unsigned char[]>(aclSize);
        auto *acl = reinterpret_cast<PACL>(m_acl.get());
        // SE_DACL_PROTECTED keeps the folder's inheritable entries off the file, so the single ACE
        // for the current user is its whole DACL.
        if (!InitializeAcl(acl, aclSize, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid)
            || !InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION)
            || !SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE)
            || !SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            fail("restrict access", path, GetLastError());
        m_attributes.nLength = sizeof(m_attributes);
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_attributes.bInheritHandle = FALSE;
    }
    // The descriptor points into m_acl and the SID into m_user, so a copy would point into the
    // original's buffers; copying is therefore deleted.
    OwnerOnlySecurity(const OwnerOnlySecurity &) = delete;
    OwnerOnlySecurity &operator=(const OwnerOnlySecurity &) = delete;

    SECURITY_ATTRIBUTES *attributes() { return &m_attributes; }

private:
    std::unique_ptr<unsigned char[]> m_user;
    std::unique_ptr<unsigned char[]> m_acl;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
};

UniqueHandle createTemporary(const std::wstring &path, SECURITY_ATTRIBUTES *security, std::wstring &tempPath)
{
    // Names look like "a.json.tmp-4242-987654-0": the process id, the tick count and then the
    // attempt number.
    const std::wstring stem =
        path + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) + L"-";
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath = stem + std::to_wstring(attempt);
        HANDLE handle =
            CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return UniqueHandle(handle);
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            fail("create a temporary file", path, error);
    }
    fail("create a temporary file", path, ERROR_FILE_EXISTS);
}

void writeAll(HANDLE file, const std::string &bytes, const std::wstring &path)
{
    const char *data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // WriteFile takes a DWORD count, so at most 2^30 bytes go per call.
        const DWORD chunk = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr))
            fail("write", path, GetLastError());
        // A write that stores nothing would loop forever, so it is reported as a write fault.
        if (written == 0)
            fail("write", path, ERROR_WRITE_FAULT);
        data += written;
        left -= written;
    }
}

} // namespace

void writeFileDurablyWin32(const std::wstring &path, const std::string &bytes, bool ownerOnly)
{
    std::unique_ptr<OwnerOnlySecurity> security;
    if (ownerOnly)
        security = std::make_unique<OwnerOnlySecurity>(path);

    std::wstring tempPath;
    UniqueHandle file = createTemporary(path, security ? security->attributes() : nullptr, tempPath);
    try {
        writeAll(file.get(), bytes, path);
        if (!FlushFileBuffers(file.get()))
            fail("flush", path, GetLastError());
        // The handle is closed before the move because the temporary file was opened without
        // sharing.
        file.reset();
        if (!MoveFileExW(tempPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            fail("replace", path, GetLastError());
    } catch (...) {
        file.reset();
        DeleteFileW(tempPath.c_str());
        throw;
    }
}

void moveFileDurablyWin32(const std::wstring &source, const std::wstring &target)
{
    // FlushFileBuffers needs a handle with write access, even though nothing is written here.
    HANDLE handle =
        CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        fail("open", source, GetLastError());
    UniqueHandle file(handle);
    if (!FlushFileBuffers(file.get()))
        fail("flush", source, GetLastError());
    file.reset();
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail("replace", target, GetLastError());
}
