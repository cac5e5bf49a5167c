#pragma once
// A data folder's index whose settings hold one Minecraft root, as a user who added it earlier left it.

#include <gtest/gtest.h>

#include <filesystem>

#include "index/index.hpp"
#include "index/settings_row.hpp"
#include "records/settings.hpp"

namespace larkspan::ui::test {

inline ::testing::AssertionResult write_index_with_root(const std::filesystem::path& index_path,
                                                        const std::filesystem::path& root) {
  auto index = index::open(index_path);
  if (!index.ok()) return ::testing::AssertionFailure() << index.error().chain();
  records::Settings settings;
  settings.sources.push_back(records::Source{root, records::SourceKind::Root, {}});
  Status saved = index::save_settings(index.value(), settings);
  if (!saved.ok()) return ::testing::AssertionFailure() << saved.error().chain();
  return ::testing::AssertionSuccess();
}

}  // namespace larkspan::ui::test
