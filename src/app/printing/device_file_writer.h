#pragma once

#include "printing/device_failure.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// Writes a whole byte stream to a character device (a USB printer's /dev/usb/lp0, say) without
// holding up the event loop: the device is opened non-blocking and the writer waits for it to
// take more. Unix only; elsewhere every write fails as NotFound.
namespace DeviceFileWriter {

// Nothing when every byte was taken; otherwise why not. A device that takes no byte for the
// idle time-out has stopped (TimedOut); the job is then dropped from it, not left behind.
[[nodiscard]] QCoro::Task<std::optional<DeviceFailure>> write(QString path, QByteArray bytes,
                                                              std::chrono::milliseconds idleTimeout);

// Whether this account may open the device for writing.
[[nodiscard]] bool mayWrite(const QString &path);
// Whether the path (links followed) is a character device, as printers and terminals are.
[[nodiscard]] bool isCharacterDevice(const QString &path);

// The failure an errno of open() or write() stands for.
[[nodiscard]] DeviceFailure failureOfOpen(int error);
[[nodiscard]] DeviceFailure failureOfWrite(int error);

} // namespace DeviceFileWriter
