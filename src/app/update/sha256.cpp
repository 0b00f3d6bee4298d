/*
 * Picks one SHA-256 backend at compile time (CNG on Windows, OpenSSL when that macro is defined,
 * otherwise Qt) and hides it behind Sha256's Impl. Each Impl offers add and result, and result
 * restarts the hash, so one object can digest several inputs in turn. addFile streams a file in 1
 * MiB chunks into the same hash, and sha256OfFile wraps it for a whole file.
 */
#include "update/sha256.h"

#include "update/update_exception.h"

#include <QFile>

#include <algorithm>

#if defined(Q_OS_WIN)
#include "update/sha256_cng_win32.h"
#elif defined(TAVELO_HAVE_OPENSSL)
#include <openssl/evp.h>
#else
#include <QCryptographicHash>
#endif

#if defined(Q_OS_WIN)

struct Sha256::Impl
{
    CngSha256 hash;
    void add(QByteArrayView bytes) { hash.update(bytes.data(), static_cast<std::size_t>(bytes.size())); }
    QByteArray result()
    {
        const auto digest = hash.finish();
        return QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size()));
    }
    static constexpr auto kName = "cng";
};

#elif defined(TAVELO_HAVE_OPENSSL)

struct Sha256::Impl
{
    // The context is initialised at once so add() can follow construction; a failed allocation
    // leaves it null and start() throws.
    Impl() : context(EVP_MD_CTX_new()) { start(); }
    ~Impl() { EVP_MD_CTX_free(context); }
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;

    void start()
    {
        if (!context || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
            throw UpdateException(QStringLiteral("SHA-256 unavailable"));
    }
    void add(QByteArrayView bytes)
    {
        if (EVP_DigestUpdate(context, bytes.data(), static_cast<size_t>(bytes.size())) != 1)
            throw UpdateException(QStringLiteral("SHA-256 unavailable"));
    }
    QByteArray result()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context, digest, &length) != 1)
            throw UpdateException(QStringLiteral("SHA-256 unavailable"));
        // Re-initialising after the final step is what lets the next add() begin a new digest.
        start();
        return QByteArray(reinterpret_cast<const char *>(digest), qsizetype(length));
    }

    EVP_MD_CTX *context;
    static constexpr auto kName = "openssl";
};

#else

struct Sha256::Impl
{
    QCryptographicHash hash{QCryptographicHash::Sha256};
    void add(QByteArrayView bytes) { hash.addData(bytes); }
    QByteArray result()
    {
        const QByteArray digest = hash.result();
        // QCryptographicHash keeps its state after result(), so reset() is needed to start over.
        hash.reset();
        return digest;
    }
    static constexpr auto kName = "qt";
};

#endif

Sha256::Sha256() : d(std::make_unique<Impl>())
{ }

Sha256::~Sha256() = default;

void Sha256::addData(QByteArrayView bytes)
{
    d->add(bytes);
}

void Sha256::addFile(const QString &path, std::optional<qint64> length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateException(file.errorString());
    // Large reads let the hash run at the speed of the processor's SHA instructions.
    constexpr qint64 kChunk = qint64(1) << 20;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    // -1 means no limit, and the loop reads to end of file; a given length counts down and ends
    // the loop at 0, so a length of 0 reads nothing.
    qint64 left = length.value_or(-1);
    while (left != 0) {
        const qint64 wanted = left < 0 ? kChunk : std::min(left, kChunk);
        const qint64 read = file.read(buffer.data(), wanted);
        if (read < 0)
            throw UpdateException(file.errorString());
        // End of file with bytes still owed means the file is shorter than the length asked for;
        // with no limit it is the normal end.
        if (read == 0) {
            if (left > 0)
                throw UpdateException(QStringLiteral("%1: shorter than expected").arg(path));
            break;
        }
        d->add(QByteArrayView(buffer.constData(), read));
        if (left > 0)
            left -= read;
    }
}

QString Sha256::hexResult()
{
    // toHex gives lower-case digits, 64 for the 32-byte digest.
    return QString::fromLatin1(d->result().toHex());
}

QString Sha256::implementationName()
{
    return QLatin1String(Impl::kName);
}

QString sha256OfFile(const QString &path)
{
    Sha256 hash;
    hash.addFile(path);
    return hash.hexResult();
}
