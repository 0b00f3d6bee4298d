// Unit test of the host program's Qt-free Windows parts: console rules, window placement by DPI,
// title-bar theme from the registry, the host's window messages and the arguments handed on.
// Plain C++: built by scripts/check_win32.sh with MinGW and run under Wine.

#include "command_line_win32.h"
#include "console_win32.h"
#include "title_bar_theme_win32.h"
#include "window_placement_win32.h"
#include "win32_test.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

using win32test::check;

namespace {

// Joins the strings as ['a', 'b'] so a failed check shows every argument, with empty ones visible
// as ''; for example {"ok", ""} gives "['ok', '']".
std::string describe(const std::vector<std::string> &values)
{
    std::string text;
    for (const std::string &value : values)
        text += (text.empty() ? "" : ", ") + ("'" + value + "'");
    return "[" + text + "]";
}

// Formats a rectangle the way the check messages write it, for example "(15, 15) 2100 x 1350".
std::string describe(const WindowRect &rect)
{
    return "(" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ") " + std::to_string(rect.width) + " x "
        + std::to_string(rect.height);
}

// True only inside the throw-away Wine prefix of scripts/check_win32.sh: the cases that write
// the user's own settings (theme key, screen DPI) never run on a real Windows account.
bool inScratchWinePrefix()
{
    // Only Wine's ntdll exports wine_get_version, so finding that export tells Wine from Windows.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    // Both conditions must hold: the process runs under Wine, and the variable is set to exactly
    // "1".
    wchar_t marker[8] = {};
    return wine && GetEnvironmentVariableW(L"TAVELO_WIN32_SCRATCH_PREFIX", marker, 8) > 0
        && std::wcscmp(marker, L"1") == 0;
}

// ---- console rules ----

struct ConsoleCase
{
    const char *name;
    // Each flag below is what one of the case's ConsoleSystem functions returns: attach, debugger
    // check, allocation, whether output or error is already connected (redirected), and whether
    // reopening standard error succeeds.
    bool parentConsole;
    bool debugger;
    bool allocationWorks;
    bool outputConnected;
    bool errorConnected;
    bool errorReopens;
    ConsoleOutcome outcome;
    std::vector<std::string> calls; // after the attach attempt
};

void consoleRules()
{
    // The expected call lists fix the order setUpConsole must keep. With a parent console, the
    // debugger is not asked and only unconnected streams are reopened. With a newly allocated
    // console, both streams are reopened even when connected. If standard error fails to reopen,
    // output is duplicated as error.
    const std::vector<ConsoleCase> cases = {
        {"from a command prompt",
         true,
         false,
         true,
         false,
         false,
         true,
         ConsoleOutcome::parentConsole,
         {"reopen output", "reopen error", "resync"}},
        {"from a command prompt with both streams redirected",
         true,
         false,
         true,
         true,
         true,
         true,
         ConsoleOutcome::parentConsole,
         {"resync"}},
        {"from a command prompt with only standard error redirected",
         true,
         false,
         true,
         false,
         true,
         true,
         ConsoleOutcome::parentConsole,
         {"reopen output", "resync"}},
        {"from the desktop", false, false, true, false, false, true, ConsoleOutcome::none, {"debugger?"}},
        {"under a debugger without a console",
         false,
         true,
         true,
         true,
         true,
         true,
         ConsoleOutcome::newConsole,
         {"debugger?", "allocate", "reopen output", "reopen error", "resync"}},
        {"under a debugger, standard error cannot be reopened",
         false,
         true,
         true,
         false,
         false,
         false,
         ConsoleOutcome::newConsole,
         {"debugger?", "allocate", "reopen output", "reopen error", "duplicate output as error", "resync"}},
        {"under a debugger, no console can be opened",
         false,
         true,
         false,
         false,
         false,
         true,
         ConsoleOutcome::none,
         {"debugger?", "allocate"}},
    };
    // Each case gets a fresh call log and a fresh ConsoleSystem, so nothing from one case carries
    // into the next.
    for (const ConsoleCase &c : cases) {
        std::vector<std::string> calls;
        // Gives the word used in the logged calls, for example "reopen output".
        const auto name = [](StandardStream stream) {
            return std::string(stream == StandardStream::output ? "output" : "error");
        };
        ConsoleSystem system;
        system.attachToParentConsole = [&] { return c.parentConsole; };
        system.debuggerPresent = [&] {
            calls.push_back("debugger?");
            return c.debugger;
        };
        system.allocateConsole = [&] {
            calls.push_back("allocate");
            return c.allocationWorks;
        };
        // This is a query only, so it is not logged; the lists record only calls with an effect.
        system.streamConnected = [&](StandardStream stream) {
            return stream == StandardStream::output ? c.outputConnected : c.errorConnected;
        };
        system.reopenOnConsole = [&](StandardStream stream) {
            calls.push_back("reopen " + name(stream));
            // Reopening standard output always succeeds here, so errorReopens alone drives the
            // fallback case.
            return stream == StandardStream::output || c.errorReopens;
        };
        system.duplicateStandardOutput = [&](StandardStream stream) {
            calls.push_back("duplicate output as " + name(stream));
        };
        system.resynchroniseStreams = [&] { calls.push_back("resync"); };

        // setUpConsole reaches the system only through these functions, so the log is the exact
        // sequence of its effects.
        const ConsoleOutcome outcome = setUpConsole(system);
        check(outcome == c.outcome, std::string(c.name) + ": outcome");
        // The actual log goes into the message, so a mismatch shows the order that was produced.
        check(calls == c.calls, std::string(c.name) + ": calls " + describe(calls));
    }
}

// ---- window placement ----

void dpiScaling()
{
    struct Case
    {
        unsigned dpi;
        WindowRect expected;
    };
    // Each value is scaled by dpi / 96 with the fraction dropped. For example, at 168 DPI the
    // origin is 10 * 168 / 96 = 17.5, cut to 17, and the height is 900 * 168 / 96 = 1575.
    const Case cases[] = {
        {96, {10, 10, 1400, 900}},   {120, {12, 12, 1750, 1125}}, // 125 %: 12.5 is cut to 12
        {144, {15, 15, 2100, 1350}},                              // 150 %
        {168, {17, 17, 2450, 1575}},                              // 175 %
        {192, {20, 20, 2800, 1800}},                              // 200 %
        {0, {10, 10, 1400, 900}},                                 // unknown DPI counts as 96
    };
    for (const Case &c : cases) {
        // The 96 and 0 cases show kMainWindowLogicalRect is (10, 10) 1400 x 900 at 96 DPI.
        const WindowRect rect = scaledWindowRect(kMainWindowLogicalRect, c.dpi);
        check(rect == c.expected,
              "at " + std::to_string(c.dpi) + " DPI the window is " + describe(c.expected) + ", not " + describe(rect));
    }
}

// Runs this program again with --report-main-window-rect and reads the rectangle it prints.
std::optional<WindowRect> mainWindowRectOfChild()
{
    wchar_t path[MAX_PATH];
    // The child is this same test program, so its main takes the --report-main-window-rect branch.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The path is quoted so that spaces in it do not split the command line.
    std::wstring commandLine = L"\"" + std::wstring(path) + L"\" --report-main-window-rect";
    // The pipe handles are made inheritable so the child can receive the write end.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return std::nullopt;
    // Only the write end goes to the child; the read end stays with this process.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    // The child shares this process's standard error, so its messages still appear.
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // This process's copy of the write end is closed at once, so ReadFile reports the end of data
    // when the child exits. Left open, the read loop would wait forever. It is also closed when
    // the start failed.
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char buffer[256];
        DWORD read = 0;
        // Reads until ReadFile fails or returns zero bytes, which happens once the child's end is
        // closed.
        while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
            output.append(buffer, read);
        // Waits only after the pipe is drained, so a child blocked on a full pipe cannot stall
        // this wait.
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(readEnd);
    WindowRect rect;
    // Expects four integers as printed by main, for example "15 15 2100 1350". Any other output,
    // including none when the child did not start, gives no value.
    if (std::sscanf(output.c_str(), "%d %d %d %d", &rect.x, &rect.y, &rect.width, &rect.height) != 4)
        return std::nullopt;
    return rect;
}

// Sets the user's LogPixels value, or deletes it when given no value. Returns whether the registry
// call succeeded.
bool setScreenDpi(std::optional<DWORD> dpi)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr)
        != ERROR_SUCCESS)
        return false;
    // &*dpi points at the DWORD held in the optional: 4 bytes, stored as REG_DWORD.
    const LSTATUS status = dpi
        ? RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&*dpi), sizeof(DWORD))
        : RegDeleteValueW(key, L"LogPixels");
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// The whole path: the monitor's DPI as the system reports it, then the scaled rectangle. Wine
// takes the screen DPI from the registry when a process starts, hence the child process.
void mainWindowOnScaledScreen()
{
    // Skipped elsewhere because it changes the account's screen DPI.
    if (!inScratchWinePrefix()) {
        std::cout << "SKIP: main window at 144 DPI (needs the scratch Wine prefix of scripts/check_win32.sh)\n";
        return;
    }
    check(setScreenDpi(144), "the screen DPI can be set to 144");
    const std::optional<WindowRect> rect = mainWindowRectOfChild();
    // The value is removed as soon as the child has read it, before any check runs.
    setScreenDpi(std::nullopt);
    check(rect.has_value(), "the child process reports the main window's rectangle");
    if (rect)
        check(*rect == (WindowRect{15, 15, 2100, 1350}),
              "on a 144 DPI screen the main window is (15, 15) 2100 x 1350, not " + describe(*rect));
}

// ---- title-bar theme ----

const std::wstring &scratchThemeKey()
{
    // The process ID in the path keeps simultaneous runs apart. Being static, the key is built
    // once and is the same on every call.
    static const std::wstring key =
        L"Software\\Tavelo tests\\" + std::to_wstring(GetCurrentProcessId()) + L"\\Personalize";
    return key;
}

// Creates the scratch key, with the value when a type is given (REG_NONE: the key alone).
void writeThemeValue(DWORD type, const std::vector<unsigned char> &data)
{
    HKEY key = nullptr;
    // Creating the key even without a value is what the "value missing" case needs: the key exists
    // but holds nothing.
    RegCreateKeyExW(HKEY_CURRENT_USER, scratchThemeKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (type != REG_NONE)
        RegSetValueExW(key, kAppsUseLightThemeValue, 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
}

void removeScratchKeys()
{
    // Deletes this process's tree first, then the shared parent. RegDeleteKeyW removes the parent
    // only if it is empty, so another run's keys survive.
    const std::wstring root = L"Software\\Tavelo tests\\" + std::to_wstring(GetCurrentProcessId());
    RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Tavelo tests");
}

void themeValueFromRegistry()
{
    struct Case
    {
        const char *name;
        DWORD type; // REG_NONE: the key without the value
        std::vector<unsigned char> data;
        std::optional<DWORD> expected;
    };
    // Only a REG_DWORD of exactly 4 bytes yields a value. The bytes are little-endian, so {2, 0,
    // 0, 0} reads as 2. Any other type or size gives none, even when all bytes are zero.
    const std::vector<Case> cases = {
        {"value missing", REG_NONE, {}, std::nullopt},
        {"0 (dark)", REG_DWORD, {0, 0, 0, 0}, 0},
        {"1 (light)", REG_DWORD, {1, 0, 0, 0}, 1},
        {"2", REG_DWORD, {2, 0, 0, 0}, 2},
        {"a text", REG_SZ, {'0', 0, 0, 0}, std::nullopt},
        {"4 bytes of binary", REG_BINARY, {0, 0, 0, 0}, std::nullopt},
        {"a QWORD", REG_QWORD, {0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {"a DWORD of 2 bytes", REG_DWORD, {0, 0}, std::nullopt},
        {"a DWORD of 8 bytes", REG_DWORD, {0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {"an empty DWORD", REG_DWORD, {}, std::nullopt},
    };

    // Runs before any key exists, which differs from the first case, where the key exists without
    // the value.
    check(!readAppsUseLightTheme(HKEY_CURRENT_USER, scratchThemeKey().c_str()).has_value(), "key missing: no value");
    for (const Case &c : cases) {
        // Each case starts from a removed key, so a value from the previous case cannot leak in.
        removeScratchKeys();
        writeThemeValue(c.type, c.data);
        const std::optional<DWORD> value = readAppsUseLightTheme(HKEY_CURRENT_USER, scratchThemeKey().c_str());
        check(value == c.expected, std::string("theme value ") + c.name);
    }
    removeScratchKeys();

    // The real key, read with the defaults, in the throw-away prefix only.
    if (inScratchWinePrefix()) {
        // Writes 0 to the real kPersonalizeKey, so the overload with no arguments can be seen
        // reading the current user's value.
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        const DWORD dark = 0;
        RegSetValueExW(key, kAppsUseLightThemeValue, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dark), sizeof dark);
        RegCloseKey(key);
        check(readAppsUseLightTheme() == std::optional<DWORD>(0), "the current user's AppsUseLightTheme is read");
        // RegDeleteTreeW empties the key; RegDeleteKeyW then removes the key itself.
        RegDeleteTreeW(HKEY_CURRENT_USER, kPersonalizeKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, kPersonalizeKey);
    } else {
        std::cout << "SKIP: the current user's theme key (needs the scratch Wine prefix of scripts/check_win32.sh)\n";
    }
}

struct AttributeCall
{
    // One recorded call to the attribute setter, with a BOOL-sized value copied out.
    HWND window;
    DWORD attribute;
    DWORD size;
    BOOL value;
};
// Filled by recordAttribute and cleared before each title-bar case.
std::vector<AttributeCall> g_attributeCalls;

// Passed to applyTitleBarTheme in place of the system's attribute setter. It logs each call and
// reports success.
HRESULT WINAPI recordAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    // -1 stays when the size is not a BOOL's, so a wrong size also fails the value check.
    BOOL flag = -1;
    if (size == sizeof flag)
        std::memcpy(&flag, value, sizeof flag);
    g_attributeCalls.push_back({window, attribute, size, flag});
    return S_OK;
}

void titleBarTheme()
{
    // The handle is only compared against, never handed to the system.
    HWND const window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));
    struct Case
    {
        const char *name;
        std::optional<DWORD> value;
        TitleBarTheme theme;
    };
    // Only 0 gives dark; 1 and 2 both give light, and an unreadable value sets nothing at all.
    const Case cases[] = {
        {"unreadable value", std::nullopt, TitleBarTheme::unchanged},
        {"0", 0, TitleBarTheme::dark},
        {"1", 1, TitleBarTheme::light},
        {"2", 2, TitleBarTheme::light},
    };
    for (const Case &c : cases) {
        g_attributeCalls.clear();
        const TitleBarTheme theme = applyTitleBarTheme(window, c.value, &recordAttribute);
        const std::string label = std::string("theme value ") + c.name + ": ";
        check(theme == c.theme, label + "theme");
        if (c.theme == TitleBarTheme::unchanged) {
            check(g_attributeCalls.empty(), label + "the title bar is left alone");
            continue;
        }
        check(g_attributeCalls.size() == 1, label + "one attribute set");
        // Stops when the count is wrong, so front() is never read from an empty log.
        if (g_attributeCalls.size() != 1)
            continue;
        const AttributeCall &call = g_attributeCalls.front();
        check(call.window == window, label + "on the main window");
        check(call.attribute == 20, label + "immersive dark mode attribute (20)");
        check(call.size == 4, label + "a 4-byte boolean");
        // TRUE asks for a dark title bar and FALSE for a light one.
        check(call.value == (c.theme == TitleBarTheme::dark ? TRUE : FALSE), label + "dark only for 0");
    }
}

void hostMessages()
{
    struct Case
    {
        const char *name;
        UINT message;
        const wchar_t *area;
        HostMessageAction action;
    };
    // Only WM_SETTINGCHANGE looks at lParam, a wide string naming the changed area.
    // "ImmersiveColorSet" alone leads to a theme update.
    const Case cases[] = {
        {"font change", WM_FONTCHANGE, nullptr, HostMessageAction::reloadFonts},
        {"colour scheme change", WM_DWMCOLORIZATIONCOLORCHANGED, nullptr, HostMessageAction::applyTitleBarTheme},
        {"light or dark app mode switched", WM_SETTINGCHANGE, L"ImmersiveColorSet",
         HostMessageAction::applyTitleBarTheme},
        {"another setting", WM_SETTINGCHANGE, L"Policy", HostMessageAction::none},
        {"a setting change without an area", WM_SETTINGCHANGE, nullptr, HostMessageAction::none},
        {"a resize", WM_SIZE, nullptr, HostMessageAction::none},
    };
    for (const Case &c : cases)
        check(hostMessageAction(c.message, 0, reinterpret_cast<LPARAM>(c.area)) == c.action, c.name);
}

// ---- arguments handed on ----

void commandLineArguments()
{
    // 0xD800 is a high surrogate followed by 'x' rather than a low one, and the final 0xDC00 has
    // no high one before it. Each empties its whole argument, giving {"ok", "", "next", ""}.
    std::wstring unpaired = L"tavelo.exe ok ";
    unpaired += static_cast<wchar_t>(0xD800);
    unpaired += L"x next ";
    unpaired += static_cast<wchar_t>(0xDC00);
    // A low surrogate before a high one is not a valid pair, so the single argument comes out
    // empty.
    std::wstring reversedPair = L"tavelo.exe ";
    reversedPair += static_cast<wchar_t>(0xDE00);
    reversedPair += static_cast<wchar_t>(0xD83D);

    struct Case
    {
        const char *name;
        std::wstring commandLine;
        std::vector<std::string> expected;
    };
    // The program name is dropped and the rest are converted to UTF-8. A command line that is
    // empty, or holds only the program, gives no arguments.
    const std::vector<Case> cases = {
        {"the program alone", L"tavelo.exe", {}},
        {"an empty command line", L"", {}},
        {"a quoted program path and two arguments",
         L"\"C:\\Program Files\\Tavelo\\tavelo.exe\" --flag value",
         {"--flag", "value"}},
        {"quotes and escaped quotes", L"tavelo.exe \"two words\" a\\\"b", {"two words", "a\"b"}},
        {"accents and Arabic",
         L"tavelo.exe caf\u00e9 \u0645\u0631\u062d\u0628\u0627",
         {"caf\xc3\xa9", "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7"}},
        {"a surrogate pair", L"tavelo.exe \U0001F600", {"\xf0\x9f\x98\x80"}},
        {"unpaired surrogates become empty arguments", unpaired, {"ok", "", "next", ""}},
        {"a pair in the wrong order", reversedPair, {""}},
    };
    for (const Case &c : cases) {
        const std::vector<std::string> arguments = entryArguments(c.commandLine.c_str());
        check(arguments == c.expected, std::string(c.name) + ": " + describe(arguments));
    }

    // 40000 characters is over the limit: the argument is cut to kMaxArgumentLength rather than
    // rejected.
    const std::vector<std::string> longOne = entryArguments((L"tavelo.exe " + std::wstring(40000, L'a')).c_str());
    check(longOne.size() == 1 && longOne.front() == std::string(kMaxArgumentLength, 'a'),
          "an argument is read up to 32767 characters");
}

} // namespace

// With --report-main-window-rect, the program prints the main window rectangle for the parent test
// and exits. Otherwise it runs every test in the order listed.
int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--report-main-window-rect") == 0) {
        // Runs in the child, which took the screen DPI from the registry when it started.
        const WindowRect rect = mainWindowRect();
        std::printf("%d %d %d %d\n", rect.x, rect.y, rect.width, rect.height);
        return 0;
    }
    return win32test::run("desktop host", consoleRules, dpiScaling, mainWindowOnScaledScreen, themeValueFromRegistry,
                          titleBarTheme, hostMessages, commandLineArguments);
}
