#pragma once

// A pseudo-terminal pair standing in for a printer's device file: the code under test opens
// the device side (through a link of the test's own), the test reads what arrives on the
// printer's side, stops reading, or hangs up.

#include <QByteArray>
#include <QFile>
#include <QSocketNotifier>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_printerSide = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_printerSide < 0 || ::grantpt(m_printerSide) != 0 || ::unlockpt(m_printerSide) != 0)
            return;
        ::fcntl(m_printerSide, F_SETFL, ::fcntl(m_printerSide, F_GETFL) | O_NONBLOCK);
        m_devicePath = QString::fromLocal8Bit(::ptsname(m_printerSide));
        // Held open so the pair stays up between jobs; raw, so every byte passes unchanged.
        m_deviceSide = ::open(QFile::encodeName(m_devicePath).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios settings{};
        if (m_deviceSide >= 0 && ::tcgetattr(m_deviceSide, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(m_deviceSide, TCSANOW, &settings);
        }
    }
    ~PseudoTerminal() { hangUp(); }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    [[nodiscard]] bool isOpen() const { return m_printerSide >= 0 && m_deviceSide >= 0; }
    // The device file, for a link in a device folder of the test's own.
    [[nodiscard]] QString devicePath() const { return m_devicePath; }

    // Reads whatever arrives, as it arrives, until `limit` bytes came; then, with
    // hangUpAtLimit, goes away as an unplugged printer does.
    void readAsItArrives(qsizetype limit = -1, bool hangUpAtLimit = false)
    {
        m_limit = limit;
        m_hangUpAtLimit = hangUpAtLimit;
        m_notifier = std::make_unique<QSocketNotifier>(m_printerSide, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readNow(); });
    }

    [[nodiscard]] QByteArray received() const { return m_received; }

    void hangUp()
    {
        if (m_notifier) {
            // May run inside the notifier's own signal: it goes once that returns.
            m_notifier->setEnabled(false);
            m_notifier.release()->deleteLater();
        }
        if (m_printerSide >= 0)
            ::close(m_printerSide);
        if (m_deviceSide >= 0)
            ::close(m_deviceSide);
        m_printerSide = -1;
        m_deviceSide = -1;
    }

private:
    void readNow()
    {
        char buffer[16384];
        for (;;) {
            qsizetype wanted = qsizetype(sizeof buffer);
            if (m_limit >= 0)
                wanted = std::min(wanted, m_limit - m_received.size());
            if (wanted <= 0)
                break;
            const ssize_t got = ::read(m_printerSide, buffer, static_cast<size_t>(wanted));
            if (got <= 0)
                break;
            m_received.append(buffer, got);
        }
        if (m_limit >= 0 && m_received.size() >= m_limit) {
            if (m_hangUpAtLimit)
                hangUp();
            else
                m_notifier->setEnabled(false);
        }
    }

    int m_printerSide = -1;
    int m_deviceSide = -1;
    QString m_devicePath;
    QByteArray m_received;
    qsizetype m_limit = -1;
    bool m_hangUpAtLimit = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
