#pragma once
// The folder an update package unpacks into, and the text helpers it shares with the package reader.
// Internal to host/scriptlib (UpdatePackage.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/scriptlib/FileDescriptor.h"
#include "host/scriptlib/UpdatePackage.h"
#include "host/scriptlib/Utf8.h"

namespace korva::host::unpack {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaxOpenFolders = 256;

inline std::string errnoText(int err) {
  return std::strerror(err);
}

// A field or name as it may be shown in a message: control bytes escaped.
inline std::string printable(std::string_view text) {
  return escapeControlBytes(text);
}

inline bool& namedTemporaryFilesOnly() {
  static bool namedOnly = false;
  return namedOnly;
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

}  // namespace korva::host::unpack
