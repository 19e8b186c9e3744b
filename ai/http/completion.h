// Turning an Asio completion handler into a plain callback that may be run
// from a strand: the callback hands the result to the handler's own
// executor, and keeps that executor's work counted until it has.
#pragma once

#include <asio/associated_executor.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>

#include <functional>
#include <utility>

namespace mor::ai {

template <class Outcome, class Handler>
std::move_only_function<void(Outcome)> completion_of(Handler handler) {
  auto executor = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
  return [handler = std::move(handler), executor = std::move(executor)](Outcome outcome) mutable {
    asio::post(executor, [handler = std::move(handler), outcome = std::move(outcome)]() mutable {
      std::move(handler)(std::move(outcome));
    });
  };
}

}  // namespace mor::ai
