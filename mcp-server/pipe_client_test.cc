/*
 * Tests the relay at three depths: check_reply_line on ready-made lines, read_reply_line on a
 * socket pair, and relay_tool_call against a real listener in a temporary folder. The helpers at
 * the top build replies with right or wrong proofs and turn outcomes into text that can be
 * compared. In the RelayCalls tests the client runs on the test's thread and the server on
 * server_, which must be joined before what it recorded is read.
 */
#include "mcp-server/pipe_client.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
using namespace std::chrono_literals;

// Signs the replies in these tests; the server threads use it as well as the client's
// configuration, so both ends agree.
const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// Fixed for the tests that call check_reply_line directly. relay_tool_call makes its own nonce, so
// a server thread must take it from the request.
const std::string kNonce = "00112233445566778899aabbccddeeff";
const std::string kUnsignedText =
    "Moraine refused this client: it is not registered, it was removed, or its token is wrong. Copy the configuration "
    "again from Settings \u2192 AI clients.";

// Takes the proof as it is given, so a test can pair a body with a proof made for something else.
// dump sorts the members, which does no harm because the reader finds them by name.
std::string reply_of(bool ok, const std::string& body, std::string proof) {
  json line = {{"v", 1}, {"ok", ok}, {"body", body}, {"proof", proof}};
  return line.dump() + "\n";
}
std::string signed_reply(bool ok, const std::string& body) { return reply_of(ok, body, reply_proof(kToken, kNonce, ok, body)); }

// Puts "answer " before a success, so that an answer cannot pass for an error text in the tables.
std::string text_of(const RelayOutcome& outcome) {
  return outcome ? "answer " + outcome->dump() : relay_error_text(outcome.error());
}

TEST(ReplyChecks, AcceptOnlySignedAnswersAndPassOnOnlySignedRefusals) {
  RelayConfig config{true, "", "cl-1", kToken};
  const std::string refusal = R"({"code":"not_found","message":"no context with this id is shared with this client"})";
  // The proof is right for ok = true but is sent with ok = false, so this row fails if ok is ever
  // left out of what is signed.
  std::string flipped = reply_of(false, R"({"a":1})", reply_proof(kToken, kNonce, true, R"({"a":1})"));
  struct Row {
    std::string label, line, text;
  };
  // The proof decides whose words are shown: a signed refusal gives its own message, an unsigned
  // one the fixed text. The refusal of 400 characters is 399 x and one é, and is cut to 300 x. The
  // rows from "another version" on have an empty proof or none, and are turned away before any
  // proof is looked at.
  std::vector<Row> rows = {
      {"signed answer", signed_reply(true, R"({"b":[1,"é"]})"), R"(answer {"b":[1,"é"]})"},
      {"flipped ok", flipped, kUnsignedText},
      {"unsigned answer", reply_of(true, R"({"a":1})", ""), "the answer could not be trusted: the answer was not signed by Moraine"},
      {"answer signed by another token",
       reply_of(true, "{}", reply_proof(std::string(64, 'f'), kNonce, true, "{}")),
       "the answer could not be trusted: the answer was not signed by Moraine"},
      {"signed answer not json", signed_reply(true, "{nope"), "the answer could not be trusted: the answer is not JSON"},
      {"signed refusal", signed_reply(false, refusal), "no context with this id is shared with this client"},
      {"unsigned refusal", reply_of(false, R"({"code":"bad_token","message":"the server's own words"})", ""), kUnsignedText},
      {"signed refusal, empty body object", signed_reply(false, "{}"), "Moraine refused this call"},
      {"signed refusal, body not json", signed_reply(false, "oops"), "Moraine refused this call"},
      {"signed refusal of 400 characters",
       signed_reply(false, json{{"code", "invalid"}, {"message", std::string(399, 'x') + "é"}}.dump()),
       std::string(300, 'x')},
      {"another version", R"({"v":2,"ok":true,"body":"{}","proof":""})", "the answer could not be trusted: another version of Moraine answered"},
      {"version written 1.0", R"({"v":1.0,"ok":true,"body":"{}","proof":""})", "the answer could not be trusted: not a reply"},
      {"ok as a word", R"({"v":1,"ok":"true","body":"{}","proof":""})", "the answer could not be trusted: not a reply"},
      {"member twice", R"({"v":1,"ok":true,"ok":true,"body":"{}","proof":""})", "the answer could not be trusted: not a reply"},
      {"member missing", R"({"v":1,"ok":true,"body":"{}"})", "the answer could not be trusted: not a reply"},
      {"empty line", "", "the answer could not be trusted: not a reply"},
  };
  for (const auto& row : rows) EXPECT_EQ(text_of(check_reply_line(config, kNonce, row.line)), row.text) << row.label;
  // Row 6 is the unsigned refusal, counted from 0, so a row put in above it shifts this index. Its
  // message was replaced, yet its code must still come through.
  auto unsigned_code = check_reply_line(config, kNonce, rows[6].line);
  EXPECT_EQ(std::get<Refused>(unsigned_code.error()).code, "bad_token");
}

// One end of a socket pair holding what a server wrote, closed after.
std::variant<std::string, Unverified> read_written(const std::string& bytes) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
  // Writing needs a thread of its own: 16 MiB do not fit in the socket's buffer, so send would
  // block with nobody reading. Closing this end afterwards gives the reader its end of stream.
  std::thread writer([&] {
    size_t at = 0;
    while (at < bytes.size()) {
      ssize_t n = ::send(fds[1], bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::close(fds[1]);
  });
  // The reader may stop with bytes still unsent. Its end is therefore closed before the join,
  // which makes a blocked send fail and lets the writer finish; the other way round, the join
  // could wait forever.
  auto line = read_reply_line(fds[0]);
  ::close(fds[0]);
  writer.join();
  return line;
}

TEST(ReplyLine, ReadsUpToTheFirstLineFeedWithinSixteenMebibytes) {
  EXPECT_EQ(std::get<std::string>(read_written("{\"a\":1}\nmore after")), "{\"a\":1}\n");
  // The end of the stream closes a line as well as a line feed does, and an empty stream is an
  // empty line, not an error. Later checks must refuse it.
  EXPECT_EQ(std::get<std::string>(read_written("no line feed")), "no line feed");
  EXPECT_EQ(std::get<std::string>(read_written("")), "");
  // With the line feed this is exactly kMaxReplyLine bytes, the longest line allowed. With "xx"
  // added, the reader has one byte more than the limit and still no line feed.
  std::string at_limit(kMaxReplyLine - 1, 'x');
  EXPECT_EQ(std::get<std::string>(read_written(at_limit + "\n")).size(), kMaxReplyLine);
  EXPECT_EQ(std::get<Unverified>(read_written(at_limit + "xx\n")).reason, "too long");
  // The byte c3 opens a two-byte character, but 28 is not a continuation byte.
  EXPECT_EQ(std::get<Unverified>(read_written("\xc3\x28\n")).reason, "stream did not contain valid UTF-8");
}

// A socket in a private folder of the test's, with a server thread doing what the test says.
class RelayCalls : public ::testing::Test {
 protected:
  RelayCalls() {
    // An array, because mkdtemp writes the final name into it. The folder it makes has mode 0700,
    // which the relay's check of the folder requires.
    char pattern[] = "/tmp/mor-mcp-test-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    config_ = {true, (folder_ / "mcp.sock").string(), "cl-1", kToken};
  }
  ~RelayCalls() override {
    // The thread uses listener_ and this fixture, so it must end before either goes. Destroying a
    // thread that is still joinable would also end the whole program.
    if (server_.joinable()) server_.join();
    if (listener_ >= 0) ::close(listener_);
    std::filesystem::remove_all(folder_);
  }

  void listen(int backlog = 4) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is 33 characters long, well within sun_path, so the unchecked copy fits.
    std::strcpy(address.sun_path, config_.pipe.c_str());
    ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener_, backlog), 0);
  }

  // Accepts one connection, reads its line and answers what `reply` makes of it.
  void serve_once(std::function<std::string(const json& request)> reply) {
    // The lambda copies reply, since the caller's function object may be gone before the thread
    // runs.
    server_ = std::thread([this, reply] {
      int fd = ::accept(listener_, nullptr, nullptr);
      std::string line;
      char c;
      while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
      // Kept without the line feed. The test thread may read it after joining server_, and not
      // before.
      seen_line_ = line;
      // An empty answer sends nothing, so the client sees the connection close without a reply.
      std::string answer = reply(json::parse(line));
      ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(fd);
    });
  }

  std::filesystem::path folder_;
  RelayConfig config_;
  int listener_ = -1;
  std::thread server_;
  std::string seen_line_;
};

TEST_F(RelayCalls, SendsASignedRequestLineAndTakesTheSignedAnswer) {
  listen();
  serve_once([](const json& request) {
    // The proof must be made over the nonce of this request; kNonce would not match.
    std::string nonce = request["nonce"];
    std::string body = R"({"contexts":[]})";
    return json{{"v", 1}, {"ok", true}, {"body", body}, {"proof", reply_proof(kToken, nonce, true, body)}}.dump() + "\n";
  });
  auto outcome = relay_tool_call(config_, "list_contexts", json{{"z", "é"}, {"a", 1}});
  // Waits for the thread so that seen_line_ can be read without a race. The destructor then finds
  // nothing left to join.
  server_.join();
  ASSERT_TRUE(outcome) << relay_error_text(outcome.error());
  EXPECT_EQ(*outcome, json::parse(R"({"contexts":[]})"));
  auto sent = json::parse(seen_line_);
  // Looks at the raw line, because the parsed object no longer shows the order of the members.
  EXPECT_EQ(seen_line_.find(R"({"v":1,"client":"cl-1","nonce":")"), 0u) << "members in the documented order";
  // args is a string that holds JSON. The call gave z before a, and the text has them sorted and
  // compact, with é unescaped.
  EXPECT_EQ(sent["args"], R"({"a":1,"z":"é"})");
  std::string nonce = sent["nonce"];
  EXPECT_EQ(nonce.size(), 32u);
  EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Made again from the args string as it was received, just as a server would check it.
  EXPECT_EQ(sent["proof"], request_proof(kToken, "cl-1", nonce, "list_contexts", sent["args"].get<std::string>()));
}

// read_reply_line gives an empty line here without an error, and check_reply_line then refuses it
// because it does not parse.
TEST_F(RelayCalls, AServerThatClosesWithoutAReplyIsNotTrusted) {
  listen();
  serve_once([](const json&) { return std::string(); });
  EXPECT_EQ(text_of(relay_tool_call(config_, "search", json::object())), "the answer could not be trusted: not a reply");
}

TEST_F(RelayCalls, NoSocketOrNoListenerIsNotRunningAtOnce) {
  auto started = std::chrono::steady_clock::now();
  // No file exists yet, so check_socket_place answers from ENOENT before any socket is made.
  EXPECT_EQ(text_of(relay_tool_call(config_, "search", json::object())), "Moraine is not running. Open it, then try again.");
  listen();
  ::close(listener_);  // the socket stays, nobody listens
  // Keeps the destructor from closing the same number again.
  listener_ = -1;
  // Now the file passes the checks and connect fails with ECONNREFUSED. The time limit below shows
  // that neither case goes into the five seconds of retries.
  EXPECT_EQ(text_of(relay_tool_call(config_, "search", json::object())), "Moraine is not running. Open it, then try again.");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

TEST_F(RelayCalls, RetriesAFullBacklogForFiveSeconds) {
  listen(0);
  // Fill the backlog with connections nobody accepts.
  std::vector<int> waiting;
  // Even a backlog of 0 lets a connection wait on Linux, so the loop connects until one is turned
  // away instead of counting on a number. Non-blocking sockets make that refusal come at once.
  for (int i = 0; i < 8; ++i) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, config_.pipe.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(fd);
      break;
    }
    waiting.push_back(fd);
  }
  auto started = std::chrono::steady_clock::now();
  auto text = text_of(relay_tool_call(config_, "search", json::object()));
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(text, "could not reach Moraine: " + std::string(std::strerror(EAGAIN)));
  // The bounds leave slack around the five seconds: a little below for the clock, and more above
  // for the last sleep and a slow machine.
  EXPECT_GE(waited, 4900ms);
  EXPECT_LT(waited, 6500ms);
  for (int fd : waiting) ::close(fd);
}

TEST_F(RelayCalls, ABusySocketThatFreesUpInTimeIsReached) {
  listen(0);
  int blocker = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, config_.pipe.c_str());
  // Takes the one waiting place, so the relay's first attempts get EAGAIN.
  ASSERT_EQ(::connect(blocker, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  server_ = std::thread([this, blocker] {
    // Far longer than the 20 ms between attempts and far shorter than the five seconds, so the
    // relay has to retry and still gets through.
    std::this_thread::sleep_for(300ms);
    ::close(::accept(listener_, nullptr, nullptr));  // takes the blocker off the backlog
    ::close(blocker);
    int fd = ::accept(listener_, nullptr, nullptr);
    char c;
    // Reads the whole request before closing. Closing with bytes unread can give the client a
    // reset error instead of an end of stream, and the expected text would differ.
    while (::read(fd, &c, 1) == 1 && c != '\n') {
    }
    ::close(fd);  // the request read, no reply
  });
  EXPECT_EQ(text_of(relay_tool_call(config_, "search", json::object())), "the answer could not be trusted: not a reply");
}

TEST_F(RelayCalls, RefusesASocketInAFolderOthersCanWriteOrNotASocket) {
  listen();
  ::chmod(folder_.c_str(), 0777);
  // The socket itself is in order here: mode 0777 leaves the bits 022 set on the folder, and that
  // alone refuses it. The mode goes back to 0700 so that the next case fails for the file's type
  // and not for the folder.
  EXPECT_EQ(text_of(relay_tool_call(config_, "search", json::object())), "could not reach Moraine: the socket is not this user's");
  ::chmod(folder_.c_str(), 0700);
  RelayConfig plain_file = config_;
  plain_file.pipe = (folder_ / "file").string();
  ::close(::creat(plain_file.pipe.c_str(), 0600));
  EXPECT_EQ(text_of(relay_tool_call(plain_file, "search", json::object())), "could not reach Moraine: the socket is not this user's");
}

TEST_F(RelayCalls, AnswersAnOversizedCallItselfAndAnUnconfiguredOne) {
  listen();  // nobody accepts: the call must not reach the socket at all
  // The query alone is as long as the limit, so the members around it push the line over.
  json big = {{"query", std::string(kMaxRequestLine, 'q')}};
  EXPECT_EQ(text_of(relay_tool_call(config_, "search", big)), "the call is too large for Moraine (limit 1 MiB)");
  // The configuration is looked at first, so the empty path is not used.
  EXPECT_EQ(text_of(relay_tool_call(RelayConfig{}, "search", json::object())), std::string(kNotConfiguredText));
}

}  // namespace
}  // namespace mor::mcp
