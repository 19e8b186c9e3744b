// Runs the numpy reference pass (with /usr/bin/python3) on a model folder.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace mor::embed::testing {

struct ReferenceResult {
  std::vector<std::vector<double>> vectors;  // the first token's final state, per id list
  std::vector<double> seconds;               // each pass without the load
};

enum class ReferencePrecision { float64, float32 };

std::expected<ReferenceResult, std::string> run_reference(const std::filesystem::path& model_folder,
                                                          const std::vector<std::vector<int32_t>>& id_lists,
                                                          ReferencePrecision precision = ReferencePrecision::float64);

}  // namespace mor::embed::testing
