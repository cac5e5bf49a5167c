#include "shell/item_query.hpp"

#include <array>

#include "paths/paths.hpp"

namespace larkspan::ui::shell {

namespace {

constexpr int kRecentPage = 11;
constexpr int kFavouritesPage = 10;
constexpr uint8_t kRecentSort = 6;

bool is_blank(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0x85 ||
         c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

QString trim_unicode(const QString& text) {
  const std::u32string wide = text.toStdU32String();
  std::size_t begin = 0;
  std::size_t end = wide.size();
  while (begin < end && is_blank(wide[begin])) ++begin;
  while (end > begin && is_blank(wide[end - 1])) --end;
  return QString::fromStdU32String(wide.substr(begin, end - begin));
}

}  // namespace

uint8_t page_kind(int page) {
  static constexpr std::array<uint8_t, 8> kinds{0, 3, 4, 5, 255, 255, 255, 6};
  if (page < 2 || page > 9) return 255;
  return kinds[static_cast<std::size_t>(page - 2)];
}

app::ItemQuery build_item_query(const MainWindow& win, const UiState& state) {
  app::ItemQuery query;
  const int page = win.current_page();
  query.kind = page_kind(page);
  const int sort = win.sort_index();
  query.sort = sort >= 0 && sort <= 6 ? static_cast<uint8_t>(sort) : 0;
  query.text = win.search_text().toStdString();

  const int game_dir = std::max(0, win.game_dir_filter_index());
  if (static_cast<std::size_t>(game_dir) < state.game_dir_choices.size()) {
    query.game_dir = state.game_dir_choices[static_cast<std::size_t>(game_dir)];
  }
  if (page == kRecentPage) query.sort = kRecentSort;

  const int source = win.source_filter_index();
  if (source >= 1 && static_cast<std::size_t>(source - 1) < state.settings.sources.size()) {
    query.source = paths::compare_key(state.settings.sources[static_cast<std::size_t>(source - 1)].path);
  }
  query.favorites_only = win.favorites_only() || page == kFavouritesPage;
  const QString tag = trim_unicode(win.tag_filter_text());
  if (!tag.isEmpty()) query.tag = tag.toStdString();
  query.recent_only = page == kRecentPage;
  return query;
}

void send_item_query(const MainWindow& win, UiState& state, const app::CommandSender& commands, Clock::time_point now) {
  ++state.query_generation;
  app::ItemQuery query = build_item_query(win, state);
  (void)commands.send(app::command::ReloadItems{state.query_generation, std::move(query)});
  state.query_due.reset();
  state.last_query_at = now;
}

}  // namespace larkspan::ui::shell
