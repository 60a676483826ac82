#include "host/scriptlib/UpdateStaging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "engine/core/Log.h"
#include "host/scriptlib/UpdateTargetFolder.h"

namespace korva::host {

using unpack::errnoText;
using unpack::printable;
using unpack::TargetError;
using unpack::TargetFolder;

namespace {

constexpr std::string_view kJournalHeader = "korva-update-journal 1\n";
constexpr const char* kWork = ".korva-update";
constexpr const char* kStaging = "staging";
constexpr const char* kJournal = "journal";
constexpr const char* kVersion = "version";
// Staged file i lies in staging/<i / kFilesPerFolder>/<i>: folders kept small, as creating and renaming
// in a folder of thousands of names costs more than in a few of a hundred.
constexpr std::size_t kFilesPerFolder = 128;

std::string stagedPath(std::size_t i) {
  return std::to_string(i / kFilesPerFolder) + "/" + std::to_string(i);
}

// What a committed update moves into place: staged file i becomes names[i].
struct Journal {
  std::optional<std::uint64_t> version;
  std::vector<std::string> names;
};

std::string encode(const Journal& j) {
  std::string out(kJournalHeader);
  out += j.version ? "version " + std::to_string(*j.version) + "\n" : "version -\n";
  // Names may hold any byte but NUL and '/': each goes after its length, not up to a separator.
  for (std::size_t i = 0; i < j.names.size(); ++i)
    out += "file " + std::to_string(i) + " " + std::to_string(j.names[i].size()) + "\n" + j.names[i] + "\n";
  out += "end\n";
  return out;
}

// The journal's content, or nothing when it is not one whole journal.
std::optional<Journal> decode(std::string_view text) {
  if (!text.starts_with(kJournalHeader)) return std::nullopt;
  std::size_t at = kJournalHeader.size();
  auto line = [&]() -> std::optional<std::string_view> {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view l = text.substr(at, end - at);
    at = end + 1;
    return l;
  };
  auto number = [](std::string_view digits, std::uint64_t& out) {
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
  };
  Journal j;
  std::optional<std::string_view> v = line();
  if (!v || !v->starts_with("version ")) return std::nullopt;
  if (std::string_view digits = v->substr(8); digits != "-") {
    std::uint64_t version = 0;
    if (!number(digits, version)) return std::nullopt;
    j.version = version;
  }
  while (true) {
    std::optional<std::string_view> l = line();
    if (!l) return std::nullopt;
    if (*l == "end") return at == text.size() ? std::optional<Journal>(std::move(j)) : std::nullopt;
    std::size_t space = l->find(' ', 5);
    std::uint64_t index = 0, length = 0;
    if (!l->starts_with("file ") || space == std::string_view::npos ||
        !number(l->substr(5, space - 5), index) || index != j.names.size() ||
        !number(l->substr(space + 1), length) || length > text.size() - at || at + length >= text.size() ||
        text[at + length] != '\n')
      return std::nullopt;
    j.names.emplace_back(text.substr(at, length));
    at += length + 1;
  }
}

std::optional<std::string> readAllAt(int dir, const char* name) {
  FileDescriptor fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string out;
  char buffer[1 << 16];
  while (true) {
    ssize_t r = ::read(fd.get(), buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    out.append(buffer, std::size_t(r));
  }
  return out;
}

// Replaces the file name in dir with content in one step.
void writeFileAt(int dir, const char* name, std::string_view content) {
  std::string temp = std::string(name) + ".tmp";
  FileDescriptor out(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  bool ok = out && writeFully(out.get(), content.data(), content.size()) && out.close() &&
            ::renameat(dir, temp.c_str(), dir, name) == 0;
  if (!ok) {
    const int err = errno;
    ::unlinkat(dir, temp.c_str(), 0);
    throw TargetError("cannot write the unpacker's " + std::string(name) + ": " + errnoText(err));
  }
}

// Removes everything in the folder dir (files, and folders of files).
void emptyFolder(int dir) {
  const int copy = ::dup(dir);  // the listing owns (and closes) its own descriptor
  DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (!d) {
    if (copy >= 0) ::close(copy);
    return;
  }
  ::rewinddir(d);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d))
    if (std::string_view n = e->d_name; n != "." && n != "..") names.emplace_back(n);
  ::closedir(d);
  for (const std::string& n : names) {
    if (::unlinkat(dir, n.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) continue;
    FileDescriptor sub(::openat(dir, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sub) emptyFolder(sub.get());
    ::unlinkat(dir, n.c_str(), AT_REMOVEDIR);
  }
}

FileDescriptor openFolderAt(int dir, const char* name) {
  return FileDescriptor(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Moves the staged files of a committed journal into place (those moved already are gone from the staging
// folder), records the version, and removes the journal and the staging folder. Returns the files moved.
std::size_t finish(const Journal& j, TargetFolder& target, int work, int staging) {
  std::size_t moved = 0;
  for (std::size_t i = 0; staging >= 0 && i < j.names.size(); ++i)
    moved += target.place(staging, stagedPath(i).c_str(), j.names[i], true) ? 1 : 0;
  if (j.version) {
    std::optional<std::string> held = readAllAt(work, kVersion);
    std::uint64_t installed = 0;
    if (held) std::from_chars(held->data(), held->data() + held->size(), installed);
    if (!held || *j.version > installed) writeFileAt(work, kVersion, std::to_string(*j.version) + "\n");
  }
  if (::unlinkat(work, kJournal, 0) != 0 && errno != ENOENT)
    throw TargetError("cannot remove the unpacker's journal: " + errnoText(errno));
  if (staging >= 0) emptyFolder(staging);
  ::unlinkat(work, kStaging, AT_REMOVEDIR);
  return moved;
}

// Removes the work folder when nothing is left in it (no version recorded).
void dropEmptyWork(int root) {
  ::unlinkat(root, kWork, AT_REMOVEDIR);
}

}  // namespace

void recoverUpdate(const std::string& targetDir) {
  FileDescriptor root(::open(targetDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) return;
  FileDescriptor work = openFolderAt(root.get(), kWork);
  if (!work) return;
  FileDescriptor staging = openFolderAt(work.get(), kStaging);
  ::unlinkat(work.get(), "journal.tmp", 0);
  ::unlinkat(work.get(), "version.tmp", 0);
  std::optional<std::string> text = readAllAt(work.get(), kJournal);
  std::optional<Journal> journal = text ? decode(*text) : std::nullopt;
  if (text && !journal) {
    // Written whole or not at all (a rename), so only damaged storage gets here: nothing can be finished.
    Log::error("Failed to finish the interrupted update of '" + targetDir +
               "': its journal is damaged; the files it names may be partly old, partly new");
    ::unlinkat(work.get(), kJournal, 0);
  }
  if (journal) {
    try {
      TargetFolder target(targetDir);
      std::size_t moved = finish(*journal, target, work.get(), staging.get());
      Log::info("Finished the update of '" + targetDir + "' that was interrupted after it was complete (" +
                std::to_string(moved) + " of " + std::to_string(journal->names.size()) + " files moved now)");
    } catch (const TargetError& e) {
      throw std::runtime_error("Failed to finish the interrupted update of '" + targetDir + "': " + e.what());
    }
  } else if (staging) {
    emptyFolder(staging.get());
    ::unlinkat(work.get(), kStaging, AT_REMOVEDIR);
    Log::info("Dropped the update of '" + targetDir + "' that was interrupted before it was complete");
  }
  dropEmptyWork(root.get());
}

std::optional<std::uint64_t> installedUpdateVersion(const std::string& targetDir) {
  FileDescriptor root(::open(targetDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  FileDescriptor work = root ? openFolderAt(root.get(), kWork) : FileDescriptor();
  std::optional<std::string> text = work ? readAllAt(work.get(), kVersion) : std::nullopt;
  if (!text) return std::nullopt;
  std::uint64_t version = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), version);
  if (ec != std::errc() || end == text->data()) return std::nullopt;
  return version;
}

namespace unpack {

Staging::Staging(TargetFolder& target) : m_target(target) {
  const int root = target.root();
  if (::mkdirat(root, kWork, 0777) != 0 && errno != EEXIST)
    throw TargetError("cannot create the unpacker's folder '" + std::string(kWork) +
                      "': " + errnoText(errno));
  m_work = openFolderAt(root, kWork);
  if (!m_work) throw TargetError("'" + std::string(kWork) + "' is not a folder");
  if (FileDescriptor old = openFolderAt(m_work.get(), kStaging)) emptyFolder(old.get());
  if (::mkdirat(m_work.get(), kStaging, 0777) != 0 && errno != EEXIST)
    throw TargetError("cannot create the staging folder: " + errnoText(errno));
  m_staging = openFolderAt(m_work.get(), kStaging);
  if (!m_staging) throw TargetError("cannot open the staging folder: " + errnoText(errno));
}

Staging::~Staging() {
  if (m_committed || !m_staging) return;
  emptyFolder(m_staging.get());
  ::unlinkat(m_work.get(), kStaging, AT_REMOVEDIR);
  dropEmptyWork(m_target.root());
}

FileDescriptor Staging::create(std::string_view name) {
  auto [it, fresh] = m_files.try_emplace(std::string(name), m_names.size());
  if (fresh) m_names.emplace_back(name);
  const std::string file = stagedPath(it->second);
  if (fresh && it->second % kFilesPerFolder == 0) {
    const std::string folder = std::to_string(it->second / kFilesPerFolder);
    if (::mkdirat(m_staging.get(), folder.c_str(), 0777) != 0 && errno != EEXIST)
      throw TargetError("cannot create a staging folder: " + errnoText(errno));
  }
  FileDescriptor fd(::openat(m_staging.get(), file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd)
    throw TargetError("cannot write '" + printable(name) + "' to the staging folder: " + errnoText(errno));
  return fd;
}

// Nothing is synced to storage (as files were not before): the order of the steps guards against the
// process being killed, not against the device losing power, and a sync of the whole file system per
// update would cost more than the unpack.
void Staging::commit(std::optional<std::uint64_t> version) {
  Journal journal{version, m_names};
  writeFileAt(m_work.get(), kJournal, encode(journal));
  m_committed = true;
  finish(journal, m_target, m_work.get(), m_staging.get());
  dropEmptyWork(m_target.root());
}

}  // namespace unpack
}  // namespace korva::host
