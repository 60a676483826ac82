// MiscUtils: folder copies and whole-file writes.
#include "host/scriptlib/MiscUtils.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "host/Messages.h"
#include "host/scriptlib/FileDescriptor.h"
#include "host/scriptlib/LogUtils.h"

namespace korva::host {

namespace fs = std::filesystem;

namespace {

// '*' matches any run of characters and '?' one character; "*.*" names every file, as "*" does.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
  // Taken literally, "*.*" would require a dot and leave out a name such as "README".
  if (pattern == "*.*") pattern = "*";
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The '*' matches nothing at first; its place is kept so that a later mismatch can come back
      // to it.
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest '*' takes one more character and matching restarts behind it.
      // With "*.txt" and "a.b.txt" the first dot fits but 'b' does not, so mark moves to 2 and
      // then 3, where ".txt" fits to the end.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty from is found at every position, so with a non-empty to the loop would never end.
  if (from.empty()) return;
  // The search resumes behind the inserted text, so a to that contains from is not replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Writes a whole file, creating its folder; throws std::runtime_error with the system's reason.
void writeWholeFile(const std::string& path, const void* data, size_t size) {
  if (path.empty()) throw std::runtime_error(msg::kWriteFileNoPath);
  fs::path parent = fs::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    // The error code decides, because the return value is also false when the folder already
    // exists.
    fs::create_directories(parent, ec);
    if (ec) throw std::runtime_error(msg::format(msg::kCreateFolder, {parent.string(), ec.message()}));
  }
  FileDescriptor f(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  // Closing counts as part of the write, since the system may report a write error only then.
  if (!f || !writeFully(f.get(), data, size) || !f.close())
    throw std::runtime_error(msg::format(msg::kWriteFile, {path, std::strerror(errno)}));
}

}  // namespace

// Copies the files whose own name matches searchPattern, at any depth. Folders are created only as
// parents of copied files, so empty ones do not appear in the target. isReplace removes the whole
// target first; isDeleteExist decides file by file whether an existing one is overwritten or kept.
void MiscUtils::CopyDirectory(const std::string& sourceDirectoryPath, const std::string& targetDirectoryPath,
                              bool isDeleteExist, bool isReplace, std::string_view searchPattern) {
  const std::string& source = sourceDirectoryPath;
  const std::string& target = targetDirectoryPath;
  try {
    if (isReplace && fs::exists(target)) fs::remove_all(target);
    if (!fs::is_directory(source)) throw std::runtime_error(msg::format(msg::kCopyFolderMissing, {source}));
    // List everything first, so that a target inside the source is not walked while it fills.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(source))
      if (!entry.is_directory() && wildcardMatch(searchPattern, entry.path().filename().string()))
        files.push_back(entry.path().string());
    for (std::string path : files) {
      std::replace(path.begin(), path.end(), '\\', '/');
      // These are skipped whatever the pattern says.
      if (path.ends_with(".meta") || path.ends_with(".DS_Store")) continue;
      std::string destination = path;
      replaceAll(destination, source, target);
      fs::path folder = fs::path(destination).parent_path();
      if (!folder.empty()) fs::create_directories(folder);
      // copy_file without options fails on an existing destination, so the old file is either kept
      // or removed first.
      if (fs::exists(destination)) {
        if (!isDeleteExist) continue;
        fs::remove(destination);
      }
      fs::copy_file(path, destination);
    }
  } catch (const fs::filesystem_error& e) {
    throw std::runtime_error(msg::format(msg::kCopyFolder, {source, target, e.what()}));
  }
}

// Turns the exception of writeWholeFile into a log entry and false, so callers must check the
// result.
bool MiscUtils::CreateTextFile(const std::string& filePath, std::string_view contents) {
  try {
    writeWholeFile(filePath, contents.data(), contents.size());
    return true;
  } catch (const std::exception& e) {
    LogUtils::LogError(msg::format(msg::kCreateFileFailed, {e.what()}));
    return false;
  }
}

bool MiscUtils::CreateBytesFile(const std::string& filePath, const std::vector<uint8_t>& bytes) {
  try {
    writeWholeFile(filePath, bytes.data(), bytes.size());
    return true;
  } catch (const std::exception& e) {
    LogUtils::LogError(msg::format(msg::kCreateFileFailed, {e.what()}));
    return false;
  }
}

}  // namespace korva::host
