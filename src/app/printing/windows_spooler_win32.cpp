/*
 * Drives the Windows print spooler through a table of function pointers: either a table injected
 * into WindowsSpooler or the system table, loaded once from winspool.drv and kernel32.dll.
 * printRaw opens the printer, starts a RAW document and a page, writes all bytes, then ends the
 * page and document and closes the printer. A failing step throws WindowsSpoolerError after unwind
 * undoes the steps already taken. Both listings call EnumPrintersW for local printers and
 * connections and sort the names by their invariant lower case.
 */
#include "printing/windows_spooler_win32.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

WindowsSpoolerError callFailed(const WindowsSpoolerFunctions &functions, const char *name)
{
    // Read at once: any later call may overwrite the thread's last error.
    const DWORD error = functions.getLastError();
    // For example, the name "WritePrinter" with error 5 gives "Exception: WritePrinter failed
    // (error 5)."
    return WindowsSpoolerError(std::string("Exception: ") + name + " failed (error " + std::to_string(error) + ").");
}

// A zero-filled, NUL-terminated UTF-16 copy that the spooler may read for the whole call.
std::vector<wchar_t> nativeText(std::wstring_view text)
{
    // text.size() + 1 zero characters leave the last one as the terminator whatever the copy
    // writes.
    std::vector<wchar_t> buffer(text.size() + 1, L'\0');
    std::copy(text.begin(), text.end(), buffer.begin());
    return buffer;
}

template <typename Function>
Function lookUp(HMODULE library, const char *name)
{
    const FARPROC address = GetProcAddress(library, name);
    if (address == nullptr) {
        throw WindowsSpoolerError(std::string("Exception: GetProcAddress failed for ") + name + " (error "
                                  + std::to_string(GetLastError()) + ").");
    }
    // A missing export throws, naming the function and GetLastError's code. The cast through void
    // * turns the generic FARPROC into the typed pointer.
    return reinterpret_cast<Function>(reinterpret_cast<void *>(address));
}

HMODULE loadLibrary(const wchar_t *name)
{
    const HMODULE library = LoadLibraryW(name);
    if (library == nullptr) {
        throw WindowsSpoolerError("Exception: LoadLibraryW failed (error " + std::to_string(GetLastError()) + ").");
    }
    return library;
}

WindowsSpoolerFunctions loadSystemFunctions()
{
    // Both libraries stay loaded for the life of the process.
    const HMODULE winspool = loadLibrary(L"winspool.drv");
    // If either library fails to load, or any one of the nine functions cannot be found, the call
    // throws and no table is returned.
    const HMODULE kernel32 = loadLibrary(L"kernel32.dll");
    WindowsSpoolerFunctions functions;
    functions.openPrinter = lookUp<WindowsSpoolerFunctions::OpenPrinter>(winspool, "OpenPrinterW");
    functions.startDocPrinter = lookUp<WindowsSpoolerFunctions::StartDocPrinter>(winspool, "StartDocPrinterW");
    functions.startPagePrinter = lookUp<WindowsSpoolerFunctions::PrinterCall>(winspool, "StartPagePrinter");
    functions.writePrinter = lookUp<WindowsSpoolerFunctions::WritePrinter>(winspool, "WritePrinter");
    functions.endPagePrinter = lookUp<WindowsSpoolerFunctions::PrinterCall>(winspool, "EndPagePrinter");
    functions.endDocPrinter = lookUp<WindowsSpoolerFunctions::PrinterCall>(winspool, "EndDocPrinter");
    functions.closePrinter = lookUp<WindowsSpoolerFunctions::PrinterCall>(winspool, "ClosePrinter");
    functions.enumPrinters = lookUp<WindowsSpoolerFunctions::EnumPrinters>(winspool, "EnumPrintersW");
    functions.getLastError = lookUp<WindowsSpoolerFunctions::GetLastErrorCall>(kernel32, "GetLastError");
    return functions;
}

std::wstring lowerCase(const std::wstring &text)
{
    if (text.empty())
        return text;
    std::wstring lower(text.size(), L'\0');
    // The invariant locale keeps the result independent of the user's language. If the mapping
    // fails, the text is returned unchanged.
    const int length =
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.c_str(), static_cast<int>(text.size()), lower.data(),
                      static_cast<int>(lower.size()), nullptr, nullptr, 0);
    if (length <= 0)
        return text;
    lower.resize(static_cast<std::size_t>(length));
    return lower;
}

// How far a raw document got; a failure undoes the steps taken, in reverse order.
enum class DocumentStage { printerOpen, documentStarted, pageStarted };

// pageStarted ends the page and the document, documentStarted ends only the document, and
// printerOpen ends neither. The printer is closed in every case, and the return values are not
// read.
void unwind(const WindowsSpoolerFunctions &functions, HANDLE printer, DocumentStage stage)
{
    if (stage == DocumentStage::pageStarted)
        functions.endPagePrinter(printer);
    if (stage != DocumentStage::printerOpen)
        functions.endDocPrinter(printer);
    functions.closePrinter(printer);
}

// The records of EnumPrintersW at the level for local printers and printer connections, and
// how many there are (none when the spooler cannot list them).
std::vector<BYTE> enumerateInstalled(const WindowsSpoolerFunctions &fn, DWORD level, std::size_t recordSize,
                                     std::size_t &count)
{
    constexpr DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    count = 0;
    // The first call only reports the size the records need.
    DWORD needed = 0;
    DWORD returned = 0;
    // This call passes no buffer; only its needed answer is used.
    fn.enumPrinters(flags, nullptr, level, nullptr, 0, &needed, &returned);
    if (needed == 0)
        return {};
    std::vector<BYTE> buffer(needed, 0);
    returned = 0;
    if (fn.enumPrinters(flags, nullptr, level, buffer.data(), needed, &needed, &returned) == 0)
        return {};
    // The count is capped by how many whole records fit the buffer, so records[i] never reads past
    // its end even if the spooler reports more.
    count = std::min<std::size_t>(returned, buffer.size() / recordSize);
    return buffer;
}

} // namespace

const WindowsSpoolerFunctions &WindowsSpoolerFunctions::system()
{
    // Initialised once; a failed load throws and is tried again by the next call.
    static const WindowsSpoolerFunctions functions = loadSystemFunctions();
    return functions;
}

WindowsSpooler::WindowsSpooler(const WindowsSpoolerFunctions *functions) : m_functions(functions)
{ }

const WindowsSpoolerFunctions &WindowsSpooler::functions() const
{
    // An injected table is not owned and must outlive this object.
    return m_functions != nullptr ? *m_functions : WindowsSpoolerFunctions::system();
}

void WindowsSpooler::printRaw(const std::wstring &printerName, std::span<const unsigned char> bytes) const
{
    const WindowsSpoolerFunctions &fn = functions();

    // Every buffer handed to the spooler is zero-filled and owned here, so it is freed on
    // every path.
    std::vector<wchar_t> name = nativeText(printerName);
    HANDLE printer = nullptr;
    DOC_INFO_1W document{};
    std::vector<wchar_t> documentName = nativeText(L"Tavelo");
    std::vector<wchar_t> dataType = nativeText(L"RAW");
    DWORD written = 0;
    // The buffer holds at least one byte, so data.data() is a real pointer even for empty input.
    // Empty input still produces an empty document, because the write loop does not run.
    std::vector<unsigned char> data(std::max<std::size_t>(1, bytes.size()), 0);
    std::copy(bytes.begin(), bytes.end(), data.begin());

    if (fn.openPrinter(name.data(), &printer, nullptr) == 0)
        throw callFailed(fn, "OpenPrinterW");

    document.pDocName = documentName.data();
    document.pOutputFile = nullptr;
    document.pDatatype = dataType.data();
    // Level 1 selects the DOC_INFO_1W above, and the RAW datatype passes the bytes through to the
    // printer as they are.
    if (fn.startDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&document)) == 0) {
        const WindowsSpoolerError error = callFailed(fn, "StartDocPrinterW");
        unwind(fn, printer, DocumentStage::printerOpen);
        throw error;
    }

    if (fn.startPagePrinter(printer) == 0) {
        const WindowsSpoolerError error = callFailed(fn, "StartPagePrinter");
        unwind(fn, printer, DocumentStage::documentStarted);
        throw error;
    }

    // The spooler may take fewer bytes than offered; the rest follows from the new offset.
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        // Each offer is capped at MAXDWORD, the most a DWORD count holds.
        const DWORD offered = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - offset, MAXDWORD));
        written = 0;
        if (fn.writePrinter(printer, data.data() + offset, offered, &written) == 0) {
            const WindowsSpoolerError error = callFailed(fn, "WritePrinter");
            unwind(fn, printer, DocumentStage::pageStarted);
            throw error;
        }
        // A call that succeeds yet takes nothing would repeat forever, so it ends the document and
        // throws.
        if (written == 0) {
            unwind(fn, printer, DocumentStage::pageStarted);
            throw WindowsSpoolerError("Exception: WritePrinter wrote 0 bytes.");
        }
        // The count is capped at the offer, so a larger report cannot move offset past the end.
        // For example, with 10 bytes and 4 taken, offset becomes 4 and the next offer is 6.
        offset += std::min<DWORD>(written, offered);
    }

    // The document is complete; the spooler's answers to closing it change nothing.
    fn.endPagePrinter(printer);
    fn.endDocPrinter(printer);
    fn.closePrinter(printer);
}

std::vector<WindowsPrinterPort> WindowsSpooler::listPrinterPorts() const
{
    std::size_t count = 0;
    // Level 2 records carry printer, port and driver names. A null field reads as empty, and
    // printers without a name are dropped.
    const std::vector<BYTE> buffer = enumerateInstalled(functions(), 2, sizeof(PRINTER_INFO_2W), count);
    const auto *records = reinterpret_cast<const PRINTER_INFO_2W *>(buffer.data());
    const auto textOf = [](const wchar_t *text) { return text != nullptr ? std::wstring(text) : std::wstring(); };
    std::vector<std::pair<std::wstring, WindowsPrinterPort>> named; // lower-case key, printer
    for (std::size_t i = 0; i < count; ++i) {
        WindowsPrinterPort printer{textOf(records[i].pPrinterName), textOf(records[i].pPortName),
                                   textOf(records[i].pDriverName)};
        if (!printer.name.empty())
            named.emplace_back(lowerCase(printer.name), std::move(printer));
    }
    // The sort is stable, so names that differ only in case keep the spooler's order.
    std::stable_sort(named.begin(), named.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<WindowsPrinterPort> printers;
    printers.reserve(named.size());
    for (auto &entry : named)
        printers.push_back(std::move(entry.second));
    return printers;
}

std::optional<unsigned> WindowsSpooler::usbPortNumber(const std::wstring &port)
{
    // Only the first entry of a comma-separated port list is read, so "USB001,USB002" gives
    // "USB001".
    const std::wstring first = port.substr(0, port.find(L','));
    // Accepts "usb" in any case plus one to six digits, which keeps the number below 10^6, well
    // inside unsigned. "USB001" gives 1, while "USB" and "USB1234567" give nothing.
    if (first.size() < 4 || first.size() > 9)
        return std::nullopt;
    const std::wstring prefix = lowerCase(first.substr(0, 3));
    if (prefix != L"usb")
        return std::nullopt;
    unsigned number = 0;
    for (std::size_t i = 3; i < first.size(); ++i) {
        if (first[i] < L'0' || first[i] > L'9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned>(first[i] - L'0');
    }
    return number;
}

std::vector<std::wstring> WindowsSpooler::listPrinters() const
{
    std::size_t count = 0;
    // Level 4 records carry the printer name, which is all this listing needs; null or empty names
    // are skipped.
    const std::vector<BYTE> buffer = enumerateInstalled(functions(), 4, sizeof(PRINTER_INFO_4W), count);
    const auto *records = reinterpret_cast<const PRINTER_INFO_4W *>(buffer.data());
    std::vector<std::pair<std::wstring, std::wstring>> named; // lower-case key, name
    for (std::size_t i = 0; i < count; ++i) {
        const wchar_t *printerName = records[i].pPrinterName;
        if (printerName != nullptr && printerName[0] != L'\0') {
            std::wstring text(printerName);
            named.emplace_back(lowerCase(text), std::move(text));
        }
    }
    // Uses the same stable, case-insensitive order as listPrinterPorts.
    std::stable_sort(named.begin(), named.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    std::vector<std::wstring> names;
    names.reserve(named.size());
    for (auto &entry : named)
        names.push_back(std::move(entry.second));
    return names;
}
