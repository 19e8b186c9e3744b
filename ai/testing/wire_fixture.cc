/*
 * Builds destinations, keys and scripted replies for tests against a fake provider, and runs a
 * provider's coroutines to their end. send_now gives the outcome, and read_all drains the stream
 * in it. Both block on a future, so another thread must be running the executor.
 */
#include "ai/testing/wire_fixture.h"

#include <strings.h>

#include "ai/testing/run_async.h"

namespace mor::ai::testing {

std::string origin_of(const std::string& address) {
  size_t scheme_end = address.find("://");
  size_t path = address.find('/', scheme_end == std::string::npos ? 0 : scheme_end + 3);
  return address.substr(0, path);
}

Destination destination_to(const std::string& address, Reach reach, std::string provider) {
  return Destination{"c1", std::move(provider), address, origin_of(address), false, reach};
}

// Throws when check_key_text refuses the text.
ApiKey test_key(std::string_view text) { return check_key_text(SecretText(text)).value(); }

std::vector<NextItem> read_all(const asio::any_io_executor& executor, ReplyStream& stream) {
  // The closure and the captured stream outlive the coroutine because run_async returns only once
  // it has finished.
  return run_async(executor, [&stream]() -> asio::awaitable<std::vector<NextItem>> {
    std::vector<NextItem> items;
    for (;;) {
      NextItem item = co_await stream.next({});
      // Anything but an event is the last item: an error, the end, or a wait ended by its limits.
      const bool last = !std::holds_alternative<StreamEvent>(item);
      items.push_back(std::move(item));
      if (last) co_return items;
    }
  }());
}

SendOutcome send_now(const asio::any_io_executor& executor, const Provider& provider, const ProviderRequest& request,
                     const ApiKey* key, uint32_t max_output_tokens, WaitLimits limits) {
  return run_async(executor, provider.send(request, key, max_output_tokens, std::move(limits)));
}

Json event_stream(const std::vector<std::string>& pieces, const std::string& framing, const std::string& after) {
  return Json{{"status", 200},
              {"headers", Json::array({Json::array({"Content-Type", "text/event-stream"})})},
              {"pieces", pieces},
              {"framing", framing},
              {"after", after}};
}

Json json_reply(int status, const std::string& body, const std::vector<std::pair<std::string, std::string>>& headers) {
  Json head = Json::array({Json::array({"Content-Type", "application/json"})});
  // Pairs in an array keep their order and allow a repeated name, which an object would not.
  for (const auto& [name, value] : headers) head.push_back(Json::array({name, value}));
  return Json{{"status", status}, {"headers", head}, {"pieces", Json::array({body})}, {"framing", "length"}};
}

std::string recorded_header(const Json& request, std::string_view name) {
  for (const Json& pair : request.at("headers")) {
    const auto& key = pair.at(0).get_ref<const std::string&>();
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0)
      return pair.at(1).get<std::string>();
  }
  // An absent header looks the same as an empty one here; has_recorded_header tells them apart.
  return {};
}

bool has_recorded_header(const Json& request, std::string_view name) {
  for (const Json& pair : request.at("headers")) {
    const auto& key = pair.at(0).get_ref<const std::string&>();
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return true;
  }
  return false;
}

}  // namespace mor::ai::testing
