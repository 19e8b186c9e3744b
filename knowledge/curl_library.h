// The HTTP library behind the model download (libcurl), opened when the first
// download asks for it rather than at program start: linked, it and the dozen
// libraries it brings (TLS, SSH, LDAP, Kerberos, IDN, HTTP/2 ...) are loaded
// and bound before the program's first line runs, on every start.
#pragma once

#include <curl/curl.h>

#include <expected>
#include <string>

namespace mor {

// The calls the download makes, each typed as the library's header declares it.
#define MOR_CURL_CALLS(X)                                                                                    \
  X(global_init, curl_global_init) X(easy_init, curl_easy_init) X(easy_setopt, curl_easy_setopt)               \
  X(easy_getinfo, curl_easy_getinfo) X(easy_perform, curl_easy_perform) X(easy_cleanup, curl_easy_cleanup)     \
  X(url, curl_url) X(url_cleanup, curl_url_cleanup) X(url_set, curl_url_set) X(url_get, curl_url_get)          \
  X(free, curl_free)

struct CurlLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): `field` is the member's name.
#define MOR_CURL_FIELD(field, name) decltype(&::name) field = nullptr;
  MOR_CURL_CALLS(MOR_CURL_FIELD)
#undef MOR_CURL_FIELD
};

// Opened and started (curl_global_init) once; later calls give the same
// library or the same error, which says what could not be opened.
std::expected<const CurlLibrary*, std::string> open_curl_library();

}  // namespace mor
