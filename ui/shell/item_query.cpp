/*
 * Turns the window's page and selectors, with the game folders and sources held in the state, into
 * the query for the content list. send_item_query builds that query, keeps a copy in the state and
 * sends it under a new generation number. The sort selector's number is passed on by a plain cast,
 * which the static_asserts below make valid.
 */
#include "shell/item_query.hpp"

#include "index/item_query.hpp"
#include "paths/paths.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {

namespace {

bool is_blank(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The window's sort orders are the index's.
static_assert(SortOrder::Name == static_cast<int>(index::ItemSort::Name));
static_assert(SortOrder::SizeDescending == static_cast<int>(index::ItemSort::SizeDescending));
static_assert(SortOrder::SizeAscending == static_cast<int>(index::ItemSort::SizeAscending));
static_assert(SortOrder::TimeDescending == static_cast<int>(index::ItemSort::TimeDescending));
static_assert(SortOrder::TimeAscending == static_cast<int>(index::ItemSort::TimeAscending));
static_assert(SortOrder::Ownership == static_cast<int>(index::ItemSort::Ownership));
static_assert(SortOrder::RecentlyOpened == static_cast<int>(index::ItemSort::RecentlyOpened));

}  // namespace

QString trim_unicode(const QString& text) {
  // Works on whole code points, so a cut cannot fall inside a surrogate pair. For text of white
  // space alone begin meets end and the result is empty.
  const std::u32string wide = text.toStdU32String();
  std::size_t begin = 0;
  std::size_t end = wide.size();
  while (begin < end && is_blank(wide[begin])) ++begin;
  while (end > begin && is_blank(wide[end - 1])) --end;
  return QString::fromStdU32String(wide.substr(begin, end - begin));
}

uint8_t page_kind(int page) {
  const auto kind = [](records::ItemKind k) { return static_cast<uint8_t>(k); };
  switch (page) {
    case Page::Worlds: return kind(records::ItemKind::World);
    case Page::ResourcePacks: return kind(records::ItemKind::ResourcePack);
    case Page::Mods: return kind(records::ItemKind::Mod);
    case Page::ShaderPacks: return kind(records::ItemKind::ShaderPack);
    case Page::DataPacks: return kind(records::ItemKind::DataPack);
    // Recent and Favorites come here too: they list every kind and are narrowed by flags in
    // build_item_query.
    default: return index::kAllKinds;
  }
}

app::ItemQuery build_item_query(const MainWindow& win, const UiState& state) {
  app::ItemQuery query;
  const int page = win.current_page();
  query.kind = page_kind(page);
  const int sort = win.sort_index();
  query.sort = sort >= SortOrder::Name && sort <= SortOrder::RecentlyOpened ? static_cast<uint8_t>(sort) : 0;
  query.text = win.search_text().toStdString();

  // A negative index counts as entry 0; an index past the choices leaves query.game_dir as it was
  // made.
  const int game_dir = std::max(0, win.game_dir_filter_index());
  if (static_cast<std::size_t>(game_dir) < state.game_dir_choices.size()) {
    query.game_dir = state.game_dir_choices[static_cast<std::size_t>(game_dir)];
  }
  // Has to follow the selector's assignment above, since this page overrides the chosen order.
  if (page == Page::Recent) query.sort = SortOrder::RecentlyOpened;

  // Selector entries run one ahead of settings.sources: index 3 takes sources[2], while 0 or a
  // negative index sets no source.
  const int source = win.source_filter_index();
  if (source >= 1 && static_cast<std::size_t>(source - 1) < state.settings.sources.size()) {
    query.source = paths::compare_key(state.settings.sources[static_cast<std::size_t>(source - 1)].path);
  }
  query.favorites_only = win.favorites_only() || page == Page::Favorites;
  const QString tag = trim_unicode(win.tag_filter_text());
  if (!tag.isEmpty()) query.tag = tag.toStdString();
  query.recent_only = page == Page::Recent;
  return query;
}

app::ItemQuery opening_item_query() {
  app::ItemQuery query;
  query.kind = page_kind(Page::Worlds);
  query.sort = SortOrder::Name;
  return query;
}

void send_item_query(const MainWindow& win, UiState& state, const app::CommandSender& commands, Clock::time_point now) {
  // Raised before the send, so the command carries the new number: after 4 the query goes out as
  // 5.
  ++state.query_generation;
  app::ItemQuery query = build_item_query(win, state);
  // Copied here because the command below takes the query by move.
  state.last_query = query;
  (void)commands.send(app::command::ReloadItems{state.query_generation, std::move(query)});
  state.query_due.reset();
  state.last_query_at = now;
}

}  // namespace larkspan::ui::shell
