#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

// Incremental SHA-256 (FIPS 180-4) through the platform's implementation: OpenSSL's libcrypto
// on Linux, CNG on Windows, Qt's own code where neither is built in (several times slower: it
// has no use of the processor's SHA instructions).
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView bytes);
    // Reads the file from its start and adds its bytes: all of them, or the first `length`.
    // Throws UpdateException when the file cannot be read or is shorter than `length`.
    void addFile(const QString &path, std::optional<qint64> length = std::nullopt);
    // The digest of everything added since the start or the last result, as 64 lower-case
    // hexadecimal digits; the hash starts over.
    [[nodiscard]] QString hexResult();

    // "openssl", "cng" or "qt".
    [[nodiscard]] static QString implementationName();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The digest of a whole file, read as a stream; blocking (callers run it off the UI thread).
[[nodiscard]] QString sha256OfFile(const QString &path);
