#pragma once
// The list query's own time, as the controller runs it for a typed search, and the share of the
// search-to-rows figure it accounts for:
//   list_query_ms=         median of five runs of the index's list query for the search "9" over the
//                          bench's index, built as the window builds it on its first page
//   search_to_rows_ratio=  search_to_rows_ms / list_query_ms
// Included by ui_bench.cpp after content_bench.hpp.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/list_query.hpp"
#include "index/index.hpp"
#include "index/item_query.hpp"
#include "shell/item_query.hpp"

namespace list_query_bench {

inline void run(const std::filesystem::path& index_path, double search_to_rows_ms) {
  using namespace larkspan;
  auto index = index::open(index_path);
  if (!index.ok()) {
    std::fprintf(stderr, "ui_bench: %s\n", index.error().chain().c_str());
    return;
  }
  // The window's query for the typed search, turned into the index's form as the controller does.
  ui::MainWindow win;
  win.set_search_text(QStringLiteral("9"));
  const app::ItemQuery asked = ui::shell::build_item_query(win, ui::shell::UiState{});
  const index::ItemQuery query = app::index_query(asked);
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    auto items = index::query_items(index.value(), query);
    runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!items.ok()) return;
  }
  std::sort(runs.begin(), runs.end());
  const double median = runs[runs.size() / 2];
  std::printf("list_query_ms=%.0f\n", median);
  std::printf("search_to_rows_ratio=%.2f\n", search_to_rows_ms / median);
}

}  // namespace list_query_bench
