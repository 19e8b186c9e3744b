/*
 * Drives a libcurl easy handle through a multi handle on Asio's reactor. The library says in
 * on_socket and on_timer which sockets and timeout it wants; when one is due, act lets it go on,
 * collects the transfer's result and calls on_activity_. Completions run on strand_ and lock
 * owner_ first, so one that arrives after the owner has gone does nothing.
 */
#include "ai/http/curl_multi_driver.h"

#include <asio/bind_executor.hpp>

#include <chrono>
#include <cstdio>

namespace mor::ai {

CurlMultiDriver::CurlMultiDriver(Strand strand, const CurlLibrary& lib, std::weak_ptr<void> owner,
                                 std::function<void()> on_activity)
    : strand_(std::move(strand)),
      lib_(lib),
      owner_(std::move(owner)),
      on_activity_(std::move(on_activity)),
      multi_(lib.multi_init()),
      timer_(strand_) {
  // Without a multi handle no callbacks are set, and add answers CURLE_OUT_OF_MEMORY.
  if (!multi_) return;
  lib_.multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::on_socket);
  lib_.multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  lib_.multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::on_timer);
  lib_.multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

CurlMultiDriver::~CurlMultiDriver() {
  try {
    remove();
    // Closing the multi handle may still report sockets it lets go of.
    if (multi_) lib_.multi_cleanup(multi_);
    multi_ = nullptr;
    for (auto& [socket, watch] : watches_) watch.descriptor.release();
    watches_.clear();
  } catch (const std::exception& error) {
    // Only Asio's cancel can throw, for a reactor that is already gone.
    std::fprintf(stderr, "[moraine] a provider request was not closed cleanly: %s\n", error.what());
  }
}

CURLcode CurlMultiDriver::add(CURL* handle) {
  if (!multi_) return CURLE_OUT_OF_MEMORY;
  if (lib_.multi_add_handle(multi_, handle) != CURLM_OK) return CURLE_FAILED_INIT;
  handle_ = handle;
  return CURLE_OK;
}

void CurlMultiDriver::remove() {
  timer_.cancel();
  if (multi_ && handle_) lib_.multi_remove_handle(multi_, handle_);
  handle_ = nullptr;
  // Released, not closed: the socket belongs to the library, and the descriptor's destructor would
  // otherwise close it.
  for (auto& [socket, watch] : watches_) watch.descriptor.release();
  watches_.clear();
}

int CurlMultiDriver::on_socket(CURL*, curl_socket_t socket, int what, void* driver, void*) {
  auto& self = *static_cast<CurlMultiDriver*>(driver);
  if (what == CURL_POLL_REMOVE) {
    self.forget(socket);
    return 0;
  }
  auto it = self.watches_.find(socket);
  if (it == self.watches_.end()) {
    // The id tells apart two sockets with the same number: if 7 is closed and handed out again,
    // waits left over from the old 7 carry another id.
    it = self.watches_.emplace(socket, Watch{asio::posix::stream_descriptor(self.strand_), self.next_watch_id_++}).first;
    asio::error_code ec;
    it->second.descriptor.assign(socket, ec);
    if (ec) {
      // Unwatchable: the library learns of it as an error on the socket.
      self.watches_.erase(it);
      // Posted because libcurl does not allow its socket action to be called from inside one of
      // its own callbacks.
      asio::post(self.strand_, [owner = self.owner_, &self, socket] {
        if (auto alive = owner.lock()) self.act(socket, CURL_CSELECT_ERR);
      });
      return 0;
    }
  }
  it->second.wanted = what;
  self.arm(socket);
  return 0;
}

int CurlMultiDriver::on_timer(CURLM*, long timeout_ms, void* driver) {
  auto& self = *static_cast<CurlMultiDriver*>(driver);
  if (timeout_ms < 0) {
    self.timer_.cancel();
    return 0;
  }
  // Setting a new expiry cancels the pending wait, so only the latest timeout counts. Even 0 ms
  // goes through the timer, which keeps the library from being called within its callback.
  self.timer_.expires_after(std::chrono::milliseconds(timeout_ms));
  self.timer_.async_wait(asio::bind_executor(self.strand_, [owner = self.owner_, &self](const asio::error_code& ec) {
    // Held until act returns, so that the owner cannot be destroyed under it by what on_activity_
    // does.
    auto alive = owner.lock();
    if (!ec && alive) self.act(CURL_SOCKET_TIMEOUT, 0);
  }));
  return 0;
}

// Each wait reports once, so ready arms the socket again afterwards. The reading and writing flags
// allow one pending wait per direction, however often the library repeats its wish.
void CurlMultiDriver::arm(curl_socket_t socket) {
  auto it = watches_.find(socket);
  if (it == watches_.end()) return;
  Watch& watch = it->second;
  auto wait = [this, socket, id = watch.id](int flag) {
    return asio::bind_executor(strand_, [owner = owner_, this, socket, id, flag](const asio::error_code& ec) {
      auto alive = owner.lock();
      if (ec != asio::error::operation_aborted && alive) ready(socket, id, flag, static_cast<bool>(ec));
    });
  };
  if ((watch.wanted & CURL_POLL_IN) && !watch.reading) {
    watch.reading = true;
    watch.descriptor.async_wait(asio::posix::stream_descriptor::wait_read, wait(CURL_CSELECT_IN));
  }
  if ((watch.wanted & CURL_POLL_OUT) && !watch.writing) {
    watch.writing = true;
    watch.descriptor.async_wait(asio::posix::stream_descriptor::wait_write, wait(CURL_CSELECT_OUT));
  }
}

void CurlMultiDriver::ready(curl_socket_t socket, uint64_t id, int flag, bool failed) {
  auto it = watches_.find(socket);
  if (it == watches_.end() || it->second.id != id) return;  // a socket let go of, or a new one with its number
  (flag == CURL_CSELECT_IN ? it->second.reading : it->second.writing) = false;
  act(socket, failed ? CURL_CSELECT_ERR : flag);
  // act may have made the library drop this socket, so arm looks the watch up again instead of
  // using the iterator from above.
  arm(socket);
}

void CurlMultiDriver::act(curl_socket_t socket, int flags) {
  // After remove there is no handle, so a completion that was already queued ends here.
  if (!multi_ || !handle_) return;
  int running = 0;
  lib_.multi_socket_action(multi_, socket, flags, &running);
  int left = 0;
  // The queue is emptied and the result stored before on_activity_ runs, so the callback can
  // already find a finished transfer.
  while (CURLMsg* message = lib_.multi_info_read(multi_, &left))
    if (message->msg == CURLMSG_DONE && message->easy_handle == handle_) result_ = message->data.result;
  on_activity_();
}

void CurlMultiDriver::forget(curl_socket_t socket) {
  auto it = watches_.find(socket);
  if (it == watches_.end()) return;
  // The library closes the socket itself, after this.
  it->second.descriptor.release();
  watches_.erase(it);
}

}  // namespace mor::ai
