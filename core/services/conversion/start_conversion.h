// Recording a new conversion: the plan made again inside one write, so the
// scope stored is exactly what the plan chose; the conversion row (running,
// its scope, destination and limits), one approval row per answered question,
// and one "generation" change. The run is started by the caller afterwards.
//
// Refusals, in order: Invalid "only you can start a conversion" (before any
// lock); the write path's closing refusal; the plan's errors; Invalid "answer
// every question about other contexts first"; Invalid "this context has
// nothing to convert yet". A refusal writes nothing.
#pragma once

#include "core/services/conversion/generation_view.h"
#include "core/services/conversion/plan.h"
#include "core/vault/vault.h"

namespace mor {

inline constexpr std::string_view kFlatMethod = "ai:flat@1";
inline constexpr std::string_view kHierarchicalMethod = "ai:hierarchical@1";
inline constexpr std::string_view kPromptVersion = "convert@3";

// The new conversion as the review reads it, inside the same write.
Result<GenerationView> start_conversion(const Vault& vault, const ConnectionLimits& limits);

}  // namespace mor
