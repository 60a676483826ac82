#pragma once
// Replaces a file in one step: readers see the old bytes or the new, never a part.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korva {

// Writes bytes to a temporary file beside path (making missing folders), checking every write, the
// flush to disk and the close, then renames it over path. False with `error` (the reason only) on
// failure; the old file, if any, is then left as it was and no temporary file remains.
bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
// The same for text.
bool writeFileAtomically(const std::string& path, std::string_view text, std::string& error);

}  // namespace korva
