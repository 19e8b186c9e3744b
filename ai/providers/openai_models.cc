// OpenAI's model list: one request, sorted by id.
#include "ai/errors/error_texts.h"
#include "ai/providers/model_lists.h"
#include "ai/providers/openai_provider.h"

namespace mor::ai {

// Both checks and the headers come before fetch_list, so a missing key or a foreign destination
// ends the call with no request made.
asio::awaitable<ModelsOutcome> OpenAiProvider::list_models(const Destination& destination, const ApiKey* key,
                                                           WaitLimits limits) const {
  if (!key) co_return new_ai_error(AiErrorKind::Auth, std::string(kNoKeyToSend));
  if (auto refused = check_destination(destination)) co_return std::move(*refused);
  auto headers = bearer_headers(key->text());
  if (!headers) co_return std::move(headers.error());
  ListRequest request{base_address_ + "/v1/models", std::move(*headers), "OpenAI", openai_status, kProviderListLimit};
  ListReply reply = co_await fetch_list(std::move(request), destination, key->text(), std::move(limits));
  if (auto* failed = std::get_if<AiError>(&reply)) co_return std::move(*failed);
  if (auto* ended = std::get_if<WaitEnded>(&reply)) co_return *ended;
  // The other two alternatives have returned by now, so the reply holds Json. The request left
  // need_data at its default of true, which is what lets plain_models read "data" without a check
  // of its own.
  std::vector<ModelInfo> models = plain_models(std::get<Json>(reply));
  sort_by_id(models);
  co_return models;
}

}  // namespace mor::ai
