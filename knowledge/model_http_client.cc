/*
 * Downloads one address into a part file over a libcurl handle that is reused between fetches.
 * make sets the options that hold for every transfer; fetch sets the address and a fresh Transfer
 * for each hop, and on_body judges the status and writes each piece as it arrives. When on_body
 * stops a transfer, libcurl reports only a write error, so the reason is left in Transfer for
 * fetch to read.
 */
#include "knowledge/model_http_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "core/net/curl_library.h"
#include "knowledge/download_address.h"

namespace mor {

namespace {

constexpr const char* kUserAgent = "moraine-model-download";

// One transfer's state, seen by the write callback.
struct Transfer {
  const CurlLibrary* lib = nullptr;
  CURL* curl = nullptr;
  const std::filesystem::path* part = nullptr;
  uint64_t max_bytes = 0;
  std::atomic<uint64_t>* downloaded = nullptr;
  std::FILE* file = nullptr;
  uint64_t written = 0;
  bool too_long = false;
  std::string file_error;

  // Closes the file on every early return from fetch; the successful path takes the pointer out
  // first.
  ~Transfer() {
    if (file) std::fclose(file);
  }
  // The part file is the program's own: 0600, never through a link.
  bool open_part() {
    int fd = ::open(part->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) file = ::fdopen(fd, "wb");
    if (!file) {
      // errno is read before close, which could change it. The descriptor is closed by hand only
      // when fdopen failed, since otherwise the stream owns it.
      file_error = std::generic_category().message(errno);
      if (fd >= 0) ::close(fd);
    }
    return file != nullptr;
  }
};

// Returning less than n makes libcurl abort the transfer. A redirect's body is reported as taken
// although it is dropped, because fetch follows a redirect only when the transfer ended with
// CURLE_OK.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t n = size * count;
  long status = 0;
  t.lib->easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 300 && status < 400) return n;  // the body of a redirect is not the file
  if (status < 200 || status > 299) return 0;   // a refusal: nothing of it is kept
  if (!t.file && !t.open_part()) return 0;
  // Tested before the write, so a piece that would pass the limit is dropped whole: with a limit
  // of 100 and 90 written, a piece of 20 leaves the file at 90.
  if (t.written + n > t.max_bytes) {
    t.too_long = true;
    return 0;
  }
  if (std::fwrite(data, 1, n, t.file) != n) {
    t.file_error = std::generic_category().message(errno);
    return 0;
  }
  t.written += n;
  *t.downloaded += n;
  return n;
}

}  // namespace

struct ModelHttpClient::Handle {
  const CurlLibrary* lib = nullptr;
  CURL* curl = nullptr;
  bool override_in_use = false;
  ~Handle() {
    if (curl) lib->easy_cleanup(curl);
  }
};

ModelHttpClient::ModelHttpClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// The moves and the destructor are defaulted here and not in the header, because unique_ptr needs
// the complete Handle to delete it.
ModelHttpClient::ModelHttpClient(ModelHttpClient&&) noexcept = default;
ModelHttpClient& ModelHttpClient::operator=(ModelHttpClient&&) noexcept = default;
ModelHttpClient::~ModelHttpClient() = default;

std::expected<ModelHttpClient, std::string> ModelHttpClient::make(bool override_in_use) {
  auto lib = open_curl_library();
  if (!lib) return std::unexpected("the HTTP client could not be started: " + lib.error());
  auto handle = std::make_unique<Handle>();
  handle->lib = *lib;
  handle->curl = handle->lib->easy_init();
  if (!handle->curl) return std::unexpected("the HTTP client could not be started");
  handle->override_in_use = override_in_use;
  CURL* c = handle->curl;
  // easy_setopt is variadic and reads numeric options as long, hence the L suffixes and the long
  // time-out constant. CURLOPT_NOSIGNAL keeps libcurl from using signals for time-outs, which does
  // not suit a program with threads.
  auto setopt = handle->lib->easy_setopt;
  // Redirects are followed here, one checked step at a time.
  bool set = setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
             setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
             setopt(c, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
             setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK &&
             setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
             setopt(c, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK;
  if (!set) return std::unexpected("the HTTP client could not be set up");
  return ModelHttpClient(std::move(handle));
}

FetchResult ModelHttpClient::fetch(const std::string& url, const std::filesystem::path& part, uint64_t max_bytes,
                                   std::atomic<uint64_t>& downloaded) {
  const CurlLibrary& lib = *handle_->lib;
  CURL* c = handle_->curl;
  std::string current = url;
  // hops counts the redirects already followed: ten are followed, and an eleventh redirect answer,
  // met at hops == 10, ends the fetch. The first address passes the same check as each later one.
  for (int hops = 0;; ++hops) {
    if (!download_may_reach(current, handle_->override_in_use)) return {FetchEnd::Unreachable};
    Transfer t;
    t.lib = &lib;
    t.curl = c;
    t.part = &part;
    t.max_bytes = max_bytes;
    t.downloaded = &downloaded;
    lib.easy_setopt(c, CURLOPT_URL, current.c_str());
    lib.easy_setopt(c, CURLOPT_WRITEDATA, &t);
    CURLcode rc = lib.easy_perform(c);
    long status = 0;
    lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

    if (status >= 300 && status < 400) {
      char* next = nullptr;
      lib.easy_getinfo(c, CURLINFO_REDIRECT_URL, &next);
      if (next && rc == CURLE_OK) {
        if (hops == kMaxRedirects) return {FetchEnd::Unreachable};
        // The address belongs to the curl handle, so it is copied before the next transfer can
        // replace it.
        current = next;
        continue;
      }
    }
    // The order matters: a stop by on_body also leaves rc as an error, so the limit, the file
    // error and the status are looked at before rc. Otherwise a 404 with a body would count as
    // Interrupted.
    if (t.too_long) return {FetchEnd::TooLong};
    if (!t.file_error.empty()) return {FetchEnd::FileError, status, t.file_error};
    if (status == 0) return {FetchEnd::Unreachable};
    if (status < 200 || status > 299) return {FetchEnd::Refused, status};
    if (rc != CURLE_OK) return {FetchEnd::Interrupted, status};
    // An empty body never reached the callback.
    if (!t.file && !t.open_part()) return {FetchEnd::FileError, status, t.file_error};
    // Taken out of t so that its destructor does not close the file again. fclose writes out what
    // is still buffered, so a full disk may show only here.
    std::FILE* file = std::exchange(t.file, nullptr);
    if (std::fclose(file) != 0) return {FetchEnd::FileError, status, std::generic_category().message(errno)};
    return {FetchEnd::Done, status};
  }
}

}  // namespace mor
