#pragma once
// What a result says, as one text a test can compare: its error's own message or its whole chain of
// causes, and a fixed text when it holds no error.

#include <string>

#include "records/error.hpp"

namespace larkspan::testing {

// The error's own message, or "<ok>".
template <class T>
std::string error_text(const Result<T>& result) {
  return result.ok() ? std::string("<ok>") : result.error().message();
}

// The message followed by each cause ("a: b: c"), or "ok".
template <class T>
std::string message_of(const Result<T>& result) {
  return result.ok() ? std::string("ok") : result.error().chain();
}

}  // namespace larkspan::testing
