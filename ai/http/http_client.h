// The HTTP client of one provider request, built afresh each time with the
// same fixed settings; nothing is shared or pooled between requests.
//
//   redirects          never followed: a 3xx reply comes back as it is
//   retries            none
//   User-Agent         "moraine"
//   HTTP               1.1 only: a header cannot be left out of HTTP/2's
//                      header compression, and the key is in one
//   connect time-out   15 s for resolving, connecting and the TLS handshake;
//                      no other time limit
//   plain http         only with reach this_computer or local_network; with
//                      remote any URL that is not https is refused before
//                      anything is sent
//   proxies            none at all for this_computer and local_network; for
//                      remote the proxy environment variables
//   TLS                certificates and host names checked
//   logging            verbose output and debug callbacks off
// "localhost" is pinned to 127.0.0.1, then ::1, when the request is posted.
#pragma once

#include <curl/curl.h>

#include <expected>
#include <memory>

#include "ai/errors/ai_error.h"
#include "core/net/curl_library.h"
#include "core/records/reach.h"

namespace mor::ai {

inline constexpr long kConnectTimeoutMs = 15000;

class HttpClient {
 public:
  HttpClient(HttpClient&& other) noexcept;
  HttpClient& operator=(HttpClient&& other) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient();

  const CurlLibrary& library() const { return *lib_; }
  CURL* handle() const { return handle_; }
  // The library's own words about the last failure (CURLOPT_ERRORBUFFER).
  const char* error_text() const { return error_text_.get(); }

 private:
  friend std::expected<HttpClient, AiError> http_client(Reach endpoint_reach);
  HttpClient(const CurlLibrary* lib, CURL* handle);

  const CurlLibrary* lib_ = nullptr;
  CURL* handle_ = nullptr;
  std::unique_ptr<char[]> error_text_;
};

// provider_error "the connection could not be prepared: {detail}" when the
// library cannot be opened or will not take a setting.
std::expected<HttpClient, AiError> http_client(Reach endpoint_reach);

}  // namespace mor::ai
