#pragma once
// One layout for every korva command: a usage table per command, flag parsing with suggestions for
// typos, usage on stdout for --help (exit 0) and on stderr for mistakes (exit 2).
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::tools {

// One option of a command. A flag without a value name is a switch.
struct Flag {
  std::string_view name;   // "--frames"
  std::string_view value;  // "N"; empty for a switch
  std::string_view help;   // one line
  // Takes the value (nullptr for a switch); returns an error text, empty when accepted.
  std::function<std::string(const char* value)> apply;
};

// What `korva help <command>` shows, and how the command's arguments are read.
struct CommandUsage {
  std::string_view name;      // "run"
  std::string_view synopsis;  // "[game] [options]"
  std::string_view summary;   // one line, for `korva help`
  std::string_view details;   // paragraphs after the flags; may be empty
  std::vector<Flag> flags;
  size_t minArgs = 0;        // positional arguments
  size_t maxArgs = 0;
};

enum class Parsed { Ok, Help, Error };

// Reads argv (the arguments after the command name) against the usage; positional arguments go to
// `args`. Help prints the usage on stdout; Error prints the problem and the usage on stderr.
Parsed parseArgs(const CommandUsage& usage, int argc, char** argv, std::vector<std::string>& args);
// Exit code for a parse result that is not Ok: 0 after help, 2 after a mistake.
inline int exitCodeOf(Parsed p) {
  return p == Parsed::Help ? 0 : 2;
}
// Writes the usage of one command.
void printUsage(const CommandUsage& usage, std::FILE* out);
// Reports a usage mistake of a command and its usage on stderr; returns 2.
int usageError(const CommandUsage& usage, std::string_view message);

// The closest of the candidates to a mistyped word, or empty when none is close.
std::string closestMatch(std::string_view word, const std::vector<std::string>& candidates);
// " (did you mean X?)" when a candidate is close, else empty.
std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates);

// Parses a number flag's value; an error text when it is not a number.
std::string parseNumber(const char* text, double& out);
// "--jobs N": how many things at once, a whole number from 1 to 1024, into out.
Flag jobsFlag(std::string_view help, int& out);

}  // namespace korva::tools
