// A fresh vault for the tool tests, filled through the real vault operations:
// one registered client ("Lanternfish"), contexts with the AI switch on, and
// thoughts written at chosen times. Calls go through answer_tool_call.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/services/contexts/context_operations.h"
#include "core/services/mcp/answer_tool_call.h"
#include "core/services/thoughts/thought_operations.h"
#include "core/services/vault_operations.h"
#include "core/testing/vault_test.h"

namespace mor::testing {

class McpVaultTest : public VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    auto client = register_ai_client(vault_, "Lanternfish");
    ASSERT_TRUE(client) << client.error().display();
    client_ = client->id;
  }

  // A context with its AI switch on; it becomes active at `at`.
  std::string shared_context(const std::string& title, int64_t at = kNow) {
    vault_.shared->clock_override = at;
    auto context = create_context(vault_, NewContext{.title = title});
    EXPECT_TRUE(context) << context.error().display();
    if (!context) return {};
    auto on = set_context_ai_enabled(vault_, context->id, true);
    EXPECT_TRUE(on) << on.error().display();
    return context->id;
  }

  // A thought written at `at` (after the last one unless given).
  std::string thought(const std::string& context_id, const std::string& body,
                      const std::optional<std::string>& parent = std::nullopt, EntryKind kind = EntryKind::Thought,
                      std::optional<int64_t> at = std::nullopt) {
    vault_.shared->clock_override = at ? *at : (clock_ += 1000);
    auto added = add_entry(vault_, NewEntry{.context_id = context_id, .parent_id = parent, .kind = kind, .body = body});
    EXPECT_TRUE(added) << added.error().display();
    return added ? added->id : std::string();
  }
  std::string question(const std::string& context_id, const std::string& body,
                       const std::optional<std::string>& parent = std::nullopt) {
    return thought(context_id, body, parent, EntryKind::Question);
  }
  std::string answer(const std::string& question_id, const std::string& body) {
    vault_.shared->clock_override = (clock_ += 1000);
    auto added = answer_question(vault_, question_id, body);
    EXPECT_TRUE(added) << added.error().display();
    return added ? added->id : std::string();
  }
  void link_answer(const std::string& from, const std::string& question_id) {
    vault_.shared->clock_override = (clock_ += 1000);
    auto linked = add_link(vault_, NewLink{.from_id = from, .to_id = question_id, .relation = Relation::Answers});
    EXPECT_TRUE(linked) << linked.error().display();
  }

  Result<Json> call(std::string_view tool, const Json& args) {
    return answer_tool_call(vault_, client_, tool, args);
  }
  // The reply of a call that must succeed, or null after a test failure.
  Json ok(std::string_view tool, const Json& args) {
    auto reply = call(tool, args);
    EXPECT_TRUE(reply) << tool << " " << args.dump() << ": " << reply.error().display();
    return reply ? *reply : Json();
  }
  // The display text of a call that must fail.
  std::string refusal(std::string_view tool, const Json& args) {
    auto reply = call(tool, args);
    EXPECT_FALSE(reply) << tool << " " << args.dump() << " answered " << (reply ? reply->dump() : "");
    return reply ? std::string() : reply.error().display();
  }

  std::string client_;
  int64_t clock_ = 1'000'000;
};

// The ids of a reply's thoughts in order.
inline std::vector<std::string> thought_ids(const Json& reply) {
  std::vector<std::string> ids;
  for (const Json& t : reply.value("thoughts", Json::array())) ids.push_back(t.value("id", ""));
  return ids;
}

}  // namespace mor::testing
