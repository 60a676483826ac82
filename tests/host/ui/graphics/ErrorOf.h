#pragma once
// The message a call throws, for the tests' tables of errors ("no error" when it throws none).
#include <exception>
#include <functional>
#include <string>

namespace korva::test {

inline std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace korva::test
