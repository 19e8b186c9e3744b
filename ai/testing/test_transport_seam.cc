#include "ai/testing/test_transport_seam.h"

#include <mutex>

#include "ai/http/transport_seam.h"

namespace mor::ai {

namespace {

std::mutex& seam_mutex() {
  static std::mutex mutex;
  return mutex;
}

testing::TestTransport& current() {
  static testing::TestTransport transport;
  return transport;
}

}  // namespace

void testing::set_test_transport(TestTransport transport) {
  std::lock_guard lock(seam_mutex());
  current() = std::move(transport);
}

void adjust_transport_for_tests(const CurlLibrary& lib, CURL* handle) {
  std::lock_guard lock(seam_mutex());
  const testing::TestTransport& transport = current();
  if (!transport.ca_file.empty()) lib.easy_setopt(handle, CURLOPT_CAINFO, transport.ca_file.c_str());
  if (transport.resolve.empty()) return;
  // Kept for the life of the test process: the library reads a list when a transfer starts.
  static std::vector<curl_slist*> kept;
  curl_slist* list = nullptr;
  for (const auto& entry : transport.resolve) list = lib.slist_append(list, entry.c_str());
  kept.push_back(list);
  lib.easy_setopt(handle, CURLOPT_RESOLVE, list);
}

}  // namespace mor::ai
