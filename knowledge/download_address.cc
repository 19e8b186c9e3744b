/*
 * Builds the address a model file is fetched from and judges which addresses the download may ask.
 * An override loses its trailing slashes before a file name is joined to it, so that join adds the
 * one slash between them.
 */
#include "knowledge/download_address.h"

#include <memory>

#include "embed/model_files.h"
#include "core/net/curl_library.h"

namespace mor {

std::optional<std::string> download_base_override(bool data_dir_present, const std::optional<std::string>& value) {
  if (!data_dir_present || !value || value->empty()) return std::nullopt;
  std::string base = *value;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string download_address(const std::optional<std::string>& base_override, std::string_view file_name) {
  if (base_override) return *base_override + "/" + std::string(file_name);
  return std::string(kModelHubBase) + "/" + std::string(embed::MODEL_REPO) + "/resolve/" +
         std::string(embed::MODEL_REVISION) + "/" + std::string(file_name);
}

bool download_may_reach(std::string_view url, bool override_in_use) {
  auto curl = open_curl_library();
  if (!curl) return false;  // without the HTTP library nothing is reached
  const CurlLibrary& lib = **curl;
  std::unique_ptr<CURLU, decltype(lib.url_cleanup)> parsed(lib.url(), lib.url_cleanup);
  if (!parsed) return false;
  // libcurl needs text that ends in a null byte, which a string_view does not promise.
  std::string text(url);
  if (lib.url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  auto part = [&](CURLUPart which) -> std::string {
    char* value = nullptr;
    // A part that cannot be read comes back empty, and so matches no scheme or host below.
    if (lib.url_get(parsed.get(), which, &value, 0) != CURLUE_OK || !value) return {};
    std::string out(value);
    lib.free(value);
    return out;
  };
  std::string scheme = part(CURLUPART_SCHEME);
  if (scheme == "https") return true;
  // The host is compared as text, so "localhost" is refused; the port plays no part.
  return override_in_use && scheme == "http" && part(CURLUPART_HOST) == "127.0.0.1";
}

}  // namespace mor
