#pragma once
// Direct SQL access for assertions on the stored rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/index.hpp"

namespace larkspan::index::testing {

// The first column of every row of `sql`, as text ("NULL" for a null value).
inline std::vector<std::string> column_texts(Index& index, const std::string& sql) {
  std::vector<std::string> values;
  auto statement = index.connection().prepare(sql);
  EXPECT_TRUE(statement.ok()) << (statement.ok() ? "" : statement.error().message());
  if (!statement.ok()) return values;
  for (;;) {
    auto stepped = statement->step();
    EXPECT_TRUE(stepped.ok());
    if (!stepped.ok() || *stepped == sql::StepResult::Done) break;
    if (statement->column_is_null(0)) {
      values.emplace_back("NULL");
    } else if (auto text = statement->column_text(0); text.ok()) {
      values.emplace_back(*text);
    } else {
      values.push_back(std::to_string(*statement->column_int64(0)));
    }
  }
  return values;
}

inline std::string single_text(Index& index, const std::string& sql) {
  auto values = column_texts(index, sql);
  EXPECT_EQ(values.size(), 1u) << sql;
  return values.empty() ? std::string() : values.front();
}

inline void exec(Index& index, const char* sql) {
  auto status = index.connection().exec(sql);
  ASSERT_TRUE(status.ok()) << status.error().message();
}

}  // namespace larkspan::index::testing
