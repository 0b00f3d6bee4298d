#pragma once

// The serial ports of Windows as the device manager lists them, and the Bluetooth ones among
// them (a paired Bluetooth printer's Serial Port Profile shows as a COM port). Written against
// Win32 and the standard library only, so the cross-compiler checks it and its tests run
// without Qt.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

struct WindowsSerialPort
{
    std::wstring portName;     // "COM5"
    std::wstring friendlyName; // "Standard Serial over Bluetooth link (COM5)"
    std::wstring instanceId;   // "BTHENUM\{00001101-…}_LOCALMFG&0002\7&2A0E4F3B&0&001122AABBCC_C00000000"
};

namespace WindowsSerialPorts {

// The COM ports present now (class Ports); empty when the device manager cannot list them.
[[nodiscard]] std::vector<WindowsSerialPort> list();

// Whether the port is the Bluetooth stack's (its device comes from BTHENUM).
[[nodiscard]] bool isBluetooth(const WindowsSerialPort &port);

// The remote device's address in an instance id, as "00:11:22:AA:BB:CC"; empty when there is
// none or it is all zeros (the incoming port Windows adds beside each outgoing one).
[[nodiscard]] std::wstring bluetoothAddress(const std::wstring &instanceId);

// The outgoing Bluetooth ports among the ports: the ones a printer is printed to.
[[nodiscard]] std::vector<WindowsSerialPort> bluetoothPrinterPorts(const std::vector<WindowsSerialPort> &ports);

} // namespace WindowsSerialPorts
