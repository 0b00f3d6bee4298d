/*
 * Writes a whole job to a printer device file without blocking the thread, and maps errno values
 * to DeviceFailure. write opens the path non-blocking and refuses anything but a character device
 * or FIFO. It then loops writing what the device accepts. When the device is full, it waits for
 * writability or the retry interval, whichever comes first, and gives up once no byte has gone
 * through for the idle timeout. The non-Unix stubs answer NotFound, Gone or false.
 */
#include "printing/device_file_writer.h"

#include "core/remaining_time.h"
#include "core/wake_up.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A device that says it is full is tried again at least this often: not every device wakes a
// waiting writer when it goes away.
constexpr std::chrono::milliseconds kDeviceFileRetryInterval(200);

#ifdef Q_OS_UNIX

// Closes the descriptor when write's coroutine ends on any path. It cannot be copied, so the
// descriptor is closed exactly once.
class DeviceFileDescriptor
{
public:
    explicit DeviceFileDescriptor(int fd) : m_fd(fd) { }
    ~DeviceFileDescriptor() { ::close(m_fd); }
    DeviceFileDescriptor(const DeviceFileDescriptor &) = delete;
    DeviceFileDescriptor &operator=(const DeviceFileDescriptor &) = delete;

private:
    int m_fd;
};

// write() that turns a closed reader into EPIPE instead of a SIGPIPE ending the program.
ssize_t writeWithoutBrokenPipeSignal(int fd, const char *data, std::size_t size)
{
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigset_t pending;
    // A SIGPIPE that was already pending before this write does not come from it, and it is left
    // in place.
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    // With SIGPIPE blocked on this thread, a write to a closed reader queues the signal instead of
    // delivering it.
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    // Only in this case did the write itself raise SIGPIPE. The signal is taken from the pending
    // set without waiting, retrying when interrupted, so unblocking does not deliver it.
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&brokenPipe, nullptr, &noWait) == -1 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // errno is restored after the mask and wait calls, which may change it.
    errno = error;
    return written;
}

#endif

} // namespace

namespace DeviceFileWriter {

DeviceFailure failureOfOpen(int error)
{
#ifdef Q_OS_UNIX
    // EIO on open counts as NotFound, while failureOfWrite maps the same errno to Gone. Any errno
    // not listed is Refused.
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    case EIO:
        return DeviceFailure::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return DeviceFailure::NoAccess;
    case EBUSY:
    case ETXTBSY:
        return DeviceFailure::Busy;
    default:
        return DeviceFailure::Refused;
    }
#else
    Q_UNUSED(error);
    return DeviceFailure::NotFound;
#endif
}

DeviceFailure failureOfWrite(int error)
{
#ifdef Q_OS_UNIX
    switch (error) {
    case EIO:
    case ENODEV:
    case ENXIO:
    case EPIPE:
    case ENOENT:
    case EBADF:
        return DeviceFailure::Gone;
    case EACCES:
    case EPERM:
        return DeviceFailure::NoAccess;
    default:
        return DeviceFailure::Refused;
    }
#else
    Q_UNUSED(error);
    return DeviceFailure::Gone;
#endif
}

bool mayWrite(const QString &path)
{
#ifdef Q_OS_UNIX
    // access() checks the real user id, which can differ from the effective id that open() uses.
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

bool isCharacterDevice(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status
    { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
#else
    Q_UNUSED(path);
    return false;
#endif
}

QCoro::Task<std::optional<DeviceFailure>> write(QString path, QByteArray bytes, std::chrono::milliseconds idleTimeout)
{
#ifdef Q_OS_UNIX
    const QByteArray nativePath = QFile::encodeName(path);
    // O_NONBLOCK makes a full device return EAGAIN instead of stalling the thread. O_NOCTTY keeps
    // a serial device from becoming the controlling terminal.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        co_return failureOfOpen(errno);
    const DeviceFileDescriptor closeAtEnd(fd);
    // A printer is a device; a plain file of that name is not one.
    struct stat status
    { };
    if (::fstat(fd, &status) != 0 || !(S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)))
        co_return DeviceFailure::Refused;

    WakeUp wakeUp;
    QSocketNotifier writable(static_cast<qintptr>(fd), QSocketNotifier::Write);
    // Enabled only while waiting; otherwise a writable device would fire the notifier on every
    // pass of the loop.
    writable.setEnabled(false);
    QObject::connect(&writable, &QSocketNotifier::activated, &wakeUp, &WakeUp::wake);

    qsizetype offset = 0;
    QDeadlineTimer idleDeadline(idleTimeout);
    while (offset < bytes.size()) {
        const auto left = static_cast<std::size_t>(bytes.size() - offset);
        const ssize_t written = writeWithoutBrokenPipeSignal(fd, bytes.constData() + offset, left);
        if (written > 0) {
            offset += written;
            idleDeadline.setRemainingTime(idleTimeout); // a slow printer is not a stuck one
            continue;
        }
        // A write that accepts zero bytes is treated like a full device and waited on.
        const int error = written < 0 ? errno : EAGAIN;
        if (error == EINTR)
            continue;
        if (error != EAGAIN && error != EWOULDBLOCK)
            co_return failureOfWrite(error);
        // The deadline restarts after every accepted chunk, so it measures time without progress
        // rather than the whole job.
        if (idleDeadline.hasExpired())
            co_return DeviceFailure::TimedOut;
        // Waits at most the retry interval, so a device that never signals writability is still
        // retried. With 5 s of idle time left it waits 200 ms, and with 50 ms left it waits 50 ms.
        const std::chrono::milliseconds limit = std::min(remainingOf(idleDeadline), kDeviceFileRetryInterval);
        writable.setEnabled(true);
        co_await wakeUp.next(limit);
        writable.setEnabled(false);
    }
    // Empty bytes skip the loop and succeed right after the open and the type check.
    co_return std::nullopt;
#else
    Q_UNUSED(path);
    Q_UNUSED(bytes);
    Q_UNUSED(idleTimeout);
    co_return DeviceFailure::NotFound;
#endif
}

} // namespace DeviceFileWriter
