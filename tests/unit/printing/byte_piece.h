#pragma once

#include <QByteArray>

#include <initializer_list>

// Writes an expected ESC/POS stream readably: a number is one byte, a text its bytes as
// written (use "\xE9" for a Latin-1 letter), so expectations read like the byte lists they
// were copied from.
struct BytePiece
{
    BytePiece(int byte) : bytes(1, static_cast<char>(byte)) { }
    BytePiece(const char *text) : bytes(text) { }
    BytePiece(QByteArray text) : bytes(std::move(text)) { }

    QByteArray bytes;
};

inline QByteArray stream(std::initializer_list<BytePiece> pieces)
{
    QByteArray result;
    for (const BytePiece &piece : pieces)
        result.append(piece.bytes);
    return result;
}

inline QByteArray dashes(int count)
{
    return QByteArray(count, '-');
}
