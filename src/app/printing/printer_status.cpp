#include "printing/printer_status.h"

#include "printing/escpos_bytes.h"

namespace {

using namespace escpos_bytes;

// Bits every status byte has: 1 and 4 set, 0 and 7 clear.
constexpr unsigned char kFixedMask = 0x93;
constexpr unsigned char kFixedBits = 0x12;

// DLE EOT 1: the printer is offline.
constexpr unsigned char kPrinterOffline = 0x08;
// DLE EOT 2: why it is offline.
constexpr unsigned char kCauseCoverOpen = 0x04;
constexpr unsigned char kCausePaperEnd = 0x20;
constexpr unsigned char kCauseError = 0x40;
// DLE EOT 4: the roll paper sensors.
constexpr unsigned char kRollNearEnd = 0x0c;
constexpr unsigned char kRollEnd = 0x60;

bool isStatusByte(unsigned char byte)
{
    return (byte & kFixedMask) == kFixedBits;
}

} // namespace

namespace PrinterStatus {

QByteArray request()
{
    const char bytes[] = {kDle, kEot, 1, kDle, kEot, 2, kDle, kEot, 4};
    return QByteArray(bytes, sizeof bytes);
}

PrinterCondition read(QByteArrayView answer)
{
    if (answer.isEmpty() || answer.size() > kAnswerLength)
        return PrinterCondition::Unknown;
    for (const char byte : answer) {
        if (!isStatusByte(static_cast<unsigned char>(byte)))
            return PrinterCondition::Unknown;
    }
    const auto byteAt = [&answer](qsizetype index) -> std::optional<unsigned char> {
        if (index >= answer.size())
            return std::nullopt;
        return static_cast<unsigned char>(answer[index]);
    };
    const std::optional<unsigned char> printer = byteAt(0);
    const std::optional<unsigned char> cause = byteAt(1);
    const std::optional<unsigned char> roll = byteAt(2);

    if (cause && (*cause & kCauseCoverOpen))
        return PrinterCondition::CoverOpen;
    if ((cause && (*cause & kCausePaperEnd)) || (roll && (*roll & kRollEnd)))
        return PrinterCondition::PaperEnd;
    if (cause && (*cause & kCauseError))
        return PrinterCondition::Offline;
    // Offline without a cause it names (the paper being fed by its button, say) is a moment's
    // pause: the job waits in the printer and prints. Offline without the cause known is not.
    if (printer && (*printer & kPrinterOffline) && !cause)
        return PrinterCondition::Offline;
    if (roll && (*roll & kRollNearEnd))
        return PrinterCondition::PaperNearEnd;
    return PrinterCondition::Ready;
}

bool printable(PrinterCondition condition)
{
    switch (condition) {
    case PrinterCondition::Unknown:
    case PrinterCondition::Ready:
    case PrinterCondition::PaperNearEnd:
        return true;
    case PrinterCondition::PaperEnd:
    case PrinterCondition::CoverOpen:
    case PrinterCondition::Offline:
        return false;
    }
    return true;
}

QString failureMessage(PrinterCondition condition)
{
    switch (condition) {
    case PrinterCondition::PaperEnd:
        return QString::fromUtf8(kPaperEndMessage);
    case PrinterCondition::CoverOpen:
        return QString::fromUtf8(kCoverOpenMessage);
    case PrinterCondition::Offline:
        return QString::fromUtf8(kOfflineMessage);
    case PrinterCondition::Unknown:
    case PrinterCondition::Ready:
    case PrinterCondition::PaperNearEnd:
        break;
    }
    return {};
}

} // namespace PrinterStatus
