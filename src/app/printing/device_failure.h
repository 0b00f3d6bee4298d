#pragma once

#include <QString>

// Why a USB or Bluetooth printer could not take a job, as the system tells it.
enum class DeviceFailure {
    NotFound, // no such device (unplugged, unpaired, never there)
    NoAccess, // this account may not open it
    Busy,     // another program holds it
    Gone,     // it went away during the job
    TimedOut, // it stopped taking bytes
    Refused,  // it opened but refuses the bytes
};

enum class DeviceKind { Usb, Bluetooth };

namespace DeviceFailures {

// The French text of the string table the screens show for it ("Imprimante USB débranchée
// pendant l’impression.").
[[nodiscard]] QString message(DeviceKind kind, DeviceFailure failure);
// The code of the channel error that carries it ("usb_gone", "bluetooth_timeout", …).
[[nodiscard]] QString code(DeviceKind kind, DeviceFailure failure);

} // namespace DeviceFailures
