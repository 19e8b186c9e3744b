#include "app/host/host_request.h"

#include <fmt/format.h>

#include "app/host/base64.h"
#include "app/settings/json_repeats.h"

namespace mor::app {

namespace {

// A first look at a line, before it is built: how deep it nests, where it
// goes wrong, and its top-level `id` when that was read before the fault.
class LineScan : public nlohmann::json_sax<Json> {
 public:
  std::optional<Json> id;
  bool too_deep = false;
  std::optional<size_t> bad_byte;

  bool null() override { return scalar(nullptr); }
  bool boolean(bool v) override { return scalar(v); }
  bool number_integer(number_integer_t v) override { return scalar(v); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(v); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(v); }
  bool string(string_t& v) override { return scalar(v); }
  bool binary(binary_t&) override { return scalar(nullptr); }
  bool start_object(std::size_t) override { return open(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    id_next_ = depth_ == 1 && k == "id";
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    bad_byte = position;
    return false;
  }

 private:
  bool scalar(const Json& value) {
    if (id_next_) id = value;
    id_next_ = false;
    return true;
  }
  bool open() {
    if (id_next_) id = Json::array();  // an id that is an array or object, refused as such later
    id_next_ = false;
    if (++depth_ > kMaxJsonNesting) too_deep = true;
    return !too_deep;
  }
  bool close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool id_next_ = false;
};

bool is_usable_id(const Json& id) {
  return id.is_null() || id.is_string() || id.is_number_integer();  // number_integer covers 64-bit unsigned too
}

constexpr std::string_view kBadId = "the call's `id` must be an integer of at most 64 bits, a text or null";

}  // namespace

std::expected<HostCall, HostLineError> read_host_line(std::string_view line) {
  LineScan scan;
  bool read = Json::sax_parse(line.begin(), line.end(), &scan);
  // Only an id of a usable kind is echoed; the line itself never is.
  Json scanned_id = scan.id && is_usable_id(*scan.id) ? *scan.id : Json(nullptr);
  if (scan.too_deep)
    return std::unexpected(HostLineError{scanned_id, fmt::format("the line nests deeper than {} levels", kMaxJsonNesting)});
  if (!read) {
    std::string where = scan.bad_byte ? fmt::format("it goes wrong at byte {}", *scan.bad_byte) : "it cannot be read";
    return std::unexpected(HostLineError{scanned_id, "the line is not JSON: " + where});
  }
  // A repeated key is kept as a mark where it stands, so the record reader
  // that meets it refuses the call instead of the last value winning.
  auto parsed = parse_json_marking_repeats(line);
  if (!parsed) return std::unexpected(HostLineError{scanned_id, "the line is not JSON: it cannot be read"});
  const Json& call = *parsed;
  if (call.is_binary()) return std::unexpected(HostLineError{nullptr, "the call names a key twice"});
  if (!call.is_object()) return std::unexpected(HostLineError{nullptr, "the line is not a JSON object"});
  auto id_member = call.find("id");
  Json id = id_member == call.end() ? Json(nullptr) : *id_member;
  if (!is_usable_id(id)) return std::unexpected(HostLineError{nullptr, std::string(kBadId)});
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
