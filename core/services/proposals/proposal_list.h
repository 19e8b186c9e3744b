// The proposals of AI applications as the main window lists them: per
// context, the bell's notices and the unread counts, each with the contexts a
// proposal draws on and a foretaste of its first note.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/vault/vault.h"

namespace mor {

struct ProposalContext {
  std::string context_id;
  std::string title;  // empty when the context row is gone
  std::string role;   // origin or contributing
  std::optional<std::string> state;  // deleted, archived, or none
};

struct ProposalListItem {
  std::string id;
  std::string title;   // the user's title first
  std::string client;  // the proposing application's name
  std::string status;
  bool unread = false;
  bool archived = false;
  std::string origin_context_id;
  std::string origin_context_title;
  std::vector<ProposalContext> contexts;  // origin first
  int64_t sections = 0;
  std::string preview;
  bool updates = false;  // it changes an existing notebook
  std::optional<std::string> notebook_id;  // only once saved
  int64_t created_at = 0;
};

struct UnreadCount {
  std::string context_id;
  int64_t unread = 0;
};

inline constexpr size_t kProposalListLimit = 200;

// The proposals that satisfy `condition` (an SQL condition over the generation
// `g`, binding `params` as ?1, ?2, ...), newest first, at most 200.
Result<std::vector<ProposalListItem>> list_proposals(sql::Connection& conn, std::string_view condition,
                                                     const std::vector<std::string>& params);
Result<std::vector<ProposalContext>> load_proposal_contexts(sql::Connection& conn, std::string_view generation_id);

// Every proposal drawing on the context, in any status; set-aside ones only when asked.
Result<std::vector<ProposalListItem>> context_proposals(const Vault& vault, std::string_view context_id,
                                                        bool include_archived);
// New, active proposals in review of which at least one context is not deleted.
Result<std::vector<ProposalListItem>> proposal_notices(const Vault& vault);
// Per context, the new, active proposals in review drawing on it.
Result<std::vector<UnreadCount>> proposal_unread_counts(const Vault& vault);

}  // namespace mor
