#pragma once
// The version of the korva command and the commit it was built from (written by the build).
namespace korva::tools {
extern const char* const kVersion;
extern const char* const kCommit;
}  // namespace korva::tools
