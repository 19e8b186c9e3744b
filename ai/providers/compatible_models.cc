// The model list of an OpenAI-compatible server, sorted by id. For LM Studio
// it is joined with LM Studio's own list (<endpoint>/api/v1/models), which
// hides embedding models and says which models are loaded; when that list
// cannot be had the plain list stands.
#include <algorithm>

#include "ai/providers/compatible_provider.h"
#include "ai/providers/model_lists.h"

namespace mor::ai {

namespace {

// The first entry whose "key" is the id, or one of whose loaded instances has it.
const Json* matching_entry(const Json& entries, const std::string& id) {
  for (const Json& entry : entries) {
    if (!entry.is_object()) continue;
    if (list_text(entry, "key") == id) return &entry;
    auto instances = entry.find("loaded_instances");
    if (instances == entry.end() || !instances->is_array()) continue;
    for (const Json& instance : *instances)
      if (instance.is_object() && list_text(instance, "id") == id) return &entry;
  }
  return nullptr;
}

// The smallest context length of the entry's loaded instances; none when none is loaded.
std::optional<uint32_t> loaded_context(const Json& entry) {
  std::optional<uint32_t> smallest;
  auto instances = entry.find("loaded_instances");
  if (instances == entry.end() || !instances->is_array()) return smallest;
  for (const Json& instance : *instances) {
    if (!instance.is_object()) continue;
    auto config = instance.find("config");
    if (config == instance.end() || !config->is_object()) continue;
    if (auto length = list_size(*config, "context_length")) smallest = std::min(smallest.value_or(*length), *length);
  }
  return smallest;
}

// False when the model is to be hidden.
bool join_entry(ModelInfo& model, const Json& entry) {
  if (list_text(entry, "type") == "embedding") return false;
  const std::string display = list_text(entry, "display_name").value_or(model.id);
  model.context_tokens = loaded_context(entry);
  if (model.context_tokens) {
    model.name = display + ", loaded";
    return true;
  }
  auto longest = entry.find("max_context_length");
  if (longest != entry.end() && longest->is_number_integer() &&
      (longest->is_number_unsigned() || longest->get<int64_t>() >= 0))
    model.name = display + ", not loaded (up to " + longest->dump() + " tokens)";
  else
    model.name = display;
  return true;
}

void join_lm_studio_list(std::vector<ModelInfo>& models, const Json& own) {
  auto entries = own.find("models");
  if (entries == own.end() || !entries->is_array() || entries->empty()) return;
  std::erase_if(models, [&](ModelInfo& model) {
    const Json* entry = matching_entry(*entries, model.id);
    return entry && !join_entry(model, *entry);
  });
}

// LM Studio's own list, or none when it fails in any way.
asio::awaitable<std::optional<Json>> lm_studio_list(const Destination& destination, std::optional<std::string_view> key,
                                                    const std::string& name, WaitLimits limits) {
  auto headers = optional_bearer_headers(key);
  if (!headers) co_return std::nullopt;
  // A json body of its own: "data" is not asked for here, so it is read as is.
  ListRequest request{destination.endpoint + "/api/v1/models", std::move(*headers), name, compatible_status,
                      kCompatibleListLimit};
  request.need_data = false;
  ListReply reply = co_await fetch_list(std::move(request), destination, key.value_or(std::string_view()),
                                        std::move(limits));
  if (auto* json = std::get_if<Json>(&reply)) co_return std::move(*json);
  co_return std::nullopt;
}

}  // namespace

asio::awaitable<ModelsOutcome> CompatibleProvider::list_models(const Destination& destination, const ApiKey* key,
                                                               WaitLimits limits) const {
  std::optional<std::string_view> key_text;
  if (key) key_text = key->text();
  auto headers = optional_bearer_headers(key_text);
  if (!headers) co_return std::move(headers.error());
  ListRequest request{destination.address + "/models", std::move(*headers), name_, compatible_status,
                      kCompatibleListLimit};
  ListReply reply =
      co_await fetch_list(std::move(request), destination, key_text.value_or(std::string_view()), limits);
  if (auto* failed = std::get_if<AiError>(&reply)) co_return std::move(*failed);
  if (auto* ended = std::get_if<WaitEnded>(&reply)) co_return *ended;
  std::vector<ModelInfo> models = plain_models(std::get<Json>(reply));
  if (lm_studio_) {
    std::optional<Json> own = co_await lm_studio_list(destination, key_text, name_, limits);
    if (own) join_lm_studio_list(models, *own);
  }
  sort_by_id(models);
  co_return models;
}

}  // namespace mor::ai
