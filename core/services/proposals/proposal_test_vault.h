// A vault with contexts shared with one registered AI application and the
// rows proposals cite: thoughts, and notebooks whose notes a conversion wrote.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/base/json.h"
#include "core/services/mcp/answer_tool_call.h"
#include "core/testing/vault_test.h"

namespace mor::testing {

class ProposalTestVault : public VaultTest {
 protected:
  void SetUp() override;

  // A context with its AI switch as given (the switch decides what the client may read).
  std::string context(const std::string& title, bool ai_on);
  std::string thought(const std::string& context_id, const std::string& body, const std::string& rationale = "");
  std::string client(const std::string& name, bool may_propose);
  // A notebook row and notes; a generated note keeps the hash of its text and
  // one source row per context, under the conversion `kConversion`.
  void notebook(const std::string& id, const std::string& title, bool in_knowledge = true);
  void generated_note(const std::string& id, const std::string& notebook_id, const std::string& title,
                      const std::string& body, std::initializer_list<std::string> contexts,
                      const std::string& parent_id = "", int position = 0);
  void user_note(const std::string& id, const std::string& notebook_id, const std::string& title,
                 const std::string& body);

  Result<Json> call(const std::string& tool, const Json& args) { return answer_tool_call(vault_, client_, tool, args); }
  Result<Json> call_as(const std::string& client_id, const std::string& tool, const Json& args) {
    return answer_tool_call(vault_, client_id, tool, args);
  }
  // A proposal that must be made; its id.
  std::string propose(const Json& args);

  static constexpr const char* kConversion = "conversion-1";
  std::string shared_;  // AI on
  std::string other_;   // AI on
  std::string hidden_;  // AI off
  std::string client_;  // may propose
};

// Fails the test unless `result` is an error with this code word and text.
void expect_refusal(const Result<Json>& result, std::string_view code, std::string_view text);

}  // namespace mor::testing
