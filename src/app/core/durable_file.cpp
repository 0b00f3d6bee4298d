/*
 * Replaces or moves a file so that a crash leaves either the old or the whole new content. On
 * Windows both functions make the path absolute and native, call the Win32 versions and rewrap
 * their errors as DurableFileException. Elsewhere the sequence is implemented with POSIX calls: an
 * exclusive temporary file, write, fsync, close, rename over the target, then fsync of the folder.
 * removeStaleTemporaryFiles deletes leftovers of both naming forms. StaleTemporaryFileSweep
 * remembers which targets were already swept so that each is swept once per object.
 */
#include "core/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

#ifdef Q_OS_WIN
#include "core/durable_file_win32.h"
#else
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

void writeFileDurably(const QString &path, const QByteArray &bytes, FileAccess access)
{
    const QString nativePath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    try {
        writeFileDurablyWin32(nativePath.toStdWString(),
                              std::string(bytes.constData(), static_cast<size_t>(bytes.size())),
                              access == FileAccess::OwnerOnly);
    } catch (const std::runtime_error &error) {
        throw DurableFileException(QString::fromUtf8(error.what()));
    }
}

void moveFileDurably(const QString &source, const QString &target)
{
    const QString nativeSource = QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath());
    const QString nativeTarget = QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
    try {
        moveFileDurablyWin32(nativeSource.toStdWString(), nativeTarget.toStdWString());
    } catch (const std::runtime_error &error) {
        throw DurableFileException(QString::fromUtf8(error.what()));
    }
}

#else

namespace {

[[noreturn]] void fail(const char *step, const QString &path, int error)
{
    // Builds messages such as "Could not save /data/a.json (write): " followed by the system's
    // text for the error number.
    throw DurableFileException(QStringLiteral("Could not save %1 (%2): %3")
                                   .arg(QDir::toNativeSeparators(path), QLatin1String(step),
                                        QString::fromStdString(std::generic_category().message(error))));
}

// A fresh, exclusive file beside the target; the name is random so no run reuses another's.
int createTemporary(const QFileInfo &target, mode_t mode, QByteArray &tempPath)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.tmp-%3")
                                 .arg(target.absolutePath(), target.fileName())
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        tempPath = QFile::encodeName(name);
        // O_EXCL makes open fail if the name exists, so the file is always new. The mode is still
        // narrowed by the umask.
        const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        // A name collision is retried with a new random name; any other error ends at once. After
        // 16 collisions the call reports EEXIST.
        if (errno != EEXIST)
            fail("create a temporary file", target.absoluteFilePath(), errno);
    }
    fail("create a temporary file", target.absoluteFilePath(), EEXIST);
}

void writeAll(int fd, const QByteArray &bytes, const QString &path)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may store fewer bytes than asked, or be interrupted before storing any (EINTR), so
        // the loop continues until all bytes are written.
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write", path, errno);
        }
        data += written;
        left -= written;
    }
}

void syncFolder(const QString &folder, const QString &path)
{
    // A folder opened read-only can still be synced, which makes the rename of an entry in it
    // durable.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail("open the folder", path, errno);
    // Some file systems cannot sync a folder (EINVAL); there the rename is all we can do.
    const int result = ::fsync(fd);
    // errno is captured before close because close may overwrite it.
    const int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL)
        fail("sync the folder", path, error);
}

} // namespace

void writeFileDurably(const QString &path, const QByteArray &bytes, FileAccess access)
{
    const QFileInfo target(path);
    const QString targetPath = target.absoluteFilePath();
    const bool ownerOnly = access == FileAccess::OwnerOnly;

    QByteArray tempPath;
    // The temporary file sits in the target's own folder, so the rename below stays within one
    // file system and replaces the target in one step.
    int fd = createTemporary(target, ownerOnly ? 0600 : 0666, tempPath);
    try {
        // The umask may only have narrowed 0600; make it exactly that before any data lands.
        if (ownerOnly && ::fchmod(fd, 0600) != 0)
            fail("restrict access", targetPath, errno);
        writeAll(fd, bytes, targetPath);
        if (::fsync(fd) != 0)
            fail("sync", targetPath, errno);
        const int closed = ::close(fd);
        // fd is cleared before the close result is checked, so the handler below never closes it a
        // second time.
        fd = -1;
        if (closed != 0)
            fail("close", targetPath, errno);
        if (::rename(tempPath.constData(), QFile::encodeName(targetPath).constData()) != 0)
            fail("replace", targetPath, errno);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(tempPath.constData());
        throw;
    }
    // This runs outside the try: by now the temporary file has become the target, so there is
    // nothing left to delete if the folder sync fails.
    syncFolder(target.absolutePath(), targetPath);
}

void moveFileDurably(const QString &source, const QString &target)
{
    const QString sourcePath = QFileInfo(source).absoluteFilePath();
    const QFileInfo targetInfo(target);
    const QString targetPath = targetInfo.absoluteFilePath();
    const QByteArray encodedSource = QFile::encodeName(sourcePath);
    const int fd = ::open(encodedSource.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("open", sourcePath, errno);
    // The source's content is synced before the rename, so the target name never points at
    // unsynced data.
    const int synced = ::fsync(fd);
    const int syncError = errno;
    ::close(fd);
    if (synced != 0)
        fail("sync", sourcePath, syncError);
    if (::rename(encodedSource.constData(), QFile::encodeName(targetPath).constData()) != 0)
        fail("replace", targetPath, errno);
    syncFolder(targetInfo.absolutePath(), targetPath);
}

#endif

int removeStaleTemporaryFiles(const QString &path)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        return 0;
    // ".<name>.tmp-<16 hex digits>" here, "<name>.tmp-<process>-<ticks>-<attempt>" on Windows.
    const QString name = QRegularExpression::escape(target.fileName());
    // For a target named a.json this matches ".a.json.tmp-" followed by 16 lower-case hex digits,
    // and "a.json.tmp-" followed by three decimal numbers. Escaping makes the dots in the name
    // literal.
    const QRegularExpression temporary(QStringLiteral("^(\\.") + name + QStringLiteral("\\.tmp-[0-9a-f]{16}|") + name
                                       + QStringLiteral("\\.tmp-[0-9]+-[0-9]+-[0-9]+)$"));
    int removed = 0;
    // QDir::Hidden is needed because the POSIX form starts with a dot.
    const QStringList candidates = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &candidate : candidates) {
        // A file that cannot be removed is skipped and not counted.
        if (temporary.match(candidate).hasMatch() && QFile::remove(folder.filePath(candidate)))
            ++removed;
    }
    return removed;
}

void StaleTemporaryFileSweep::sweepOnce(const QString &path)
{
    // The absolute path is the key, so relative and absolute spellings of one target share a
    // single sweep.
    const QString target = QFileInfo(path).absoluteFilePath();
    {
        const QMutexLocker locker(&m_mutex);
        if (m_swept.contains(target))
            return;
        // The path is marked under the lock and swept outside it. Concurrent first calls therefore
        // sweep only once, but a failed removal is not retried.
        m_swept.insert(target);
    }
    removeStaleTemporaryFiles(target);
}
