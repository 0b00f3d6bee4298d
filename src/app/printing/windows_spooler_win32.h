#pragma once

// Raw printing through the Windows print spooler, written against Win32 and the standard
// library only so the cross-compiler checks it and its tests run without Qt.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winspool.h>

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// The spooler functions the printing path calls. The program uses the ones of winspool.drv;
// tests put their own in to script partial writes and failures.
struct WindowsSpoolerFunctions
{
    using OpenPrinter = BOOL(WINAPI *)(LPWSTR, LPHANDLE, LPPRINTER_DEFAULTSW);
    using StartDocPrinter = DWORD(WINAPI *)(HANDLE, DWORD, LPBYTE);
    using PrinterCall = BOOL(WINAPI *)(HANDLE);
    using WritePrinter = BOOL(WINAPI *)(HANDLE, LPVOID, DWORD, LPDWORD);
    using EnumPrinters = BOOL(WINAPI *)(DWORD, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
    using GetLastErrorCall = DWORD(WINAPI *)();

    OpenPrinter openPrinter = nullptr;
    StartDocPrinter startDocPrinter = nullptr;
    PrinterCall startPagePrinter = nullptr;
    WritePrinter writePrinter = nullptr;
    PrinterCall endPagePrinter = nullptr;
    PrinterCall endDocPrinter = nullptr;
    PrinterCall closePrinter = nullptr;
    EnumPrinters enumPrinters = nullptr;
    GetLastErrorCall getLastError = nullptr;

    // The functions of winspool.drv (GetLastError from kernel32.dll), looked up by name on
    // first use and kept for the life of the process. Throws WindowsSpoolerError when the
    // library or a function cannot be found.
    [[nodiscard]] static const WindowsSpoolerFunctions &system();
};

// A spooler failure; what() is the text shown after "Impression Windows impossible : ".
class WindowsSpoolerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An installed printer with the port the spooler sends its documents to ("USB001", "COM3",
// "192.168.1.60", …) and its driver.
struct WindowsPrinterPort
{
    std::wstring name;
    std::wstring port;
    std::wstring driver;
};

class WindowsSpooler
{
public:
    // Without functions, the system's are loaded on first use.
    explicit WindowsSpooler(const WindowsSpoolerFunctions *functions = nullptr);

    // Writes the bytes as one raw document named "Tavelo"; an empty stream still makes an
    // empty document. Throws WindowsSpoolerError.
    void printRaw(const std::wstring &printerName, std::span<const unsigned char> bytes) const;
    // Local printers and printer connections, sorted by their lower-case names; empty when
    // the spooler cannot list them.
    [[nodiscard]] std::vector<std::wstring> listPrinters() const;
    // The same printers with their ports and drivers, in the same order.
    [[nodiscard]] std::vector<WindowsPrinterPort> listPrinterPorts() const;
    // The number of a USB port as the spooler names them ("USB001" → 1); none for any other
    // port. A printer pooled on several ports is taken by its first.
    [[nodiscard]] static std::optional<unsigned> usbPortNumber(const std::wstring &port);

private:
    [[nodiscard]] const WindowsSpoolerFunctions &functions() const;

    const WindowsSpoolerFunctions *m_functions;
};
