/*
 * Parses a command's arguments against its CommandUsage, and prints help and errors from that same
 * description. parseArgs() goes through the arguments once, hands each flag's value to the flag's
 * own callback and collects the rest as positional arguments. A callback answers with an error
 * text, empty for success. Errors in the arguments are printed with the usage before parseArgs()
 * returns, so the caller only has to turn the result into an exit code.
 */
#include "tools/lib/Cli.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/TextMatch.h"

namespace korva::tools {

namespace {
// Names are compared with their dashes, as in "--jobs". The pointer leads into usage.flags and is
// null for an unknown name.
const Flag* findFlag(const CommandUsage& usage, std::string_view name) {
  for (const Flag& f : usage.flags)
    if (f.name == name) return &f;
  return nullptr;
}

// "missing <out>": the synopsis's required arguments ("<project> <out>") from the first not given.
std::string missingArguments(const CommandUsage& usage, size_t given) {
  std::vector<std::string> names;
  std::string_view synopsis = usage.synopsis;
  for (size_t open = synopsis.find('<'); open != std::string_view::npos; open = synopsis.find('<', open + 1)) {
    size_t close = synopsis.find('>', open);
    if (close == std::string_view::npos) break;
    names.emplace_back(synopsis.substr(open, close - open + 1));
  }
  // Without this, a synopsis that names fewer arguments than minArgs would make the loop below
  // read past the end of names.
  if (names.size() < usage.minArgs) return "missing arguments";
  std::string missing;
  for (size_t i = given; i < usage.minArgs; ++i) missing += (missing.empty() ? "" : " and ") + names[i];
  return "missing " + missing;
}
}  // namespace

std::string closestMatch(std::string_view word, const std::vector<std::string>& candidates) {
  ClosestMatch closest(word);
  for (const std::string& c : candidates) closest.offer(c);
  return closest.match();
}

std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates) {
  std::string match = closestMatch(word, candidates);
  return match.empty() ? std::string() : " (did you mean " + match + "?)";
}

std::string parseNumber(const char* text, double& out) {
  char* end = nullptr;
  // strtod() leaves end at the first character it did not use, so "3x" is refused because of the
  // "x". Empty text needs its own test, as end then points at the closing zero.
  out = std::strtod(text, &end);
  if (!text[0] || *end) return std::string("needs a number, got '") + text + "'";
  return {};
}

Flag jobsFlag(std::string_view help, int& out) {
  return {"--jobs", "N", help, [&out](const char* v) {
            double jobs = 0;
            std::string error = parseNumber(v, jobs);
            // The range is tested before the cast, so int(jobs) never meets a value that does not
            // fit. Written as a negation, the test also refuses NaN, which strtod() accepts. 2.5
            // fails because int(2.5) is 2.
            if (error.empty() && !(jobs >= 1 && jobs <= 1024 && jobs == int(jobs)))
              error = "needs a whole number from 1 to 1024, got '" + std::string(v) + "'";
            // After an error out keeps its earlier value.
            if (error.empty()) out = int(jobs);
            return error;
          }};
}

void printUsage(const CommandUsage& usage, std::FILE* out) {
  std::fprintf(out, "usage: korva %.*s %.*s\n\n%.*s\n", int(usage.name.size()), usage.name.data(),
               int(usage.synopsis.size()), usage.synopsis.data(), int(usage.summary.size()),
               usage.summary.data());
  if (!usage.flags.empty()) {
    std::fprintf(out, "\noptions:\n");
    for (const Flag& f : usage.flags) {
      // Name and value are joined first, so that the padding to 26 columns covers both and the
      // help texts line up.
      std::string left(f.name);
      if (!f.value.empty()) left.append(" ").append(f.value);
      std::fprintf(out, "  %-26s %.*s\n", left.c_str(), int(f.help.size()), f.help.data());
    }
    std::fprintf(out, "  %-26s %s\n", "--help", "show this help");
  }
  if (!usage.details.empty())
    std::fprintf(out, "\n%.*s\n", int(usage.details.size()), usage.details.data());
}

// Returns 2, so a command can report the mistake and end in one return statement.
int usageError(const CommandUsage& usage, std::string_view message) {
  std::fprintf(stderr, "korva %.*s: %.*s\n\n", int(usage.name.size()), usage.name.data(), int(message.size()),
               message.data());
  printUsage(usage, stderr);
  return 2;
}

Parsed parseArgs(const CommandUsage& usage, int argc, char** argv, std::vector<std::string>& args) {
  bool onlyPositional = false;
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i];
    // An empty argument and a lone "-" are positional, and so is everything after "--", which lets
    // a name begin with a dash.
    if (onlyPositional || a.empty() || a[0] != '-' || a == "-") {
      args.emplace_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositional = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      printUsage(usage, stdout);
      return Parsed::Help;
    }
    // --name=value is the same as --name value.
    std::string name(a), inlineValue;
    // Kept apart from the text because "--name=" does give a value, an empty one. Only the first
    // "=" splits: "--set=a=b" gives "a=b".
    bool hasInline = false;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
      hasInline = true;
    }
    const Flag* flag = findFlag(usage, name);
    if (!flag) {
      std::vector<std::string> names;
      for (const Flag& f : usage.flags) names.emplace_back(f.name);
      usageError(usage, "unknown option '" + name + "'" + didYouMean(name, names));
      return Parsed::Error;
    }
    const char* value = nullptr;
    if (!flag->value.empty()) {
      if (hasInline) {
        // This text is gone after the current round of the loop, so a callback has to copy what it
        // wants to keep.
        value = inlineValue.c_str();
      } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like: in "--key --list", "--list" is the
        // value of --key.
        value = argv[++i];
      } else {
        usageError(usage, name + " needs a value (" + std::string(flag->value) + ")");
        return Parsed::Error;
      }
    } else if (hasInline) {
      usageError(usage, name + " takes no value");
      return Parsed::Error;
    }
    // Flags take effect as they are read, so those before a faulty one have already been applied
    // when the error is returned.
    if (std::string error = flag->apply(value); !error.empty()) {
      usageError(usage, name + ": " + error);
      return Parsed::Error;
    }
  }
  if (args.size() < usage.minArgs) {
    usageError(usage, missingArguments(usage, args.size()));
    return Parsed::Error;
  }
  if (args.size() > usage.maxArgs) {
    // Counting from 0, the entry at maxArgs is the first one too many.
    usageError(usage, "unexpected argument '" + args[usage.maxArgs] + "'");
    return Parsed::Error;
  }
  return Parsed::Ok;
}

}  // namespace korva::tools
