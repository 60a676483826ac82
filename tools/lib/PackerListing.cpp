// Listing a project's folders: every regular file below a folder with what the input cache compares.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <thread>

#include "tools/lib/PackerPhases.h"

namespace korva::tools::packer {

namespace {

int64_t nanos(const struct timespec& t) {
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One folder of a listing: its path to open and show, and its files' prefix below the listed folder.
struct Folder {
  std::string path;
  std::string prefix;
  bool root = false;  // the listed folder itself, which may be a link to a folder
};

// Lists one folder: its regular files (links to files followed) into files, its folders (links to folders
// not followed) into folders. Each name is looked up relative to its folder: one short lookup per file.
void listFolder(const Folder& at, std::vector<Listed>& files, std::vector<Folder>& folders) {
  int fd = ::open(at.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (at.root ? 0 : O_NOFOLLOW));
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    throw PackError("Failed to read '" + at.path + "': " + std::strerror(err));
  }
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    bool folder = e->d_type == DT_DIR;
    if (!folder) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0) {
        errno = 0;
        continue;  // gone since the listing, or a dangling link
      }
      if (S_ISREG(st.st_mode)) {
        files.push_back({at.prefix + std::string(name),
                         {uint64_t(st.st_size), nanos(st.st_mtim), nanos(st.st_ctim), uint64_t(st.st_ino)}});
      } else if (S_ISDIR(st.st_mode) && e->d_type == DT_UNKNOWN) {
        // The file system gives no types: a folder counts only when it is not a link to one.
        struct stat own {};
        folder = ::fstatat(::dirfd(dir), e->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode);
      }
    }
    if (folder) folders.push_back({at.path + "/" + std::string(name), at.prefix + std::string(name) + "/"});
    errno = 0;
  }
  int err = errno;
  ::closedir(dir);
  if (err != 0) throw PackError("Failed to read '" + at.path + "': " + std::strerror(err));
}

}  // namespace

// The folders of each level are listed on several threads: looking up thousands of files is most of
// what an unchanged project costs to pack.
std::vector<Listed> listFiles(const fs::path& folder) {
  std::vector<Listed> out;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return out;
  std::vector<Folder> level = {{folder.native(), "", true}};
  while (!level.empty()) {
    std::vector<std::vector<Listed>> files(level.size());
    std::vector<std::vector<Folder>> below(level.size());
    std::vector<std::string> errors(level.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t i; (i = next++) < level.size();) {
        try {
          listFolder(level[i], files[i], below[i]);
        } catch (const std::exception& e) {
          errors[i] = e.what();
        }
      }
    };
    unsigned threads = std::min<unsigned>({std::max(1u, std::thread::hardware_concurrency()), 8u,
                                           unsigned(level.size())});
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    std::vector<Folder> nextLevel;
    size_t count = out.size();
    for (const auto& f : files) count += f.size();
    out.reserve(count);
    for (size_t i = 0; i < level.size(); ++i) {
      if (!errors[i].empty()) throw PackError(errors[i]);
      std::move(files[i].begin(), files[i].end(), std::back_inserter(out));
      std::move(below[i].begin(), below[i].end(), std::back_inserter(nextLevel));
    }
    level = std::move(nextLevel);
  }
  std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) { return a.rel < b.rel; });
  return out;
}

// The file's path as the folder's path and its path below it.
std::string joined(const fs::path& folder, const std::string& rel) {
  std::string out = folder.native();
  if (!out.empty() && out.back() != '/') out += '/';
  return out + rel;
}


}  // namespace korva::tools::packer
