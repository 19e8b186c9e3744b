// What the Settings dialog shows about the vault: its identity, folder,
// schema version and a few counts of live records.
#pragma once

#include <string>

#include "core/base/json.h"
#include "core/vault/vault.h"

namespace mor {

struct VaultInfo {
  std::string vault_id;
  std::string device_id;
  std::string path;
  int64_t schema_version = 0;
  int64_t contexts = 0;
  int64_t captures = 0;
  int64_t entries = 0;
  int64_t checkpoints = 0;
  int64_t revisions = 0;  // the largest revision row id, 0 when there are none
};

Result<VaultInfo> vault_info(const Vault& vault);
OrderedJson vault_info_json(const VaultInfo& info);

// A path as display text: bytes that are not UTF-8 become U+FFFD.
std::string path_display_text(const std::filesystem::path& path);

}  // namespace mor
