#pragma once
// Reads bundle files: every offset, length and count is checked against the file before use.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/bundle/BundleFormat.h"
#include "engine/core/ByteSource.h"

namespace korva {

// Parses the header and table; throws BundleFormatError naming what is wrong.
BundleTable readBundleTable(const ByteSource& source);

// An opened bundle: its source, table and name lookups. Immutable, so worker threads share it.
class BundleContents {
 public:
  // Parses a bundle; nullptr with `error` when it is damaged.
  static std::shared_ptr<const BundleContents> open(std::unique_ptr<ByteSource> source, std::string& error);

  // The parsed table, one entry of it, and the entry count.
  const BundleTable& table() const { return m_table; }
  const AssetEntry& entry(int index) const { return m_table.assets[size_t(index)]; }
  int count() const { return int(m_table.assets.size()); }
  // The entry of a full asset path in any letter case, or -1.
  int findPath(std::string_view path) const;
  // Entries whose file name, with or without its last extension, equals name (any case), in table order.
  std::span<const int> findFileName(std::string_view name) const;
  // Reads the stored file of an entry; false with `error` when the file can't be read.
  bool readData(int index, std::vector<uint8_t>& out, std::string& error) const;
  // Reads n bytes at offset inside an entry's stored file (streamed sounds); false past its end.
  bool readRange(int index, uint64_t offset, void* dst, size_t n) const;

 private:
  std::unique_ptr<ByteSource> m_source;
  BundleTable m_table;
  std::unordered_map<std::string, int> m_byPath;
  std::unordered_map<std::string, std::vector<int>> m_byFileName;
};

}  // namespace korva
