// The provider transport against the fake provider: what is never
// followed, never sent, never proxied; how failures read; and that a
// request dropped or cut short by its limits lets go of its connection at
// once and loses nothing of its reply.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <asio/thread_pool.hpp>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "ai/providers/compatible_provider.h"
#include "ai/testing/fake_provider.h"
#include "ai/testing/run_async.h"
#include "ai/testing/test_transport_seam.h"
#include "ai/testing/wire_fixture.h"
#include "core/testing/temp_dir.h"

namespace mor::ai {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// The longest a test lets pass between dropping, cancelling or timing out a request and the fake
// seeing its connection close.
constexpr double kPromptClose = 0.1;  // seconds

// A single event that yields three items, a Model, a Text and a Stop, so one chunk can leave
// several items queued.
const std::string kCompletion =
    R"({"model":"m","choices":[{"index":0,"delta":{"content":"hi"},"finish_reason":"stop"}]})";

class Transport : public ::testing::Test {
 protected:
  // Waits for work still in the pool while `provider` exists. Members are destroyed in reverse
  // order, so leaving this to the pool's own destructor would let the provider go first.
  ~Transport() override { pool.join(); }

  ProviderRequest request_to(const std::string& address, Reach reach) {
    return ProviderRequest{destination_to(address, reach), "m", "sys", {{ChatRole::User, "hello"}}};
  }
  SendOutcome send(const ProviderRequest& request, const ApiKey* key = nullptr, WaitLimits limits = {}) {
    return send_now(pool.get_executor(), provider, request, key, 64, std::move(limits));
  }
  static AiError error_of(const SendOutcome& outcome) {
    EXPECT_TRUE(std::holds_alternative<AiError>(outcome));
    const auto* error = std::get_if<AiError>(&outcome);
    // A wrong outcome has already been recorded as a failure above; the default error lets the
    // test go on to its other checks instead of reading through a null pointer.
    return error ? *error : AiError{};
  }

  asio::thread_pool pool{2};
  CompatibleProvider provider{"openai_compatible", "The server", false};
};

// Sets environment variables for one test and puts them back after it.
class EnvGuard {
 public:
  // NOLINTBEGIN(concurrency-mt-unsafe): set and put back on the test's own thread, while no request is under way
  void set(const char* name, const std::string& value) {
    const char* old = getenv(name);
    // The old value is copied before setenv, which may invalidate what getenv pointed to. A
    // variable that was not set is kept as nullopt, apart from one set to an empty text, so that
    // it can be unset again.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  ~EnvGuard() {
    // Goes backwards so that a name set twice ends at its first value: with A unset, setting "1"
    // and then "2" saves nullopt and "1", and undoing puts back "1" and then unsets A.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (const std::optional<std::string>& old = it->second) setenv(it->first.c_str(), old->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }
  // NOLINTEND(concurrency-mt-unsafe)

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Transport, ARedirectIsNotFollowed) {
  FakeProvider fake;
  fake.script("/v1/chat/completions",
              Json::array({{{"status", 307},
                            {"headers", Json::array({Json::array({"Location", fake.base() + "/elsewhere"})})},
                            {"pieces", Json::array({"moved"})},
                            {"framing", "length"}}}));
  // A good reply waits at the target, so a client that did follow the redirect would succeed and
  // show up as a second request, rather than fail for some other reason.
  fake.script("/elsewhere", Json::array({event_stream({"data: " + kCompletion + "\n\n"})}));
  const AiError error = error_of(send(request_to(fake.base() + "/v1", Reach::ThisComputer)));
  EXPECT_EQ(error.kind, AiErrorKind::Redirected);
  EXPECT_EQ(error.message, "the server tried to send the request to another address, which is not followed");
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(Transport, RemotePlainHttpIsRefusedBeforeAnythingIsSent) {
  FakeProvider fake;
  // The same plain http address that the other tests reach as ThisComputer is refused here because
  // its reach is Remote.
  const AiError error = error_of(send(request_to(fake.base(), Reach::Remote)));
  EXPECT_EQ(error.kind, AiErrorKind::Network);
  EXPECT_TRUE(error.connect_failed);
  const std::string prefix = "could not connect to " + fake.base() + ": ";
  ASSERT_TRUE(error.message.starts_with(prefix)) << error.message;
  // The search starts after the prefix, which holds the address and so a "://" of its own.
  EXPECT_EQ(error.message.find("://", prefix.size()), std::string::npos) << "the detail names no URL";
  // Gives a request sent by mistake the time to reach the fake before its list is found empty.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(Transport, AClosedPortIsAConnectionNeverMade) {
  const std::string address = "http://127.0.0.1:" + std::to_string(closed_port());
  const AiError error = error_of(send(request_to(address, Reach::ThisComputer)));
  EXPECT_EQ(error.kind, AiErrorKind::Network);
  // Tells a connection that was never made from one that broke later, which CutBody expects to be
  // false under the same error kind.
  EXPECT_TRUE(error.connect_failed);
  EXPECT_TRUE(error.message.starts_with("could not connect to " + address + ": ")) << error.message;
}

// The name becomes the test's suffix; the framing tells the fake how the body's length is to be
// marked.
struct CutCase {
  const char* name;
  std::string framing;
};

class CutBody : public Transport, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutBody, IsAFailedConnectionThatWasMade) {
  FakeProvider fake;
  const std::string text = R"({"choices":[{"delta":{"content":"part"}}]})";
  fake.script("/chat/completions", Json::array({event_stream({"data: " + text + "\n\n"}, GetParam().framing, "cut")}));
  SendOutcome sent = send(request_to(fake.base(), Reach::ThisComputer));
  // The head arrived whole with status 200, so the send succeeds and the cut shows only when the
  // stream is read.
  ASSERT_TRUE(std::holds_alternative<ReplyStream>(sent));
  std::vector<NextItem> items = read_all(pool.get_executor(), std::get<ReplyStream>(sent));
  ASSERT_EQ(items.size(), 2u);
  // The event completed before the cut is still given, and the error comes after it as the last
  // item.
  EXPECT_EQ(items[0], NextItem(StreamEvent(Text{"part"})));
  const auto* error = std::get_if<AiError>(&items[1]);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind, AiErrorKind::Network);
  EXPECT_FALSE(error->connect_failed);
  EXPECT_TRUE(error->message.starts_with("the connection failed with " + fake.base() + ": ")) << error->message;
}

// A body framed by "close" has no length or last chunk to fall short of, so there the break itself
// must be seen as a failure and not as an ordinary end.
INSTANTIATE_TEST_SUITE_P(Framings, CutBody,
                         ::testing::Values(CutCase{"length", "length"}, CutCase{"chunked", "chunked"},
                                           CutCase{"reset", "close"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transport, AProxyInTheEnvironmentIsNotUsedForThisComputer) {
  FakeProvider proxy({.proxy = true});
  FakeProvider fake;
  EnvGuard env;
  // Both spellings are set because libcurl reads http_proxy in lower case only but takes the
  // others in either case.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    env.set(name, proxy.base());
  fake.script("/chat/completions", Json::array({event_stream({"data: " + kCompletion + "\n\n"})}));
  SendOutcome sent = send(request_to(fake.base(), Reach::ThisComputer));
  ASSERT_TRUE(std::holds_alternative<ReplyStream>(sent));
  EXPECT_EQ(fake.requests().size(), 1u);
  // The proxy is a working fake that records what reaches it, so an empty list shows that it was
  // passed by.
  EXPECT_TRUE(proxy.requests().empty());
}

// A TLS fake for the test name provider.test, trusted through the test authority.
class RemoteTls : public Transport {
 protected:
  RemoteTls() {
    make_test_certificates(folder.path().string());
    ca = (folder.path() / "ca.pem").string();
  }
  // The test transport is shared by the whole binary; without this reset later tests would keep
  // this fixture's authority and name mapping.
  ~RemoteTls() override { set_test_transport({}); }
  // Gives the paths of the certificate and its key, in that order: "server" becomes server.pem and
  // server.key in the test's folder.
  std::pair<std::string, std::string> certificate(const char* stem) {
    return {(folder.path() / (std::string(stem) + ".pem")).string(),
            (folder.path() / (std::string(stem) + ".key")).string()};
  }
  static std::string address(const FakeProvider& fake) { return "https://provider.test:" + std::to_string(fake.port()); }
  void map_test_name(const FakeProvider& fake) {
    // The entry has libcurl's host:port:address form, so the name leads to the fake without a DNS
    // lookup while the certificate is still checked against provider.test. The port is part of it,
    // so the fake must exist first.
    set_test_transport({ca, {"provider.test:" + std::to_string(fake.port()) + ":127.0.0.1"}});
  }

  mor::testing::TempDir folder;
  std::string ca;
};

TEST_F(RemoteTls, ACertificateOfTheTrustedAuthorityIsAccepted) {
  FakeProvider fake({.tls = certificate("server")});
  map_test_name(fake);
  fake.script("/chat/completions", Json::array({event_stream({"data: " + kCompletion + "\n\n"})}));
  SendOutcome sent = send(request_to(address(fake), Reach::Remote));
  // The message after << is built only when the assertion fails, so error_of does not add a
  // failure of its own to a good run.
  ASSERT_TRUE(std::holds_alternative<ReplyStream>(sent)) << error_of(sent).message;
  std::vector<NextItem> items = read_all(pool.get_executor(), std::get<ReplyStream>(sent));
  EXPECT_EQ(items.back(), NextItem(ReplyEnd{}));
}

TEST_F(RemoteTls, ASelfSignedCertificateIsRefused) {
  // The authority and the mapping are the same as in the accepted case; the certificate alone
  // differs, so it must be the cause of the refusal.
  FakeProvider fake({.tls = certificate("selfsigned")});
  map_test_name(fake);
  fake.script("/chat/completions", Json::array({event_stream({"data: " + kCompletion + "\n\n"})}));
  const AiError error = error_of(send(request_to(address(fake), Reach::Remote)));
  EXPECT_EQ(error.kind, AiErrorKind::Network);
  EXPECT_TRUE(error.connect_failed);
  // The fake may list a connection on which no request came, with an empty method; such an entry
  // is allowed, a POST is not.
  for (const Json& request : fake.requests()) EXPECT_EQ(request.at("method"), "") << "nothing was posted";
}

TEST_F(RemoteTls, AProxyInTheEnvironmentCarriesARemoteRequest) {
  FakeProvider fake({.tls = certificate("server")});
  FakeProvider proxy({.proxy = true});
  // Trusts the authority but maps no name: the client must leave provider.test for the proxy to
  // reach, and TLS is still checked end to end inside the tunnel.
  set_test_transport({ca, {}});
  EnvGuard env;
  env.set("https_proxy", proxy.base());
  env.set("HTTPS_PROXY", proxy.base());
  fake.script("/chat/completions", Json::array({event_stream({"data: " + kCompletion + "\n\n"})}));
  SendOutcome sent = send(request_to(address(fake), Reach::Remote));
  ASSERT_TRUE(std::holds_alternative<ReplyStream>(sent)) << error_of(sent).message;
  Json tunnels = proxy.requests();
  ASSERT_EQ(tunnels.size(), 1u);
  EXPECT_EQ(tunnels[0].at("method"), "CONNECT");
  // The proxy is told just the host and port; the POST itself travels inside the tunnel and is
  // counted by the fake below.
  EXPECT_EQ(tunnels[0].at("path"), "provider.test:" + std::to_string(fake.port()));
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(Transport, LocalhostGoesTo127001First) {
  // Listens on both loopback addresses, so the peer recorded below shows which one the client
  // preferred.
  FakeProvider fake({.binds = {"127.0.0.1", "::1"}});
  fake.script("/chat/completions", Json::array({event_stream({"data: " + kCompletion + "\n\n"})}));
  SendOutcome sent = send(request_to("http://localhost:" + std::to_string(fake.port()), Reach::ThisComputer));
  ASSERT_TRUE(std::holds_alternative<ReplyStream>(sent));
  EXPECT_EQ(fake.requests().at(0).at("peer"), "127.0.0.1");
}

TEST_F(Transport, LocalhostThenTriesIpv6Loopback) {
  FakeProvider fake({.binds = {"::1"}});
  fake.script("/chat/completions", Json::array({event_stream({"data: " + kCompletion + "\n\n"})}));
  SendOutcome sent = send(request_to("http://localhost:" + std::to_string(fake.port()), Reach::ThisComputer));
  ASSERT_TRUE(std::holds_alternative<ReplyStream>(sent)) << error_of(sent).message;
  EXPECT_EQ(fake.requests().at(0).at("peer"), "::1");
}

TEST_F(Transport, DroppingAStreamClosesItsConnectionAtOnce) {
  FakeProvider fake;
  // "stall" keeps the server's side open after the piece, so the close can only come from the
  // client.
  fake.script("/chat/completions",
              Json::array({event_stream({R"(data: {"choices":[{"delta":{"content":"a"}}]})" "\n\n"}, "chunked",
                                        "stall")}));
  double dropped = 0;
  {
    SendOutcome sent = send(request_to(fake.base(), Reach::ThisComputer));
    ASSERT_TRUE(std::holds_alternative<ReplyStream>(sent));
    auto& stream = std::get<ReplyStream>(sent);
    NextItem first = run_async(pool.get_executor(), stream.next({}));
    EXPECT_EQ(first, NextItem(StreamEvent(Text{"a"})));
    // Taken as the last step before the block ends and destroys `sent`, and with it the stream and
    // its connection.
    dropped = monotonic_seconds();
  }
  // Never closed reads as far too late.
  EXPECT_LT(fake.closed_at(0).value_or(1e9) - dropped, kPromptClose);
}

TEST_F(Transport, ACancelledSendToASilentServerClosesItsConnectionAtOnce) {
  FakeProvider fake;
  fake.script("/chat/completions", Json::array({{{"silent", true}}}));
  CancelChannel channel = make_cancel_channel();
  double cancelled = 0;
  // Cancels only after the fake has seen the request, so the cancel falls in the wait for the head
  // and not before there is a connection to close.
  std::thread canceller([&] {
    while (fake.requests().empty()) std::this_thread::sleep_for(5ms);
    cancelled = monotonic_seconds();
    channel.sender->send("quit");
  });
  SendOutcome sent = send(request_to(fake.base(), Reach::ThisComputer), nullptr, {std::nullopt, channel.receiver});
  // Must come before `cancelled` is read below, as the other thread writes it without a lock.
  canceller.join();
  EXPECT_EQ(std::get<WaitEnded>(sent), WaitEnded{WaitEnded::Why::Cancelled});
  // Never closed reads as far too late.
  EXPECT_LT(fake.closed_at(0).value_or(1e9) - cancelled, kPromptClose);
}

TEST_F(Transport, ASendPastItsDeadlineClosesItsConnectionAtOnce) {
  FakeProvider fake;
  fake.script("/chat/completions", Json::array({{{"silent", true}}}));
  const auto deadline = std::chrono::steady_clock::now() + 300ms;
  SendOutcome sent = send(request_to(fake.base(), Reach::ThisComputer), nullptr, {deadline, std::nullopt});
  // The close is timed from the return and not from the deadline, so a late wake-up of the timer
  // does not count against it.
  const double returned = monotonic_seconds();
  EXPECT_EQ(std::get<WaitEnded>(sent), WaitEnded{WaitEnded::Why::Deadline});
  EXPECT_GE(std::chrono::steady_clock::now(), deadline);
  // Never closed reads as far too late.
  EXPECT_LT(fake.closed_at(0).value_or(1e9) - returned, kPromptClose);
}

// One worker only: a request waiting on a silent server leaves it free for other work.
TEST_F(Transport, AWaitingRequestHoldsNoWorker) {
  FakeProvider fake;
  fake.script("/chat/completions", Json::array({{{"silent", true}}}));
  asio::thread_pool one(1);
  CancelChannel channel = make_cancel_channel();
  // Held in a local that outlives the wait, because the coroutine runs on after the statement that
  // starts it.
  const ProviderRequest request = request_to(fake.base(), Reach::ThisComputer);
  // SendOutcome has no default value, as its first alternative is ReplyStream, and co_spawn needs
  // one to hand over beside an exception; the optional supplies it.
  auto waiting = asio::co_spawn(one, as_optional(provider.send(request, nullptr, 64, {std::nullopt, channel.receiver})),
                                asio::use_future);
  while (fake.requests().empty()) std::this_thread::sleep_for(5ms);
  std::promise<void> ran;
  // With a single worker this job can run only if the waiting request has given its thread back.
  asio::post(one, [&ran] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(1s), std::future_status::ready);
  EXPECT_EQ(waiting.wait_for(0ms), std::future_status::timeout) << "the request still waits";
  // Ends the request so that `get` returns and the join below has nothing left to wait for.
  channel.sender->send("quit");
  std::optional<SendOutcome> ended = waiting.get();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(std::get<WaitEnded>(*ended), WaitEnded{WaitEnded::Why::Cancelled});
  one.join();
}

// A slow reply read with short deadlines: the waits the deadline ends take
// nothing, so all the items still come, in order.
TEST_F(Transport, WaitsEndedByTheirDeadlineLoseNoItem) {
  FakeProvider fake;
  std::vector<std::string> pieces;
  std::vector<NextItem> expected;
  for (int i = 0; i < 6; ++i) {
    std::string text = "piece" + std::to_string(i);
    // The closing line feeds are an ordinary literal because a raw string would keep each \n as a
    // backslash and an n.
    pieces.push_back(R"(data: {"choices":[{"delta":{"content":")" + text + R"("}}]})" "\n\n");
    expected.emplace_back(StreamEvent(Text{text}));
  }
  pieces.push_back(R"(data: {"choices":[{"finish_reason":"stop"}]})" "\n\n");
  expected.emplace_back(StreamEvent(Stop{"end_turn", false}));
  expected.emplace_back(ReplyEnd{});
  Json reply = event_stream(pieces);
  reply["pause_ms"] = 60;
  fake.script("/chat/completions", Json::array({reply}));
  SendOutcome sent = send(request_to(fake.base(), Reach::ThisComputer));
  auto& stream = std::get<ReplyStream>(sent);
  int deadlines = 0;
  // The lambda captures by reference and is itself a temporary; both hold because run_async blocks
  // until the coroutine is done, within this same statement.
  std::vector<NextItem> items = run_async(pool.get_executor(), [&]() -> asio::awaitable<std::vector<NextItem>> {
    std::vector<NextItem> got;
    while (got.empty() || !std::holds_alternative<ReplyEnd>(got.back())) {
      // A fresh 15 ms deadline for each call against pauses of 60 ms ends about three or four
      // waits per pause.
      NextItem item = co_await stream.next({std::chrono::steady_clock::now() + 15ms, std::nullopt});
      if (std::holds_alternative<WaitEnded>(item)) ++deadlines;
      else got.push_back(std::move(item));
    }
    co_return got;
  }());
  // Well below the expected number, so a slow machine still passes, yet enough to show that waits
  // did end in mid-reply.
  EXPECT_GT(deadlines, 6);
  // How many Alive items come depends on how the network cuts the bytes, so they are left out of
  // the comparison.
  std::erase(items, NextItem(StreamEvent(Alive{})));
  EXPECT_EQ(items, expected);
}

TEST_F(Transport, ACancelReasonWinsOverAnItemAlreadyThereAndTakesNothing) {
  FakeProvider fake;
  fake.script("/chat/completions", Json::array({event_stream({"data: " + kCompletion + "\n\n"})}));
  SendOutcome sent = send(request_to(fake.base(), Reach::ThisComputer));
  auto& stream = std::get<ReplyStream>(sent);
  // Reading the Model leaves the Text and the Stop of the same chunk queued, so an item is ready
  // when the cancel comes.
  EXPECT_EQ(run_async(pool.get_executor(), stream.next({})), NextItem(StreamEvent(Model{"m"})));
  CancelChannel channel = make_cancel_channel();
  channel.sender->send("quit");
  EXPECT_EQ(run_async(pool.get_executor(), stream.next({std::nullopt, channel.receiver})),
            NextItem(WaitEnded{WaitEnded::Why::Cancelled}));
  // The Text that was queued during the cancelled wait comes now, which shows that the wait did
  // not use it up.
  EXPECT_EQ(run_async(pool.get_executor(), stream.next({})), NextItem(StreamEvent(Text{"hi"})));
}

// The silence limit is looked at only once nothing has arrived: what came
// before it ran out is still taken, and a wait for nothing more then ends.
TEST_F(Transport, ASilenceThatRanOutTakesWhatHadArrivedFirst) {
  FakeProvider fake;
  const std::string unfinished = R"({"model":"m","choices":[{"index":0,"delta":{"content":"hi"}}]})";
  fake.script("/chat/completions", Json::array({event_stream({"data: " + unfinished + "\n\n"}, "chunked", "stall")}));
  SendOutcome sent = send(request_to(fake.base(), Reach::ThisComputer));
  auto& stream = std::get<ReplyStream>(sent);
  std::this_thread::sleep_for(200ms);  // the piece is here well before the silence is looked at
  // The limit lies a second in the past from the first call on, so a client that looked at it
  // first would give Silence at once.
  const auto ran_out = std::chrono::steady_clock::now() - 1s;
  auto next = [&] { return run_async(pool.get_executor(), stream.next({std::nullopt, std::nullopt, ran_out})); };
  EXPECT_EQ(next(), NextItem(StreamEvent(Model{"m"})));
  EXPECT_EQ(next(), NextItem(StreamEvent(Text{"hi"})));
  // The server stalls without ending the reply and the queue is now empty, so the past limit
  // finally counts.
  EXPECT_EQ(next(), NextItem(WaitEnded{WaitEnded::Why::Silence}));
}

TEST_F(Transport, ATrickleShowsSignsOfLife) {
  FakeProvider fake;
  const std::string wire = "data: " + kCompletion + "\n\n";
  std::vector<std::string> bytes;
  // Sends the reply one byte per piece, so nearly every chunk completes no event and must still
  // give a sign of life.
  for (char c : wire) bytes.emplace_back(1, c);
  Json reply = event_stream(bytes);
  reply["pause_ms"] = 1;
  fake.script("/chat/completions", Json::array({reply}));
  SendOutcome sent = send(request_to(fake.base(), Reach::ThisComputer));
  std::vector<NextItem> items = read_all(pool.get_executor(), std::get<ReplyStream>(sent));
  const auto alive = std::ranges::count(items, NextItem(StreamEvent(Alive{})));
  // A low bound and not an exact count, since the network may join several bytes into one chunk.
  EXPECT_GT(alive, 10);
  std::erase(items, NextItem(StreamEvent(Alive{})));
  EXPECT_EQ(items, (std::vector<NextItem>{StreamEvent(Model{"m"}), StreamEvent(Text{"hi"}),
                                          StreamEvent(Stop{"end_turn", false}), ReplyEnd{}}));
}

TEST_F(Transport, AnErrorReplyReadsItsWaitAndBodyAndLosesTheKey) {
  FakeProvider fake;
  // The message holds the request's own key and another text shaped like a key; both must come
  // back as [key], so hiding the first alone would not pass.
  fake.script("/chat/completions",
              Json::array({json_reply(429, R"({"error":{"message":"slow down, sk-live-abc123 and Zq9-own.key"}})",
                                      {{"Retry-After", "2.5"}})}));
  const ApiKey key = test_key("Zq9-own.key");
  const AiError error = error_of(send(request_to(fake.base(), Reach::ThisComputer), &key));
  EXPECT_EQ(error.kind, AiErrorKind::RateLimited);
  EXPECT_EQ(error.message, "The server answered 429: slow down, [key] and [key]");
  // "2.5" becomes 2 whole seconds and 500,000,000 nanoseconds.
  EXPECT_EQ(error.retry_after, (RetryAfter{2, 500000000}));
}

TEST_F(Transport, AHugeErrorBodyIsCutAndItsConnectionLetGo) {
  FakeProvider fake;
  Json reply = json_reply(500, "");
  reply["pieces"] = Json::array();
  // 64 pieces of 32,768 bytes make 2,097,152, far more than the 65,537 that are read of an error
  // body.
  for (int i = 0; i < 64; ++i) reply["pieces"].push_back(std::string(32768, 'e'));
  reply["framing"] = "chunked";
  // The server does not end the body either, so a client that read on to its end would hang.
  reply["after"] = "stall";
  fake.script("/chat/completions", Json::array({reply}));
  const AiError error = error_of(send(request_to(fake.base(), Reach::ThisComputer)));
  EXPECT_EQ(error.kind, AiErrorKind::ProviderError);
  // The body is a run of "e" and no JSON, so the message has the status and no detail.
  EXPECT_EQ(error.message, "The server answered 500");
  EXPECT_TRUE(fake.closed_at(0, 2).has_value()) << "the rest of the body is not waited for";
}

}  // namespace
}  // namespace mor::ai
