// What a committed write reports: a batch of change events.
//
// JSON form (compact, every member always written, null where absent):
//   batch {"seq", "first_seq", "events", "overflow"}
//   event {"entity", "op", "id", "context_id", "parent_id", "ends", "count"}
//   end   {"entity", "id", "context_id"}
// It is the payload of mor://changed and the reply of changes_since.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"

namespace mor {

// The change log's entity words, by number.
enum class ChangeEntity : int {
  Context = 0,
  Entry = 1,
  Ref = 2,
  Capture = 3,
  Checkpoint = 4,
  Link = 5,
  Folder = 6,
  Exploration = 7,
  ExplorationNote = 8,
  ExplorationLink = 9,
  AiPolicy = 10,
  AiGrant = 11,
  Generation = 12,
};

enum class ChangeOp : int { Created = 0, Updated = 1, Deleted = 2 };

std::string_view change_entity_word(ChangeEntity entity);
std::optional<ChangeEntity> entity_type_from_name(std::string_view word);
std::string_view change_op_word(ChangeOp op);

struct ChangeEnd {
  ChangeEntity entity;
  std::string id;
  std::optional<std::string> context_id;
  bool operator==(const ChangeEnd&) const = default;
};

struct ChangeEvent {
  ChangeEntity entity;
  ChangeOp op;
  std::optional<std::string> id;  // none for a group standing for `count` like changes
  std::optional<std::string> context_id;
  std::optional<std::string> parent_id;
  std::vector<ChangeEnd> ends;
  uint32_t count = 1;
  bool operator==(const ChangeEvent&) const = default;
};

struct ChangeBatch {
  std::vector<ChangeEvent> events;
  int64_t seq = 0;
  int64_t first_seq = 0;
  bool overflow = false;
};

OrderedJson change_batch_json(const ChangeBatch& batch);
std::string write_change_batch(const ChangeBatch& batch);

}  // namespace mor
