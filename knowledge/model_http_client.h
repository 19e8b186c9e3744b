// The download's one HTTP client over libcurl: user agent
// "moraine-model-download", a 20-second connect time-out and no other time
// limit, at most 10 redirects in a row, each checked before it is followed
// (https only; http only to 127.0.0.1 under the test override). A fetch
// streams a 2xx body into a part file piece by piece and never writes past
// the size the file must have.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace mor {

enum class FetchEnd {
  Done,         // the whole body is in the part file
  Unreachable,  // no answer: lookup, connection, encryption, time-out or a redirect not followed
  Refused,      // an answer outside 200 to 299 (status set)
  Interrupted,  // the body broke off; the part file stays
  TooLong,      // the body ran past the file's size and was stopped there
  FileError,    // the part file could not be made or written (error set)
};

struct FetchResult {
  FetchEnd end = FetchEnd::Done;
  long status = 0;
  std::string error;
};

inline constexpr int kMaxRedirects = 10;
inline constexpr long kConnectTimeoutSeconds = 20;

class ModelHttpClient {
 public:
  // The client's own error text when libcurl cannot start one.
  static std::expected<ModelHttpClient, std::string> make(bool override_in_use);
  ModelHttpClient(ModelHttpClient&&) noexcept;
  ModelHttpClient& operator=(ModelHttpClient&&) noexcept;
  ~ModelHttpClient();

  // GETs `url`; the part file is created (emptied) once a 2xx head arrives.
  // Every piece written is added to `downloaded`.
  FetchResult fetch(const std::string& url, const std::filesystem::path& part, uint64_t max_bytes,
                    std::atomic<uint64_t>& downloaded);

 private:
  struct Handle;
  explicit ModelHttpClient(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace mor
