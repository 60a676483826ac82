#pragma once
// Hexadecimal text of bytes, for digests and hardware addresses.
#include <cstddef>
#include <string>

namespace korva::host {

// Two digits per byte, from `digits` (lower case unless told otherwise).
inline std::string toHex(const unsigned char* data, std::size_t size,
                         const char* digits = "0123456789abcdef") {
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  return out;
}

}  // namespace korva::host
