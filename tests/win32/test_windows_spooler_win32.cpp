// Unit test of the Qt-free winspool printing path, with scripted spooler functions.
// Plain C++: built by scripts/check_win32.sh with MinGW and run under Wine.

#include "printing/windows_spooler_win32.h"
#include "win32_check.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using win32check::check;

// Joins the values for failure messages; if constexpr picks the branch at compile time, so
// std::to_string is never instantiated for strings.
template <typename T>
std::string describe(const std::vector<T> &values)
{
    std::string text;
    for (const auto &value : values) {
        if (!text.empty())
            text += ", ";
        if constexpr (std::is_same_v<T, std::string>)
            text += value;
        else
            text += std::to_string(value);
    }
    return "[" + text + "]";
}

// A non-null value that the fake OpenPrinterW hands out and that every other fake compares
// against; it is never dereferenced.
HANDLE const fakeHandle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5150));

// What the scripted spooler does and what it saw.
struct Script
{
    std::string failing;                   // function that returns failure
    DWORD failingError = 0;                // the thread's last error after that failure
    bool writeNothing = false;             // WritePrinter succeeds but takes no byte
    // With a cap, WritePrinter takes at most that many bytes per call, which forces printRaw to
    // continue from a new offset.
    DWORD maxPerWrite = 0;                 // 0: takes everything offered
    std::vector<const wchar_t *> printers; // EnumPrintersW records (nullptr: no name)
    std::vector<WindowsPrinterPort> ports; // level 2 records: name, port, driver

    // Every fake call in order, GetLastError included, so tests can see when the error was read
    // relative to the cleanup calls.
    std::vector<std::string> calls;
    DWORD lastError = 0;
    std::wstring openedName;
    bool openedWithDefaults = false;
    // Starts true and stays true only while every handle seen is fakeHandle.
    bool sameHandle = true;
    DWORD docLevel = 0;
    std::wstring docName;
    bool docHasOutputFile = false;
    std::wstring docDataType;
    // The size of each WritePrinter call, recorded before any failure, so it shows what printRaw
    // offered even when nothing was taken.
    std::vector<DWORD> offered;
    std::vector<unsigned char> received;
    std::vector<DWORD> enumFlags;
    std::vector<DWORD> enumLevels;
    bool enumNamedServer = false;
};

// One global because the fakes are plain function pointers with no context argument; each case
// resets it with Script{} before running.
Script g_script;

// Records the call, then fails it when its name is the scripted one, setting the scripted error
// for GetLastError to return.
BOOL result(const char *name)
{
    g_script.calls.emplace_back(name);
    if (g_script.failing == name) {
        g_script.lastError = g_script.failingError;
        return FALSE;
    }
    // Any later call overwrites the last error, as Windows may.
    g_script.lastError = 999;
    return TRUE;
}

void seeHandle(HANDLE handle)
{
    // AND-ing keeps one wrong handle from being hidden by later right ones.
    g_script.sameHandle = g_script.sameHandle && handle == fakeHandle;
}

BOOL WINAPI fakeOpenPrinter(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults)
{
    // The name and the handle are stored even when the open is scripted to fail.
    g_script.openedName = name;
    g_script.openedWithDefaults = defaults != nullptr;
    *handle = fakeHandle;
    return result("OpenPrinterW");
}

DWORD WINAPI fakeStartDocPrinter(HANDLE handle, DWORD level, LPBYTE info)
{
    seeHandle(handle);
    // Read as DOC_INFO_1W whatever level is passed; the level is recorded separately and checked
    // to be 1.
    const auto *document = reinterpret_cast<const DOC_INFO_1W *>(info);
    g_script.docLevel = level;
    g_script.docName = document->pDocName != nullptr ? document->pDocName : L"<null>";
    g_script.docHasOutputFile = document->pOutputFile != nullptr;
    g_script.docDataType = document->pDatatype != nullptr ? document->pDatatype : L"<null>";
    // Any non-zero value signals success here, matching StartDocPrinter's job-number return, and 0
    // signals failure.
    return result("StartDocPrinterW") ? 7 : 0;
}

BOOL WINAPI fakeStartPagePrinter(HANDLE handle)
{
    seeHandle(handle);
    return result("StartPagePrinter");
}

BOOL WINAPI fakeWritePrinter(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD written)
{
    seeHandle(handle);
    g_script.offered.push_back(size);
    // A scripted failure returns before any byte is taken, so offered grows but received does not.
    if (!result("WritePrinter"))
        return FALSE;
    // Example: maxPerWrite 4 and a 10-byte stream take 4 bytes, then 4 of the 6 offered, then the
    // last 2.
    DWORD taken = size;
    if (g_script.maxPerWrite != 0 && taken > g_script.maxPerWrite)
        taken = g_script.maxPerWrite;
    // writeNothing overrides the cap, reporting success with zero bytes taken.
    if (g_script.writeNothing)
        taken = 0;
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    g_script.received.insert(g_script.received.end(), bytes, bytes + taken);
    *written = taken;
    return TRUE;
}

BOOL WINAPI fakeEndPagePrinter(HANDLE handle)
{
    seeHandle(handle);
    return result("EndPagePrinter");
}

BOOL WINAPI fakeEndDocPrinter(HANDLE handle)
{
    seeHandle(handle);
    return result("EndDocPrinter");
}

BOOL WINAPI fakeClosePrinter(HANDLE handle)
{
    seeHandle(handle);
    return result("ClosePrinter");
}

// Level 2 records with their names, ports and drivers, laid out as below.
BOOL layOutPorts(LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    // Sizes the buffer as the records plus the three texts of each, each text with its null. A
    // missing or short buffer fails with ERROR_INSUFFICIENT_BUFFER and the needed size, as the
    // first call of the usual two-call query expects.
    const std::size_t count = g_script.ports.size();
    std::size_t bytes = count * sizeof(PRINTER_INFO_2W);
    for (const WindowsPrinterPort &port : g_script.ports)
        bytes += (port.name.size() + port.port.size() + port.driver.size() + 3) * sizeof(wchar_t);
    *needed = static_cast<DWORD>(bytes);
    *returned = 0;
    if (buffer == nullptr || size < bytes) {
        g_script.lastError = ERROR_INSUFFICIENT_BUFFER;
        return FALSE;
    }
    auto *records = reinterpret_cast<PRINTER_INFO_2W *>(buffer);
    // The texts start right after the record array, so the pointers in each record lead into the
    // same buffer.
    auto *texts = reinterpret_cast<wchar_t *>(buffer + count * sizeof(PRINTER_INFO_2W));
    // Copies the text with its null, advances the cursor past it and returns where the text was
    // placed.
    const auto place = [&texts](const std::wstring &text) {
        std::memcpy(texts, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        wchar_t *placed = texts;
        texts += text.size() + 1;
        return placed;
    };
    for (std::size_t i = 0; i < count; ++i) {
        // Zeroing leaves null every field that the test doesn't fill.
        records[i] = PRINTER_INFO_2W{};
        records[i].pPrinterName = place(g_script.ports[i].name);
        records[i].pPortName = place(g_script.ports[i].port);
        records[i].pDriverName = place(g_script.ports[i].driver);
    }
    *returned = static_cast<DWORD>(count);
    return TRUE;
}

// Lays the records out like the spooler does: the records first, their texts behind them.
BOOL WINAPI fakeEnumPrinters(DWORD flags, LPWSTR server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                             LPDWORD returned)
{
    // Recorded directly rather than through result, so a scripted EnumPrintersW failure only
    // applies after the size check below.
    g_script.calls.emplace_back("EnumPrintersW");
    g_script.enumFlags.push_back(flags);
    g_script.enumLevels.push_back(level);
    // Once a server name is seen, the flag stays set.
    g_script.enumNamedServer = g_script.enumNamedServer || server != nullptr;

    // Level 2 goes to the port layout; every other level is answered with PRINTER_INFO_4W records.
    if (level == 2)
        return layOutPorts(buffer, size, needed, returned);
    const std::size_t count = g_script.printers.size();
    std::size_t bytes = count * sizeof(PRINTER_INFO_4W);
    for (const wchar_t *name : g_script.printers)
        bytes += name != nullptr ? (std::wcslen(name) + 1) * sizeof(wchar_t) : 0;
    *needed = static_cast<DWORD>(bytes);
    *returned = 0;
    if (buffer == nullptr || size < bytes) {
        g_script.lastError = ERROR_INSUFFICIENT_BUFFER;
        return FALSE;
    }
    // The scripted failure comes only after the size check passes, so the first, sizing call still
    // reports the size and the second call is the one that fails.
    if (g_script.failing == "EnumPrintersW") {
        g_script.lastError = g_script.failingError;
        return FALSE;
    }
    auto *records = reinterpret_cast<PRINTER_INFO_4W *>(buffer);
    auto *texts = reinterpret_cast<wchar_t *>(buffer + count * sizeof(PRINTER_INFO_4W));
    for (std::size_t i = 0; i < count; ++i) {
        records[i] = PRINTER_INFO_4W{};
        records[i].Attributes = PRINTER_ATTRIBUTE_LOCAL;
        if (const wchar_t *name = g_script.printers[i]) {
            const std::size_t length = std::wcslen(name) + 1;
            std::memcpy(texts, name, length * sizeof(wchar_t));
            records[i].pPrinterName = texts;
            texts += length;
        }
    }
    *returned = static_cast<DWORD>(count);
    return TRUE;
}

DWORD WINAPI fakeGetLastError()
{
    // Recorded so the tests can check that the error was read before any cleanup call, which would
    // have set lastError to 999.
    g_script.calls.emplace_back("GetLastError");
    return g_script.lastError;
}

WindowsSpoolerFunctions fakeFunctions()
{
    WindowsSpoolerFunctions functions;
    functions.openPrinter = fakeOpenPrinter;
    functions.startDocPrinter = fakeStartDocPrinter;
    functions.startPagePrinter = fakeStartPagePrinter;
    functions.writePrinter = fakeWritePrinter;
    functions.endPagePrinter = fakeEndPagePrinter;
    functions.endDocPrinter = fakeEndDocPrinter;
    functions.closePrinter = fakeClosePrinter;
    functions.enumPrinters = fakeEnumPrinters;
    functions.getLastError = fakeGetLastError;
    return functions;
}

// Each byte depends on its index, so lost or reordered bytes show up in received; pattern(3) is
// 11, 48, 85.
std::vector<unsigned char> pattern(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    return bytes;
}

// Runs printRaw and returns the error text, or "" when it succeeded.
std::string printAndCatch(const std::wstring &name, const std::vector<unsigned char> &bytes)
{
    // The table lives through printRaw, whose spooler is given only its address.
    const WindowsSpoolerFunctions functions = fakeFunctions();
    try {
        WindowsSpooler(&functions).printRaw(name, bytes);
    } catch (const WindowsSpoolerError &error) {
        // Only WindowsSpoolerError is caught; any other exception escapes to runChecks and counts
        // as a failure.
        return error.what();
    }
    return {};
}

using Calls = std::vector<std::string>;

struct PrintCase
{
    const char *name;
    std::size_t size;
    DWORD maxPerWrite;
    std::vector<DWORD> offered;
    Calls calls;
};

void printsWholeStreams()
{
    const Calls whole = {"OpenPrinterW",   "StartDocPrinterW", "StartPagePrinter", "WritePrinter",
                         "EndPagePrinter", "EndDocPrinter",    "ClosePrinter"};
    // Each write offers what is left from the new offset: 10 bytes with a cap of 4 are offered as
    // 10, 6 and 2. An empty stream makes no WritePrinter call yet still opens and closes a page
    // and a document.
    const std::vector<PrintCase> cases = {
        {"one write takes all", 10, 0, {10}, whole},
        {"partial writes continue at the new offset",
         10,
         4,
         {10, 6, 2},
         {"OpenPrinterW", "StartDocPrinterW", "StartPagePrinter", "WritePrinter", "WritePrinter", "WritePrinter",
          "EndPagePrinter", "EndDocPrinter", "ClosePrinter"}},
        {"one byte at a time",
         3,
         1,
         {3, 2, 1},
         {"OpenPrinterW", "StartDocPrinterW", "StartPagePrinter", "WritePrinter", "WritePrinter", "WritePrinter",
          "EndPagePrinter", "EndDocPrinter", "ClosePrinter"}},
        {"empty stream makes an empty document",
         0,
         0,
         {},
         {"OpenPrinterW", "StartDocPrinterW", "StartPagePrinter", "EndPagePrinter", "EndDocPrinter", "ClosePrinter"}},
    };
    for (const PrintCase &test : cases) {
        // Reset so that calls, offered and received hold only the traffic of this case.
        g_script = Script{};
        g_script.maxPerWrite = test.maxPerWrite;
        const std::vector<unsigned char> bytes = pattern(test.size);
        const std::string error = printAndCatch(L"Cuisine EPSON", bytes);
        const std::string label = std::string(test.name) + ": ";
        check(error.empty(), label + "unexpected failure " + error);
        check(g_script.calls == test.calls, label + "calls " + describe(g_script.calls));
        check(g_script.offered == test.offered, label + "offered " + describe(g_script.offered));
        // Comparing the received bytes to the pattern proves that continued writes neither skip
        // nor repeat bytes.
        check(g_script.received == bytes, label + "bytes arrive whole and in order");
        check(g_script.openedName == L"Cuisine EPSON", label + "printer name");
        check(!g_script.openedWithDefaults, label + "opened without defaults");
        check(g_script.sameHandle, label + "every call gets the opened handle");
        check(g_script.docLevel == 1, label + "document level 1");
        check(g_script.docName == L"Tavelo", label + "document name");
        check(!g_script.docHasOutputFile, label + "no output file");
        check(g_script.docDataType == L"RAW", label + "data type RAW");
    }
}

struct FailureCase
{
    const char *failing;
    DWORD error;
    bool writeNothing;
    std::string text;
    Calls calls;
};

void failuresUnwindWhatWasStarted()
{
    // Each case fails one step: GetLastError must come right after it, then only what was already
    // started is ended, latest first. A write taking zero bytes is a success to the spooler, so no
    // GetLastError appears and the text names the byte count.
    const std::vector<FailureCase> cases = {
        {"OpenPrinterW", 1801, false, "Exception: OpenPrinterW failed (error 1801).", {"OpenPrinterW", "GetLastError"}},
        {"StartDocPrinterW",
         5,
         false,
         "Exception: StartDocPrinterW failed (error 5).",
         {"OpenPrinterW", "StartDocPrinterW", "GetLastError", "ClosePrinter"}},
        {"StartPagePrinter",
         6,
         false,
         "Exception: StartPagePrinter failed (error 6).",
         {"OpenPrinterW", "StartDocPrinterW", "StartPagePrinter", "GetLastError", "EndDocPrinter", "ClosePrinter"}},
        {"WritePrinter",
         63,
         false,
         "Exception: WritePrinter failed (error 63).",
         {"OpenPrinterW", "StartDocPrinterW", "StartPagePrinter", "WritePrinter", "GetLastError", "EndPagePrinter",
          "EndDocPrinter", "ClosePrinter"}},
        {"",
         0,
         true,
         "Exception: WritePrinter wrote 0 bytes.",
         {"OpenPrinterW", "StartDocPrinterW", "StartPagePrinter", "WritePrinter", "EndPagePrinter", "EndDocPrinter",
          "ClosePrinter"}},
    };
    for (const FailureCase &test : cases) {
        g_script = Script{};
        g_script.failing = test.failing;
        g_script.failingError = test.error;
        g_script.writeNothing = test.writeNothing;
        const std::string error = printAndCatch(L"Bar", pattern(5));
        const std::string label = std::string("failure ") + test.text + ": ";
        // The scripted error code reaching the text shows that the error was read before the
        // cleanup calls replaced it with 999.
        check(error == test.text, label + "text was \"" + error + "\"");
        check(g_script.calls == test.calls, label + "calls " + describe(g_script.calls));
    }
}

void closingAnswersAreIgnored()
{
    // Each closing call fails in turn; printRaw is still expected to return normally with all four
    // bytes delivered.
    for (const char *closing : {"EndPagePrinter", "EndDocPrinter", "ClosePrinter"}) {
        g_script = Script{};
        g_script.failing = closing;
        const std::string error = printAndCatch(L"Bar", pattern(4));
        check(error.empty(), std::string(closing) + " failing still prints: " + error);
        check(g_script.received == pattern(4), std::string(closing) + ": bytes written");
    }
}

struct ListCase
{
    const char *name;
    std::vector<const wchar_t *> printers;
    const char *failing;
    std::vector<std::wstring> expected;
    std::size_t enumCalls;
};

void listsInstalledPrinters()
{
    // With nothing installed, the sizing call reports 0 bytes and only one call is expected;
    // otherwise a sizing call and a filling call make two. The second case sorts by lower-cased
    // name, so Bar lands between ardoise and Cuisine, and it drops the null and empty names. In
    // the third case the filling call fails and an empty list is expected.
    const std::vector<ListCase> cases = {
        {"nothing installed", {}, "", {}, 1},
        {"sorted by lower-case names, unnamed left out",
         {L"zinc", L"Bar", nullptr, L"ardoise", L"", L"Cuisine"},
         "",
         {L"ardoise", L"Bar", L"Cuisine", L"zinc"},
         2},
        {"second call fails", {L"Bar"}, "EnumPrintersW", {}, 2},
    };
    for (const ListCase &test : cases) {
        g_script = Script{};
        g_script.printers = test.printers;
        g_script.failing = test.failing;
        const WindowsSpoolerFunctions functions = fakeFunctions();
        const std::vector<std::wstring> names = WindowsSpooler(&functions).listPrinters();
        const std::string label = std::string("list ") + test.name + ": ";
        check(names == test.expected, label + "names (" + std::to_string(names.size()) + ")");
        check(g_script.enumFlags.size() == test.enumCalls, label + "number of calls");
        // Every call must ask for local printers and connections, at level 4, without a server
        // name.
        for (const DWORD flags : g_script.enumFlags)
            check(flags == 6, label + "local printers and connections");
        for (const DWORD level : g_script.enumLevels)
            check(level == 4, label + "level 4");
        check(!g_script.enumNamedServer, label + "no server name");
    }
}

// USB printers are the installed ones on a USB port; the number of the port tells them apart.
void listsPrintersWithTheirPorts()
{
    // The empty name is dropped; Étiquettes sorts after the other two because the code of its
    // first character lies above every ASCII letter, lower-cased or not.
    g_script = Script{};
    g_script.ports = {{L"Ticket 80", L"USB001", L"POS-80 Printer"},
                      {L"bar", L"192.168.1.60", L"Generic / Text Only"},
                      {L"", L"USB009", L"unnamed"},
                      {L"Étiquettes", L"usb012,USB013", L"Label"}};
    const WindowsSpoolerFunctions functions = fakeFunctions();
    const std::vector<WindowsPrinterPort> printers = WindowsSpooler(&functions).listPrinterPorts();
    check(printers.size() == 3, "ports: unnamed printer left out");
    // Guarded so that the indexing below only runs on a list of the expected length.
    if (printers.size() == 3) {
        check(printers[0].name == L"bar" && printers[1].name == L"Ticket 80" && printers[2].name == L"Étiquettes",
              "ports: sorted by lower-case names");
        check(printers[1].port == L"USB001" && printers[1].driver == L"POS-80 Printer", "ports: port and driver read");
    }
    for (const DWORD level : g_script.enumLevels)
        check(level == 2, "ports: level 2");

    struct PortCase
    {
        const wchar_t *port;
        std::optional<unsigned> number;
    };
    // The number follows a USB prefix in either case, and only the first port of a comma list
    // counts, so "usb012,USB013" gives 12. No digits, a trailing letter, another prefix or ten
    // digits give nothing, while three digits are read.
    const std::vector<PortCase> cases = {{L"USB001", 1u},           {L"usb012,USB013", 12u},
                                         {L"USB", std::nullopt},    {L"COM3", std::nullopt},
                                         {L"USB01a", std::nullopt}, {L"USB0000000001", std::nullopt},
                                         {L"", std::nullopt},       {L"192.168.1.60", std::nullopt}};
    for (const PortCase &test : cases) {
        // The label narrows the port text by casting each wide character to char, which suits
        // these ASCII test names.
        check(WindowsSpooler::usbPortNumber(test.port) == test.number,
              "usb port number of " + std::string(test.port, test.port + std::wcslen(test.port)));
    }
}

} // namespace

int main()
{
    return win32check::runChecks("windows spooler", [] {
        printsWholeStreams();
        failuresUnwindWhatWasStarted();
        closingAnswersAreIgnored();
        listsInstalledPrinters();
        listsPrintersWithTheirPorts();
    });
}
