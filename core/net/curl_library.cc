#include "core/net/curl_library.h"

#include <dlfcn.h>

namespace mor {

namespace {

// The name of the library whose ABI the header describes.
constexpr const char* kLibraryName = "libcurl.so.4";

std::expected<CurlLibrary, std::string> open_now() {
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return std::unexpected(std::string("cannot open the HTTP library: ") + (why ? why : kLibraryName));
  }
  CurlLibrary library;
  const char* missing = nullptr;
#define MOR_CURL_BIND(field, name)                                                   \
  library.field = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));       \
  if (!library.field && !missing) missing = #name;
  MOR_CURL_CALLS(MOR_CURL_BIND)
#undef MOR_CURL_BIND
  if (missing) return std::unexpected(std::string("the HTTP library ") + kLibraryName + " lacks " + missing);
  // Done here, once, before any other thread can use the library.
  if (library.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return std::unexpected(std::string("the HTTP library ") + kLibraryName + " could not be started");
  // The handle stays open for the life of the process.
  return library;
}

}  // namespace

std::expected<const CurlLibrary*, std::string> open_curl_library() {
  static const std::expected<CurlLibrary, std::string> library = open_now();
  if (!library) return std::unexpected(library.error());
  return &*library;
}

}  // namespace mor
