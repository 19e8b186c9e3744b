/*
 * Reads request lines, writes reply lines and computes the proofs that tie the two to a token.
 * parse_request checks only form, leaving version, nonce and proof to its caller. request_message
 * and reply_message build the exact bytes to be signed, and proof_hex turns them into hex.
 * sign_reply signs the body text that reply_line later carries as a string, so the receiver can
 * check it without writing the JSON anew.
 */
#include "app/local_api/pipe_protocol.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "core/base/hash.h"
#include "core/base/json.h"

namespace mor::app {
namespace {

// The pointer leads into the object and is good only while that lives; parse_request copies the
// texts before its parsed value goes.
const std::string* text_member(const Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

}  // namespace

std::optional<PipeRequest> parse_request(std::string_view line) {
  auto parsed = parse_json_strict(line);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& object = *parsed;
  auto v = object.find("v");
  // 1.0 is a number but not a whole one as JSON writes it: only integers count.
  if (v == object.end() || !(v->is_number_unsigned() || v->is_number_integer())) return std::nullopt;
  // The range is checked before the number is narrowed to a version: -1 must stop here, as reading
  // it as unsigned would give a huge value.
  if (v->is_number_integer() && !v->is_number_unsigned() && v->get<int64_t>() < 0) return std::nullopt;
  uint64_t version = v->get<uint64_t>();
  if (version > 0xFFFFFFFFull) return std::nullopt;
  const auto* client = text_member(object, "client");
  const auto* nonce = text_member(object, "nonce");
  const auto* tool = text_member(object, "tool");
  const auto* args = text_member(object, "args");
  const auto* proof = text_member(object, "proof");
  if (!client || !nonce || !tool || !args || !proof) return std::nullopt;
  return PipeRequest{version, *client, *nonce, *tool, *args, *proof};
}

std::string request_message(std::string_view client, std::string_view nonce, std::string_view tool,
                            std::string_view args) {
  std::string message = "mor-mcp/request/1";
  // The NUL before each part marks where it starts: without it client "ab" with nonce "c" would
  // sign the same bytes as "a" with "bc".
  for (auto part : {client, nonce, tool, args}) {
    message.push_back('\0');
    message.append(part);
  }
  return message;
}

std::string reply_message(std::string_view nonce, bool ok, std::string_view body) {
  std::string message = "mor-mcp/reply/1";
  for (std::string_view part : {nonce, ok ? std::string_view("true") : std::string_view("false"), body}) {
    message.push_back('\0');
    message.append(part);
  }
  return message;
}

std::array<unsigned char, 32> hmac_sha256(std::string_view key, std::string_view message) {
  std::array<unsigned char, 32> out{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), out.data(), &length);
  return out;
}

std::string proof_hex(std::string_view key, std::string_view message) {
  auto mac = hmac_sha256(key, message);
  return to_hex(mac.data(), mac.size());
}

bool constant_time_eq(std::string_view received, std::string_view expected) {
  if (received.size() != expected.size()) return false;
  unsigned char diff = 0;
  // Gathers the differences of all bytes and leaves the loop at none of them, so the time taken
  // does not tell where the first difference lies.
  for (size_t i = 0; i < received.size(); ++i)
    diff |= static_cast<unsigned char>(received[i]) ^ static_cast<unsigned char>(expected[i]);
  return diff == 0;
}

std::string error_reply(std::string_view code, std::string_view message) {
  // The ordered type keeps members as inserted; the signed body is this text, so the order is part
  // of it.
  OrderedJson body = OrderedJson::object();
  body["code"] = code;
  body["message"] = message;
  return dump_compact(body);
}

PipeReply sign_reply(const ai::SecretText* token, std::string_view nonce, bool ok, std::string body) {
  PipeReply reply{ok, std::move(body), {}};
  // Reads reply.body because body was moved from on the line above.
  if (token) reply.proof = proof_hex(token->view(), reply_message(nonce, ok, reply.body));
  return reply;
}

std::string reply_line(const PipeReply& reply) {
  OrderedJson line = OrderedJson::object();
  line["v"] = 1;
  line["ok"] = reply.ok;
  line["body"] = reply.body;
  line["proof"] = reply.proof;
  return dump_compact(line) + "\n";
}

void drop_token(ai::SecretText& token) { token.clear(); }

}  // namespace mor::app
