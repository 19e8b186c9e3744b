// The HTTP library (libcurl), opened when the first request asks for it rather
// than at program start: linked, it and the dozen libraries it brings (TLS,
// SSH, LDAP, Kerberos, IDN, HTTP/2 ...) are loaded and bound before the
// program's first line runs, on every start. The model download and the AI
// provider clients both reach it through here.
#pragma once

#include <curl/curl.h>

#include <expected>
#include <string>

namespace mor {

// The calls the program makes, each typed as the library's header declares it.
#define MOR_CURL_CALLS(X)                                                                                    \
  X(global_init, curl_global_init) X(easy_init, curl_easy_init) X(easy_setopt, curl_easy_setopt)               \
  X(easy_getinfo, curl_easy_getinfo) X(easy_perform, curl_easy_perform) X(easy_cleanup, curl_easy_cleanup)     \
  X(easy_pause, curl_easy_pause) X(easy_strerror, curl_easy_strerror) X(url, curl_url)                         \
  X(url_cleanup, curl_url_cleanup) X(url_set, curl_url_set) X(url_get, curl_url_get) X(free, curl_free)        \
  X(slist_append, curl_slist_append) X(slist_free_all, curl_slist_free_all) X(multi_init, curl_multi_init)     \
  X(multi_cleanup, curl_multi_cleanup) X(multi_setopt, curl_multi_setopt)                                      \
  X(multi_add_handle, curl_multi_add_handle) X(multi_remove_handle, curl_multi_remove_handle)                  \
  X(multi_socket_action, curl_multi_socket_action) X(multi_info_read, curl_multi_info_read)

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
