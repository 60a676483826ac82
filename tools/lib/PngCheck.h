#pragma once
// Checks at pack time that a PNG file will decode, without decoding it: the chunks and their CRCs, the
// header's size and pixel format, the chunks a picture of that format needs, and the compressed pixel
// rows (inflated whole, to exactly the rows the header promises, each with a valid filter). What passes
// loads in the game. A chunk whose CRC is wrong is damage the decoder would not notice; anything else
// out of the ordinary (a file the decoder may still take) is left to the decoder.
#include <cstdint>
#include <span>
#include <string>

namespace korva::tools {

// True for bytes that begin with the PNG signature.
bool isPng(std::span<const uint8_t> bytes);
enum class PngVerdict {
  Decodes,  // it loads
  Damaged,  // a chunk's CRC is wrong: `error` says which
  Unsure,   // something else is wrong or unusual: only decoding it tells (`error` says what was seen)
};
PngVerdict checkPng(std::span<const uint8_t> bytes, std::string& error);

}  // namespace korva::tools
