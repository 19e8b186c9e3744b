// The HTTP library's multi interface over Asio, for one transfer: the
// library names the sockets it wants watched and when it wants to be woken;
// the sockets are watched with descriptors and the wake-up is a timer, all on
// one strand. After every action of the library the owner is told, outside
// the library's callbacks, so it may pause, resume or end the transfer.
//
// Everything here runs on the strand. Pending waits hold only a weak share
// of the owner, so a closed transfer leaves nothing behind.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/net/curl_library.h"

namespace mor::ai {

using Strand = asio::strand<asio::any_io_executor>;

class CurlMultiDriver {
 public:
  // `owner` guards every wait; `on_activity` runs after each action of the library.
  CurlMultiDriver(Strand strand, const CurlLibrary& lib, std::weak_ptr<void> owner, std::function<void()> on_activity);
  CurlMultiDriver(const CurlMultiDriver&) = delete;
  CurlMultiDriver& operator=(const CurlMultiDriver&) = delete;
  ~CurlMultiDriver();

  // Adds the transfer; the library starts it at its first wake-up.
  CURLcode add(CURL* handle);
  // Takes the transfer out (an unfinished one loses its connection) and stops every watch.
  void remove();
  // The transfer's result once the library is done with it.
  std::optional<CURLcode> result() const { return result_; }

 private:
  struct Watch {
    asio::posix::stream_descriptor descriptor;
    uint64_t id = 0;
    int wanted = 0;  // CURL_POLL_IN, _OUT or _INOUT
    bool reading = false;
    bool writing = false;
  };

  static int on_socket(CURL* handle, curl_socket_t socket, int what, void* driver, void* socket_data);
  static int on_timer(CURLM* multi, long timeout_ms, void* driver);
  void arm(curl_socket_t socket);
  void ready(curl_socket_t socket, uint64_t id, int flag, bool failed);
  void act(curl_socket_t socket, int flags);
  void forget(curl_socket_t socket);

  Strand strand_;
  const CurlLibrary& lib_;
  std::weak_ptr<void> owner_;
  std::function<void()> on_activity_;
  CURLM* multi_ = nullptr;
  CURL* handle_ = nullptr;
  asio::steady_timer timer_;
  std::map<curl_socket_t, Watch> watches_;
  uint64_t next_watch_id_ = 1;
  std::optional<CURLcode> result_;
};

}  // namespace mor::ai
