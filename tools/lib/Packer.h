#pragma once
// Packs a game project into bundles, the manifest bundle and the catalogue text.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korva::tools {

struct PackOptions {
  std::string project;  // folder holding korva.json, lua/ and assets/
  std::string out;      // folder the packed game is written to
  // Receives one line per bundle and the summary; when empty, stdout shows them (on a terminal as one
  // line rewritten in place).
  std::function<void(const std::string&)> progress;
  int jobs = 0;  // bundles built at once; 0: one per core
};

struct PackResult {
  int bundles = 0;  // bundles of the game, the manifest bundle included
  int written = 0;  // bundles whose file changed
  int removed = 0;  // bundle files of the previous pack that this one no longer makes
  int assets = 0;   // assets in all bundles
  long long bytes = 0;
};

// A project that cannot be packed: one problem per broken file, each naming its file; the message is
// the problems, one a line.
class PackError : public std::runtime_error {
 public:
  explicit PackError(const std::string& problem) : std::runtime_error(problem), m_problems{problem} {}
  explicit PackError(std::vector<std::string> problems);
  const std::vector<std::string>& problems() const { return m_problems; }

 private:
  std::vector<std::string> m_problems;
};

// Packs options.project into options.out; throws PackError.
PackResult pack(const PackOptions& options);

// The description file of a project.
inline constexpr const char* kProjectFile = "korva.json";

}  // namespace korva::tools
