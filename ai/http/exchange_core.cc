/*
 * Runs one HTTP transfer as a state machine on a strand, so its fields need no lock. The library's
 * callbacks only record what arrived; settle() then compares that with the pending wait and calls
 * its waiter. Driver activity, the deadline timer, a cancel and a newly begun wait all lead to
 * settle(), which does nothing while no wait is pending. start() comes first, then one wait at a
 * time, and close() ends everything.
 */
#include "ai/http/exchange_core.h"

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ai/url/web_url.h"

namespace mor::ai {

namespace {

constexpr std::string_view kLocalhost = "localhost";

// The result is a view into `text`, valid only as long as its buffer. The blank line that ends a
// head becomes empty here, which on_header() relies on.
std::string_view trim_field(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// "localhost" never goes to the system's resolver: 127.0.0.1 first, then ::1, on the URL's port.
std::optional<std::string> localhost_pin(const std::string& url) {
  auto parsed = parse_web_url(url);
  if (!parsed) return std::nullopt;
  const auto* domain = std::get_if<DomainHost>(&parsed->host);
  if (!domain || domain->name != kLocalhost) return std::nullopt;
  uint16_t port = parsed->port.value_or(parsed->scheme == "https" ? 443 : 80);
  return std::string(kLocalhost) + ":" + std::to_string(port) + ":127.0.0.1,[::1]";
}

// The library copies header lines into lists of its own; those copies are ours to zero.
void free_zeroed(const CurlLibrary& lib, curl_slist* list) {
  for (curl_slist* node = list; node; node = node->next)
    if (node->data) explicit_bzero(node->data, std::strlen(node->data));
  lib.slist_free_all(list);
}

}  // namespace

ExchangeCore::ExchangeCore(Strand strand, HttpClient client, PostRequest request)
    : strand_(std::move(strand)), client_(std::move(client)), request_(std::move(request)), deadline_timer_(strand_) {}

ExchangeCore::~ExchangeCore() {
  try {
    close();
  } catch (const std::exception& error) {
    // Only Asio's cancel can throw, for a reactor that is already gone.
    std::fprintf(stderr, "[moraine] a provider request was not closed cleanly: %s\n", error.what());
  }
}

void ExchangeCore::start() {
  const CurlLibrary& lib = client_.library();
  // Made here and not in the constructor, since weak_from_this() is empty until a shared_ptr owns
  // the core.
  driver_ = std::make_unique<CurlMultiDriver>(strand_, lib, weak_from_this(), [this] { settle(); });
  CURLcode rc = set_up_request();
  if (rc == CURLE_OK) rc = driver_->add(client_.handle());
  if (rc != CURLE_OK) setup_failure_ = rc;
  settle();
}

CURLcode ExchangeCore::set_up_request() {
  const CurlLibrary& lib = client_.library();
  CURL* c = client_.handle();
  for (size_t i = 0; i < request_.headers.size(); ++i) {
    // A failed append returns null and leaves the old list intact, so `header_list_` is replaced
    // only after the check and close() can still free it.
    curl_slist* grown = lib.slist_append(header_list_, request_.headers.line(i));
    if (!grown) return CURLE_OUT_OF_MEMORY;
    header_list_ = grown;
  }
  // The library would otherwise ask for "100 Continue" before a large body.
  if (curl_slist* grown = lib.slist_append(header_list_, "Expect:")) header_list_ = grown;
  else return CURLE_OUT_OF_MEMORY;
  if (auto pin = localhost_pin(request_.url)) {
    resolve_list_ = lib.slist_append(nullptr, pin->c_str());
    if (!resolve_list_) return CURLE_OUT_OF_MEMORY;
  }
  CURLcode rc = CURLE_OK;
  // After the first refusal the remaining options are skipped and its code is returned. The
  // library keeps pointers to the body and both lists without copying them, so `request_` and the
  // lists must stay unchanged until the handle is gone.
  auto set = [&](auto option, auto value) {
    if (rc == CURLE_OK) rc = lib.easy_setopt(c, option, value);
  };
  set(CURLOPT_URL, request_.url.c_str());
  set(CURLOPT_HTTPHEADER, header_list_);
  if (request_.get) {
    set(CURLOPT_HTTPGET, 1L);
  } else {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    set(CURLOPT_POSTFIELDS, request_.body.data());
  }
  set(CURLOPT_HEADERFUNCTION, &ExchangeCore::on_header);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, &ExchangeCore::on_body);
  set(CURLOPT_WRITEDATA, this);
  set(CURLOPT_PREREQFUNCTION, &ExchangeCore::on_prereq);
  set(CURLOPT_PREREQDATA, this);
  if (resolve_list_) set(CURLOPT_RESOLVE, resolve_list_);
  return rc;
}

size_t ExchangeCore::on_header(char* data, size_t size, size_t count, void* core) {
  auto& self = *static_cast<ExchangeCore*>(core);
  const size_t n = size * count;
  if (self.head_ready_) return n;  // trailers
  std::string_view line = trim_field(std::string_view(data, n));
  if (line.empty()) {
    long status = 0;
    self.client_.library().easy_getinfo(self.client_.handle(), CURLINFO_RESPONSE_CODE, &status);
    // An informational head (1xx) is followed by the real one.
    if (status >= 200) {
      self.head_.status = static_cast<uint16_t>(status);
      self.head_ready_ = true;
    } else {
      // Otherwise the headers of, say, a 103 would be mixed into those of the 200 after it.
      self.head_.headers.clear();
    }
    return n;
  }
  if (line.starts_with("HTTP/")) {
    self.head_.headers.clear();
    return n;
  }
  size_t colon = line.find(':');
  if (colon != std::string_view::npos)
    self.head_.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_field(line.substr(colon + 1))));
  return n;
}

size_t ExchangeCore::on_body(char* data, size_t size, size_t count, void* core) {
  auto& self = *static_cast<ExchangeCore*>(core);
  const size_t n = size * count;
  // Only one piece is held at a time. A second one arriving before settle() has handed over the
  // first is refused like one nobody asked for, and the library delivers it again after
  // easy_pause().
  if (self.chunk_waiter_ && !self.chunk_) {
    self.chunk_.emplace(data, n);
    return n;
  }
  // Nobody asked yet: the library keeps the piece and stops reading until someone does.
  self.paused_ = true;
  return CURL_WRITEFUNC_PAUSE;
}

int ExchangeCore::on_prereq(void* core, char*, char*, int, int) {
  // The library calls this once the connection is up and before the request goes out, so a failed
  // lookup, connect or TLS handshake leaves `connected_` false for failure().
  static_cast<ExchangeCore*>(core)->connected_ = true;
  return CURL_PREREQFUNC_OK;
}

void ExchangeCore::wait_head(WaitLimits limits, HeadDone done) {
  head_waiter_ = std::move(done);
  begin_wait(std::move(limits));
}

void ExchangeCore::wait_chunk(WaitLimits limits, ChunkDone done) {
  chunk_waiter_ = std::move(done);
  begin_wait(std::move(limits));
}

void ExchangeCore::begin_wait(WaitLimits limits) {
  limits_ = std::move(limits);
  // Weak, so a pending timer or cancel subscription does not keep a dropped core alive.
  std::weak_ptr<ExchangeCore> weak = weak_from_this();
  if (auto wake = limits_.wake()) {
    deadline_timer_.expires_at(*wake);
    deadline_timer_.async_wait(asio::bind_executor(strand_, [weak](const asio::error_code& ec) {
      if (auto self = weak.lock(); self && !ec) self->settle();
    }));
  }
  if (limits_.cancel)
    cancel_subscription_ = limits_.cancel->subscribe([weak, strand = strand_] {
      asio::post(strand, [weak] {
        if (auto self = weak.lock()) self->settle();
      });
    });
  // What is waited for may be here already, such as a piece left over from a wait that its limits
  // ended.
  settle();
}

void ExchangeCore::end_wait() {
  cancel_subscription_.reset();
  deadline_timer_.cancel();
  limits_ = {};
}

std::optional<CURLcode> ExchangeCore::result() const {
  if (setup_failure_) return setup_failure_;
  return driver_ ? driver_->result() : std::nullopt;
}

void ExchangeCore::settle() {
  if (closed_ || (!head_waiter_ && !chunk_waiter_)) return;
  // The limits come first: a wait that is over ends even if a piece is ready, and the piece stays
  // in `chunk_` for the next ask.
  if (end_wait_if(wait_over(limits_))) return;
  std::optional<CURLcode> finished = result();
  if (head_waiter_) {
    if (!head_ready_ && !finished) {
      end_wait_if(silence_over(limits_));
      return;
    }
    end_wait();
    HeadOutcome outcome = head_ready_ ? HeadOutcome(head_) : HeadOutcome(failure(*finished));
    // The waiter is emptied before it is called, so its handler can begin the next wait without
    // being overwritten or called twice.
    std::exchange(head_waiter_, nullptr)(std::move(outcome));
    return;
  }
  if (!chunk_ && !finished && paused_) {
    paused_ = false;
    // May hand over the piece the library kept, at once.
    client_.library().easy_pause(client_.handle(), CURLPAUSE_CONT);
  }
  std::optional<ChunkOutcome> outcome;
  // A piece goes out before the result. If the last 10 bytes and CURLE_OK are both here, this ask
  // gets the 10 bytes and the next one BodyEnd.
  if (std::optional<std::string> piece = std::exchange(chunk_, std::nullopt)) outcome.emplace(std::move(*piece));
  else if (finished) outcome = *finished == CURLE_OK ? ChunkOutcome(BodyEnd{}) : ChunkOutcome(failure(*finished));
  if (!outcome) {
    end_wait_if(silence_over(limits_));
    return;
  }
  end_wait();
  std::exchange(chunk_waiter_, nullptr)(std::move(*outcome));
}

bool ExchangeCore::end_wait_if(std::optional<WaitEnded> over) {
  if (!over) return false;
  end_wait();
  if (head_waiter_) std::exchange(head_waiter_, nullptr)(*over);
  else std::exchange(chunk_waiter_, nullptr)(*over);
  return true;
}

TransportError ExchangeCore::failure(CURLcode code) const {
  const bool never_connected = !connected_;
  TransportError error;
  if (code == CURLE_OK) {
    error.chain.push_back({"the server closed the connection without a reply", never_connected});
    return error;
  }
  std::string generic = client_.library().easy_strerror(code);
  error.chain.push_back({generic, never_connected});
  // The library's own detail, when it adds something and names no URL.
  std::string detail(trim_field(client_.error_text()));
  if (!detail.empty() && detail != generic && detail.find("://") == std::string::npos)
    error.chain.push_back({std::move(detail), false});
  return error;
}

void ExchangeCore::close() {
  if (closed_) return;
  // Set first, so that a settle() still queued returns at once; the destructor's call after an
  // explicit close() does nothing.
  closed_ = true;
  head_waiter_ = nullptr;
  chunk_waiter_ = nullptr;
  end_wait();
  // Taking an unfinished transfer out closes its connection.
  driver_.reset();
  const CurlLibrary& lib = client_.library();
  { HttpClient gone = std::move(client_); }
  // The order is fixed: the transfer leaves the multi handle before its own handle is cleaned up,
  // and the lists go last because that handle points into them.
  free_zeroed(lib, header_list_);
  header_list_ = nullptr;
  lib.slist_free_all(resolve_list_);
  resolve_list_ = nullptr;
}

}  // namespace mor::ai
