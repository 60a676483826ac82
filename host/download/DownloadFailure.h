#pragma once
// Why a download failed: the kinds that the line "下载失败<kind>" names, and how libcurl's results map
// onto them. Internal to host/download.
#include <curl/curl.h>

#include <string_view>

namespace korva::host::download {

// Why a transfer failed.
enum class Failure {
  None,
  NameResolution,
  Connect,
  Certificate,
  Tls,
  Timeout,
  Status,
  Send,
  Receive,
  Range,
  NoLength,
  Protocol,
  Length,  // the body is longer than the total
  File,    // the folder, the file or a write to it failed
};

// The kind's name as the log line shows it.
std::string_view failureName(Failure failure);
// The kind of a libcurl result (None for success).
Failure failureOf(CURLcode code);

}  // namespace korva::host::download
