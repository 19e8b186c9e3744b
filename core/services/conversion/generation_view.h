// Everything the pages show of one conversion or proposal, from one read: its
// requests as progress, its draft's sections in outline order with the state
// of every cited source and replaced note, the standing of its contexts and,
// for a proposal of an AI application, the proposal's own facts. Only reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/conversion/chunks.h"
#include "core/services/conversion/generation.h"
#include "core/services/notebooks/note_provenance.h"
#include "core/services/proposals/findings.h"
#include "core/services/proposals/proposal_list.h"

namespace mor {

struct ProgressView {
  int64_t done = 0;
  int64_t planned = 0;
  std::optional<ChunkStage> stage;  // of the request under way
};

struct SectionView {
  std::string id;
  std::optional<std::string> parent_id;  // as arranged, only when it is a section of this draft
  uint8_t depth = 0;
  bool placed = false;
  int64_t position = 0;  // as proposed
  std::string title;
  std::string body;
  std::optional<std::string> edited_title;
  std::optional<std::string> edited_body;
  bool included = false;
  std::vector<SourceView> sources;
  std::vector<Finding> findings;
  std::string op;
  std::optional<std::string> target_note_id;
  std::optional<std::string> target_title;
  std::optional<std::string> current_body;  // only for a replacement of a live note
  bool replaces_your_edits = false;
  bool diff_accepted = false;
  bool stale = false;
};

struct StandingView {
  std::string context_id;
  std::string title;
  Standing standing = Standing::Converted;
};

struct ProposalView {
  std::string client;
  bool unread = false;
  bool archived = false;
  std::vector<ProposalContext> contexts;
  std::optional<std::string> notebook_id;  // only once saved
};

struct GenerationView {
  std::string id;
  std::string context_id;
  std::string context_title;
  std::optional<std::string> exploration_id;
  ConversionStatus status = ConversionStatus::Running;
  std::string title;
  std::optional<std::string> edited_title;
  std::string connection_id;
  std::string provider;
  std::string endpoint;
  std::optional<Reach> reach;
  std::string requested_model;
  std::vector<std::string> models;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::string stop_reason;
  std::string error;
  bool hierarchical = false;
  ProgressView progress;
  std::optional<int64_t> input_tokens;
  std::optional<int64_t> output_tokens;
  std::vector<SectionView> sections;
  std::vector<Finding> findings;
  std::vector<StandingView> contexts;
  std::vector<LeftOut> left_out;
  bool resumable = false;
  bool updates = false;
  std::optional<std::string> proposed_by;
  std::optional<ProposalView> proposal;
};

// On the caller's connection (its lock, or its open write transaction).
// Db for a failing read; Json for a section whose sources or findings cannot
// be read; what no longer exists is shown as gone, never an error.
Result<GenerationView> load_generation(sql::Connection& conn, const Generation& generation);

// One read of the vault: NotFound "conversion <id>" for an id without a row.
Result<GenerationView> get_conversion(VaultShared& shared, std::string_view id);

// Inside a write: the generation read again and loaded, with the write's own changes.
Result<GenerationView> reload_generation(sql::Connection& conn, std::string_view id);

}  // namespace mor
