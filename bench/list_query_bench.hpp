#pragma once
// The list query's own time, as the controller runs it for the window, and the share of the
// search-to-rows figure it accounts for:
//   list_query_ms=         median of five runs of the index's list query for the search "9" over the
//                          bench's index, built as the window builds it on its first page, into the
//                          compact list the controller sends
//   list_query_all_ms=     the same for the empty search: every one of the 100,000 rows
//   bare_sql_all_ms=       stepping that query's statement alone (rows in the table's order, as the
//                          list reads them before sorting), reading nothing
//   search_to_rows_ratio=  search_to_rows_ms / list_query_ms (only when the window was measured)
// Included by ui_bench.cpp.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/list_query.hpp"
#include "index/index.hpp"
#include "index/item_query.hpp"
#include "index/split_list_read.hpp"
#include "shell/item_query.hpp"

namespace list_query_bench {

// Median of five runs of `run`, in milliseconds; -1 when a run fails.
template <class Run>
double median_ms(Run run) {
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!run()) return -1;
    runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// False when a figure could not be measured.
inline bool run(const std::filesystem::path& index_path, double search_to_rows_ms) {
  using namespace larkspan;
  auto index = index::open(index_path);
  if (!index.ok()) {
    std::fprintf(stderr, "ui_bench: %s\n", index.error().chain().c_str());
    return false;
  }
  // The window's query for the typed search, turned into the index's form as the controller does.
  ui::MainWindow win;
  win.set_search_text(QStringLiteral("9"));
  const index::ItemQuery typed = app::index_query(ui::shell::build_item_query(win, ui::shell::UiState{}));
  win.set_search_text(QString());
  const index::ItemQuery all = app::index_query(ui::shell::build_item_query(win, ui::shell::UiState{}));
  const auto listed = [&](const index::ItemQuery& query) {
    return [&index, &query] { return index::read_listed_items(index.value(), query).ok(); };
  };
  const double typed_ms = median_ms(listed(typed));
  std::printf("list_query_ms=%.0f\n", typed_ms);
  std::printf("list_query_all_ms=%.0f\n", median_ms(listed(all)));
  std::printf("bare_sql_all_ms=%.0f\n", median_ms([&] {
                auto statement = index::prepare_list_query(index.value(), all, index::ListOrder::TableOrder);
                if (!statement.ok()) return false;
                for (;;) {
                  auto stepped = statement.value().step();
                  if (!stepped.ok()) return false;
                  if (stepped.value() == index::sql::StepResult::Done) return true;
                }
              }));
  if (search_to_rows_ms > 0) std::printf("search_to_rows_ratio=%.2f\n", search_to_rows_ms / typed_ms);
  return true;
}

}  // namespace list_query_bench
