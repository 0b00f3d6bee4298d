/*
 * Computes the 64-bit checksum in one pass. Inputs of 32 bytes or more are folded 32 bytes at a
 * time into four lanes, which are then merged into one value. The remaining tail is mixed in
 * 8-byte steps, then at most one 4-byte step, then single-byte steps, and a final
 * shift-and-multiply sequence spreads every input bit over the result. Words are read
 * little-endian, so the value is the same on every platform.
 */
#include "core/checksum64.h"

#include <QtEndian>

namespace {

constexpr quint64 kPrime1 = 11400714785074694791ULL;
constexpr quint64 kPrime2 = 14029467366897019727ULL;
constexpr quint64 kPrime3 = 1609587929392839161ULL;
constexpr quint64 kPrime4 = 9650029242287828579ULL;
constexpr quint64 kPrime5 = 2870177450012600261ULL;

// It is called only with 1 to 31 bits, so neither shift reaches 64.
constexpr quint64 rotateLeft(quint64 value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

quint64 word64At(const uchar *at)
{
    return qFromLittleEndian<quint64>(at);
}

quint64 word32At(const uchar *at)
{
    return qFromLittleEndian<quint32>(at);
}

constexpr quint64 mixedLane(quint64 lane, quint64 input)
{
    return rotateLeft(lane + input * kPrime2, 31) * kPrime1;
}

constexpr quint64 mergedLane(quint64 hash, quint64 lane)
{
    return (hash ^ mixedLane(0, lane)) * kPrime1 + kPrime4;
}

} // namespace

quint64 checksum64(QByteArrayView bytes)
{
    const auto *at = reinterpret_cast<const uchar *>(bytes.data());
    const auto length = static_cast<quint64>(bytes.size());
    const uchar *const end = at + bytes.size();
    quint64 hash = 0;
    if (length >= 32) {
        quint64 lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
        for (const uchar *const lastStripe = end - 32; at <= lastStripe; at += 32) {
            for (int lane = 0; lane < 4; ++lane)
                lanes[lane] = mixedLane(lanes[lane], word64At(at + 8 * lane));
        }
        hash = rotateLeft(lanes[0], 1) + rotateLeft(lanes[1], 7) + rotateLeft(lanes[2], 12) + rotateLeft(lanes[3], 18);
        for (const quint64 lane : lanes)
            hash = mergedLane(hash, lane);
    } else {
        hash = kPrime5;
    }
    hash += length;
    // For 45 bytes, this gives one 32-byte stripe, one 8-byte step, one 4-byte step and then one
    // single byte.
    for (; end - at >= 8; at += 8)
        hash = rotateLeft(hash ^ mixedLane(0, word64At(at)), 27) * kPrime1 + kPrime4;
    if (end - at >= 4) {
        hash = rotateLeft(hash ^ (word32At(at) * kPrime1), 23) * kPrime2 + kPrime3;
        at += 4;
    }
    for (; at < end; ++at)
        hash = rotateLeft(hash ^ (*at * kPrime5), 11) * kPrime1;
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
}
