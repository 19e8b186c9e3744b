/*
 * Runs the listener on real sockets in a temporary folder and checks what a client sees: replies,
 * timing, closing and log lines. Each test calls listen(), which returns before the socket exists,
 * so connect() retries until the listener is up. The server runs on two thread pools while the
 * test thread acts as the client, and the log they share is guarded by a mutex. Tests use limits
 * of 400 ms unless they measure the defaults or need a silent connection to stay open.
 */
#include "app/local_api/pipe_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "app/local_api/handle_pipe_request.h"
#include "app/local_api/testing/pipe_fixture.h"
#include "app/local_api/testing/socket_client.h"
#include "core/base/json.h"

namespace mor::app {
namespace {

using namespace std::chrono_literals;
using testing::counter_nonce;
using testing::signed_line;
using testing::SocketClient;

// Built with the server's own reply functions, so tests compare the whole line byte for byte
// instead of searching for an error code.
const std::string kNoRequestReply = reply_line(sign_reply(nullptr, {}, false, error_reply("bad_request", kNoRequestText)));

class PipeServer : public ::testing::Test {
 protected:
  // Both pools must be idle before the members go: log_ and log_mutex_ are destroyed before the
  // pools, and the log callback uses them through `this`. io_ is stopped first because a listener
  // still accepting would keep join() waiting forever.
  ~PipeServer() override {
    io_.stop();
    io_.join();
    blocking_.join();
  }

  std::filesystem::path socket_path() const { return dir_ / "run" / "mcp-0123456789abcdef.sock"; }

  // With no `api` given, requests go to the fixture's LocalApi and its one replay cache, so each
  // request within a test takes its own counter nonce.
  void listen(PipeServerLimits limits = fast(), std::shared_ptr<LocalApi> api = nullptr) {
    listen_pipe(io_.get_executor(), blocking_.get_executor(), socket_path(), api ? api : fixture_.api,
                [this](std::string_view line) {
                  std::lock_guard lock(log_mutex_);
                  log_.emplace_back(line);
                },
                limits);
  }

  static PipeServerLimits fast() { return {.read_deadline = 400ms, .write_deadline = 400ms, .linger = 400ms}; }

  SocketClient connect() {
    auto client = SocketClient::connect(socket_path());
    if (!client) throw std::runtime_error("could not connect");
    return std::move(*client);
  }

  // The reply to one line sent whole and closed after.
  std::string call(std::string_view line) {
    // Closing the sending side ends a line that has no line feed and lets the server finish
    // without waiting out its linger time. The 5 s limit is well above the three 400 ms limits
    // together.
    auto client = connect();
    client.send(line);
    client.close_sending();
    return client.read_until_closed(5s).bytes;
  }

  std::vector<std::string> logged() {
    std::lock_guard lock(log_mutex_);
    return log_;
  }

  ::mor::testing::TempDir dir_;
  testing::PipeFixture fixture_{dir_.path()};
  asio::thread_pool io_{2};
  asio::thread_pool blocking_{2};
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

// Measures a line with an empty "p", then fills the gap with letters that JSON does not escape. If
// the base is 200 bytes and 1000 are wanted, 799 letters are added and the line feed makes 1000.
// The size must exceed the base, since the subtraction is unsigned, and the proof's length must
// not depend on the arguments.
std::string line_of_size(size_t bytes_with_line_feed, uint64_t n) {
  std::string base = signed_line(counter_nonce(n), "echo", R"({"p":""})");
  size_t pad = bytes_with_line_feed - base.size() - 1;
  return signed_line(counter_nonce(n), "echo", R"({"p":")" + std::string(pad, 'x') + R"("})") + "\n";
}

TEST_F(PipeServer, MakesItsFolderAndSocketPrivate) {
  listen();
  // A successful connection shows that the folder, lock file and socket are in place, so the
  // checks below cannot run too early.
  auto client = connect();
  struct stat folder {}, socket {};
  ASSERT_EQ(::lstat(socket_path().parent_path().c_str(), &folder), 0);
  ASSERT_EQ(::lstat(socket_path().c_str(), &socket), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));
  EXPECT_EQ(socket.st_mode & 0777, 0600u);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "run" / "mcp-0123456789abcdef.lock"));
}

TEST_F(PipeServer, ServesALineOfExactlyTheLimitAndRefusesOneByteMore) {
  listen();
  auto at_limit = line_of_size(kMaxRequestLine, 1);
  ASSERT_EQ(at_limit.size(), kMaxRequestLine);
  auto reply = Json::parse(call(at_limit));
  EXPECT_TRUE(reply["ok"].get<bool>());
  // "args" and "body" are JSON texts held inside JSON strings, so each is parsed twice before the
  // two are compared.
  auto sent_args = Json::parse(Json::parse(at_limit)["args"].get<std::string>());
  EXPECT_EQ(Json::parse(reply["body"].get<std::string>()), sent_args);
  EXPECT_EQ(call(line_of_size(kMaxRequestLine + 1, 2)), kNoRequestReply);
}

TEST_F(PipeServer, ALastLineEndedByClosingIsTheRequest) {
  listen();
  EXPECT_TRUE(Json::parse(call(signed_line(counter_nonce(1))))["ok"].get<bool>());
  EXPECT_EQ(call(""), kNoRequestReply) << "closed without writing";
  EXPECT_EQ(call("\xff\xfe\n"), kNoRequestReply) << "not UTF-8";
}

TEST_F(PipeServer, SilenceOrHalfALineIsRefusedAtTheTenSecondDeadline) {
  listen(PipeServerLimits{});
  auto silent = connect();
  auto half = connect();
  // Forty bytes break off inside the JSON object, and the connection stays open, so only the
  // deadline can end the wait.
  half.send(signed_line(counter_nonce(1)).substr(0, 40));
  auto started = std::chrono::steady_clock::now();
  auto silent_reply = silent.read_line(12s);
  // Both deadlines started at nearly the same moment, so once the first reply is in, one second is
  // enough for the second.
  auto half_reply = half.read_line(1s);
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(silent_reply.bytes, kNoRequestReply);
  EXPECT_EQ(half_reply.bytes, kNoRequestReply);
  // The clock starts slightly after the connections do, so the wait measured here may fall a
  // little short of ten seconds.
  EXPECT_GE(waited, 9500ms);
  EXPECT_LT(waited, 11500ms);
}

TEST_F(PipeServer, AClientStillConnectedAfterItsReplyIsLetGoAfterFiveSeconds) {
  listen(PipeServerLimits{});
  auto client = connect();
  client.send(signed_line(counter_nonce(1)) + "\n");
  auto reply = client.read_line(5s);
  ASSERT_NE(reply.bytes.find("\"ok\":true"), std::string::npos);
  auto replied = std::chrono::steady_clock::now();
  // This line must neither get a second reply nor restart the linger time. The client keeps its
  // side open, so only the server's limit ends the connection.
  client.send("anything more is read and dropped\n");
  auto rest = client.read_until_closed(8s);
  auto waited = std::chrono::steady_clock::now() - replied;
  EXPECT_TRUE(rest.closed);
  EXPECT_EQ(rest.bytes, "");
  EXPECT_GE(waited, 4500ms);
  EXPECT_LT(waited, 6500ms);
}

TEST_F(PipeServer, AClientThatNeverReadsIsCutAtTheWriteDeadline) {
  listen();
  // An answer several times larger than what the socket buffers hold.
  auto client = connect();
  std::string big = line_of_size(kMaxRequestLine, 1);
  // Worked out on a fresh LocalApi, because handling the line on the served one would use up its
  // nonce and the server would then refuse it as a replay.
  std::string wanted = reply_line(handle_pipe_request(*fixture_.fresh_api(), big));
  client.send(big);
  // Read, write and linger limits add up to 1200 ms at most, so after 1500 ms the server has given
  // up. What is read next is only what the socket buffers had taken.
  std::this_thread::sleep_for(1500ms);  // past the write deadline, without reading
  auto received = client.read_until_closed(3s);
  EXPECT_TRUE(received.closed);
  EXPECT_LT(received.bytes.size(), wanted.size());
}

TEST_F(PipeServer, AHandlerThatFailsIsAnsweredAsFailed) {
  listen();
  // The text of the handler's exception, "the handler broke", must not reach the client; it gets
  // this fixed reply.
  EXPECT_EQ(call(signed_line(counter_nonce(1), "throw") + "\n"),
            reply_line(sign_reply(nullptr, {}, false, error_reply("failed", "the call failed"))));
}

TEST_F(PipeServer, PastTheCapConnectionsWaitInTheBacklog) {
  auto limits = fast();
  // The first two clients stay silent for a while. With the usual 400 ms they would be refused and
  // free their places before the third client's wait was over.
  limits.read_deadline = 10s;
  limits.max_connections = 2;
  listen(limits);
  auto first = connect();
  auto second = connect();
  std::this_thread::sleep_for(200ms);
  // The kernel completes this connect from the backlog before the server accepts it, and the
  // request sent next waits in the socket buffer.
  auto third = connect();
  third.send(signed_line(counter_nonce(1)) + "\n");
  EXPECT_EQ(third.read_line(600ms).bytes, "") << "not accepted while two are open";
  first.send(signed_line(counter_nonce(2)) + "\n");
  EXPECT_NE(first.read_line(2s).bytes.find("\"ok\":true"), std::string::npos);
  first.close_sending();
  EXPECT_NE(third.read_line(3s).bytes.find("\"ok\":true"), std::string::npos) << "accepted once the first ended";
}

TEST_F(PipeServer, ASecondListenerOnTheSamePlaceLogsOnceAndTheFirstKeepsServing) {
  listen();
  // Without this wait the second listener could take the lock first, and the test could not tell
  // which one was refused.
  auto client = connect();  // the first is up
  listen();
  for (int i = 0; i < 100 && logged().empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(logged(), std::vector<std::string>{"[moraine] MCP cannot listen on " + socket_path().string() +
                                               ": another Moraine is listening there"});
  EXPECT_NE(call(signed_line(counter_nonce(1)) + "\n").find("\"ok\":true"), std::string::npos);
}

TEST_F(PipeServer, ReplacesASocketThatAnEndedProgramLeft) {
  ASSERT_TRUE(std::filesystem::create_directories(socket_path().parent_path()));
  // The umask may have left group or other bits on the new folder, and the listener would then
  // refuse it.
  std::filesystem::permissions(socket_path().parent_path(), std::filesystem::perms::owner_all);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path().c_str(), sizeof(address.sun_path) - 1);
  // Binding creates the socket file and closing the descriptor does not remove it, which is the
  // state a killed program leaves. No lock is held, so the listener may replace it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
  listen();
  EXPECT_NE(call(signed_line(counter_nonce(1)) + "\n").find("\"ok\":true"), std::string::npos);
  EXPECT_TRUE(logged().empty());
}

TEST_F(PipeServer, RefusesAPlaceThatIsNotPrivateOrTooLong) {
  std::filesystem::create_directories(socket_path().parent_path());
  // Mode 0750: the group bits alone are enough for a refusal.
  std::filesystem::permissions(socket_path().parent_path(), std::filesystem::perms::owner_all |
                                                                std::filesystem::perms::group_read |
                                                                std::filesystem::perms::group_exec);
  listen();
  auto too_long = dir_ / std::string(120, 'd') / "mcp.sock";
  listen_pipe(io_.get_executor(), blocking_.get_executor(), too_long, fixture_.api,
              [this](std::string_view line) {
                std::lock_guard lock(log_mutex_);
                log_.emplace_back(line);
              });
  for (int i = 0; i < 100 && logged().size() < 2; ++i) std::this_thread::sleep_for(10ms);
  auto lines = logged();
  // The two listeners run on a pool of two threads, so their lines may arrive in either order.
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> wanted = {
      "[moraine] MCP cannot listen on " + socket_path().string() + ": the folder " +
          socket_path().parent_path().string() + " is not this user's own private folder",
      "[moraine] MCP cannot listen on " + too_long.string() + ": the path is too long for a socket"};
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(lines, wanted);
  EXPECT_FALSE(std::filesystem::exists(socket_path()));
}

TEST_F(PipeServer, RefusalsAreNotLogged) {
  listen();
  call("{}\n");
  // The proof is made with a token other than the stored one, so the line is well formed but its
  // proof does not match.
  call(signed_line(counter_nonce(1), "echo", "{}", testing::kClient, std::string(64, 'e')) + "\n");
  EXPECT_TRUE(logged().empty());
}

// A peer of another uid is closed unanswered, even where the modes would let it in.
TEST_F(PipeServer, APeerOfAnotherUserIsClosedWithoutAWord) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  listen();
  // The folder's mode is checked while the listener starts. Connecting first makes sure that is
  // over before the modes are opened up, leaving the uid check as the only barrier.
  auto client = connect();
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
  std::filesystem::permissions(socket_path().parent_path(), std::filesystem::perms::all);
  std::filesystem::permissions(socket_path(), std::filesystem::perms::all);
  // The server may close before or after the script sends, so a reset or broken pipe counts as
  // closed just like an empty read.
  std::string script =
      "import socket,sys\n"
      "s=socket.socket(socket.AF_UNIX)\n"
      "s.connect(sys.argv[1])\n"
      "try:\n"
      "  s.sendall(sys.argv[2].encode()+b'\\n')\n"
      "  d=s.recv(100)\n"
      "except (ConnectionResetError, BrokenPipeError):\n"
      "  d=b''\n"
      "print('closed' if d==b'' else 'answered')\n";
  std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c \"" + script +
                        "\" '" + socket_path().string() + "' '" + signed_line(counter_nonce(1)) + "' 2>&1";
  // The parent folders of the test area may still keep the user out: then it cannot connect at all.
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char out[256] = {};
  size_t n = fread(out, 1, sizeof out - 1, pipe);
  ::pclose(pipe);
  std::string said(out, n);
  if (said.find("Permission denied") != std::string::npos) GTEST_SKIP() << "the test area is closed to other users";
  EXPECT_EQ(said, "closed\n");
  EXPECT_TRUE(logged().empty());
}

}  // namespace
}  // namespace mor::app
