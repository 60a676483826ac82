/*
 * Gives tests a scratch folder on disk and the helpers to fill it, read it back and take a
 * snapshot of a whole tree. Tests compare two snapshots, or a snapshot with a literal map, to
 * prove what an operation changed.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end of a test.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace korva::host::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the writable buffer and pattern
    // holds the real name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempDir() {
    // With an error code remove_all reports a failure without a filesystem exception, which must
    // not leave a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  // A copy would delete the same folder a second time.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return m_path; }
  std::string operator/(std::string_view name) const { return m_path + "/" + std::string(name); }

 private:
  std::string m_path;
};

inline void writeFile(const std::string& path, std::string_view content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes at the end of the statement, so the content can be read back at
  // once. An existing file is overwritten.
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string readFile(const std::string& path) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every entry below root, by relative path: file content, "<dir>" for folders, "-> target" for links.
inline std::map<std::string, std::string> listTree(const std::string& root) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  // A missing root sets ec and yields an empty map, the same result as an empty folder.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string rel = it->path().lexically_relative(root).generic_string();
    // Links are tested first because is_directory follows them and would report a linked folder as
    // a plain one.
    if (it->is_symlink())
      tree[rel] = "-> " + std::filesystem::read_symlink(it->path()).string();
    else if (it->is_directory())
      tree[rel] = "<dir>";
    else
      tree[rel] = readFile(it->path().string());
  }
  return tree;
}

}  // namespace korva::host::test
