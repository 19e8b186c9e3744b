// A test binary's hold on the HTTP client: it defines this to trust its own
// certificate authority and to map its test host names to 127.0.0.1. The
// program links the empty, weak definition, so nothing but a test can change
// where a request goes or which certificates it trusts.
#pragma once

#include <curl/curl.h>

#include "core/net/curl_library.h"

namespace mor::ai {

void adjust_transport_for_tests(const CurlLibrary& lib, CURL* handle);

}  // namespace mor::ai
