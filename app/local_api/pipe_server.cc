/*
 * Serves the local socket with coroutines, one request and one reply per connection. listen_pipe
 * claims the socket's place, binds and runs accept_loop on the listener's strand; each accepted
 * connection gets a strand of its own and goes through reading, answering, writing and lingering.
 * Only the handler runs on the blocking pool, so a slow tool does not hold up the sockets. The
 * count of open connections and the stop flag are changed on the listener's strand alone, which is
 * why other code posts to it instead of touching them.
 */
#include "app/local_api/pipe_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/utf8.h>

#include <asio/experimental/as_tuple.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <string>

#include "app/local_api/handle_pipe_request.h"
#include "app/local_api/socket_place.h"

namespace mor::app {
namespace {

using asio::awaitable;
using asio::local::stream_protocol;
using namespace asio::experimental::awaitable_operators;
// Makes failed operations return their error code as a value, so the loops below can look at it
// instead of catching exceptions.
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

// U8_NEXT moves at past one code point and gives a negative c for a malformed or cut-off sequence.
bool is_utf8(std::string_view text) {
  int32_t at = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (at < length) {
    UChar32 c = 0;
    U8_NEXT(text.data(), at, length, c);
    if (c < 0) return false;
  }
  return true;
}

bool peer_is_this_user(stream_protocol::socket& socket) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  // The kernel supplies these credentials, not the client; if they cannot be read the peer counts
  // as a stranger.
  if (::getsockopt(socket.native_handle(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == ::geteuid();
}

PipeReply unsigned_refusal(std::string_view code, std::string_view message) {
  return sign_reply(nullptr, {}, false, error_reply(code, message));
}

// The open connections, against the cap; the listener waits on `freed` while the cap is reached.
struct Slots {
  explicit Slots(asio::any_io_executor executor) : freed(executor) {}
  size_t open = 0;
  asio::steady_timer freed;
};

// The request line, or nothing for silence, half a line past the deadline, a
// line over the limit, a failed read or text that is not UTF-8.
awaitable<std::optional<std::string>> read_request_line(stream_protocol::socket& socket, std::string& buffer,
                                                        std::chrono::milliseconds deadline) {
  asio::steady_timer timer(socket.get_executor(), deadline);
  // Whichever finishes first cancels the other. The buffer may grow one byte past the limit, so a
  // line of 1048577 bytes is read and refused below, while a longer one fails in the read itself.
  auto outcome = co_await (asio::async_read_until(socket, asio::dynamic_buffer(buffer, kMaxRequestLine + 1), '\n',
                                                  kTuple) ||
                           timer.async_wait(kTuple));
  // Index 1 means that the deadline came first; what was read so far stays in the buffer.
  if (outcome.index() != 0) co_return std::nullopt;
  auto [ec, length] = std::get<0>(outcome);
  if (!ec) {
    if (length > kMaxRequestLine) co_return std::nullopt;
    std::string line = buffer.substr(0, length);
    // Bytes after the line feed stay behind: they are never answered but still count against the
    // read budget.
    buffer.erase(0, length);
    if (!is_utf8(line)) co_return std::nullopt;
    co_return line;
  }
  // A last line that the client ends by closing its side is the request.
  if (ec != asio::error::eof || buffer.empty() || buffer.size() > kMaxRequestLine || !is_utf8(buffer))
    co_return std::nullopt;
  std::string line = std::move(buffer);
  buffer.clear();
  co_return line;
}

// The handler runs on the blocking pool; one that throws did not complete.
awaitable<PipeReply> answer_line(std::shared_ptr<LocalApi> api, asio::any_io_executor blocking, std::string line) {
  // The lambda owns the line and a share of the api, so both outlive the work on the other pool.
  auto handle = [api, line = std::move(line)]() -> awaitable<PipeReply> {
    PipeReply reply;
    try {
      reply = handle_pipe_request(*api, line);
    } catch (...) {
      reply = unsigned_refusal("failed", "the call failed");
    }
    co_return reply;
  };
  // Runs the handler on the blocking pool and resumes here on the connection's own strand, where
  // the socket may be used again.
  PipeReply reply = co_await asio::co_spawn(blocking, std::move(handle), asio::use_awaitable);
  co_return reply;
}

// Reads and drops what the client still sends, within what is left of the read budget.
awaitable<void> linger(stream_protocol::socket& socket, size_t budget, std::chrono::milliseconds limit) {
  // On Linux, closing a Unix socket with unread data can give the peer a connection reset, so a
  // client still sending gets a short while to finish. The end comes with its close, the time
  // limit or the spent budget, whichever is first.
  asio::steady_timer timer(socket.get_executor(), limit);
  auto drain = [&]() -> awaitable<void> {
    char scrap[8192];
    while (budget > 0) {
      auto [ec, n] = co_await socket.async_read_some(asio::buffer(scrap, std::min(sizeof scrap, budget)), kTuple);
      if (ec) co_return;
      budget -= n;
    }
  };
  co_await (drain() || timer.async_wait(kTuple));
}

awaitable<void> serve_pipe_connection(stream_protocol::socket socket, std::shared_ptr<LocalApi> api,
                                      asio::any_io_executor blocking, PipeServerLimits limits) {
  if (!peer_is_this_user(socket)) co_return;  // another uid: closed unanswered
  std::string buffer;
  auto line = co_await read_request_line(socket, buffer, limits.read_deadline);
  size_t read_so_far = (line ? line->size() : 0) + buffer.size();
  // GCC 12 mishandles co_await inside a conditional expression: spelled out.
  PipeReply reply = unsigned_refusal("bad_request", kNoRequestText);
  if (line) reply = co_await answer_line(api, blocking, std::move(*line));
  std::string text = reply_line(reply);
  asio::steady_timer timer(socket.get_executor(), limits.write_deadline);
  auto written = co_await (asio::async_write(socket, asio::buffer(text), kTuple) || timer.async_wait(kTuple));
  // A client that does not take the reply in time, or a failed write, ends the connection without
  // lingering.
  if (written.index() != 0 || std::get<0>(std::get<0>(written))) co_return;
  const size_t budget = kMaxRequestLine + 1;
  // Reading and draining share one allowance: after a line of 1000 bytes with nothing behind it,
  // at most 1047577 more are read.
  if (read_so_far < budget) co_await linger(socket, budget - read_so_far, limits.linger);
}

}  // namespace

// Touched only on the listener's strand.
struct PipeListener {
  explicit PipeListener(asio::strand<asio::any_io_executor> on) : strand(on), slots(on) {}
  asio::strand<asio::any_io_executor> strand;
  Slots slots;
  stream_protocol::acceptor* acceptor = nullptr;  // while the loop runs
  bool stopped = false;
};

namespace {

awaitable<void> accept_loop(std::shared_ptr<PipeListener> listener, stream_protocol::acceptor acceptor,
                            std::shared_ptr<LocalApi> api, asio::any_io_executor io, asio::any_io_executor blocking,
                            PipeServerLimits limits) {
  // Points at this coroutine's own acceptor, so that stop_pipe_listener can close it; it has to be
  // cleared before the loop returns.
  listener->acceptor = &acceptor;
  auto& slots = listener->slots;
  while (!listener->stopped) {
    // At the cap nothing is accepted and new clients wait in the kernel's queue. A freed slot
    // cancels the timer; the second is only the longest wait before looking again.
    if (slots.open >= limits.max_connections) {
      slots.freed.expires_after(std::chrono::seconds(1));
      co_await slots.freed.async_wait(kTuple);
      continue;
    }
    auto [ec, socket] = co_await acceptor.async_accept(asio::make_strand(io), kTuple);
    // Looked at before the error, because stopping closes the acceptor and makes the accept fail;
    // that must end the loop, not start a pause.
    if (listener->stopped) break;
    if (ec) {
      // Out of descriptors or the like: try again shortly rather than spin.
      asio::steady_timer pause(acceptor.get_executor(), std::chrono::seconds(1));
      co_await pause.async_wait(kTuple);
      continue;
    }
    ++slots.open;
    // Taken before the call, since arguments are evaluated in no fixed order and the socket is
    // moved in one of them.
    auto executor = socket.get_executor();
    asio::co_spawn(executor, serve_pipe_connection(std::move(socket), api, blocking, limits),
                   [listener](std::exception_ptr) {
                     // This handler is called on the connection's side, whether it ended normally
                     // or by an exception, so the slot is given back by way of the listener's
                     // strand.
                     asio::post(listener->strand, [listener] {
                       --listener->slots.open;
                       listener->slots.freed.cancel();
                     });
                   });
  }
  listener->acceptor = nullptr;
}

// Binds with the umask closed so the socket is never reachable by others, even briefly.
std::expected<stream_protocol::acceptor, std::string> bind_socket(asio::any_io_executor executor,
                                                                  const std::filesystem::path& path) {
  stream_protocol::acceptor acceptor(executor);
  std::error_code ec;
  acceptor.open(stream_protocol(), ec);
  if (!ec) {
    // Closed for the bind alone and put back whether it worked or not. Each later step runs only
    // while there is no error, so the first failure is the one reported.
    mode_t before = ::umask(077);
    acceptor.bind(stream_protocol::endpoint(path.string()), ec);
    ::umask(before);
  }
  if (!ec && ::chmod(path.c_str(), 0600) != 0) ec = std::error_code(errno, std::generic_category());
  struct stat st {};
  // Checks what is really on disk, without following a link: 0600 leaves no bits under the mask
  // 077, while 0640 would leave 040 and be refused.
  if (!ec && (::lstat(path.c_str(), &st) != 0 || (st.st_mode & 077) != 0 || st.st_uid != ::geteuid()))
    return std::unexpected("the socket did not come out private");
  // Comes last on purpose: until the socket listens no client can connect, so none gets in before
  // the checks above.
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected(ec.message());
  return acceptor;
}

}  // namespace

// Returns before anything is bound. A failure to claim or bind shows only in the log line, and the
// listener handed back then accepts nothing.
std::shared_ptr<PipeListener> listen_pipe(asio::any_io_executor io, asio::any_io_executor blocking,
                                          std::filesystem::path socket_path, std::shared_ptr<LocalApi> api,
                                          LogLine log_line, PipeServerLimits limits) {
  auto listener = std::make_shared<PipeListener>(asio::make_strand(io));
  asio::co_spawn(
      listener->strand,
      [=]() -> awaitable<void> {
        auto failed = [&](const std::string& error) {
          log_line("[moraine] MCP cannot listen on " + socket_path.string() + ": " + error);
        };
        // The place is claimed before the bind, so only the holder of the lock goes on to create a
        // socket there.
        auto lock = claim_socket_place(socket_path);
        if (!lock) {
          failed(lock.error());
          co_return;
        }
        auto acceptor = bind_socket(listener->strand, socket_path);
        if (!acceptor) {
          failed(acceptor.error());
          co_return;
        }
        // Kept in this coroutine's frame, so the lock outlasts the accept loop and the acceptor
        // inside it.
        SocketLock held = std::move(*lock);  // until the listener ends
        co_await accept_loop(listener, std::move(*acceptor), api, io, blocking, limits);
      },
      asio::detached);
  return listener;
}

// Returns at once; the stop happens later on the strand. A loop waiting for a client is woken by
// the close and one waiting at the cap by the timer, while one pausing after a failed accept ends
// when its second is over. Connections already open are left to finish.
void stop_pipe_listener(const std::shared_ptr<PipeListener>& listener) {
  asio::post(listener->strand, [listener] {
    listener->stopped = true;
    if (listener->acceptor) listener->acceptor->close();
    listener->slots.freed.cancel();
  });
}

}  // namespace mor::app
