// libFuzzer target for the update package reader: whatever the package holds, unpacking never crashes,
// never writes outside the target folder, never leaves its work folder behind, and a package it refuses
// leaves the target as it was.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "host/scriptlib/UpdatePackage.h"

namespace {

namespace fs = std::filesystem;

// A folder holding the package, the target and a folder outside the target that must stay empty. The
// target holds a link leading outside and a link leading inside, to tempt the unpacker.
struct Sandbox {
  fs::path root, package, target, outside;

  Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "korva-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    package = root / "update.pkg";
    target = root / "target";
    outside = root / "outside";
    fs::create_directories(outside);
    korva::Log::setEcho(false);
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void reset() {
    fs::remove_all(target);
    fs::create_directories(target / "inner");
    fs::create_directory_symlink("../outside", target / "away");
    fs::create_directory_symlink("inner", target / "alias");
  }

  [[noreturn]] static void violation(const std::string& what) {
    std::fprintf(stderr, "fuzz_package: %s\n", what.c_str());
    std::abort();
  }

  // Every entry of the target by relative path: its kind and, for files, the content.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(target); it != fs::recursive_directory_iterator(); ++it) {
      std::string rel = it->path().lexically_relative(target).generic_string();
      if (it->is_symlink())
        out[rel] = "-> " + fs::read_symlink(it->path()).string();
      else if (it->is_directory())
        out[rel] = "<dir>";
      else
        out[rel] = (std::ostringstream() << std::ifstream(it->path(), std::ios::binary).rdbuf()).str();
    }
    return out;
  }

  void check() const {
    for (const auto& entry : fs::directory_iterator(root)) {
      fs::path p = entry.path();
      if (p != package && p != target && p != outside) violation("wrote outside the target: " + p.string());
    }
    if (!fs::is_empty(outside)) violation("wrote through a link leading outside the target");
    if (fs::exists(fs::symlink_status(target / ".korva-update"))) violation("left its work folder behind");
    std::string base = fs::canonical(target).string() + "/";
    for (auto it = fs::recursive_directory_iterator(target); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_symlink()) continue;  // the two links made by reset (or files that replaced them)
      if (fs::canonical(it->path()).string().rfind(base, 0) != 0)
        violation("entry outside the target: " + it->path().string());
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sandbox sandbox;
  sandbox.reset();
  const auto before = sandbox.tree();
  std::ofstream(sandbox.package, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    korva::host::listUpdatePackage(sandbox.package.string(), [](const korva::host::UpdatePackageRecord&) {});
  } catch (const std::exception&) {
  }
  bool refused = false;
  try {
    korva::host::unpackUpdatePackage(sandbox.package.string(), sandbox.target.string());
  } catch (const std::exception&) {
    refused = true;
  }
  sandbox.check();
  if (refused && sandbox.tree() != before) Sandbox::violation("a refused package changed the target");
  return 0;
}
