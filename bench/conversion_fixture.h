// The shared conversion fixture: one vault with a context of 5,000 thoughts
// (nested, a tenth of them answered questions, a fifth with a rationale),
// 200 references, 3 linked notebooks of 100 notes, and 2 further contexts of
// 1,000 thoughts that allow the destination; with one running conversion
// "gen" whose scope holds that material. Made once per run.
#pragma once

#include <string>

#include "core/records/destination.h"
#include "core/services/conversion/generation.h"
#include "core/services/conversion/selection.h"
#include "core/testing/temp_dir.h"
#include "core/vault/vault.h"

namespace mor::bench {

// conn-1 at https://models.example, the destination every context allows.
Destination conversion_destination();

struct ConversionFixture {
  testing::TempDir dir;
  Vault vault;
  ConversionOptions options;  // the origin with both further contexts
  std::string scope_text;
  Generation generation;
};

ConversionFixture& conversion_fixture();

}  // namespace mor::bench
