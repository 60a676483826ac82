#pragma once
// A text or binary asset: the bytes of a file, kept exactly as stored.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace korva {

class TextAsset : public Object {
  KORVA_OBJECT(TextAsset, Object)
 public:
  explicit TextAsset(std::vector<uint8_t> bytes = {}) : m_bytes(std::move(bytes)) {}
  explicit TextAsset(std::string_view text) : m_bytes(text.begin(), text.end()) {}
  // The stored bytes (zero bytes included).
  const std::vector<uint8_t>& bytes() const { return m_bytes; }
  // The bytes read as text (UTF-8 is passed through unchecked).
  std::string text() const { return std::string(m_bytes.begin(), m_bytes.end()); }
  // A view of the bytes as characters, valid while the asset lives.
  std::string_view view() const { return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()}; }
  size_t size() const { return m_bytes.size(); }

  // Scripts read the bytes as text under both names (Lua strings hold any bytes).
  template <class D>
  static void describe(D& d) {
    d.property("text", getter<&TextAsset::text>);
    d.property("bytes", getter<&TextAsset::text>);
  }

 private:
  std::vector<uint8_t> m_bytes;
};

}  // namespace korva
