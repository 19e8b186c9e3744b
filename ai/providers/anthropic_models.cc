// Anthropic's model list: pages of 100, after_id taken from the previous
// page's last_id, at most 20 pages, in the provider's order.
#include "ai/errors/error_texts.h"
#include "ai/providers/anthropic_provider.h"
#include "ai/providers/model_lists.h"
#include "ai/url/web_url.h"

namespace mor::ai {

namespace {

// Ends a listing whose pages keep pointing onward; at 100 models asked for per page, that is 2000.
constexpr int kMostPages = 20;

// A missing has_more, or one that is not a boolean, counts as false; the type is tested first
// because get<bool> throws on other types.
bool has_more(const Json& page) {
  auto it = page.find("has_more");
  return it != page.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

asio::awaitable<ModelsOutcome> AnthropicProvider::list_models(const Destination& destination, const ApiKey* key,
                                                              WaitLimits limits) const {
  // Settled before the loop, which dereferences the key for each page's headers.
  if (!key) co_return new_ai_error(AiErrorKind::Auth, std::string(kNoKeyToSend));
  if (auto refused = check_destination(destination)) co_return std::move(*refused);
  std::vector<ModelInfo> models;
  std::optional<std::string> after_id;
  for (int page = 0; page < kMostPages; ++page) {
    std::string url = base_address_ + "/v1/models?limit=100";
    if (after_id) url += "&after_id=" + form_encode(*after_id);
    if (!parse_web_url(url)) co_return new_ai_error(AiErrorKind::ProviderError, std::string(kListUnreadable));
    auto headers = anthropic_headers(key->text());
    if (!headers) co_return std::move(headers.error());
    ListRequest request{std::move(url), std::move(*headers), "Anthropic", anthropic_status, kProviderListLimit};
    ListReply reply = co_await fetch_list(std::move(request), destination, key->text(), limits);
    // A failure or an ended wait on a later page drops the models gathered so far; the caller gets
    // no partial list.
    if (auto* failed = std::get_if<AiError>(&reply)) co_return std::move(*failed);
    if (auto* ended = std::get_if<WaitEnded>(&reply)) co_return *ended;
    const Json& json = std::get<Json>(reply);
    for (const Json& element : json.at("data")) {
      if (!element.is_object()) continue;
      auto id = list_text(element, "id");
      if (!id) continue;
      // Takes the id as the fallback name while it is still whole; the next statement moves it.
      std::string name = list_text(element, "display_name").value_or(*id);
      models.push_back({std::move(*id), std::move(name), list_size(element, "max_input_tokens"),
                        list_size(element, "max_tokens")});
    }
    auto last_id = list_text(json, "last_id");
    // Going on needs both: without a last_id, after_id would be empty and the next round would ask
    // for the first page again.
    if (!has_more(json) || !last_id) break;
    after_id = std::move(last_id);
  }
  co_return models;
}

}  // namespace mor::ai
