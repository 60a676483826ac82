#pragma once
// The reason OpenSSL gives for its last failure, as text for our error messages.
#include <string>

namespace korva::host {

// Takes (and clears) the thread's OpenSSL error queue; "unknown OpenSSL error" when it is empty.
std::string openSslError();

}  // namespace korva::host
