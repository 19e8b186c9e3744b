// A vault for the conversion tests: contexts made by the vault's own
// operations, and conversion and request rows written as the start and the
// run will write them.
#pragma once

#include <string>

#include <vector>

#include "core/records/destination.h"
#include "core/services/conversion/scope.h"
#include "core/testing/vault_test.h"

namespace mor::testing {

class ConversionTestVault : public VaultTest {
 protected:
  std::string context(const std::string& title);
  // A conversion row of the given status, provider and rev with a scope for `context_id`.
  void generation(const std::string& id, const std::string& context_id, const std::string& status,
                  const std::string& provider = "anthropic", int64_t rev = 1, const std::string& scope_text = "");
  void chunk(const std::string& id, const std::string& generation_id, const std::string& stage, int64_t ordinal,
             int64_t attempt, const std::string& status, const std::string& input_hash = "h",
             const std::string& output = "", int64_t created_at = 1);
  std::string minimal_scope(const std::string& context_id);

  // A context with AI on and the test destination allowed.
  std::string ai_context(const std::string& title);
  // A live grant of the test destination (conn-1, anthropic, https://models.example).
  void allow(const std::string& context_id, const std::string& endpoint_reach = "remote",
             const std::string& reach = "remote");
  void notebook(const std::string& id, const std::string& title, int64_t created_at = 1);
  void link_thought(const std::string& notebook_id, const std::string& thought_id);
  // A note a conversion wrote from the given contexts, its text unchanged since.
  void generated_note(const std::string& id, const std::string& notebook_id, const std::string& body,
                      const std::vector<std::string>& contexts, int position = 0);
  void user_note(const std::string& id, const std::string& notebook_id, const std::string& body, int position = 0);

  int rows_ = 0;
};

// The destination the test rows name.
Destination test_destination();

// A text as an SQL literal.
std::string sql_quote(const std::string& text);

}  // namespace mor::testing
