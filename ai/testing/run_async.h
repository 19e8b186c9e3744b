// Running a coroutine of the AI side to its end from a test's thread.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <optional>
#include <utility>

namespace mor::ai::testing {

template <class T>
asio::awaitable<std::optional<T>> as_optional(asio::awaitable<T> task) {
  co_return co_await std::move(task);
}

// The result types need not have a default value: the future holds an optional.
template <class T>
T run_async(const asio::any_io_executor& executor, asio::awaitable<T> task) {
  return *asio::co_spawn(executor, as_optional(std::move(task)), asio::use_future).get();
}

}  // namespace mor::ai::testing
