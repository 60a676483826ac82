#pragma once
// The update package: a plain sequence of records (name length as 2 hex digits, name, data length as 8 hex
// digits, data). Reading it streams record by record; nothing is ever read whole.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korva::host {

// A damaged or refused record; names the package offset where the record begins.
class UpdatePackageError : public std::runtime_error {
 public:
  UpdatePackageError(std::string_view operation, std::string_view package, std::uint64_t offset,
                     std::string reason);
  std::uint64_t offset() const { return m_offset; }
  const std::string& reason() const { return m_reason; }

 private:
  std::uint64_t m_offset;
  std::string m_reason;
};

struct UpdatePackageRecord {
  std::uint64_t offset = 0;  // where the record begins
  std::string name;          // relative path with "/" between segments
  std::uint32_t size = 0;    // content length
  std::uint64_t dataOffset = 0;
};

inline constexpr std::size_t kMaxUpdateNameLength = 0xFF;
inline constexpr std::uint32_t kMaxUpdateDataLength = 0x7FFFFFFF;

// Why an entry name may not be unpacked, or the empty text when it may: empty, NUL, backslash, absolute,
// or an empty, "." or ".." segment.
std::string_view updateEntryNameProblem(std::string_view name);

// Reads the records of a package open at fd (borrowed) one at a time through a small buffer.
class UpdatePackageReader {
 public:
  // operation and package only word the errors ("Failed to <operation> '<package>': ...").
  UpdatePackageReader(int fd, std::uint64_t size, std::string operation, std::string package);
  // Reads the next record's header, checking that it is whole and its name allowed; false at the end.
  // Skips the previous record's content if it was not consumed. Throws UpdatePackageError.
  bool next(UpdatePackageRecord& record);
  // Writes the current record's content to outFd; returns false with errno set when writing fails.
  bool copyData(int outFd);
  // Moves past the current record's content.
  void skipData();
  // Throws an error about the current record.
  [[noreturn]] void fail(std::string reason) const;

 private:
  void readExact(char* out, std::size_t n, std::string_view what);
  std::size_t fill();

  int m_fd;
  std::uint64_t m_size;
  std::string m_operation, m_package;
  std::vector<char> m_buffer;
  std::size_t m_begin = 0, m_end = 0;   // unread bytes of m_buffer
  std::uint64_t m_bufferEndOffset = 0;  // package offset just after m_buffer[m_end - 1]
  std::uint64_t m_recordOffset = 0;
  std::uint32_t m_pending = 0;  // content bytes of the current record not yet consumed
};

// Writes every record of the package into targetDir, all or none (see CLuaFunction::UnpackUpdateFile and
// UpdateStaging.h): a faulty record, or any failure before the commit, leaves the folder as it was.
void unpackUpdatePackage(const std::string& packagePath, const std::string& targetDir);

// Calls visit for each record in order; throws UpdatePackageError where the package is damaged.
void listUpdatePackage(const std::string& packagePath,
                       const std::function<void(const UpdatePackageRecord&)>& visit);

struct UpdatePackProgress {
  std::size_t files = 0, totalFiles = 0;
  std::uint64_t bytes = 0, totalBytes = 0;
};
struct UpdatePackSummary {
  std::size_t files = 0;
  std::uint64_t bytes = 0;
};
// Writes a package holding every file below folder, named by its relative path, in path order.
// The package appears at once when complete (written under a temporary name first).
UpdatePackSummary writeUpdatePackage(const std::string& folder, const std::string& packagePath,
                                     const std::function<void(const UpdatePackProgress&)>& progress = {});

}  // namespace korva::host
