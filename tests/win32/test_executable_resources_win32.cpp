// Unit test of the resources compiled into tavelo.exe: version resource, icon group 101 and the
// manifest. scripts/check_win32.sh links this test with the same generated resource script as the
// executable and passes the build's version text as TAVELO_EXPECTED_VERSION_TEXT.
// Plain C++: built with MinGW and run under Wine.

#include "core/windows_headers_win32.h"
#include "win32_test.h"

#include <cstdio>
#include <string>
#include <vector>

#ifndef TAVELO_EXPECTED_VERSION_TEXT
#error "Build with -DTAVELO_EXPECTED_VERSION_TEXT=\"version+build\""
#endif

using win32test::check;

namespace {

// Joining with L"" turns the macro's narrow string literal into a wide one.
const std::wstring kVersionText = L"" TAVELO_EXPECTED_VERSION_TEXT;

// Reads this test's own version resource, built from the executable's resource script. The vector
// is empty when there is no resource or the read fails.
std::vector<unsigned char> ownVersionInfo()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<unsigned char> info(size);
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, info.data()))
        info.clear();
    return info;
}

// Returns "(missing)" rather than an empty string, so a failed check prints a readable value.
std::wstring versionString(std::vector<unsigned char> &info, const std::wstring &name)
{
    void *value = nullptr;
    UINT length = 0;
    const std::wstring query = L"\\StringFileInfo\\040904b0\\" + name;
    if (info.empty() || !VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0)
        return L"(missing)";
    // The length can include the terminator, so trailing NULs are stripped before comparing.
    std::wstring text(static_cast<const wchar_t *>(value), length);
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// Copies each wide character into one char, which is enough for the plain ASCII text in these
// messages.
std::string narrow(const std::wstring &text)
{
    return std::string(text.begin(), text.end());
}

void versionResource()
{
    std::vector<unsigned char> info = ownVersionInfo();
    check(!info.empty(), "the executable has a version resource");
    if (info.empty())
        return;

    // "0.3.86+93" gives parts {0, 3, 86, 93}.
    unsigned parts[4] = {};
    check(std::swscanf(kVersionText.c_str(), L"%u.%u.%u+%u", &parts[0], &parts[1], &parts[2], &parts[3]) == 4,
          "the version text reads version+build");
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    check(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) && fixed != nullptr,
          "fixed file information");
    if (fixed != nullptr) {
        // MAKELONG takes the low word first. For 0.3.86+93, MS is 0x00000003 and LS is 0x0056005D
        // (86 and 93).
        const DWORD high = MAKELONG(parts[1], parts[0]);
        const DWORD low = MAKELONG(parts[3], parts[2]);
        check(fixed->dwFileVersionMS == high && fixed->dwFileVersionLS == low,
              "fixed file version is version.build (0.3.86.93 for 0.3.86+93)");
        check(fixed->dwProductVersionMS == high && fixed->dwProductVersionLS == low, "fixed product version");
    }

    struct Entry
    {
        const wchar_t *name;
        std::wstring expected;
    };
    // The string versions keep the full version+build text, unlike the four fixed numbers.
    const Entry entries[] = {
        {L"FileVersion", kVersionText},  {L"ProductVersion", kVersionText}, {L"ProductName", L"Tavelo"},
        {L"FileDescription", L"Tavelo"}, {L"InternalName", L"tavelo"},      {L"OriginalFilename", L"tavelo.exe"},
        {L"CompanyName", L"mirendal"},
    };
    for (const Entry &entry : entries) {
        const std::wstring value = versionString(info, entry.name);
        check(value == entry.expected,
              narrow(entry.name) + " is '" + narrow(entry.expected) + "', not '" + narrow(value) + "'");
    }
}

void iconGroup()
{
    const HMODULE self = GetModuleHandleW(nullptr);
    check(FindResourceW(self, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14 /* RT_GROUP_ICON */)) != nullptr,
          "icon group resource 101 exists");
    // Each icon that loads is freed again with DestroyIcon.
    for (const int size : {16, 32, 48, 256}) {
        const HANDLE icon = LoadImageW(self, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0);
        check(icon != nullptr, "icon 101 loads at " + std::to_string(size) + " pixels");
        if (icon)
            DestroyIcon(static_cast<HICON>(icon));
    }
}

void manifest()
{
    const HMODULE self = GetModuleHandleW(nullptr);
    // The executable's own manifest is resource 1 of type 24.
    const HRSRC resource = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24 /* RT_MANIFEST */));
    check(resource != nullptr, "the manifest is embedded as resource 1");
    if (resource == nullptr)
        return;
    const HGLOBAL loaded = LoadResource(self, resource);
    const auto *bytes = static_cast<const char *>(LockResource(loaded));
    // The resource has no terminator, so SizeofResource bounds the string.
    const std::string text(bytes, SizeofResource(self, resource));

    unsigned parts[4] = {};
    std::swscanf(kVersionText.c_str(), L"%u.%u.%u+%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    const std::string dotted = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "."
        + std::to_string(parts[2]) + "." + std::to_string(parts[3]);
    const std::string expected[] = {
        "level=\"asInvoker\"",
        ">PerMonitorV2</dpiAwareness>",
        ">true/pm</dpiAware>",
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", // Windows 10 and 11
        "version=\"" + dotted + "\"",
    };
    for (const std::string &part : expected)
        check(text.find(part) != std::string::npos, "the manifest holds " + part);
    // Elevation would appear as either of these levels; asInvoker is checked above.
    check(text.find("requireAdministrator") == std::string::npos && text.find("highestAvailable") == std::string::npos,
          "the manifest asks for no elevation");
}

} // namespace

int main()
{
    return win32test::run("executable resources", versionResource, iconGroup, manifest);
}
