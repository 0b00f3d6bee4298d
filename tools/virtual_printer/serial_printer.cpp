/*
 * Emulates a serial printer on a pseudo-terminal pair. open() creates the pair, sets the device
 * side raw and points a link chosen by the caller at it. A socket notifier on the printer side
 * triggers readNow(), which drains all available bytes into m_pending and restarts the gap timer.
 * When the timer fires after a silence, endJob() decodes the collected bytes and emits each job.
 * close() undoes open() and is also used to clean up after a failure partway through it.
 */
#include "serial_printer.h"

#include "printing/escpos_decoder.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

SerialPrinter::SerialPrinter(QObject *parent) : QObject(parent)
{
    // Single-shot and restarted on every read, so it fires only after a full interval without
    // bytes.
    m_gap.setSingleShot(true);
    m_gap.setInterval(std::chrono::milliseconds(300));
    connect(&m_gap, &QTimer::timeout, this, &SerialPrinter::endJob);
}

SerialPrinter::~SerialPrinter()
{
    close();
}

bool SerialPrinter::open(const QString &link)
{
    // Reopening first tears down any previous pair and link.
    close();
    m_printerSide = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_printerSide < 0 || ::grantpt(m_printerSide) != 0 || ::unlockpt(m_printerSide) != 0) {
        m_error = QStringLiteral("no pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        close();
        return false;
    }
    ::fcntl(m_printerSide, F_SETFL, ::fcntl(m_printerSide, F_GETFL) | O_NONBLOCK);
    m_devicePath = QString::fromLocal8Bit(::ptsname(m_printerSide));
    // The device side stays open here too: the pair outlives each client's open and close, and
    // its raw mode holds for every client.
    m_deviceSide = ::open(QFile::encodeName(m_devicePath).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (m_deviceSide < 0 || ::tcgetattr(m_deviceSide, &settings) != 0) {
        m_error = QStringLiteral("cannot open %1").arg(m_devicePath);
        close();
        return false;
    }
    ::cfmakeraw(&settings);
    ::tcsetattr(m_deviceSide, TCSANOW, &settings);

    const QFileInfo existing(link);
    // Only a symbolic link is removed; a regular file at that path makes QFile::link fail.
    if (existing.isSymLink())
        QFile::remove(link);
    if (!QFile::link(m_devicePath, link)) {
        m_error = QStringLiteral("cannot make the link %1 (is something else there?)").arg(link);
        close();
        return false;
    }
    m_link = link;
    m_readable = std::make_unique<QSocketNotifier>(m_printerSide, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &SerialPrinter::readNow);
    return true;
}

void SerialPrinter::close()
{
    // The notifier is removed before the descriptor it watches is closed.
    m_readable.reset();
    m_gap.stop();
    // The link is removed only while it is still a symbolic link, so anything put there since is
    // left alone.
    if (!m_link.isEmpty() && QFileInfo(m_link).isSymLink())
        QFile::remove(m_link);
    m_link.clear();
    if (m_printerSide >= 0)
        ::close(m_printerSide);
    if (m_deviceSide >= 0)
        ::close(m_deviceSide);
    m_printerSide = -1;
    m_deviceSide = -1;
}

void SerialPrinter::readNow()
{
    char buffer[16384];
    for (;;) {
        // Reads until read() returns 0 or an error such as EAGAIN; either ends the drain.
        const ssize_t got = ::read(m_printerSide, buffer, sizeof buffer);
        if (got <= 0)
            break;
        const qsizetype room = kMaxJobBytes - m_pending.size();
        // Once the job holds kMaxJobBytes, further bytes are still read, which empties the
        // pseudo-terminal, but they are discarded.
        m_pending.append(buffer, std::min<qsizetype>(got, std::max<qsizetype>(room, 0)));
    }
    if (!m_pending.isEmpty())
        m_gap.start();
}

void SerialPrinter::endJob()
{
    // m_pending is emptied before any job is emitted, so later bytes start a fresh job.
    const QByteArray bytes = std::exchange(m_pending, QByteArray());
    for (const PrintedJob &job : EscPosDecoder::decode(bytes, m_codePage))
        emit jobPrinted(job);
}
