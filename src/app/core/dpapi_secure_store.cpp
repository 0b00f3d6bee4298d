/*
 * Adapts the synchronous DpapiFileStore to the coroutine SecureStore interface. Each call converts
 * keys and values to UTF-8 std::string and runs the file store on the calling thread. A
 * std::runtime_error from the file store becomes a SecureStoreException. On other platforms the
 * class still builds, but every operation throws.
 */
#include "core/dpapi_secure_store.h"

#ifdef Q_OS_WIN

#include "core/dpapi_store_win32.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

DpapiSecureStore::DpapiSecureStore(QString filePath)
    : m_filePath(std::move(filePath)),
      m_store(std::make_unique<DpapiFileStore>(QDir::toNativeSeparators(m_filePath).toStdWString()))
{ }

DpapiSecureStore::~DpapiSecureStore() = default;

// Each call finishes before returning, so operations never interleave on one event loop.

QCoro::Task<std::optional<QString>> DpapiSecureStore::read(QString key)
{
    try {
        const std::optional<std::string> value = m_store->read(key.toStdString());
        if (!value)
            co_return std::nullopt;
        co_return QString::fromStdString(*value);
    } catch (const std::runtime_error &error) {
        throw SecureStoreException(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> DpapiSecureStore::write(QString key, QString value)
{
    try {
        // The durable write creates its temporary file beside the target, so the folder must exist
        // first; if mkpath fails, the write's own error reports it.
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        m_store->write(key.toStdString(), value.toStdString());
    } catch (const std::runtime_error &error) {
        throw SecureStoreException(QString::fromUtf8(error.what()));
    }
    co_return;
}

QCoro::Task<> DpapiSecureStore::remove(QString key)
{
    try {
        m_store->remove(key.toStdString());
    } catch (const std::runtime_error &error) {
        throw SecureStoreException(QString::fromUtf8(error.what()));
    }
    co_return;
}

#else

class DpapiFileStore
{ };

DpapiSecureStore::DpapiSecureStore(QString filePath) : m_filePath(std::move(filePath))
{ }

DpapiSecureStore::~DpapiSecureStore() = default;

namespace {

SecureStoreException notWindows()
{
    return SecureStoreException(QStringLiteral("The DPAPI store exists only on Windows"));
}

} // namespace

QCoro::Task<std::optional<QString>> DpapiSecureStore::read(QString)
{
    throw notWindows();
    // Never reached: the co_return only makes the body a coroutine returning the same Task type as
    // the Windows build.
    co_return std::nullopt;
}

QCoro::Task<> DpapiSecureStore::write(QString, QString)
{
    throw notWindows();
    co_return;
}

QCoro::Task<> DpapiSecureStore::remove(QString)
{
    throw notWindows();
    co_return;
}

#endif
