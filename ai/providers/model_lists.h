// What the three clients' model lists share: one GET of a list, the reading
// of its reply, the size rule and the order by id.
//
// A reply: a status other than 200 goes through the client's status step
// (a redirect is never followed); a 200 body is read up to `limit` bytes, a
// longer one being cut there; a body that is not JSON, or whose "data" is not
// an array, is provider_error "the list of models could not be read". A
// failed connection is connect_error, redacted with the key.
#pragma once

#include <asio/awaitable.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ai/destinations/destination.h"
#include "ai/http/header_sets.h"
#include "ai/http/send_request.h"
#include "ai/providers/model_info.h"

namespace mor::ai {

inline constexpr std::string_view kListUnreadable = "the list of models could not be read";
inline constexpr size_t kProviderListLimit = 2 * 1024 * 1024;
inline constexpr size_t kCompatibleListLimit = 4 * 1024 * 1024;

struct ListRequest {
  std::string url;
  HeaderSet headers;
  std::string_view name;  // the provider's name in messages
  StatusStep status_step = nullptr;
  size_t limit = kProviderListLimit;
  bool need_data = true;  // the reply's "data" must be an array
};

using ListReply = std::variant<Json, AiError, WaitEnded>;

// The whole reply as a JSON object (its "data" checked to be an array when asked).
asio::awaitable<ListReply> fetch_list(ListRequest request, const Destination& destination, std::string_view key,
                                      WaitLimits limits);

// A size counts when it is an integer from 1 to 4294967295.
std::optional<uint32_t> list_size(const Json& object, std::string_view member);

// The text member, or none.
std::optional<std::string> list_text(const Json& object, std::string_view member);

// The elements of "data" whose "id" is a text, each as {id, name = id, no sizes}.
std::vector<ModelInfo> plain_models(const Json& reply);

// By the ids' UTF-8 bytes, shorter first on a common prefix, equal ids kept in order.
void sort_by_id(std::vector<ModelInfo>& models);

// application/x-www-form-urlencoded, for a query value.
std::string form_encode(std::string_view value);

}  // namespace mor::ai
