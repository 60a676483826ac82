#pragma once
// The folder an update package unpacks into, and the text helpers it shares with the package reader.
// Internal to host/scriptlib (UpdatePackage.cpp, UpdateStaging.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "host/scriptlib/FileDescriptor.h"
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

// Why a file cannot go where its record names it; the reason only (callers add the package or folder).
struct TargetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The folder a package unpacks into. Every record's folders are reached one segment at a time from the
// target folder's descriptor, without following symbolic links except those that lead back inside the
// target folder. check() finds out, before anything changes, whether a file can go under a name (given
// the names checked before it); place() then moves a complete file there with one rename, making the
// folders it needs.
class TargetFolder {
 public:
  explicit TargetFolder(std::string dir) : m_dir(std::move(dir)) {}

  const std::string& path() const { return m_dir; }
  // The target folder's descriptor (the folder is made if missing).
  int root() {
    if (!m_root) openRoot();
    return m_root.get();
  }

  // Throws TargetError when a file cannot be written under name: a folder of its path passes through a
  // symbolic link leading outside, or is a file (on disk or named by an earlier check), or the name itself
  // is a folder. Creates nothing.
  void check(std::string_view name) {
    std::size_t slash = name.rfind('/');
    std::string_view parent = slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash);
    std::string leaf(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (m_folderNames.count(std::string(name))) throw TargetError("'" + printable(name) + "' is a folder");
    for (std::size_t at = name.find('/'); at != std::string_view::npos; at = name.find('/', at + 1)) {
      std::string folder(name.substr(0, at));
      if (m_fileNames.count(folder)) throw TargetError("'" + printable(folder) + "' is not a folder");
      m_folderNames.insert(std::move(folder));
    }
    m_fileNames.emplace(name);
    if (m_missingFolders.count(std::string(parent))) return;
    int dir = folderFor(parent, false);
    if (dir >= 0)
      refuseFolder(dir, leaf, name);
    else
      m_missingFolders.emplace(parent);  // made when the files are placed; nothing there to check
  }

  // Moves the file `from` (in the folder fromDir) to name, replacing what is there in one step; false
  // when there is no file `from` (and missingIsFine).
  bool place(int fromDir, const char* from, std::string_view name, bool missingIsFine = false) {
    std::size_t slash = name.rfind('/');
    std::string_view parent = slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash);
    std::string leaf(slash == std::string_view::npos ? name : name.substr(slash + 1));
    int dir = folderFor(parent, true);
    if (::renameat(fromDir, from, dir, leaf.c_str()) == 0) return true;
    if (errno == ENOENT && missingIsFine) return false;
    if (errno == EISDIR) throw TargetError("'" + printable(name) + "' is a folder");
    throw TargetError("cannot write '" + printable(name) + "': " + errnoText(errno));
  }

 private:
  static void refuseFolder(int dir, const std::string& leaf, std::string_view name) {
    struct stat st {};
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
      throw TargetError("'" + printable(name) + "' is a folder");
  }

  // The descriptor of the record's folder below the target. Missing folders are made when `create`; else
  // the result is -1 when a folder of the path does not exist yet (nothing below it can be in the way).
  int folderFor(std::string_view parent, bool create) {
    if (parent.empty()) return root();
    std::string key(parent);
    if (auto it = m_folders.find(key); it != m_folders.end()) return it->second.get();

    FileDescriptor current;
    int at = root();
    std::string realPath = m_rootReal;  // where `at` really is, for checking symbolic links
    std::size_t start = 0;
    while (start <= parent.size()) {
      std::size_t end = parent.find('/', start);
      if (end == std::string_view::npos) end = parent.size();
      std::string segment(parent.substr(start, end - start));
      std::string_view shown = parent.substr(0, end);
      FileDescriptor next(::openat(at, segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next && errno == ENOENT) {
        if (!create) return -1;
        if (::mkdirat(at, segment.c_str(), 0777) != 0 && errno != EEXIST)
          throw TargetError("cannot create the folder '" + printable(shown) + "': " + errnoText(errno));
        next.reset(::openat(at, segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      }
      if (!next) {
        int err = errno;
        struct stat st {};
        if (::fstatat(at, segment.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
          next = followInside(realPath + "/" + segment, shown, realPath);
        } else if (err == ENOTDIR) {
          throw TargetError("'" + printable(shown) + "' is not a folder");
        } else {
          throw TargetError("cannot open the folder '" + printable(shown) + "': " + errnoText(err));
        }
      } else {
        realPath += "/" + segment;
      }
      current = std::move(next);
      at = current.get();
      start = end + 1;
    }
    // Records of one folder are rarely adjacent, so folders stay open; only files are ever moved into
    // them, so an open folder stays valid for the whole unpack.
    if (m_folders.size() >= kMaxOpenFolders) m_folders.clear();
    return m_folders.emplace(std::move(key), std::move(current)).first->second.get();
  }

  // Opens the folder a symbolic link inside the target leads to, if it lies inside the target folder.
  FileDescriptor followInside(const std::string& linkPath, std::string_view shown, std::string& realPath) {
    char resolved[PATH_MAX];
    if (!::realpath(linkPath.c_str(), resolved))
      throw TargetError("the symbolic link '" + printable(shown) + "' leads nowhere");
    std::string_view real(resolved);
    bool inside = real == m_rootReal ||
                  (real.size() > m_rootReal.size() && real.substr(0, m_rootReal.size()) == m_rootReal &&
                   (m_rootReal == "/" || real[m_rootReal.size()] == '/'));
    if (!inside)
      throw TargetError("the path passes through the symbolic link '" + printable(shown) +
                        "', which leads outside the target folder");
    FileDescriptor fd(::open(resolved, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) throw TargetError("'" + printable(shown) + "' is not a folder");
    realPath = resolved;
    return fd;
  }

  void openRoot() {
    std::error_code ec;
    fs::create_directories(m_dir, ec);
    if (ec) throw TargetError("cannot create the target folder '" + m_dir + "': " + ec.message());
    m_root.reset(::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_root) throw TargetError("cannot open the target folder '" + m_dir + "': " + errnoText(errno));
    char resolved[PATH_MAX];
    if (!::realpath(m_dir.c_str(), resolved))
      throw TargetError("cannot open the target folder '" + m_dir + "': " + errnoText(errno));
    m_rootReal = resolved;
  }

  std::string m_dir;
  FileDescriptor m_root;
  std::string m_rootReal;
  std::unordered_map<std::string, FileDescriptor> m_folders;
  std::unordered_set<std::string> m_fileNames, m_folderNames;  // what the names checked so far make
  std::unordered_set<std::string> m_missingFolders;            // not on disk when checked
};

}  // namespace korva::host::unpack
