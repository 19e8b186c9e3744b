/*
 * Turns one request line into one reply by running cheap checks first and the tool last.
 * handle_pipe_request trims and parses the line, then judges version, nonce form, client and
 * stored token; each failure there ends in refuse, whose reply carries no proof. Once a token is
 * in hand, answer_verified checks the proof, spends the nonce in the shared cache, parses the
 * arguments and calls the tool. The order matters, because a nonce may be remembered only for a
 * request whose proof matched.
 */
#include "app/local_api/handle_pipe_request.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/base/json.h"
#include "core/services/mcp/answer_tool_call.h"

namespace mor::app {
namespace {

PipeReply refuse(std::string_view code, std::string_view message) {
  return sign_reply(nullptr, {}, false, error_reply(code, message));
}

// The line without the Unicode white space at its end.
std::string_view trim_end(std::string_view line) {
  // Walks back one code point at a time, so a three-byte space such as U+2003 goes whole. Bytes
  // that are not valid UTF-8 give a negative c and stop the trimming.
  int32_t end = static_cast<int32_t>(line.size());
  while (end > 0) {
    int32_t at = end;
    UChar32 c = 0;
    U8_PREV(line.data(), 0, at, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = at;
  }
  return line.substr(0, static_cast<size_t>(end));
}

// Both letter cases pass and the text is not folded, since the proof and the replay cache use the
// nonce exactly as sent.
bool is_hex_nonce(std::string_view nonce) {
  if (nonce.size() != 32) return false;
  for (char c : nonce)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// What registration stores: 64 lower-case hex digits. Anything else counts as no token.
bool is_stored_token(std::string_view token) {
  if (token.size() != 64) return false;
  for (char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool client_is_live(const Vault& vault, const std::string& client) {
  auto live = with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<bool> {
    MOR_ASSIGN(auto stmt,
               conn.cached("SELECT EXISTS (SELECT 1 FROM ai_clients WHERE id = ?1 AND revoked_at IS NULL)"));
    stmt.bind(1, client);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return false;
    return stmt.flag(0);
  });
  // A failed read counts as not live, so a database error refuses the client.
  return live && *live;
}

// The checks that need the token, from the proof on.
PipeReply answer_verified(LocalApi& api, const PipeRequest& request, const ai::SecretText& token) {
  // Worked out from the decoded fields, so a change to any of the four after signing gives another
  // proof.
  auto expected = proof_hex(token.view(), request_message(request.client, request.nonce, request.tool, request.args));
  if (!constant_time_eq(request.proof, expected))
    return refuse("bad_token", "the request was not signed with this client's token");
  auto signed_refusal = [&](std::string_view code, std::string_view message) {
    return sign_reply(&token, request.nonce, false, error_reply(code, message));
  };
  // Spends the nonce before the arguments are looked at: a request refused below, or whose tool
  // throws, cannot be sent again under the same nonce.
  if (!api.nonces.check_and_insert(request.nonce))
    return signed_refusal("replayed", "this request was already answered");
  auto args = parse_json_strict(request.args);
  if (!args || !args->is_object()) return signed_refusal("invalid", "the arguments must be a JSON object");
  auto answer = answer_tool_call(api.vault, request.client, request.tool, *args, *api.tools);
  if (!answer) return signed_refusal(answer.error().code(), answer.error().display());
  return sign_reply(&token, request.nonce, true, dump_compact(*answer));
}

}  // namespace

PipeReply handle_pipe_request(LocalApi& api, std::string_view line) {
  auto request = parse_request(trim_end(line));
  if (!request) return refuse("bad_request", "not a request");
  // parse_request lets any version up to 4294967295 through, so that version 2 gets this answer
  // and not "not a request".
  if (request->version != 1) return refuse("bad_request", "another version of mor-mcp asked");
  if (!is_hex_nonce(request->nonce)) return refuse("bad_request", "a request needs a fresh nonce");
  if (!client_is_live(api.vault, request->client))
    return refuse("not_registered", "this client is not registered with Moraine, or it was removed");
  auto stored = api.keys->get_credential(client_token_account(request->client));
  // Three cases end alike: the store failed, it has no entry, or the entry is not in the
  // registered form.
  if (!stored || !*stored || !is_stored_token((*stored)->view()))
    return refuse("not_registered", "this client's token is not on this computer: register it again");
  ai::SecretText token = std::move(**stored);
  // The token is zeroed on every way out, a throwing tool's included.
  struct Dropper {
    ai::SecretText& token;
    ~Dropper() { drop_token(token); }
  } dropper{token};
  return answer_verified(api, *request, token);
}

}  // namespace mor::app
