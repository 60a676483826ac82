/*
 * Sorts libcurl results into the few failure kinds a download reports, and gives each kind its log
 * name. Both functions are plain lookups without state. Kinds such as Range, NoLength, Length and
 * File never come from failureOf; the worker chooses them itself.
 */
#include "host/download/DownloadFailure.h"

namespace korva::host::download {

std::string_view failureName(Failure failure) {
  switch (failure) {
    case Failure::None:
      return "None";
    case Failure::NameResolution:
      return "NameResolution";
    case Failure::Connect:
      return "Connect";
    case Failure::Certificate:
      return "Certificate";
    case Failure::Tls:
      return "Tls";
    case Failure::Timeout:
      return "Timeout";
    case Failure::Status:
      return "Status";
    case Failure::Send:
      return "Send";
    case Failure::Receive:
      return "Receive";
    case Failure::Range:
      return "Range";
    case Failure::NoLength:
      return "NoLength";
    case Failure::Protocol:
      return "Protocol";
    case Failure::Length:
      return "Length";
    case Failure::File:
      return "File";
  }
  // Reached only by a number outside the enumeration. Without a default label, a compiler can warn
  // when a new kind has no name.
  return "Protocol";
}

Failure failureOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return Failure::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Failure::NameResolution;
    case CURLE_COULDNT_CONNECT:
      return Failure::Connect;
    // Covers the peer's certificate and the files used to check it, so an unreadable CA file also
    // ends here.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      return Failure::Certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return Failure::Tls;
    case CURLE_OPERATION_TIMEDOUT:
      return Failure::Timeout;
    // Arises because the worker sets CURLOPT_FAILONERROR.
    case CURLE_HTTP_RETURNED_ERROR:
      return Failure::Status;
    case CURLE_SEND_ERROR:
      return Failure::Send;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return Failure::Receive;
    // Takes whatever is not listed, for example too many redirects or a scheme that is not
    // allowed.
    default:
      return Failure::Protocol;
  }
}

}  // namespace korva::host::download
