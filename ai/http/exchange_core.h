// The state of one HttpExchange, kept on its strand (see http_exchange.h).
// Every member function runs there.
#pragma once

#include <asio/steady_timer.hpp>
#include <curl/curl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ai/http/curl_multi_driver.h"
#include "ai/http/http_exchange.h"

namespace mor::ai {

class ExchangeCore : public std::enable_shared_from_this<ExchangeCore> {
 public:
  using HeadDone = std::move_only_function<void(HeadOutcome)>;
  using ChunkDone = std::move_only_function<void(ChunkOutcome)>;

  ExchangeCore(Strand strand, HttpClient client, PostRequest request);
  ExchangeCore(const ExchangeCore&) = delete;
  ExchangeCore& operator=(const ExchangeCore&) = delete;
  ~ExchangeCore();

  const Strand& strand() const { return strand_; }
  void start();
  void wait_head(WaitLimits limits, HeadDone done);
  void wait_chunk(WaitLimits limits, ChunkDone done);
  void close();

 private:
  static size_t on_header(char* data, size_t size, size_t count, void* core);
  static size_t on_body(char* data, size_t size, size_t count, void* core);
  static int on_prereq(void* core, char* remote_ip, char* local_ip, int remote_port, int local_port);

  CURLcode set_up_request();
  void begin_wait(WaitLimits limits);
  void end_wait();
  // Hands over whatever the pending wait can have now.
  void settle();
  // Ends the pending wait with `over`, if there is one.
  bool end_wait_if(std::optional<WaitEnded> over);
  TransportError failure(CURLcode code) const;
  std::optional<CURLcode> result() const;

  Strand strand_;
  HttpClient client_;  // moved out (and so closed) by close()
  PostRequest request_;
  curl_slist* header_list_ = nullptr;
  curl_slist* resolve_list_ = nullptr;
  std::unique_ptr<CurlMultiDriver> driver_;
  asio::steady_timer deadline_timer_;
  CancelSubscription cancel_subscription_;
  WaitLimits limits_;
  HeadDone head_waiter_;
  ChunkDone chunk_waiter_;
  ResponseHead head_;
  bool head_ready_ = false;
  std::optional<std::string> chunk_;  // taken from the library, not yet handed over
  bool paused_ = false;
  bool connected_ = false;
  bool closed_ = false;
  std::optional<CURLcode> setup_failure_;
};

}  // namespace mor::ai
