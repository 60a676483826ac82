/*
 * Holds the wording of the binding layer's errors apart from the code that fills it in. The
 * placeholders are a contract with the callers, whose arguments are matched by position. The
 * strings pass through different formatters, among them lua_pushfstring, vsnprintf and Lua's own
 * string.format, so a new placeholder has to be one that its formatter knows.
 */
#pragma once
// Every message the binding layer raises or logs, in one table; printf-style where they take values.

namespace korva::binding::msg {

inline constexpr const char* kInvalidArguments = "invalid arguments to method: %s";
inline constexpr const char* kDestroyed =
    "The object of type '%s' has been destroyed but you are still trying to access it.";
// Filled in by string.format in the Lua member closures with the key, the class name and the key
// again.
inline constexpr const char* kReadOnly = "property '%s' is read-only: %s.%s";
inline constexpr const char* kNoMember = "field or property '%s' does not exist: %s";
// Takes the value as text, since one caller holds a double and another an int64_t.
inline constexpr const char* kBadEnumValue = "Failed to convert %s to enumeration '%s': no such value";
inline constexpr const char* kNotRegistered = "Failed to pass '%s' to a script: the class is not registered";
inline constexpr const char* kBinaryRefused = "Failed to load script '%s': precompiled chunks need byte mode";
inline constexpr const char* kScriptNotFound = "Failed to open script '%s': not found (search folders: %s)";
inline constexpr const char* kScriptMissing = "Failed to open script '%s': %s";
// The second value is the whole error text that loadScript left on the stack.
inline constexpr const char* kModuleCompile = "error loading module '%s':\n\t%s";
inline constexpr const char* kStateClosed = "Failed to call a script function: the script state is closed";
inline constexpr const char* kBadResult =
    "Failed to read the result of a script callback: %s expected, got %s";
inline constexpr const char* kNotAFunction = "Failed to call '%s': it is not a function";
inline constexpr const char* kMissingFunction = "Failed to call '%s': the function does not exist";
inline constexpr const char* kMissingTable = "Failed to find the script table '%s'";
inline constexpr const char* kBaseScript = "Failed to start the script state '%s': %s";
inline constexpr const char* kStackUnbalanced =
    "Lua stack unbalanced after '%s': expected %d values, found %d";
inline constexpr const char* kCoroutineError = "Failed to resume script coroutine: %s";
inline constexpr const char* kStackOverflow = "stack overflow";
inline constexpr const char* kIndexOutOfRange = "index %d out of range 1..%d: %s";

}  // namespace korva::binding::msg
