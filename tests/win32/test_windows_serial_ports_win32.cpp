// Unit test of the Qt-free listing of Windows serial ports and of the Bluetooth printers among
// them. Plain C++: built by scripts/check_win32.sh with MinGW and run under Wine.

#include "printing/windows_serial_ports_win32.h"
#include "win32_check.h"

#include <string>
#include <vector>

namespace {

using win32check::check;

std::string narrow(const std::wstring &text)
{
    std::string result;
    for (const wchar_t c : text)
        result += c < 128 ? static_cast<char>(c) : '?';
    return result;
}

// The system's own list: whatever it holds, only COM ports, and no Bluetooth printer on a
// system without Bluetooth.
void listsThePortsOfTheSystem()
{
    const std::vector<WindowsSerialPort> ports = WindowsSerialPorts::list();
    for (const WindowsSerialPort &port : ports)
        check(port.portName.rfind(L"COM", 0) == 0, "listed port is a COM port: " + narrow(port.portName));
    check(WindowsSerialPorts::bluetoothPrinterPorts(ports).empty(), "no Bluetooth printer port here");
}

void readsTheRemoteAddress()
{
    struct Case
    {
        const wchar_t *instanceId;
        const wchar_t *address;
    };
    const std::vector<Case> cases = {
        {L"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\7&2A0E4F3B&0&001122AABBCC_C00000000",
         L"00:11:22:AA:BB:CC"},
        {L"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_VID&0001000F_PID&1200\\8&1F3C&0&66a2b10f3c01_C00000003",
         L"66:A2:B1:0F:3C:01"},
        // The incoming port beside each outgoing one has no remote device.
        {L"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0000\\7&2A0E4F3B&0&000000000000_00000000", L""},
        {L"ACPI\\PNP0501\\1", L""},
        {L"BTHENUM\\X\\7&1&0&00112233445G_C0", L""},
        {L"BTHENUM\\X\\7&1&0&0011223344_C0", L""},
        {L"BTHENUM\\X\\7&1&0&001122334455667_C0", L""},
        {L"", L""},
    };
    for (const Case &test : cases) {
        check(WindowsSerialPorts::bluetoothAddress(test.instanceId) == test.address,
              "address in " + narrow(test.instanceId));
    }
}

void keepsOutgoingBluetoothPorts()
{
    const std::vector<WindowsSerialPort> ports = {
        {L"COM1", L"Communications Port (COM1)", L"ACPI\\PNP0501\\1"},
        {L"COM5", L"Standard Serial over Bluetooth link (COM5)",
         L"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\7&2A0E4F3B&0&001122AABBCC_C00000000"},
        {L"COM6", L"Standard Serial over Bluetooth link (COM6)",
         L"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0000\\7&2A0E4F3B&0&000000000000_00000000"},
        {L"COM7", L"USB Serial Device (COM7)", L"USB\\VID_0483&PID_5740\\001122AABBCC"},
    };
    const std::vector<WindowsSerialPort> printers = WindowsSerialPorts::bluetoothPrinterPorts(ports);
    check(printers.size() == 1 && printers[0].portName == L"COM5", "only the outgoing Bluetooth port");
    check(WindowsSerialPorts::isBluetooth(ports[2]) && !WindowsSerialPorts::isBluetooth(ports[3]),
          "Bluetooth told by its enumerator");
}

} // namespace

int main()
{
    return win32check::runChecks("windows serial ports", [] {
        listsThePortsOfTheSystem();
        readsTheRemoteAddress();
        keepsOutgoingBluetoothPorts();
    });
}
