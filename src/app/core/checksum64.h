#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// A fast 64-bit checksum of bytes (the XXH64 algorithm, seed 0) that tells a damaged or torn
// file from the one written: not a cryptographic hash. About ten times faster than SHA-1 in
// Qt's own code, on every platform alike.
[[nodiscard]] quint64 checksum64(QByteArrayView bytes);
