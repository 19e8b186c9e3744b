// A request line as the local socket server reads it, against a vault with
// registered clients and an in-memory key store. A first byte 'S' makes the
// rest the arguments of a correctly signed call (tool chosen by the second
// byte), so the checks after the proof and the tools see the bytes too. The
// vault has one context shared with the client, holding a small thread; "@ctx"
// in signed arguments stands for its id, so read_context reads it.
// Whatever the bytes, the reply is a refusal body or an answer, signed exactly
// when the request's proof checked, and never holds the token.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/local_api/handle_pipe_request.h"
#include "app/local_api/testing/pipe_fixture.h"
#include "core/base/json.h"
#include "core/services/contexts/context_operations.h"
#include "core/services/thoughts/thought_operations.h"
#include "core/services/vault_operations.h"

namespace {

using namespace mor::app;

template <class T>
T must(mor::Result<T> made) {
  if (!made) {
    std::fprintf(stderr, "the fuzz vault: %s\n", made.error().display().c_str());
    std::abort();
  }
  return std::move(*made);
}

// A context with the AI switch on: a question with an answer, a thought beneath
// the question and a decision at the top.
std::string shared_context(const mor::Vault& vault) {
  mor::Context context = must(mor::create_context(vault, mor::NewContext{.title = "Tide pools"}));
  must(mor::set_context_ai_enabled(vault, context.id, true));
  mor::Entry question = must(mor::add_entry(
      vault, mor::NewEntry{.context_id = context.id, .kind = mor::EntryKind::Question, .body = "Where do crabs hide?"}));
  must(mor::answer_question(vault, question.id, "Under the flat stones."));
  must(mor::add_entry(vault, mor::NewEntry{.context_id = context.id, .parent_id = question.id, .body = "Ask at low tide."}));
  must(mor::add_entry(
      vault, mor::NewEntry{.context_id = context.id, .kind = mor::EntryKind::Decision, .body = "Survey on Sunday."}));
  return context.id;
}

struct FuzzVault {
  testing::PipeFixture* fixture;
  std::string context_id;
};

const FuzzVault& fuzz_vault() {
  static FuzzVault* made = [] {
    const char* base = std::getenv("MOR_FUZZ_TMP");
    std::string pattern = (base && *base ? std::string(base) : std::filesystem::temp_directory_path().string()) +
                          "/mor-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    auto* fixture = new testing::PipeFixture(pattern);
    fixture->api = std::make_shared<LocalApi>(fixture->vault, fixture->keys);  // the real tools
    return new FuzzVault{fixture, shared_context(fixture->vault)};
  }();
  return *made;
}

std::string with_context_id(std::string args) {
  static constexpr std::string_view kPlaceholder = "@ctx";
  const std::string& id = fuzz_vault().context_id;
  for (size_t at = args.find(kPlaceholder); at != std::string::npos; at = args.find(kPlaceholder, at + id.size()))
    args.replace(at, kPlaceholder.size(), id);
  return args;
}

[[noreturn]] void fault(const char* what, const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", what, line.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint64_t calls = 0;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string line = bytes;
  if (size >= 2 && bytes[0] == 'S') {
    static const char* tools[] = {"propose_notes", "proposal_status", "list_contexts", "read_context", "nope"};
    line = testing::signed_line(testing::counter_nonce(++calls), tools[static_cast<uint8_t>(bytes[1]) % 5],
                                with_context_id(bytes.substr(2)));
  }
  auto reply = handle_pipe_request(*fuzz_vault().fixture->api, line);
  if (reply.proof.find(testing::kToken) != std::string::npos || reply.body.find(testing::kToken) != std::string::npos)
    fault("the reply holds the token", line);
  auto body = mor::parse_json(reply.body);
  if (!body) fault("the reply's body is not JSON", line);
  if (!reply.ok && (!body->is_object() || !body->contains("code") || !body->contains("message")))
    fault("a refusal without its code and message", line);
  if (reply.ok && reply.proof.empty()) fault("an answer without a proof", line);
  if (!reply.proof.empty()) {
    auto sent = mor::parse_json(line);
    if (!sent || reply.proof != proof_hex(testing::kToken, reply_message((*sent)["nonce"].get<std::string>(),
                                                                         reply.ok, reply.body)))
      fault("a reply signed wrongly", line);
  }
  return 0;
}
