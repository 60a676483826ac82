#pragma once
// An open file that scripts receive from CLuaFunction.CreateFileStream and may read, write and seek.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/scriptlib/FileDescriptor.h"

namespace korva::host {

class FileStream {
 public:
  enum class Mode { CreateNew = 1, Create = 2, Open = 3, OpenOrCreate = 4, Truncate = 5, Append = 6 };
  enum class Access { Read = 1, Write = 2, ReadWrite = 3 };

  // Opens path with the mode and access numbers scripts pass; throws std::runtime_error on any failure,
  // including a mode that cannot go with the access (creating, truncating or appending needs write access;
  // appending allows writing only).
  static std::shared_ptr<FileStream> open(const std::string& path, int fileMode, int fileAccess);

  struct Opened;  // only open() can name it
  FileStream(const Opened&, std::string path, FileDescriptor fd, Access access, bool append);

  const std::string& Name() const { return m_path; }
  bool CanRead() const { return m_open && m_access != Access::Write; }
  bool CanWrite() const { return m_open && m_access != Access::Read; }
  // Length of the file in bytes.
  std::int64_t Length() const;
  // Current position in bytes from the start.
  std::int64_t Position() const;
  // Moves to offset from the start (origin 0), the current position (1) or the end (2); returns the position.
  std::int64_t Seek(std::int64_t offset, int origin = 0);
  // Reads up to count bytes from the position; fewer at the end of the file.
  std::vector<std::uint8_t> Read(std::int64_t count);
  // Writes the bytes at the position (at the end in append mode).
  void Write(const std::vector<std::uint8_t>& bytes);
  // Sets the file's length, cutting or zero-extending it.
  void SetLength(std::int64_t length);
  // Writes buffered data through to the file.
  void Flush();
  // Closes the file; later operations raise errors. Closing twice is allowed.
  void Close();

 private:
  void check(const char* operation, bool needRead, bool needWrite) const;
  [[noreturn]] void fail(const char* operation, const std::string& reason) const;

  std::string m_path;
  FileDescriptor m_fd;
  Access m_access;
  bool m_append;
  bool m_open = true;
  std::int64_t m_appendStart = 0;  // in append mode, writes and seeks may not go before this
};

}  // namespace korva::host
