/*
 * Enumerates the present devices of the Ports setup class through SetupAPI, reads each one's port
 * name, friendly name and instance id, and keeps those named COMn. The Bluetooth helpers then work
 * on the instance id alone. A port counts as a printer port when BTHENUM enumerated it and its id
 * ends in a non-zero 12-digit address. DeviceInfoSet frees the enumeration set on every return
 * path.
 */
#include "printing/windows_serial_ports_win32.h"

#include <setupapi.h>

#include <cwctype>

namespace {

// The device setup class "Ports" (COM and LPT ports).
const GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// Texts of the device manager are short; longer ones are cut.
constexpr DWORD kSerialTextMaxChars = 512;

// Owns an HDEVINFO and destroys it once; copying is deleted so a second destroy cannot happen.
class DeviceInfoSet
{
public:
    explicit DeviceInfoSet(HDEVINFO set) : m_set(set) { }
    ~DeviceInfoSet()
    {
        if (m_set != INVALID_HANDLE_VALUE)
            SetupDiDestroyDeviceInfoList(m_set);
    }
    DeviceInfoSet(const DeviceInfoSet &) = delete;
    DeviceInfoSet &operator=(const DeviceInfoSet &) = delete;
    [[nodiscard]] HDEVINFO get() const { return m_set; }

private:
    HDEVINFO m_set;
};

// Cuts the text at its first NUL; a buffer with no NUL is taken whole.
std::wstring textUntilNul(const std::vector<wchar_t> &buffer)
{
    std::wstring text(buffer.data(), buffer.size());
    const std::size_t end = text.find(L'\0');
    if (end != std::wstring::npos)
        text.resize(end);
    return text;
}

std::wstring friendlyNameOf(HDEVINFO set, SP_DEVINFO_DATA &device)
{
    // The buffer has one more character than the size given to the call, and that character stays
    // NUL, so the text always ends inside the buffer. Values of any type other than REG_SZ are
    // ignored.
    std::vector<wchar_t> buffer(kSerialTextMaxChars + 1, L'\0');
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type,
                                           reinterpret_cast<PBYTE>(buffer.data()),
                                           kSerialTextMaxChars * sizeof(wchar_t), nullptr)
        || type != REG_SZ)
        return {};
    return textUntilNul(buffer);
}

std::wstring instanceIdOf(HDEVINFO set, SP_DEVINFO_DATA &device)
{
    std::vector<wchar_t> buffer(kSerialTextMaxChars + 1, L'\0');
    if (!SetupDiGetDeviceInstanceIdW(set, &device, buffer.data(), kSerialTextMaxChars, nullptr))
        return {};
    return textUntilNul(buffer);
}

std::wstring portNameOf(HDEVINFO set, SP_DEVINFO_DATA &device)
{
    // PortName lives in the device's hardware key. The key is closed before the status is checked,
    // so no path leaves it open.
    const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    std::vector<wchar_t> buffer(kSerialTextMaxChars + 1, L'\0');
    DWORD type = 0;
    DWORD size = kSerialTextMaxChars * sizeof(wchar_t);
    const LONG status =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return {};
    return textUntilNul(buffer);
}

std::wstring upperCase(std::wstring text)
{
    for (wchar_t &c : text)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return text;
}

bool isComPort(const std::wstring &name)
{
    // Accepts "COM" in any case followed by one to three ASCII digits: "com12" passes, while
    // "COM1234" and "LPT1" do not.
    if (name.size() < 4 || name.size() > 6 || upperCase(name.substr(0, 3)) != L"COM")
        return false;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < L'0' || name[i] > L'9')
            return false;
    }
    return true;
}

} // namespace

namespace WindowsSerialPorts {

std::vector<WindowsSerialPort> list()
{
    const DeviceInfoSet set(SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT));
    if (set.get() == INVALID_HANDLE_VALUE)
        return {};
    std::vector<WindowsSerialPort> ports;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // Bounded: a device manager never lists this many ports.
    constexpr DWORD kMostDevices = 4096;
    // The loop ends at the first index SetupDiEnumDeviceInfo cannot fill, which marks the end of
    // the set.
    for (DWORD index = 0; index < kMostDevices && SetupDiEnumDeviceInfo(set.get(), index, &device); ++index) {
        WindowsSerialPort port{portNameOf(set.get(), device), friendlyNameOf(set.get(), device),
                               instanceIdOf(set.get(), device)};
        if (isComPort(port.portName)) // LPT ports share the class
            ports.push_back(std::move(port));
    }
    return ports;
}

bool isBluetooth(const WindowsSerialPort &port)
{
    // Only the first eight characters are compared, upper-cased, so "bthenum\..." counts too.
    return upperCase(port.instanceId.substr(0, 8)) == L"BTHENUM\\";
}

std::wstring bluetoothAddress(const std::wstring &instanceId)
{
    // …\7&2A0E4F3B&0&001122AABBCC_C00000000: the address follows the last '&' of the last part.
    const std::size_t lastPart = instanceId.rfind(L'\\');
    const std::wstring tail = lastPart == std::wstring::npos ? instanceId : instanceId.substr(lastPart + 1);
    const std::size_t ampersand = tail.rfind(L'&');
    if (ampersand == std::wstring::npos)
        return {};
    // In the header's example the tail is "7&2A0E4F3B&0&001122AABBCC_C00000000", and the twelve
    // characters after its last '&' are "001122AABBCC" followed by '_', so they pass. Fewer than
    // twelve characters, or a thirteenth that is not '_', gives empty.
    const std::wstring digits = upperCase(tail.substr(ampersand + 1, 12));
    if (digits.size() != 12 || (tail.size() > ampersand + 13 && tail[ampersand + 13] != L'_'))
        return {};
    bool allZero = true;
    for (const wchar_t c : digits) {
        if (!std::iswxdigit(static_cast<wint_t>(c)))
            return {};
        allZero = allZero && c == L'0';
    }
    if (allZero)
        return {};
    std::wstring address;
    // Digit pairs are joined with colons, so "001122AABBCC" becomes "00:11:22:AA:BB:CC".
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        if (!address.empty())
            address += L':';
        address += digits.substr(i, 2);
    }
    return address;
}

std::vector<WindowsSerialPort> bluetoothPrinterPorts(const std::vector<WindowsSerialPort> &ports)
{
    std::vector<WindowsSerialPort> printers;
    for (const WindowsSerialPort &port : ports) {
        // A port needs both the BTHENUM origin and a usable address; the input order is kept.
        if (isBluetooth(port) && !bluetoothAddress(port.instanceId).empty())
            printers.push_back(port);
    }
    return printers;
}

} // namespace WindowsSerialPorts
