#include "host/scriptlib/UpdatePackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "engine/core/Log.h"
#include "host/scriptlib/FileDescriptor.h"
#include "host/scriptlib/UpdateSignature.h"
#include "host/scriptlib/Utf8.h"

namespace korva::host {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kReadBuffer = 64 * 1024;
constexpr std::size_t kMaxOpenFolders = 256;

std::string errnoText(int err) {
  return std::strerror(err);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses exactly the given digits as hexadecimal; false if any is not a hex digit.
bool parseHex(std::string_view digits, std::uint32_t& out) {
  std::uint32_t v = 0;
  for (char c : digits) {
    int d = hexDigit(c);
    if (d < 0) return false;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  out = v;
  return true;
}

// A field or name as it may be shown in a message: control bytes escaped.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// Opens a package for reading and checks that it is a regular file; returns its size.
FileDescriptor openPackage(const std::string& path, std::string_view operation, std::uint64_t& size) {
  auto fail = [&](const std::string& reason) {
    return std::runtime_error("Failed to " + std::string(operation) + " '" + path + "': " + reason);
  };
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw fail(errnoText(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw fail(errnoText(errno));
  if (!S_ISREG(st.st_mode)) throw fail("not a regular file");
  size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

bool& namedTemporaryFilesOnly() {
  static bool namedOnly = false;
  return namedOnly;
}

void warnUnverifiedOnce() {
  static std::atomic<bool> warned{false};
  if (!warned.exchange(true))
    Log::warning("Update packages are not verified: this build has no update signing key");
}

// The folder a package unpacks into. Every record's folders are reached one segment at a time from the
// target folder's descriptor, without following symbolic links except those that lead back inside the
// target folder. A file only appears under its name once complete: it is written as an unnamed file and
// linked into place, or, where the file system has no unnamed files, written under a temporary name and
// renamed into place.
class TargetFolder {
 public:
  TargetFolder(UpdatePackageReader& reader, std::string dir) : m_reader(reader), m_dir(std::move(dir)) {}

  // Writes the reader's current record.
  void write(const UpdatePackageRecord& record) {
    std::string_view name = record.name;
    std::size_t slash = name.rfind('/');
    std::string_view parent = slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash);
    std::string leaf(slash == std::string_view::npos ? name : name.substr(slash + 1));
    int dir = folderFor(parent);
    if (m_unnamedFiles) {
      FileDescriptor out(::openat(dir, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0666));
      if (out) {
        if (!m_reader.copyData(out.get()))
          m_reader.fail("cannot write '" + printable(name) + "': " + errnoText(errno));
        placeUnnamed(out.get(), dir, leaf, record);
        return;
      }
      m_unnamedFiles = false;  // this file system has no unnamed files
    }
    refuseFolder(dir, leaf, name);
    writeNamed(dir, leaf, record, -1);
  }

 private:
  // Gives a complete file that has no name yet its name: a new name is linked at once (one change of the
  // folder per file); an existing file is replaced by a rename from a temporary link.
  void placeUnnamed(int fd, int dir, const std::string& leaf, const UpdatePackageRecord& record) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), dir, leaf.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno == EEXIST) {
      refuseFolder(dir, leaf, record.name);
      for (int attempt = 0;; ++attempt) {
        std::string temp = nextTempName();
        if (::linkat(AT_FDCWD, self.c_str(), dir, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          if (::renameat(dir, temp.c_str(), dir, leaf.c_str()) == 0) return;
          int err = errno;
          ::unlinkat(dir, temp.c_str(), 0);
          m_reader.fail("cannot write '" + printable(record.name) + "': " + errnoText(err));
        }
        if (errno != EEXIST || attempt > 100) break;
      }
    }
    // Unnamed files cannot be linked here (no /proc): copy the content into a named file.
    m_unnamedFiles = false;
    refuseFolder(dir, leaf, record.name);
    writeNamed(dir, leaf, record, fd);
  }

  void refuseFolder(int dir, const std::string& leaf, std::string_view name) {
    struct stat st {};
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
      m_reader.fail("'" + printable(name) + "' is a folder");
  }

  std::string nextTempName() {
    return ".korva-unpack-" + std::to_string(::getpid()) + "-" + std::to_string(++m_tempCounter) + ".tmp";
  }

  // Writes the content (from the package, or copied from the file `from`) under a temporary name in the
  // folder and renames it into place, so the target never holds a partly written file.
  void writeNamed(int dir, const std::string& leaf, const UpdatePackageRecord& record, int from) {
    std::string_view name = record.name;
    std::string temp;
    FileDescriptor out;
    for (int attempt = 0; !out; ++attempt) {
      temp = nextTempName();
      out.reset(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (!out && (errno != EEXIST || attempt > 100))
        m_reader.fail("cannot create a file in the folder of '" + printable(name) + "': " + errnoText(errno));
    }
    // Removes the temporary file unless it was renamed into place.
    struct TempGuard {
      int dir;
      const std::string& name;
      bool armed = true;
      ~TempGuard() {
        if (armed) ::unlinkat(dir, name.c_str(), 0);
      }
    } guard{dir, temp};

    bool copied;
    if (from < 0) {
      copied = m_reader.copyData(out.get());
    } else {
      unsigned long long offset = 0;
      copied = copyFileRange(from, &offset, out.get(), record.size) == static_cast<long long>(record.size);
    }
    if (!copied || !out.close()) m_reader.fail("cannot write '" + printable(name) + "': " + errnoText(errno));
    if (::renameat(dir, temp.c_str(), dir, leaf.c_str()) != 0)
      m_reader.fail("cannot write '" + printable(name) + "': " + errnoText(errno));
    guard.armed = false;
  }

  // The descriptor of the record's folder below the target, created where missing.
  int folderFor(std::string_view parent) {
    if (!m_root) openRoot();
    if (parent.empty()) return m_root.get();
    std::string key(parent);
    if (auto it = m_folders.find(key); it != m_folders.end()) return it->second.get();

    FileDescriptor current;
    int at = m_root.get();
    std::string realPath = m_rootReal;  // where `at` really is, for checking symbolic links
    std::size_t start = 0;
    while (start <= parent.size()) {
      std::size_t end = parent.find('/', start);
      if (end == std::string_view::npos) end = parent.size();
      std::string segment(parent.substr(start, end - start));
      std::string_view shown = parent.substr(0, end);
      FileDescriptor next(::openat(at, segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next && errno == ENOENT) {
        if (::mkdirat(at, segment.c_str(), 0777) != 0 && errno != EEXIST)
          m_reader.fail("cannot create the folder '" + printable(shown) + "': " + errnoText(errno));
        next.reset(::openat(at, segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      }
      if (!next) {
        int err = errno;
        struct stat st {};
        if (::fstatat(at, segment.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
          next = followInside(realPath + "/" + segment, shown, realPath);
        } else if (err == ENOTDIR) {
          m_reader.fail("'" + printable(shown) + "' is not a folder");
        } else {
          m_reader.fail("cannot open the folder '" + printable(shown) + "': " + errnoText(err));
        }
      } else {
        realPath += "/" + segment;
      }
      current = std::move(next);
      at = current.get();
      start = end + 1;
    }
    // Records of one folder are rarely adjacent, so folders stay open; only files are ever created inside
    // them, so an open folder stays valid for the whole unpack.
    if (m_folders.size() >= kMaxOpenFolders) m_folders.clear();
    return m_folders.emplace(std::move(key), std::move(current)).first->second.get();
  }

  // Opens the folder a symbolic link inside the target leads to, if it lies inside the target folder.
  FileDescriptor followInside(const std::string& linkPath, std::string_view shown, std::string& realPath) {
    char resolved[PATH_MAX];
    if (!::realpath(linkPath.c_str(), resolved))
      m_reader.fail("the symbolic link '" + printable(shown) + "' leads nowhere");
    std::string_view real(resolved);
    bool inside = real == m_rootReal ||
                  (real.size() > m_rootReal.size() && real.substr(0, m_rootReal.size()) == m_rootReal &&
                   (m_rootReal == "/" || real[m_rootReal.size()] == '/'));
    if (!inside)
      m_reader.fail("the path passes through the symbolic link '" + printable(shown) +
                    "', which leads outside the target folder");
    FileDescriptor fd(::open(resolved, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) m_reader.fail("'" + printable(shown) + "' is not a folder");
    realPath = resolved;
    return fd;
  }

  void openRoot() {
    std::error_code ec;
    fs::create_directories(m_dir, ec);
    if (ec) m_reader.fail("cannot create the target folder '" + m_dir + "': " + ec.message());
    m_root.reset(::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_root) m_reader.fail("cannot open the target folder '" + m_dir + "': " + errnoText(errno));
    char resolved[PATH_MAX];
    if (!::realpath(m_dir.c_str(), resolved))
      m_reader.fail("cannot open the target folder '" + m_dir + "': " + errnoText(errno));
    m_rootReal = resolved;
  }

  UpdatePackageReader& m_reader;
  std::string m_dir;
  FileDescriptor m_root;
  std::string m_rootReal;
  std::unordered_map<std::string, FileDescriptor> m_folders;
  unsigned m_tempCounter = 0;
  bool m_unnamedFiles = !namedTemporaryFilesOnly();
};
}  // namespace

UpdatePackageError::UpdatePackageError(std::string_view operation, std::string_view package,
                                       std::uint64_t offset, std::string reason)
    : std::runtime_error("Failed to " + std::string(operation) + " '" + std::string(package) +
                         "': record at offset " + std::to_string(offset) + ": " + reason),
      m_offset(offset),
      m_reason(std::move(reason)) {}

std::string_view updateEntryNameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.find('\0') != std::string_view::npos) return "the name contains a NUL byte";
  if (name.find('\\') != std::string_view::npos) return "the name contains a backslash";
  if (name.front() == '/') return "the name is absolute";
  std::size_t start = 0;
  while (true) {
    std::size_t end = name.find('/', start);
    std::string_view segment = name.substr(start, end == std::string_view::npos ? name.npos : end - start);
    if (segment.empty()) return "the name has an empty segment";
    if (segment == ".") return "the name has a '.' segment";
    if (segment == "..") return "the name has a '..' segment";
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
}

UpdatePackageReader::UpdatePackageReader(int fd, std::uint64_t size, std::string operation,
                                         std::string package)
    : m_fd(fd),
      m_size(size),
      m_operation(std::move(operation)),
      m_package(std::move(package)),
      m_buffer(kReadBuffer) {}

void UpdatePackageReader::fail(std::string reason) const {
  throw UpdatePackageError(m_operation, m_package, m_recordOffset, std::move(reason));
}

std::size_t UpdatePackageReader::fill() {
  m_begin = 0;
  m_end = 0;
  while (true) {
    ssize_t r = ::pread(m_fd, m_buffer.data(), m_buffer.size(), static_cast<off_t>(m_bufferEndOffset));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) fail("cannot read the package: " + errnoText(errno));
    m_end = static_cast<std::size_t>(r);
    m_bufferEndOffset += m_end;
    return m_end;
  }
}

void UpdatePackageReader::readExact(char* out, std::size_t n, std::string_view what) {
  while (n > 0) {
    if (m_begin == m_end && fill() == 0) fail("the package ends inside the " + std::string(what));
    std::size_t k = std::min(n, m_end - m_begin);
    std::memcpy(out, m_buffer.data() + m_begin, k);
    m_begin += k;
    out += k;
    n -= k;
  }
}

bool UpdatePackageReader::next(UpdatePackageRecord& record) {
  if (m_pending) skipData();
  std::uint64_t position = m_bufferEndOffset - (m_end - m_begin);
  if (position >= m_size) return false;
  m_recordOffset = position;
  auto left = [&] { return m_size - (m_bufferEndOffset - (m_end - m_begin)); };
  auto truncated = [&](std::string_view what, std::uint64_t have, std::uint64_t want) {
    fail("the " + std::string(what) + " ends after " + std::to_string(have) + " of " + std::to_string(want) +
         " bytes");
  };

  char field[8];
  if (left() < 2) truncated("name length", left(), 2);
  readExact(field, 2, "name length");
  std::uint32_t nameLength = 0;
  if (!parseHex({field, 2}, nameLength))
    fail("the name length '" + printable({field, 2}) + "' is not two hexadecimal digits");

  if (left() < nameLength) truncated("name", left(), nameLength);
  std::string raw(nameLength, '\0');
  readExact(raw.data(), nameLength, "name");
  std::string name = sanitizeUtf8(raw);
  // The packer refuses such names too; writing them with U+FFFD would make a file nobody asked for.
  if (name != raw) fail("the name '" + printable(name) + "' is refused: it is not valid UTF-8");
  if (std::string_view problem = updateEntryNameProblem(name); !problem.empty())
    fail("the name '" + printable(name) + "' is refused: " + std::string(problem));

  if (left() < 8) truncated("data length", left(), 8);
  readExact(field, 8, "data length");
  std::uint32_t dataLength = 0;
  if (!parseHex({field, 8}, dataLength))
    fail("the data length '" + printable({field, 8}) + "' is not eight hexadecimal digits");
  if (dataLength > kMaxUpdateDataLength)
    fail("the data length '" + std::string(field, 8) + "' has the top bit set");
  if (left() < dataLength) truncated("data", left(), dataLength);

  record.offset = m_recordOffset;
  record.name = std::move(name);
  record.size = dataLength;
  record.dataOffset = m_bufferEndOffset - (m_end - m_begin);
  m_pending = dataLength;
  return true;
}

bool UpdatePackageReader::copyData(int outFd) {
  std::size_t fromBuffer = std::min<std::size_t>(m_pending, m_end - m_begin);
  if (fromBuffer && !writeFully(outFd, m_buffer.data() + m_begin, fromBuffer)) return false;
  m_begin += fromBuffer;
  m_pending -= static_cast<std::uint32_t>(fromBuffer);
  if (m_pending == 0) return true;

  // The rest bypasses the buffer.
  unsigned long long offset = m_bufferEndOffset;
  long long copied = copyFileRange(m_fd, &offset, outFd, m_pending);
  if (copied < 0) return false;
  m_bufferEndOffset = offset;
  m_begin = m_end = 0;
  if (static_cast<std::uint64_t>(copied) < m_pending) {
    m_pending = 0;
    fail("the package ends inside the data");
  }
  m_pending = 0;
  return true;
}

void UpdatePackageReader::skipData() {
  std::size_t fromBuffer = std::min<std::size_t>(m_pending, m_end - m_begin);
  m_begin += fromBuffer;
  m_bufferEndOffset += m_pending - fromBuffer;
  if (m_pending > fromBuffer) m_begin = m_end = 0;
  m_pending = 0;
}

void detail::setNamedTemporaryFilesOnly(bool namedOnly) {
  namedTemporaryFilesOnly() = namedOnly;
}

void unpackUpdatePackage(const std::string& packagePath, const std::string& targetDir) {
  std::uint64_t size = 0;
  FileDescriptor fd = openPackage(packagePath, "unpack", size);
  std::string key = updatePublicKey();
  if (key.empty())
    warnUnverifiedOnce();
  else
    verifyUpdatePackage(fd.get(), packagePath, key);

  UpdatePackageReader reader(fd.get(), size, "unpack", packagePath);
  TargetFolder target(reader, targetDir);
  UpdatePackageRecord record;
  while (reader.next(record)) target.write(record);
}

void listUpdatePackage(const std::string& packagePath,
                       const std::function<void(const UpdatePackageRecord&)>& visit) {
  std::uint64_t size = 0;
  FileDescriptor fd = openPackage(packagePath, "read", size);
  UpdatePackageReader reader(fd.get(), size, "read", packagePath);
  UpdatePackageRecord record;
  while (reader.next(record)) visit(record);
}

UpdatePackSummary writeUpdatePackage(const std::string& folder, const std::string& packagePath,
                                     const std::function<void(const UpdatePackProgress&)>& progress) {
  auto fail = [&](const std::string& resource, const std::string& reason) {
    return std::runtime_error("Failed to pack '" + resource + "': " + reason);
  };
  struct Entry {
    std::string name;
    fs::path path;
    std::uint64_t size;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw fail(folder, "not a folder");

  // Files the package itself occupies inside the folder are left out.
  auto isOwnOutput = [&](const fs::path& p) {
    std::error_code ignored;
    for (const std::string& own : {packagePath, packagePath + ".sig"})
      if (fs::exists(own, ignored) && fs::equivalent(p, own, ignored)) return true;
    return false;
  };
  fs::recursive_directory_iterator it(folder, ec), end;
  if (ec) throw fail(folder, ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) throw fail(folder, ec.message());
    if (!it->is_regular_file(ec) || isOwnOutput(it->path())) continue;
    std::string name = it->path().lexically_relative(folder).generic_string();
    std::string shown = it->path().string();
    if (name.size() > kMaxUpdateNameLength) throw fail(shown, "its relative name is longer than 255 bytes");
    if (std::string_view problem = updateEntryNameProblem(name); !problem.empty())
      throw fail(shown, std::string(problem));
    if (sanitizeUtf8(name) != name) throw fail(shown, "its name is not valid UTF-8");
    std::uint64_t size = it->file_size(ec);
    if (ec) throw fail(shown, ec.message());
    if (size > kMaxUpdateDataLength) throw fail(shown, "it is larger than 2 GiB - 1 byte");
    entries.push_back({std::move(name), it->path(), size});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

  UpdatePackProgress state;
  state.totalFiles = entries.size();
  for (const Entry& e : entries) state.totalBytes += e.size;

  std::string temp = packagePath + ".tmp-" + std::to_string(::getpid());
  FileDescriptor out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out) throw fail(packagePath, errnoText(errno));
  struct TempGuard {
    const std::string& path;
    bool armed = true;
    ~TempGuard() {
      if (armed) ::unlink(path.c_str());
    }
  } guard{temp};

  for (const Entry& e : entries) {
    char header[2 + kMaxUpdateNameLength + 8 + 1];
    int n = std::snprintf(header, sizeof header, "%02zx%s%08llx", e.name.size(), e.name.c_str(),
                          static_cast<unsigned long long>(e.size));
    if (!writeFully(out.get(), header, static_cast<std::size_t>(n)))
      throw fail(packagePath, errnoText(errno));
    FileDescriptor in(::open(e.path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) throw fail(e.path.string(), errnoText(errno));
    unsigned long long offset = 0;
    long long copied = copyFileRange(in.get(), &offset, out.get(), e.size);
    if (copied < 0) throw fail(packagePath, errnoText(errno));
    char extra;
    if (static_cast<std::uint64_t>(copied) != e.size || ::pread(in.get(), &extra, 1, off_t(e.size)) > 0)
      throw fail(e.path.string(), "it changed while being packed");
    ++state.files;
    state.bytes += e.size;
    if (progress) progress(state);
  }
  if (!out.close()) throw fail(packagePath, errnoText(errno));
  if (::rename(temp.c_str(), packagePath.c_str()) != 0) throw fail(packagePath, errnoText(errno));
  guard.armed = false;
  return {state.files, state.bytes};
}

}  // namespace korva::host
