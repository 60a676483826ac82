/*
 * Reads, unpacks, lists and writes update packages. Unpacking and listing both drive one
 * UpdatePackageReader: next() checks a record's header, and its content is then copied out or
 * skipped before the following header is read. Unpacking verifies the signature when a key is set,
 * recovers an interrupted update and compares versions, then stages each file and commits only
 * after the last record. Packing lists and checks the folder first, writes the records to a
 * temporary file and renames it into place.
 */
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
#include <optional>
#include <unordered_map>

#include "engine/core/Log.h"
#include "host/assets/Text.h"
#include "host/scriptlib/FileDescriptor.h"
#include "host/scriptlib/UpdateSignature.h"
#include "host/scriptlib/UpdateStaging.h"
#include "host/scriptlib/UpdateTargetFolder.h"
#include "host/scriptlib/Utf8.h"

namespace korva::host {

namespace fs = std::filesystem;

using unpack::errnoText;
using unpack::printable;
using unpack::Staging;
using unpack::TargetError;
using unpack::TargetFolder;

namespace {
constexpr std::size_t kReadBuffer = 64 * 1024;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses exactly the given digits as hexadecimal; false if any is not a hex digit.
bool parseHex(std::string_view digits, std::uint32_t& out) {
  // Each digit shifts the earlier ones up by four bits, so "1f" gives 1 << 4 | 15 = 31. Eight
  // digits fill the 32 bits exactly; more would push the leading ones out. A bad digit leaves out
  // unchanged.
  std::uint32_t v = 0;
  for (char c : digits) {
    int d = hexDigit(c);
    if (d < 0) return false;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  out = v;
  return true;
}

// Opens a package for reading and checks that it is a regular file; returns its size.
FileDescriptor openPackage(const std::string& path, std::string_view operation, std::uint64_t& size) {
  auto fail = [&](const std::string& reason) {
    return std::runtime_error("Failed to " + std::string(operation) + " '" + path + "': " + reason);
  };
  bool notRegular = false;
  FileDescriptor fd = openRegularFile(path.c_str(), notRegular);
  if (notRegular) throw fail("not a regular file");
  if (!fd) throw fail(errnoText(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw fail(errnoText(errno));
  // Taken once from the open descriptor; the reader measures every record against this value.
  size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

// A signed package older than the newest one unpacked into the folder is refused, so a valid signature
// cannot bring back an old game with the faults it had; once a versioned package went in, so is one whose
// signature carries no version.
void refuseRollback(const std::string& packagePath, const std::string& targetDir,
                    std::optional<std::uint64_t> version) {
  std::optional<std::uint64_t> installed = installedUpdateVersion(targetDir);
  // With no version on record any package passes. With version 7 installed, 7 passes too, so the
  // same package can be unpacked again, while 6 or a missing version goes on to the throw.
  if (!installed || (version && *version >= *installed)) return;
  const std::string have = std::to_string(*installed);
  throw std::runtime_error(
      "Failed to unpack '" + packagePath + "': " +
      (version ? "it is version " + std::to_string(*version) + ", older than version " + have +
                     " installed in '" + targetDir + "' (a rollback is refused, however validly signed)"
               : "its signature carries no version, and version " + have + " is installed in '" + targetDir +
                     "' (once a versioned package is installed, packages without a version are refused)"));
}

// exchange sets the flag and returns its old value in one atomic step, so of several threads
// unpacking at once just one logs.
void warnUnverifiedOnce() {
  static std::atomic<bool> warned{false};
  if (!warned.exchange(true))
    Log::warning("Update packages are not verified: this build has no update signing key");
}

}  // namespace

// The base class is initialised before the members, so the message is built while reason is still
// whole, and only then is reason moved into m_reason.
UpdatePackageError::UpdatePackageError(std::string_view operation, std::string_view package,
                                       std::uint64_t offset, std::string reason)
    : std::runtime_error("Failed to " + std::string(operation) + " '" + std::string(package) +
                         "': record at offset " + std::to_string(offset) + ": " + reason),
      m_offset(offset),
      m_reason(std::move(reason)) {}

// The empty test comes first because front() needs a character. The loop then checks one segment
// at a time: "a/b" passes after "b", where no further '/' is found, while "a/" is refused for the
// empty segment after its slash. The returned views refer to string literals, so they stay valid.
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

// The buffer starts empty with end offset 0, so reading begins at the package's first byte
// wherever the descriptor's own position is. The caller must keep fd open while the reader is in
// use.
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

// Overwrites the whole buffer, so it may run only once every buffered byte is consumed. Returns 0
// at the end of the file. The next unread byte must stay at package offset m_bufferEndOffset -
// (m_end - m_begin), which the other methods rely on.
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

// Refills as often as needed: with 3 bytes buffered and 8 wanted, it takes 3, refills and takes 5.
// next() has already compared the length with m_size, so running dry here means the file is
// shorter than the size given to the constructor.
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
  // Offset of the first unread byte: with 65536 bytes read and 65000 of them still buffered, it is
  // 536.
  std::uint64_t position = m_bufferEndOffset - (m_end - m_begin);
  if (position >= m_size) return false;
  m_recordOffset = position;
  // Worked out anew at each use, since every read moves the position. Each length is compared with
  // it before the read, so the position never passes m_size and the unsigned subtraction cannot
  // wrap.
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

  // A length of zero passes here and is refused below as an empty name.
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

  // Filled in only after every check has passed, so a refused header leaves the caller's record
  // unchanged. Setting m_pending is what makes the next call skip content that nobody copied.
  record.offset = m_recordOffset;
  record.name = std::move(name);
  record.size = dataLength;
  record.dataOffset = m_bufferEndOffset - (m_end - m_begin);
  m_pending = dataLength;
  return true;
}

// Content that came in along with the header is written from the buffer first. With 100000 bytes
// pending and 65000 buffered, 65000 come from memory and copyFileRange moves the other 35000,
// starting at m_bufferEndOffset. A package that ends early throws instead of returning false.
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

// Moves on without reading. With 100 bytes pending and 30 buffered, the 30 are dropped,
// m_bufferEndOffset grows by 70 and the emptied buffer makes the next read start there. If all the
// content is buffered, only m_begin moves.
void UpdatePackageReader::skipData() {
  std::size_t fromBuffer = std::min<std::size_t>(m_pending, m_end - m_begin);
  m_begin += fromBuffer;
  m_bufferEndOffset += m_pending - fromBuffer;
  if (m_pending > fromBuffer) m_begin = m_end = 0;
  m_pending = 0;
}

void unpackUpdatePackage(const std::string& packagePath, const std::string& targetDir) {
  std::uint64_t size = 0;
  FileDescriptor fd = openPackage(packagePath, "unpack", size);
  std::string key = updatePublicKey();
  std::optional<std::uint64_t> version;
  if (key.empty())
    warnUnverifiedOnce();
  else
    version = verifyUpdatePackage(fd.get(), packagePath, key);

  // An update left half done by a killed process is finished (or dropped) before anything else.
  recoverUpdate(targetDir);
  // Comes after the recovery, so the comparison uses the version that the recovery left in the
  // folder.
  if (!key.empty()) refuseRollback(packagePath, targetDir, version);

  UpdatePackageReader reader(fd.get(), size, "unpack", packagePath);
  auto fail = [&](const TargetError& e) { reader.fail(e.what()); };
  TargetFolder target(targetDir);
  std::optional<Staging> staging;  // made with the first record: an empty package writes nothing
  // A failure here concerns the target folder and not a record, so its message gives no offset.
  auto stage = [&] {
    try {
      if (!staging) staging.emplace(target);
    } catch (const TargetError& e) {
      throw std::runtime_error("Failed to unpack '" + packagePath + "': " + e.what());
    }
  };
  UpdatePackageRecord record;
  while (reader.next(record)) {
    const std::string_view name = record.name;
    // Compared without case: some device storage is case-insensitive.
    const std::string first = toLower(name.substr(0, name.find('/')));
    // Without a '/' the whole name is compared, so a plain file with the work folder's name is
    // refused as well.
    if (first == kUpdateWorkFolder)
      reader.fail("the name '" + printable(name) + "' is refused: the unpacker keeps its work there");
    stage();
    FileDescriptor out;
    try {
      target.check(name);
      out = staging->create(name);
    } catch (const TargetError& e) {
      fail(e);
    }
    // close() belongs to the test because some file systems report a failed write only then.
    if (!reader.copyData(out.get()) || !out.close())
      reader.fail("cannot write '" + printable(name) + "': " + errnoText(errno));
  }
  // A package without records is still committed when it carries a version, so that commit
  // receives it; with neither there is nothing to do.
  if (!staging && !version) return;
  stage();
  try {
    staging->commit(version);
  } catch (const TargetError& e) {
    throw std::runtime_error("Failed to unpack '" + packagePath + "': " + e.what());
  }
}

// The visitor gets names, offsets and sizes, and next() jumps over the content. One record object
// is reused for all calls, so a visitor must copy what it wants to keep. No signature is checked.
void listUpdatePackage(const std::string& packagePath,
                       const std::function<void(const UpdatePackageRecord&)>& visit) {
  std::uint64_t size = 0;
  FileDescriptor fd = openPackage(packagePath, "read", size);
  UpdatePackageReader reader(fd.get(), size, "read", packagePath);
  UpdatePackageRecord record;
  while (reader.next(record)) visit(record);
}

// Works in two passes: the first collects and checks the files, so a bad name or size throws
// before anything is written, and the second writes the records. The totals are therefore known at
// the first progress call.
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
    // Folders get no record, so an empty one is absent from the package. A link to a regular file
    // counts as a file, and its target's content is packed.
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
  // The walk order depends on the file system; sorting lets the same files give the same package.
  // Bytes are compared, so "a-b" comes before "a/b".
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

  UpdatePackProgress state;
  state.totalFiles = entries.size();
  for (const Entry& e : entries) state.totalBytes += e.size;

  // The process id keeps two packers apart, and a name beside the package keeps the final rename
  // within one folder.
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
    // Holds the longest header, 2 + 255 + 8 characters, plus the NUL that snprintf adds and n
    // leaves out. The name "a/b.txt" with 300 bytes of content gives "07a/b.txt0000012c".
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
    // The header already states the size found by the walk. A file that shrank yields fewer bytes,
    // and a byte readable at offset e.size shows one that grew and would be packed cut short.
    if (static_cast<std::uint64_t>(copied) != e.size || ::pread(in.get(), &extra, 1, off_t(e.size)) > 0)
      throw fail(e.path.string(), "it changed while being packed");
    ++state.files;
    state.bytes += e.size;
    if (progress) progress(state);
  }
  // Closed before the rename, so a late write error leaves an existing package as it was.
  if (!out.close()) throw fail(packagePath, errnoText(errno));
  if (::rename(temp.c_str(), packagePath.c_str()) != 0) throw fail(packagePath, errnoText(errno));
  guard.armed = false;
  return {state.files, state.bytes};
}

}  // namespace korva::host
