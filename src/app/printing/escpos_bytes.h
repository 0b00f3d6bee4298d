#pragma once

// The control bytes that start ESC/POS commands, shared by the builder, the decoder and the
// status request.
namespace escpos_bytes {

inline constexpr char kEot = 0x04;
inline constexpr char kHt = 0x09;
inline constexpr char kLf = 0x0A;
inline constexpr char kCr = 0x0D;
inline constexpr char kDle = 0x10;
inline constexpr char kEsc = 0x1B;
inline constexpr char kFs = 0x1C;
inline constexpr char kGs = 0x1D;

} // namespace escpos_bytes
