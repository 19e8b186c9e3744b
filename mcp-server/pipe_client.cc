/*
 * Carries one tool call over a Unix socket and turns whatever happens into a JSON answer or a
 * RelayError. relay_tool_call builds the signed line, connects, checks the peer, writes, reads one
 * reply line and has it checked; the first step that fails ends the call. The nonce links the two
 * directions: it goes out in the request, and the reply's proof must be made over the same one. No
 * connection or other state is kept between calls.
 */
#include "mcp-server/pipe_client.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "mcp-server/proof.h"
#include "mcp-server/strict_json.h"
#include "mcp-server/texts.h"

namespace mor::mcp {
namespace {

using nlohmann::json;

// Stands in for the server's own words when a refusal carries no valid proof, as it must when the
// two sides do not share a token.
constexpr std::string_view kUnsignedRefusal =
    "Moraine refused this client: it is not registered, it was removed, or its token is wrong. Copy the configuration "
    "again from Settings \u2192 AI clients.";
// Shared by the check of the path and the check of the peer, so both failures read the same to the
// user.
constexpr std::string_view kNotThisUsers = "could not reach Moraine: the socket is not this user's";

// Owns a descriptor and closes it on every way out of relay_tool_call. Copying is deleted because
// two owners would close the same number twice, perhaps after it was reused.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Gives 16 random bytes as 32 hex digits. getrandom may return fewer bytes than asked or be
// interrupted, so the loop goes on from what it has until the array is full.
std::expected<std::string, Other> fresh_nonce() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(Other{std::string("could not make a nonce: ") + std::strerror(errno)});
    got += static_cast<size_t>(n);
  }
  return to_hex(bytes, sizeof bytes);
}

// The socket's folder must be a real directory of ours that no one else can
// write, and the socket itself ours: else someone could stand in for moraine.
std::optional<RelayError> check_socket_place(const std::string& path) {
  struct stat socket {};
  // lstat does not follow symbolic links, so a link at this path is seen as a link and fails
  // S_ISSOCK below. No file at all means that moraine is not running; other errors keep the
  // system's text.
  if (::lstat(path.c_str(), &socket) != 0)
    return errno == ENOENT ? RelayError{NotRunning{}}
                           : RelayError{Other{std::string("could not reach Moraine: ") + std::strerror(errno)}};
  struct stat folder {};
  auto parent = std::filesystem::path(path).parent_path();
  // A bare name such as mcp.sock has an empty parent path, which stands for the current directory.
  if (parent.empty()) parent = ".";
  // The order counts: folder is filled by the lstat in the middle, and the tests after it read it.
  // The mask 022 picks the write bits of group and others, so mode 0755 gives 0 and passes, while
  // 0775 gives 020 and fails.
  if (!S_ISSOCK(socket.st_mode) || socket.st_uid != ::geteuid() || ::lstat(parent.c_str(), &folder) != 0 ||
      !S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid() || (folder.st_mode & 022) != 0)
    return RelayError{Other{std::string(kNotThisUsers)}};
  return std::nullopt;
}

// A connected socket, retrying every 20 ms for 5 s while the backlog is full.
std::expected<int, RelayError> open_socket(const std::string& path) {
  sockaddr_un address{};
  // A path of exactly sizeof(sun_path) bytes is refused too, because the zeroed address must keep
  // a byte for the ending NUL.
  if (path.size() >= sizeof(address.sun_path))
    return std::unexpected(Other{"could not reach Moraine: the path is too long for a socket"});
  if (auto wrong = check_socket_place(path)) return std::unexpected(*wrong);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    // Non-blocking, so that connect reports a full backlog at once as EAGAIN; a blocking connect
    // would wait in the kernel, past the deadline. Once connected, the flag is cleared so that
    // send and read wait for the peer.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::unexpected(Other{std::string("could not reach Moraine: ") + std::strerror(errno)});
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    // Saved before close, which may change errno.
    int error = errno;
    ::close(fd);
    // ENOENT means the file vanished after the check, and ECONNREFUSED that it exists with no
    // listener. Waiting is for a busy server, so neither is retried.
    if (error == ENOENT || error == ECONNREFUSED) return std::unexpected(NotRunning{});
    // The clock is read after an attempt, so at least one is made and the last failure gives the
    // message.
    if (error != EAGAIN || std::chrono::steady_clock::now() >= deadline)
      return std::unexpected(Other{std::string("could not reach Moraine: ") + std::strerror(error)});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The uid comes from the kernel, not from anything the peer sends. A failed getsockopt counts as
// another user.
bool served_by_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Gives nullopt on success and the system's text on failure. send may take just part of the bytes,
// so the rest is offered again. MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a
// SIGPIPE.
std::optional<std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string(std::strerror(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

// Cuts to the first `n` Unicode scalar values of valid UTF-8.
std::string first_characters(const std::string& text, size_t n) {
  size_t at = 0;
  for (size_t count = 0; at < text.size() && count < n; ++count) {
    // Steps over a lead byte, then over its continuation bytes, which have the form 10xxxxxx. For
    // "aé", three bytes long, n = 1 stops at byte 1 and n = 2 at byte 3, so no character is split.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

// args is JSON text that travels as a string inside the line, so the server can check the proof
// over the very bytes that were signed, without writing the JSON again. Escaping turns line feeds
// inside values into \n, which leaves the closing one as the only line feed.
std::string request_line(const RelayConfig& config, const std::string& nonce, const std::string& tool,
                         const std::string& args) {
  // Members in the documented order; nlohmann's objects sort theirs, so the line is put together by hand.
  auto text = [](const std::string& value) { return json(value).dump(-1, ' ', false, json::error_handler_t::replace); };
  return "{\"v\":1,\"client\":" + text(config.client) + ",\"nonce\":" + text(nonce) + ",\"tool\":" + text(tool) +
         ",\"args\":" + text(args) + ",\"proof\":" +
         text(request_proof(config.token, config.client, nonce, tool, args)) + "}\n";
}

}  // namespace

std::variant<std::string, Unverified> read_reply_line(int fd) {
  std::string line;
  char chunk[8192];
  for (;;) {
    // Leaves room for one byte past the limit, which is enough to tell a line of exactly 16777216
    // bytes from a longer one without storing the rest.
    size_t room = kMaxReplyLine + 1 - line.size();
    if (room == 0) return Unverified{"too long"};
    ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, room));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Unverified{std::strerror(errno)};
    if (n == 0) break;
    size_t before = line.size();
    line.append(chunk, static_cast<size_t>(n));
    // Searches the new bytes alone, since earlier chunks held no line feed. Whatever follows the
    // line feed is dropped.
    if (auto end = line.find('\n', before); end != std::string::npos) {
      line.resize(end + 1);
      break;
    }
  }
  // Catches a line whose line feed is itself the one byte too many.
  if (line.size() > kMaxReplyLine) return Unverified{"too long"};
  if (!is_utf8(line)) return Unverified{"stream did not contain valid UTF-8"};
  return line;
}

Refused parse_refusal(std::string_view body) {
  // A body that does not parse becomes null, which is no object, so both defaults stay. Code and
  // message are replaced separately, and each must be a string.
  auto parsed = parse_strict(body).value_or(nullptr);
  Refused refused{"refused", "Moraine refused this call"};
  if (parsed.is_object()) {
    if (auto code = parsed.find("code"); code != parsed.end() && code->is_string()) refused.code = code->get<std::string>();
    if (auto message = parsed.find("message"); message != parsed.end() && message->is_string())
      refused.message = message->get<std::string>();
  }
  refused.message = first_characters(refused.message, 300);
  return refused;
}

RelayOutcome check_reply_line(const RelayConfig& config, std::string_view nonce, std::string_view line) {
  auto parsed = parse_strict(line);
  // Dereferences parsed, so it may be called only after the check that parsing succeeded and gave
  // an object.
  auto member = [&](const char* name) -> const json* {
    auto it = parsed->find(name);
    return it == parsed->end() ? nullptr : &*it;
  };
  if (!parsed || !parsed->is_object()) return std::unexpected(Unverified{"not a reply"});
  const json* v = member("v");
  const json* ok = member("ok");
  const json* body = member("body");
  const json* proof = member("proof");
  if (!v || !(v->is_number_unsigned() || v->is_number_integer()) || !ok || !ok->is_boolean() || !body ||
      !body->is_string() || !proof || !proof->is_string())
    return std::unexpected(Unverified{"not a reply"});
  // A whole number other than 1, such as 2 or -1, means another version; 1.0 is a float and was
  // turned away above. This comes before the proof check, as another version might sign
  // differently.
  if (!(v->is_number_unsigned() && v->get<uint64_t>() == 1))
    return std::unexpected(Unverified{"another version of Moraine answered"});
  const auto& body_text = body->get_ref<const std::string&>();
  const auto& proof_text = proof->get_ref<const std::string&>();
  bool is_ok = ok->get<bool>();
  // The proof covers the nonce, ok and the body, so a reply to another call or one with ok flipped
  // does not match. The comparison takes no hint from where two proofs first differ.
  bool checks = !proof_text.empty() &&
                constant_time_eq(proof_text, reply_proof(config.token, nonce, is_ok, body_text));
  if (is_ok) {
    if (!checks) return std::unexpected(Unverified{"the answer was not signed by Moraine"});
    auto answer = parse_strict(body_text);
    if (!answer) return std::unexpected(Unverified{"the answer is not JSON"});
    return *answer;
  }
  if (checks) return std::unexpected(parse_refusal(body_text));
  // Without a valid proof the body's message is not passed on, but its code is kept for the
  // caller.
  return std::unexpected(Refused{parse_refusal(body_text).code, std::string(kUnsignedRefusal)});
}

RelayOutcome relay_tool_call(const RelayConfig& config, const std::string& tool, const json& args) {
  if (!config.configured) return std::unexpected(Other{std::string(kNotConfiguredText)});
  auto nonce = fresh_nonce();
  if (!nonce) return std::unexpected(nonce.error());
  std::string line = request_line(config, *nonce, tool, args.dump(-1, ' ', false, json::error_handler_t::replace));
  // Measured on the finished line, line feed included, and before connecting, so an oversized call
  // never reaches the server.
  if (line.size() > kMaxRequestLine) return std::unexpected(Other{"the call is too large for Moraine (limit 1 MiB)"});
  auto opened = open_socket(config.pipe);
  if (!opened) return std::unexpected(opened.error());
  Fd socket(*opened);
  // Must come before write_all: the arguments are not to be sent to another user's process.
  if (!served_by_this_user(socket.get())) return std::unexpected(Other{std::string(kNotThisUsers)});
  if (auto failed = write_all(socket.get(), line))
    return std::unexpected(Other{"could not send to Moraine: " + *failed});
  auto reply = read_reply_line(socket.get());
  if (auto* error = std::get_if<Unverified>(&reply)) return std::unexpected(*error);
  return check_reply_line(config, *nonce, std::get<std::string>(reply));
}

// std::visit needs an overload for every alternative, so a new kind of RelayError will not compile
// until it has a text here. A refusal's code is left out of the text.
std::string relay_error_text(const RelayError& error) {
  struct Text {
    std::string operator()(const NotRunning&) const { return "Moraine is not running. Open it, then try again."; }
    std::string operator()(const Refused& refused) const { return refused.message; }
    std::string operator()(const Unverified& unverified) const {
      return "the answer could not be trusted: " + unverified.reason;
    }
    std::string operator()(const Other& other) const { return other.text; }
  };
  return std::visit(Text{}, error);
}

}  // namespace mor::mcp
