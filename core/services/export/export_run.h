// What one run of the Markdown export shares between the files it writes.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/services/export/export_names.h"
#include "core/services/notebooks/notebook_read.h"
#include "core/vault/vault.h"

namespace mor::md {

struct ExportRun {
  const Vault& vault;
  std::filesystem::path root;
  ContextFileNames context_names;
  AttachmentNames attachment_names;
  std::unordered_map<std::string, std::string> context_files;  // context id -> file name
  std::unordered_map<std::string, std::string> folder_paths;   // folder id -> "Work / Clients / Larkspur"
  std::vector<NotebookDetail> notebooks;                       // in the notebook order
  std::vector<std::string> notebook_folders;                   // beside `notebooks`
  // Context id -> (notebook, linked thought) of the thoughts notebooks link to, in notebook order.
  std::unordered_map<std::string, std::vector<std::pair<size_t, size_t>>> linked_thoughts;
};

}  // namespace mor::md
