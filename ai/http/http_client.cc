/*
 * Makes a handle with fixed settings for one request and owns it until it is moved away or
 * destroyed. http_client() opens the library, makes the handle, gives it to an HttpClient and
 * applies the settings one by one; a failure at any of these steps comes back as an error. The
 * reach decides which protocols are allowed and whether a proxy may be used.
 */
#include "ai/http/http_client.h"

#include <string>
#include <utility>

#include "ai/errors/error_texts.h"
#include "ai/http/transport_seam.h"

namespace mor::ai {

namespace {

constexpr const char* kUserAgent = "moraine";

std::unexpected<AiError> not_prepared(std::string_view detail) {
  return std::unexpected(new_ai_error(AiErrorKind::ProviderError, not_prepared_text(detail)));
}

// Every setting, in order; the first the library refuses, or CURLE_OK.
CURLcode apply_settings(const CurlLibrary& lib, CURL* c, Reach reach, char* error_text) {
  const bool remote = reach == Reach::Remote;
  const char* protocols = remote ? "https" : "http,https";
  auto setopt = lib.easy_setopt;
  CURLcode rc = CURLE_OK;
  auto set = [&](auto option, auto value) {
    if (rc == CURLE_OK) rc = setopt(c, option, value);
  };
  set(CURLOPT_ERRORBUFFER, error_text);
  set(CURLOPT_VERBOSE, 0L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_MAXREDIRS, 0L);
  set(CURLOPT_PROTOCOLS_STR, protocols);
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_USERAGENT, kUserAgent);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_FRESH_CONNECT, 1L);
  set(CURLOPT_FORBID_REUSE, 1L);
  if (!remote) {
    // An empty proxy turns off the proxy variables too.
    set(CURLOPT_PROXY, "");
    set(CURLOPT_NOPROXY, "*");
  }
  return rc;
}

}  // namespace

// The error buffer is on the heap so that its address, which the library keeps, stays the same
// when the client is moved.
HttpClient::HttpClient(const CurlLibrary* lib, CURL* handle)
    : lib_(lib), handle_(handle), error_text_(std::make_unique<char[]>(CURL_ERROR_SIZE)) {}

// The source is left with a null handle, so only one of the two cleans it up.
HttpClient::HttpClient(HttpClient&& other) noexcept
    : lib_(other.lib_), handle_(std::exchange(other.handle_, nullptr)), error_text_(std::move(other.error_text_)) {}

HttpClient& HttpClient::operator=(HttpClient&& other) noexcept {
  if (this != &other) {
    // The old handle goes before its error buffer is replaced, since it still points there.
    if (handle_) lib_->easy_cleanup(handle_);
    lib_ = other.lib_;
    handle_ = std::exchange(other.handle_, nullptr);
    error_text_ = std::move(other.error_text_);
  }
  return *this;
}

HttpClient::~HttpClient() {
  if (handle_) lib_->easy_cleanup(handle_);
}

std::expected<HttpClient, AiError> http_client(Reach endpoint_reach) {
  auto lib = open_curl_library();
  if (!lib) return not_prepared(lib.error());
  CURL* handle = (*lib)->easy_init();
  if (!handle) return not_prepared("the HTTP library could not make a request");
  // From here the client owns the handle, so a refused setting cleans it up on return.
  HttpClient client(*lib, handle);
  if (CURLcode rc = apply_settings(**lib, handle, endpoint_reach, client.error_text_.get()); rc != CURLE_OK)
    return not_prepared((*lib)->easy_strerror(rc));
  adjust_transport_for_tests(**lib, handle);
  return client;
}

}  // namespace mor::ai
