#pragma once
// The reference of what scripts see, read from the live registry: one Markdown page per class and one
// for the enumerations, so the documentation never disagrees with the registration.
#include <map>
#include <string>

namespace korva::binding {

class State;

// Page file name ("GameObject.md", "README.md" for the index) to its Markdown text.
std::map<std::string, std::string> apiReference(State& state);

}  // namespace korva::binding
