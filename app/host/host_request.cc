#include "app/host/host_request.h"

#include "app/host/base64.h"
#include "app/settings/json_repeats.h"

namespace mor::app {

std::expected<HostCall, HostLineError> read_host_line(std::string_view line) {
  // A repeated key is kept as a mark where it stands, so the record reader
  // that meets it refuses the call instead of the last value winning.
  auto parsed = parse_json_marking_repeats(line);
  if (!parsed) return std::unexpected(HostLineError{nullptr, "the line is not JSON: " + parsed.error().text()});
  const Json& call = *parsed;
  if (call.is_binary()) return std::unexpected(HostLineError{nullptr, "the call names a key twice"});
  if (!call.is_object()) return std::unexpected(HostLineError{nullptr, "the line is not a JSON object"});
  auto id_member = call.find("id");
  Json id = id_member == call.end() ? Json(nullptr) : *id_member;
  auto refuse = [&id](std::string text) { return std::unexpected(HostLineError{id, std::move(text)}); };

  auto cmd = call.find("cmd");
  if (cmd == call.end() || !cmd->is_string()) return refuse("the call has no `cmd` text");
  HostCall out{id, cmd->get<std::string>(), Json::object(), "main"};

  if (auto window = call.find("window"); window != call.end()) {
    if (!window->is_string()) return refuse("`window` must be a text");
    out.window = window->get<std::string>();
  }
  auto args = call.find("args");
  auto bytes = call.find("bytes_b64");
  if (args != call.end() && bytes != call.end()) return refuse("a call carries `args` or `bytes_b64`, not both");
  if (args != call.end()) out.args = *args;
  if (bytes != call.end()) {
    auto decoded = bytes->is_string() ? decode_base64(bytes->get_ref<const std::string&>()) : std::nullopt;
    if (!decoded) return refuse("`bytes_b64` is not base64 text");
    out.args = RawBytes{std::move(*decoded)};
  }
  return out;
}

}  // namespace mor::app
