// A vault with a conversion's draft made the way the run makes one: a context
// "Garden shed" with thoughts, a notebook "Shed plans" whose notes a
// conversion wrote (Timber, Base) or the user wrote (My list), and a flat
// conversion whose completed write request's reply goes through validate_reply.
#pragma once

#include <string>
#include <vector>

#include "core/records/entry.h"
#include "core/services/conversion/conversion_test_vault.h"
#include "core/services/conversion/scope.h"

namespace mor::testing {

class DraftTestVault : public ConversionTestVault {
 protected:
  void SetUp() override;

  // A thought of the context, cited in the next draft as t1, t2, … in order.
  std::string add_thought(EntryKind kind, const std::string& body);
  // A note row of "Shed plans"; a generated one keeps the hash of its text.
  void shed_note(const std::string& id, const std::string& title, const std::string& body, bool generated,
                 int position, const std::string& parent_id = "");
  // A draft of the thoughts so far from `reply`, for a new notebook or to
  // update "Shed plans" (notes cited as n1 Timber, n2 Base, n3 My list); its id.
  std::string draft(const std::string& reply, bool update);
  std::string section(const std::string& generation_id, const std::string& title);

  std::string context_;
  std::vector<ScopeItem> thoughts_;
  int drafts_ = 0;
};

}  // namespace mor::testing
