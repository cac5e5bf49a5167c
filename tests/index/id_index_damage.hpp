#pragma once
// Damage to the unique index of the items' ids that the start-up check of the pages passes: its root
// page made an empty leaf, well-formed, so that every entry is lost while the table keeps its rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "index/index.hpp"
#include "index/sql_helpers.hpp"

namespace larkspan::index::testing {

// Empties the root page of the ids' index of the file at `path`, after its log is written back into the
// file. The index must fit its root page (the few hundred rows of a test do), which is checked.
inline void empty_id_index_root(const std::filesystem::path& path) {
  std::int64_t root = 0;
  std::int64_t page_size = 0;
  {
    Result<Index> index = open(path);
    ASSERT_TRUE(index.ok()) << index.error().chain();
    root = std::stoll(single_text(*index, "SELECT rootpage FROM sqlite_schema WHERE name='sqlite_autoindex_items_1'"));
    page_size = std::stoll(single_text(*index, "PRAGMA page_size"));
    exec(*index, "PRAGMA wal_checkpoint(TRUNCATE)");
  }
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  const auto offset = static_cast<std::streamoff>((root - 1) * page_size);
  char type = 0;
  file.seekg(offset);
  file.read(&type, 1);
  ASSERT_EQ(type, '\x0A') << "the ids' index is more than its root page";
  // An index leaf without cells: type 0x0A, no free block, no cell, its content area starting at the
  // page's end (65,536 is written as 0).
  std::string empty_leaf(static_cast<std::size_t>(page_size), '\0');
  empty_leaf[0] = '\x0A';
  empty_leaf[5] = static_cast<char>((page_size >> 8) & 0xFF);
  empty_leaf[6] = static_cast<char>(page_size & 0xFF);
  file.seekp(offset);
  file.write(empty_leaf.data(), static_cast<std::streamsize>(empty_leaf.size()));
  file.flush();
  ASSERT_TRUE(file.good());
}

}  // namespace larkspan::index::testing
