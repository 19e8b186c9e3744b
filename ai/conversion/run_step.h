// The vault work of one cycle of a conversion's run, each a short write of
// its own that holds the writer lock only while it runs: the step, which
// checks the conversion and records the next request (reusing the reply of
// an identical one already complete), and the end, which records how the
// request ended and moves the conversion on.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "ai/conversion/request_attempts.h"
#include "core/services/conversion/generation.h"
#include "core/vault/vault.h"

namespace mor::ai {

inline constexpr uint64_t kMostReusedPerStep = 100'000;
inline constexpr std::string_view kTooManySteps = "a conversion took too many steps";

// The conversion is no longer running, or was just ended by the step.
struct StepFinished {
  ConversionStatus status = ConversionStatus::Stopped;
};

using StepOutcome = std::variant<StepFinished, PreparedRequest>;

// Any error rolls the whole step back, reused requests included.
Result<StepOutcome> take_step(const Vault& vault, std::string_view generation_id, const Destination& destination);

// The conversion's status after the end. Written as the assistant that
// answered: "<provider>/<model>", the reported model else the requested one;
// as the user when that is no valid identity.
Result<ConversionStatus> record_end(const Vault& vault, const PreparedRequest& request, const AttemptsResult& result,
                                    const OutcomeRecord& record);

}  // namespace mor::ai
