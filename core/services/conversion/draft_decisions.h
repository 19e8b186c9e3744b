// The user's decisions on a draft in review, each one write of its own:
// throwing the draft away, giving it another title, and editing, leaving out,
// taking back in, resetting, accepting or refusing one of its sections. They
// serve a conversion's draft and an AI application's proposal alike; only
// the user decides. A refusal rolls the whole write back.
//
// A section's edit columns hold NULL while the text is the model's own: an
// edit equal to it is stored as NULL. A section that replaces a note the user
// edited goes into the notebook only with an acceptance (accepted_diff_hash)
// that still matches its effective title and text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/services/conversion/generation_view.h"
#include "core/vault/vault.h"

namespace mor {

// The `edit` of one section. Absent fields change nothing; `reset` wins over
// title, body and included; an acceptance is applied last.
struct DraftEdit {
  std::string proposal_id;
  std::optional<std::string> title;  // trimmed before use
  std::optional<std::string> body;   // used exactly as given
  std::optional<bool> included;
  bool reset = false;
  std::optional<bool> accept_replacement;
};

// A draft in review, or a stopped or failed conversion: discarded, its pending
// sections rejected. Refused for an AI application's proposal.
Status discard_generation(const Vault& vault, std::string_view generation_id);

// The draft's notebook title (none: the model's), normalised as a notebook
// title; a title equal to the model's is stored as none. The view after it.
Result<GenerationView> retitle_draft(const Vault& vault, std::string_view generation_id,
                                     const std::optional<std::string>& title);

// The view of the section's draft after the edit.
Result<GenerationView> edit_draft_section(const Vault& vault, const DraftEdit& edit);

}  // namespace mor
