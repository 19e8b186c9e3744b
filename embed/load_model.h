// Loading the search model from its folder into one in-memory SentenceModel.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "embed/sentence_model.h"

namespace mor::embed {

// Blocking. Checks that the folder is complete (sizes only: the folder may hold
// a model the user placed there, so nothing trusts the bytes), reads the
// vocabulary and then every tensor the encoder needs. The first failure ends
// the load with its text, and nothing of the partly read model survives.
std::expected<SentenceModel, std::string> load_model(const std::filesystem::path& folder);

}  // namespace mor::embed
