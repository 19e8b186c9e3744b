// Where an AI request goes: the record lives in core/records so that the
// vault's conversion checks can name it; the AI side uses it under its own names.
#pragma once

#include "core/records/destination.h"

namespace mor::ai {

using mor::Destination;
using mor::destination_reach;
using mor::is_unencrypted_local_network;

}  // namespace mor::ai
