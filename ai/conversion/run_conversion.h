// A running conversion's background task, from its start by the gateway to
// its one finished report: cycles of step, attempts and end until the
// conversion is no longer running or a failure of its own ends it.
//
//   a cancel reason before a cycle   stop_conversion with it, finished "stopped"
//   the step fails                   stop_conversion "check_failed", the line
//                                    "conversion <id>: <error>" on stderr, finished "stopped"
//   the attempts find the row ended  finished "stopped", nothing recorded
//   the end fails                    ended, stop_conversion "record_failed", finished "stopped"
//
// A failed stop is dropped; the reports are made all the same.
#pragma once

#include <asio/awaitable.hpp>

#include "ai/gateway/gateway.h"

namespace mor::ai {

asio::awaitable<void> run_conversion(RunStart start);

// The preflight check and the run, as the gateway is given them.
ConversionSteps conversion_steps();

}  // namespace mor::ai
