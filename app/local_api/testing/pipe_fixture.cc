/*
 * Opens a vault, adds three client rows and stores tokens for two of them, then builds request
 * lines signed with the same protocol functions the program has. Tests send those lines to a
 * LocalApi that uses the fixture's tools.
 */
#include "app/local_api/testing/pipe_fixture.h"

#include <fmt/format.h>

#include <stdexcept>

#include "app/local_api/handle_pipe_request.h"
#include "app/local_api/pipe_protocol.h"
#include "core/base/json.h"
#include "core/testing/fixture_db.h"

namespace mor::app::testing {

const ToolRegistry& fixture_tools() {
  static const ToolRegistry tools = [] {
    ToolRegistry registry;
    registry.add("echo", [](WriteTx&, const ToolCaller&, const Json& args,
                            const std::optional<QueryVector>&) -> Result<ToolOutcome> {
      return ToolOutcome{args, {}};
    });
    registry.add("refuse", [](WriteTx&, const ToolCaller&, const Json&,
                              const std::optional<QueryVector>&) -> Result<ToolOutcome> {
      return fail(CoreError::not_found("no such thing"));
    });
    registry.add("throw", [](WriteTx&, const ToolCaller&, const Json&,
                             const std::optional<QueryVector>&) -> Result<ToolOutcome> {
      throw std::runtime_error("the handler broke");
    });
    return registry;
  }();
  return tools;
}

PipeFixture::PipeFixture(const std::filesystem::path& folder) : keys(std::make_shared<ai::testing::MemoryKeyStore>()) {
  auto opened = open_vault(folder / "vault", "dev");
  if (!opened) throw std::runtime_error(opened.error().display());
  vault = std::move(*opened);
  // The arguments are positional, so '{1}' names the same client in the insert and in the update
  // that revokes it.
  mor::testing::must_exec(vault.shared->writer, fmt::format(R"(
    INSERT INTO ai_clients(id, name, created_at) VALUES ('{0}', 'Desk', 1), ('{1}', 'Old', 1), ('{2}', 'Bare', 1);
    UPDATE ai_clients SET revoked_at = 5 WHERE id = '{1}';)",
                                                               kClient, kRemovedClient, kTokenlessClient));
  keys->put(client_token_account(kClient), kToken);
  // With its token still stored, the removed client can send a correct proof, so a refusal has to
  // come from revoked_at.
  keys->put(client_token_account(kRemovedClient), kToken);
  api = fresh_api();
}

std::shared_ptr<LocalApi> PipeFixture::fresh_api() const {
  return std::make_shared<LocalApi>(vault, keys, fixture_tools());
}

std::string signed_line(std::string_view nonce, std::string_view tool, std::string_view args, std::string_view client,
                        std::string_view token) {
  OrderedJson line = OrderedJson::object();
  line["v"] = 1;
  line["client"] = client;
  line["nonce"] = nonce;
  line["tool"] = tool;
  line["args"] = args;
  // The proof covers `args` as the exact text sent, which is why it travels as a string and not as
  // a nested object.
  line["proof"] = proof_hex(token, request_message(client, nonce, tool, args));
  return dump_compact(line);
}

// Zero-padded on the left: 255 gives thirty zeros and then "ff".
std::string counter_nonce(uint64_t n) { return fmt::format("{:032x}", n); }

}  // namespace mor::app::testing
