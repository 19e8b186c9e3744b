// Where the search model's files are fetched from: the model hub at the pinned
// revision, or, for tests, MOR_EMBED_BASE_URL beside a MOR_DATA_DIR.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mor {

inline constexpr std::string_view kModelHubBase = "https://huggingface.co";
inline constexpr std::string_view kModelHubHost = "huggingface.co";

// The override's value with every trailing "/" removed; none unless the data
// folder was chosen for this run and the variable holds a value.
std::optional<std::string> download_base_override(bool data_dir_present, const std::optional<std::string>& value);

// The hub's address of the file at the pinned revision, or the override followed by "/" and the file name.
std::string download_address(const std::optional<std::string>& base_override, std::string_view file_name);

// Whether the download may ask `url`: https anywhere; plain http only to
// 127.0.0.1 and only while the override is in use.
bool download_may_reach(std::string_view url, bool override_in_use);

}  // namespace mor
