// A Provider inside the test's own process, answering each `send` with the
// next reply of its script, on a RunClock: every delay is a time of that
// clock, so a fast clock plays minutes of a reply in milliseconds. Both the
// send and every item obey the wait's limits as the real clients do: a wait
// its limits end takes nothing, and the next one finds it.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/conversion/run_clock.h"
#include "ai/providers/provider.h"

namespace mor::ai::testing {

// Never comes: the reply falls silent here.
struct Silence {};

struct ScriptedItem {
  std::chrono::nanoseconds after{0};  // since the previous item, or since the stream began
  std::variant<StreamEvent, AiError, ReplyEnd, Silence> item;
};

struct ScriptedAnswer {
  std::chrono::nanoseconds after{0};  // until `send` gives its result
  std::optional<AiError> error;       // given by `send` instead of a stream
  std::vector<ScriptedItem> items;
  bool silent_send = false;  // `send` never ends by itself
};

// What one send was given.
struct SentRequest {
  ProviderRequest request;
  std::optional<std::string> key;
  uint32_t max_output_tokens = 0;
  RunClock::time_point at;
};

class ScriptedProvider final : public Provider {
 public:
  ScriptedProvider(const RunClock& clock, std::vector<ScriptedAnswer> answers, bool needs_key = false,
                   std::string id = "openai_compatible")
      : clock_(clock), answers_(std::move(answers)), needs_key_(needs_key), id_(std::move(id)) {}

  std::string_view provider_id() const override { return id_; }
  std::optional<AiError> check_destination(const Destination&) const override { return std::nullopt; }
  bool needs_key() const override { return needs_key_; }
  uint32_t assumed_context() const override { return 4096; }
  asio::awaitable<SendOutcome> send(const ProviderRequest& request, const ApiKey* key, uint32_t max_output_tokens,
                                    WaitLimits limits) const override;
  asio::awaitable<ModelsOutcome> list_models(const Destination& destination, const ApiKey* key,
                                             WaitLimits limits) const override;

  std::vector<SentRequest> sent() const;
  // When each stream was let go by its reader, by this clock.
  std::vector<RunClock::time_point> dropped() const;

 private:
  const RunClock& clock_;
  mutable std::mutex mutex_;
  mutable std::vector<ScriptedAnswer> answers_;  // guarded by mutex_, taken from the front
  mutable size_t next_ = 0;                      // guarded by mutex_
  mutable std::vector<SentRequest> sent_;        // guarded by mutex_
  mutable std::shared_ptr<std::vector<RunClock::time_point>> dropped_ =
      std::make_shared<std::vector<RunClock::time_point>>();  // guarded by mutex_
  bool needs_key_;
  std::string id_;
};

// A clock that runs `speed` times faster than the steady clock, from its making.
class FastClock final : public RunClock {
 public:
  explicit FastClock(int64_t speed = 1000) : origin_(std::chrono::steady_clock::now()), speed_(speed) {}
  time_point now() const override;
  time_point wake_at(time_point moment) const override;

 private:
  time_point origin_;
  int64_t speed_;
};

}  // namespace mor::ai::testing
