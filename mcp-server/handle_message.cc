/*
 * Turns one line of JSON-RPC into the text of its reply, or into nothing when no reply is due.
 * handle_message() parses the line, picks the method and passes on the id and params; call_tool()
 * and get_prompt() build whole replies because they can fail, while the other methods give a bare
 * result to be wrapped. No state is kept between lines, so nothing here asks that initialize come
 * first.
 */
#include "mcp-server/handle_message.h"

#include <algorithm>

#include "mcp-server/catalogue.h"
#include "mcp-server/strict_json.h"
#include "mcp-server/texts.h"

namespace mor::mcp {
namespace {

using nlohmann::json;

// The answer when the client names no version or an unlisted one. It is written again in the list
// in initialize_result(), so the two change together.
constexpr std::string_view kLatestProtocol = "2025-06-18";

// Without an indent the text is a single line, one message per line. Invalid UTF-8 becomes the
// replacement character, where the default handler would throw.
std::string dump(const json& value, int indent = -1) {
  return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

// Null also when `object` is not an object, so callers may pass absent or malformed params
// unchecked. The pointer is into `object` and lasts no longer than it.
const json* member(const json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

json initialize_result(const json& params) {
  std::string version(kLatestProtocol);
  if (const json* asked = member(params, "protocolVersion"); asked && asked->is_string()) {
    const auto& text = asked->get_ref<const std::string&>();
    // A listed version is echoed: 2024-11-05 gets itself back, 2023-01-01 gets 2025-06-18.
    if (text == "2025-06-18" || text == "2025-03-26" || text == "2024-11-05") version = text;
  }
  return {{"capabilities", {{"prompts", {{"listChanged", false}}}, {"tools", {{"listChanged", false}}}}},
          {"instructions", kInstructions},
          {"protocolVersion", version},
          {"serverInfo", {{"name", "moraine"}, {"title", "Moraine"}, {"version", "0.1.0"}}}};
}

json the_prompt() {
  return {{"name", kPromptName},
          {"title", kPromptTitle},
          {"description", kPromptDescription},
          {"arguments", json::array({{{"name", "context_id"},
                                      {"description", kPromptArgumentDescription},
                                      {"required", true}}})}};
}

json text_content(std::string text) { return json::array({{{"type", "text"}, {"text", std::move(text)}}}); }

// A malformed request becomes a JSON-RPC error, but a failed relay becomes a normal result with
// isError true, whose text the model can read.
json call_tool(const RelayConfig& config, const json& id, const json& params, const ToolRelay& relay) {
  std::string name;
  if (const json* given = member(params, "name"); given && given->is_string()) name = given->get<std::string>();
  auto names = tool_names();
  // A missing or non-string name is still empty here and ends as an unknown tool, before anything
  // is relayed.
  if (std::find(names.begin(), names.end(), name) == names.end()) return rpc_error(id, -32602, "unknown tool: " + name);
  json args = json::object();
  if (const json* given = member(params, "arguments"); given && !given->is_null()) {
    if (!given->is_object()) return rpc_error(id, -32602, "arguments must be an object");
    args = *given;
  }
  auto outcome = relay(config, name, args);
  if (!outcome)
    return rpc_result(id, {{"content", text_content(relay_error_text(outcome.error()))}, {"isError", true}});
  // The outcome goes out twice, as indented text after the preface and as structured data. The
  // indented text's newlines are escaped when the reply is dumped, so it stays on one line.
  return rpc_result(id, {{"content", text_content(std::string(kPreface) + "\n\n" + dump(*outcome, 2))},
                         {"isError", false},
                         {"structuredContent", *outcome}});
}

json get_prompt(const json& id, const json& params) {
  const json* name = member(params, "name");
  if (!name || !name->is_string() || name->get_ref<const std::string&>() != kPromptName) return rpc_error(id, -32602, "unknown prompt");
  const json* context = member(params, "arguments") ? member(*member(params, "arguments"), "context_id") : nullptr;
  // An id of blanks alone is refused; any other goes into the prompt untrimmed.
  if (!context || !context->is_string() ||
      context->get_ref<const std::string&>().find_first_not_of(" \t\n\v\f\r") == std::string::npos)
    return rpc_error(id, -32602, "context_id is required");
  std::string text = std::string(kPromptTextBefore) + context->get<std::string>() + std::string(kPromptTextAfter);
  return rpc_result(id, {{"description", kPromptGetDescription},
                         {"messages", json::array({{{"role", "user"},
                                                    {"content", {{"type", "text"}, {"text", std::move(text)}}}}})}});
}

}  // namespace

json rpc_result(const json& id, json result) { return {{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}}; }

json rpc_error(const json& id, int code, std::string_view message) {
  return {{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

std::optional<std::string> handle_message(const RelayConfig& config, std::string_view line, const ToolRelay& relay) {
  auto parsed = parse_strict(line);
  // The id cannot be known when parsing fails, so the reply carries null.
  if (!parsed) return dump(rpc_error(nullptr, -32700, "parse error"));
  if (!parsed->is_object()) return dump(rpc_error(nullptr, -32600, "one JSON-RPC message per line, as an object"));
  const json* id = member(*parsed, "id");
  // Without an id the message is a notification and gets no reply, even for an unknown method. An
  // id of null counts as present and is answered.
  if (!id) return std::nullopt;
  const json* method_member = member(*parsed, "method");
  // A missing or non-string method becomes empty, matches nothing below and ends as method not
  // found.
  std::string method = method_member && method_member->is_string() ? method_member->get<std::string>() : "";
  const json* params_member = member(*parsed, "params");
  const json params = params_member ? *params_member : json(nullptr);
  if (method == "initialize") return dump(rpc_result(*id, initialize_result(params)));
  if (method == "ping") return dump(rpc_result(*id, json::object()));
  if (method == "tools/list") return dump(rpc_result(*id, {{"tools", tool_catalogue()}}));
  if (method == "tools/call") return dump(call_tool(config, *id, params, relay));
  if (method == "prompts/list") return dump(rpc_result(*id, {{"prompts", json::array({the_prompt()})}}));
  if (method == "prompts/get") return dump(get_prompt(*id, params));
  return dump(rpc_error(*id, -32601, "method not found"));
}

}  // namespace mor::mcp
