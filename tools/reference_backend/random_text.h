#pragma once

#include <QString>

// Unguessable identifiers for tokens, pairing codes and uuids.
namespace randomtext {

// Hexadecimal text of `bytes` random bytes.
[[nodiscard]] QString token(int bytes = 24);
// A random version 4 uuid, lowercase, without braces.
[[nodiscard]] QString uuid();
// `length` characters from an alphabet without look-alikes (no 0/O, 1/I/L), easy to read aloud.
[[nodiscard]] QString pairingCode(int length = 6);

} // namespace randomtext
