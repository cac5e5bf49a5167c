#pragma once
// Waiting for a started program in a test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

namespace larkspan::testing {

// Polls a started program (anything with try_wait) until it ends, at most five seconds; returns its
// exit code, or nothing after recording the failure.
template <class Process>
std::optional<uint32_t> wait_for_exit(Process& process) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    auto state = process.try_wait();
    if (!state.ok()) {
      ADD_FAILURE() << state.error().chain();
      return std::nullopt;
    }
    if (*state) return *state;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "process did not end in time";
  return std::nullopt;
}

}  // namespace larkspan::testing
