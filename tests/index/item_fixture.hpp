/*
 * Gives each test plain records whose ids follow from kind and path, and an index opened on a new
 * file, so that a test stores items and then calls the index functions directly.
 */
#pragma once
// Small items and an index in a temporary directory, built at test time.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "index/index.hpp"
#include "paths/paths.hpp"
#include "records/item.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::index::testing {

inline records::Item make_item(records::ItemKind kind, const std::filesystem::path& path, std::string name = "") {
  records::Item item;
  item.kind = kind;
  item.path = path;
  // Tests spell these ids out: a world at /mc/saves/a has the id "world:/mc/saves/a".
  item.id = std::string(records::item_kind_index_text(kind)) + ":" + paths::compare_key(path);
  item.source = "/mc";
  item.root = "/mc";
  item.folder = path.filename().string();
  item.name = name.empty() ? item.folder : std::move(name);
  item.ownership = "未识别实例";
  return item;
}

inline records::Item world(const std::filesystem::path& path, std::string name = "") {
  return make_item(records::ItemKind::World, path, std::move(name));
}

// Names of the listed items, in order.
inline std::vector<std::string> names(const std::vector<records::Item>& items) {
  std::vector<std::string> result;
  for (const auto& item : items) result.push_back(item.name);
  return result;
}

// An index file in a fresh temporary directory.
class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open(path());
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    index_.emplace(std::move(*opened));
  }
  std::filesystem::path path() const { return dir_.path() / "index.db"; }
  // Valid only once SetUp has filled the optional.
  Index& index() { return *index_; }

  // A failed ASSERT leaves only this function; the calling test runs on, though marked as failed.
  void store(const std::vector<records::Item>& items, int64_t generation = 1) {
    auto status = store_items_for_test(items, generation);
    ASSERT_TRUE(status.ok()) << status.error().message();
  }

 private:
  Status store_items_for_test(const std::vector<records::Item>& items, int64_t generation);
  // Members are destroyed in reverse order, so index_ goes before the directory that holds its
  // file.
  larkspan::testing::TempDir dir_;
  std::optional<Index> index_;
};

}  // namespace larkspan::index::testing
