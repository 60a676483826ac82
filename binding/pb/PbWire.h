#pragma once

// The protobuf wire format: varints, zigzag, fixed-width values, tags, a growable byte buffer and a
// bounds-checked reader. Header-only so the encoder and decoder inline them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace korva::binding::pb {

enum WireType : uint32_t {
  kVarint = 0,
  kFixed64 = 1,
  kBytes = 2,
  kGroupStart = 3,
  kGroupEnd = 4,
  kFixed32 = 5,
  // What a field of no known type expects: no valid wire type matches it.
  kUnknownWire = 6,
};

inline uint64_t zigzag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
inline int64_t unzigzag(uint64_t v) {
  return static_cast<int64_t>((v >> 1) ^ (~(v & 1) + 1));
}
inline uint32_t zigzag32(int32_t v) {
  return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}
inline int32_t unzigzag32(uint32_t v) {
  return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1));
}

inline int varintSize(uint64_t v) {
  int n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// A growable byte buffer (malloc-backed so it can grow in place). Never shrinks until reset.
class Buffer {
 public:
  Buffer() = default;
  ~Buffer() { std::free(m_data); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  char* data() { return m_data; }
  const char* data() const { return m_data; }
  size_t size() const { return m_size; }
  std::string_view view() const { return {m_data, m_size}; }
  void clear() { m_size = 0; }
  // Frees the storage.
  void release() {
    std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
  }

  // Makes room for n more bytes and returns where they go.
  char* reserve(size_t n) {
    if (m_capacity - m_size < n) grow(n);
    return m_data + m_size;
  }
  void commit(size_t n) { m_size += n; }

  void append(const void* bytes, size_t n) {
    if (n == 0) return;
    std::memcpy(reserve(n), bytes, n);
    m_size += n;
  }
  void byte(uint8_t b) {
    *reserve(1) = static_cast<char>(b);
    ++m_size;
  }
  void varint(uint64_t v) {
    char* p = reserve(10);
    size_t n = 0;
    while (v >= 0x80) {
      p[n++] = static_cast<char>((v & 0x7f) | 0x80);
      v >>= 7;
    }
    p[n++] = static_cast<char>(v);
    m_size += n;
  }
  void tag(uint32_t number, WireType type) { varint((static_cast<uint64_t>(number) << 3) | type); }
  void fixed32(uint32_t v) {
    char* p = reserve(4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
    m_size += 4;
  }
  void fixed64(uint64_t v) {
    char* p = reserve(8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(v >> (8 * i));
    m_size += 8;
  }

  // Starts a length-delimited value: one byte is kept for its length, the usual case.
  size_t beginLength() {
    byte(0);
    return m_size;
  }
  // Ends the value begun at start (what beginLength returned), writing its length in front of it.
  void endLength(size_t start) { insertLength(start - 1, m_size - start); }

  // Writes the varint n at pos, replacing the one byte kept there and moving what follows as needed.
  void insertLength(size_t pos, uint64_t n) {
    const int width = varintSize(n);
    if (width > 1) {
      reserve(static_cast<size_t>(width - 1));
      std::memmove(m_data + pos + width, m_data + pos + 1, m_size - pos - 1);
      m_size += static_cast<size_t>(width - 1);
    }
    char* p = m_data + pos;
    while (n >= 0x80) {
      *p++ = static_cast<char>((n & 0x7f) | 0x80);
      n >>= 7;
    }
    *p = static_cast<char>(n);
  }

  // Inserts the varint n at pos, before the bytes already there.
  void insertVarint(size_t pos, uint64_t n) {
    const size_t width = static_cast<size_t>(varintSize(n));
    reserve(width);
    std::memmove(m_data + pos + width, m_data + pos, m_size - pos);
    m_size += width;
    char* p = m_data + pos;
    while (n >= 0x80) {
      *p++ = static_cast<char>((n & 0x7f) | 0x80);
      n >>= 7;
    }
    *p = static_cast<char>(n);
  }

 private:
  void grow(size_t n) {
    size_t capacity = m_capacity ? m_capacity : 64;
    while (capacity - m_size < n) capacity *= 2;
    void* data = std::realloc(m_data, capacity);
    if (data == nullptr) throw std::bad_alloc();
    m_data = static_cast<char*>(data);
    m_capacity = capacity;
  }

  char* m_data = nullptr;
  size_t m_size = 0;
  size_t m_capacity = 0;
};

// Reads wire values from [p, end); every read checks the bounds and returns false past the end.
struct Reader {
  const uint8_t* p = nullptr;
  const uint8_t* end = nullptr;

  Reader() = default;
  Reader(const void* data, size_t size)
      : p(static_cast<const uint8_t*>(data)), end(static_cast<const uint8_t*>(data) + size) {}

  size_t left() const { return static_cast<size_t>(end - p); }

  bool varint(uint64_t& v) {
    if (p < end && *p < 0x80) {
      v = *p++;
      return true;
    }
    uint64_t result = 0;
    for (int shift = 0; shift < 64 && p < end; shift += 7) {
      const uint8_t b = *p++;
      result |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (b < 0x80) {
        v = result;
        return true;
      }
    }
    return false;
  }
  bool fixed32(uint32_t& v) {
    if (left() < 4) return false;
    v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
        static_cast<uint32_t>(p[3]) << 24;
    p += 4;
    return true;
  }
  bool fixed64(uint64_t& v) {
    if (left() < 8) return false;
    v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    p += 8;
    return true;
  }
  bool bytes(std::string_view& v) {
    uint64_t n = 0;
    if (!varint(n) || n > left()) return false;
    v = {reinterpret_cast<const char*>(p), static_cast<size_t>(n)};
    p += n;
    return true;
  }
  // Skips one value of the wire type; a group is skipped up to its matching end tag.
  bool skip(uint32_t type, uint32_t number, int depth = 0) {
    uint64_t v = 0;
    uint32_t u = 0;
    std::string_view s;
    switch (type) {
      case kVarint:
        return varint(v);
      case kFixed64:
        return fixed64(v);
      case kFixed32:
        return fixed32(u);
      case kBytes:
        return bytes(s);
      case kGroupStart:
        if (depth >= 100) return false;
        while (p < end) {
          uint64_t tag = 0;
          if (!varint(tag)) return false;
          const uint32_t t = static_cast<uint32_t>(tag & 7);
          const uint64_t n = tag >> 3;
          if (t == kGroupEnd) return n == number;
          if (n == 0 || !skip(t, static_cast<uint32_t>(n), depth + 1)) return false;
        }
        return false;
      default:
        return false;
    }
  }
};

}  // namespace korva::binding::pb
