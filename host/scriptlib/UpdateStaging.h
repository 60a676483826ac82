#pragma once
// An update switches in one step: its files are unpacked into a staging folder inside the target folder,
// a journal naming them is committed by a rename, and only then are they moved into place. A process
// killed before the commit leaves the old files (the staging folder is dropped at the next start); one
// killed after it leaves a journal, and the next start finishes the move. So a game always boots whole,
// old or new.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/scriptlib/FileDescriptor.h"

namespace korva::host {

// The unpacker's own folder inside a target folder ("staging/", "journal", "version"); packages may not
// name anything in it.
inline constexpr std::string_view kUpdateWorkFolder = ".korva-update";

// Finishes an update of targetDir interrupted after its commit, or drops one interrupted before it, and
// says so in the log; a look at one folder when there is nothing to do. Throws std::runtime_error when a
// committed update cannot be finished (it is tried again the next time).
void recoverUpdate(const std::string& targetDir);

// The version of the newest signed package unpacked into targetDir; nothing before the first.
std::optional<std::uint64_t> installedUpdateVersion(const std::string& targetDir);

namespace unpack {

class TargetFolder;

// The staging folder of one unpack: files are written here under numbers, then committed together.
// Dropped (with everything in it) unless committed.
class Staging {
 public:
  explicit Staging(TargetFolder& target);
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  // A new, empty staged file for the record name (a name staged before is emptied and written again);
  // the caller writes the content and closes it. Throws TargetError.
  FileDescriptor create(std::string_view name);
  // Makes the staged files the target's: syncs them, commits the journal, moves them into place, records
  // the version (when given), and removes the journal. Throws TargetError; after the commit a failure
  // leaves the journal for recoverUpdate.
  void commit(std::optional<std::uint64_t> version);

 private:
  TargetFolder& m_target;
  FileDescriptor m_work, m_staging;  // .korva-update and its staging folder
  std::vector<std::string> m_names;  // staged file i holds the content of m_names[i]
  std::unordered_map<std::string, std::size_t> m_files;
  bool m_committed = false;
};

}  // namespace unpack
}  // namespace korva::host
