/*
 * Fetches a provider's model list over one exchange and hands back a JSON object, an error or the
 * reason the waiting ended. The status is settled before the body is parsed, so only a 200 reply
 * reaches the JSON checks. A caller can then turn the object into models with plain_models, or
 * pick out members with list_text and list_size, and order the result with sort_by_id. No state is
 * kept between calls.
 */
#include "ai/providers/model_lists.h"

#include <asio/this_coro.hpp>

#include <algorithm>

#include "ai/errors/connect_error.h"
#include "ai/errors/error_body.h"
#include "ai/http/buffered_reply.h"
#include "ai/http/http_exchange.h"
#include "ai/http/read_body.h"

namespace mor::ai {

namespace {

AiError unreadable() { return new_ai_error(AiErrorKind::ProviderError, std::string(kListUnreadable)); }

bool is_redirect(uint16_t status) { return status >= 300 && status <= 399; }

}  // namespace

// A size that is not known is written as null, so both size members are present in the object
// either way.
OrderedJson model_info_json(const ModelInfo& model) {
  OrderedJson j = OrderedJson::object();
  j["id"] = model.id;
  j["name"] = model.name;
  j["context_tokens"] = model.context_tokens ? OrderedJson(*model.context_tokens) : OrderedJson();
  j["max_output"] = model.max_output ? OrderedJson(*model.max_output) : OrderedJson();
  return j;
}

asio::awaitable<ListReply> fetch_list(ListRequest request, const Destination& destination, std::string_view key,
                                      WaitLimits limits) {
  auto client = http_client(destination.endpoint_reach);
  if (!client) co_return std::move(client.error());
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  // The body stays empty because this is a GET sent through the type that also carries posts.
  PostRequest get{std::move(request.url), std::move(request.headers), {}, true};
  HttpExchange exchange = HttpExchange::start(executor, std::move(*client), std::move(get));
  HeadOutcome head = co_await exchange.head(limits);
  if (auto* ended = std::get_if<WaitEnded>(&head)) co_return *ended;
  if (auto* failed = std::get_if<TransportError>(&head))
    co_return redact_key_in_message(connect_error(*failed, destination.endpoint), key);

  ResponseHead& response = std::get<ResponseHead>(head);
  // An error body is read only as far as the status step looks.
  const size_t limit = response.status == 200 ? request.limit : kLongestErrorBody + 1;
  // For a redirect this stays as constructed, so the status step below gets the reply without its
  // body having been read.
  BodyRead read;
  if (!is_redirect(response.status)) {
    auto got = co_await read_body(exchange, limit, limits);
    if (auto* ended = std::get_if<WaitEnded>(&got)) co_return *ended;
    read = std::move(std::get<BodyRead>(got));
  }
  exchange.close();
  std::string& body = read.body;
  std::optional<TransportError>& cut = read.cut;
  // Holds the body to the limit even if the last read went past it. A 200 list cut in mid-object
  // then fails to parse and ends as unreadable.
  if (body.size() > limit) body.resize(limit);

  if (response.status != 200) {
    // A cut connection travels with the buffered reply here, so the status step still sees the
    // status and whatever part of the body arrived.
    CheckedReply checked = request.status_step(
        std::make_unique<BufferedReply>(std::move(response), std::move(body), std::move(cut)), request.name, key);
    if (!checked) co_return std::move(checked.error());
    co_return unreadable();  // a status step passes only 200
  }
  // A 200 body that broke off is reported as a connection failure before parsing, which would
  // otherwise call it unreadable.
  if (cut) co_return redact_key_in_message(connect_error(*cut, destination.endpoint), key);
  // With exceptions turned off, bad JSON gives a discarded value, which the next check catches.
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) co_return unreadable();
  if (request.need_data) {
    auto data = parsed.find("data");
    if (data == parsed.end() || !data->is_array()) co_return unreadable();
  }
  co_return std::move(parsed);
}

// A parsed 8192 is stored unsigned and is returned; 0, 4294967296, 8192.0 and "8192" all give no
// size. The range is checked before the cast, since 4294967296 would otherwise wrap to 0.
std::optional<uint32_t> list_size(const Json& object, std::string_view member) {
  auto it = object.find(member);
  if (it == object.end() || !it->is_number_unsigned()) {
    // A signed integer holding a positive value is a size too.
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    const int64_t n = it->get<int64_t>();
    if (n < 1 || n > 4294967295LL) return std::nullopt;
    return static_cast<uint32_t>(n);
  }
  const uint64_t n = it->get<uint64_t>();
  if (n < 1 || n > 4294967295ULL) return std::nullopt;
  return static_cast<uint32_t>(n);
}

std::optional<std::string> list_text(const Json& object, std::string_view member) {
  auto it = object.find(member);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Needs a reply whose "data" is known to be there, because at() throws when it is missing;
// fetch_list ensures this when need_data is set. Elements that do not fit are skipped, not treated
// as errors.
std::vector<ModelInfo> plain_models(const Json& reply) {
  std::vector<ModelInfo> out;
  for (const Json& element : reply.at("data")) {
    if (!element.is_object()) continue;
    if (auto id = list_text(element, "id")) out.push_back({*id, *id, std::nullopt, std::nullopt});
  }
  return out;
}

void sort_by_id(std::vector<ModelInfo>& models) {
  // std::string compares its bytes as unsigned values, as memcmp does.
  std::ranges::stable_sort(models, {}, &ModelInfo::id);
}

// Works byte by byte, so a UTF-8 character becomes one escape for each of its bytes: "a b/é" gives
// "a+b%2F%C3%A9".
std::string form_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a byte such as 0xC3 held in a signed char would be negative, and
  // the shift below would index outside kHex.
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace mor::ai
