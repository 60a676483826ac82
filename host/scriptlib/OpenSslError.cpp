/*
 * Turns the oldest queued OpenSSL error of the calling thread into text and discards the rest.
 */
#include "host/scriptlib/OpenSslError.h"

#include <openssl/err.h>

namespace korva::host {

std::string openSslError() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (!code) return "unknown OpenSSL error";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

}  // namespace korva::host
