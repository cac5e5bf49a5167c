#pragma once
// The shared folder of real Minecraft files that tests read in place (never copied into the repository).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace larkspan::testing {

// The testdata folder, or an empty path when it is not there.
inline std::filesystem::path testdata_dir() {
  const char* env = std::getenv("LARKSPAN_TESTDATA");
  std::filesystem::path dir = env != nullptr ? std::filesystem::path(env) : std::filesystem::path("../shared/testdata");
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec) ? std::filesystem::canonical(dir, ec) : std::filesystem::path();
}

}  // namespace larkspan::testing

// Skips the current test with a clear message when the shared testdata folder (or a file in it) is absent.
#define LARKSPAN_REQUIRE_TESTDATA(relative, var)                                      \
  const std::filesystem::path var = ::larkspan::testing::testdata_dir() / (relative); \
  if (::larkspan::testing::testdata_dir().empty() || !std::filesystem::exists(var)) { \
    GTEST_SKIP() << "shared testdata not available: " << (relative);                  \
  }
