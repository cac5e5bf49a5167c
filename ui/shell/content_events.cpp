/*
 * Applies list, details, picture and duplicate events to the UI state, the window and the rows
 * model. A list answer is checked against the current query, cut down to what the page shows, and
 * then drives the selectors, the statistics, the ticks, the rows and the selection, in that order.
 * Pictures pass through the icon cache, which is borrowed briefly and given back before the rows
 * model is told, since its rows may ask for icons at once. Setting query_due to now marks the list
 * as due to be read again.
 */
#include "shell/content_events.hpp"

#include <algorithm>

#include "i18n/i18n.hpp"
#include "paths/format.hpp"
#include "paths/paths.hpp"
#include "paths/shown_name.hpp"
#include "shell/content_rows.hpp"
#include "shell/icon_cache.hpp"
#include "shell/item_details.hpp"
#include "shell/row_changes.hpp"
#include "shell/shown_image.hpp"
#include "shell/space_view.hpp"
#include "shell/ui_text.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {

namespace {

// A new list is handed to the view in at most this many blocks of removed and inserted rows.
constexpr std::size_t kRowBlocks = 32;

// Null while the window has no rows model yet, or has one of another type.
ContentRowsModel* rows_model(const MainWindow& win) { return qobject_cast<ContentRowsModel*>(win.item_rows()); }

// The part of the answer the page shows.
records::ListedItems filter_for_page(const EventContext& ctx, records::ListedItems items) {
  const int page = ctx.win.current_page();
  std::vector<std::size_t> rows;
  if (page == Page::Versions) {
    for (std::size_t row = 0; row < items.size(); ++row) {
      const records::ItemKind kind = items.kind(row);
      if (kind == records::ItemKind::Version || kind == records::ItemKind::Instance) rows.push_back(row);
    }
    return items.pick(rows);
  }
  if (page == Page::Duplicates) {
    // The keys are views into the ids held by ctx.state.duplicates, which must stay unchanged
    // while this map is in use.
    std::unordered_map<std::string_view, const records::Item*> duplicates;
    for (const records::Item& row : ctx.state.duplicates) duplicates.emplace(row.id, &row);
    records::ListedItems::Builder kept;
    for (std::size_t row = 0; row < items.size(); ++row) {
      const auto found = duplicates.find(items.id(row));
      if (found == duplicates.end()) continue;
      records::Item item = items.item(row);
      // The duplicate row's ownership replaces the item's own, while its status is added as a
      // further line: "A" and "B" become "A", line break, "B". Items without a duplicate row are
      // dropped.
      item.ownership = found->second->ownership;
      item.metadata_status += "\n" + found->second->metadata_status;
      kept.add(item);
    }
    return std::move(kept).finish();
  }
  // Only an empty search narrows this page to worlds; with a search text the whole answer falls
  // through to the return at the end.
  if (page == Page::Overview && ctx.win.search_text().isEmpty()) {
    for (std::size_t row = 0; row < items.size(); ++row) {
      if (items.kind(row) == records::ItemKind::World) rows.push_back(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
      const auto ta = items.shown_time(a);
      const auto tb = items.shown_time(b);
      // Rows without a time go last, and two of them count as equal, which keeps this a valid
      // ordering for the sort. Times 5, none, 9 come out as 9, 5, none; equal times keep the order
      // of the answer.
      if (!ta || !tb) return ta.has_value() && !tb.has_value();
      return *ta > *tb;
    });
    return items.pick(rows);
  }
  return items;
}

void update_game_dir_choices(EventContext& ctx, const std::vector<records::Item>& instances) {
  // Entry 0 has no key and stands for all game directories, so instance i sits at i + 1, matching
  // the labels built in fill_options().
  std::vector<std::optional<std::string>> keys{std::nullopt};
  for (const records::Item& instance : instances) {
    keys.push_back(instance.game_dir ? std::optional(paths::display_text(*instance.game_dir)) : std::nullopt);
  }
  UiState& state = ctx.state;
  if (keys == state.game_dir_choices) return;
  // A negative index, meaning no selection, is read as entry 0.
  const auto old_index = static_cast<std::size_t>(std::max(0, ctx.win.game_dir_filter_index()));
  const std::optional<std::string> old_key = old_index < state.game_dir_choices.size()
                                                 ? state.game_dir_choices[old_index]
                                                 : std::nullopt;
  std::size_t new_index = 0;
  if (old_key) {
    // The choice is followed by its key, not its position. With {all, /a, /b} and /b chosen,
    // losing /a moves the index from 2 to 1; losing /b falls back to 0.
    const auto found = std::find(keys.begin(), keys.end(), old_key);
    if (found != keys.end()) new_index = static_cast<std::size_t>(found - keys.begin());
  }
  ctx.win.set_game_dir_filter_index(static_cast<int>(new_index));
  // The filter changes only when the chosen directory has gone. The list just received was then
  // read for a filter that no longer applies, so another query is due.
  if (keys[new_index] != old_key) state.query_due = ctx.now;
  state.game_dir_choices = std::move(keys);
}

QString joined_pair(const std::string& a, const std::filesystem::path& path) {
  return plain_text(paths::shown_name(a) + " · " + paths::shown_name(paths::display_text(path)));
}

// The binding options must stay in step with instance_items and version_items, because
// binding_choice() uses the selector indices directly on those vectors. Both have to be stored
// before this runs.
void fill_options(EventContext& ctx) {
  MainWindow& win = ctx.win;
  QStringList game_dirs{ui_text(win, "全部游戏目录")};
  QStringList binding_dirs;
  for (const records::Item& instance : ctx.state.instance_items) {
    game_dirs << joined_pair(instance.name, instance.path);
    binding_dirs << ui_text(win, instance.ownership) + plain_text(" · " + paths::display_text(instance.path));
  }
  QStringList targets;
  for (const records::Item& version : ctx.state.version_items) targets << joined_pair(version.name, version.path);
  win.set_game_dir_filter_options(game_dirs);
  win.set_binding_game_dir_options(binding_dirs);
  win.set_binding_target_options(targets);
}

void fill_statistics(EventContext& ctx, const app::IndexStats& stats) {
  const auto n = [](uint64_t v) { return std::to_string(v); };
  const bool english = ctx.win.text_global().english();
  // The numbers are put into the sentence first, and the finished text is then translated as a
  // whole.
  const std::string counts = i18n::fill(
      "{} 个来源 / {} 个版本 / {} 个游戏目录 / {} 张存档\n{} 个资源包 / {} 个模组 / {} 个光影包 / {} 个数据包",
      {n(ctx.state.settings.sources.size()), n(stats.versions), n(stats.game_directories), n(stats.worlds),
       n(stats.resource_packs), n(stats.mods), n(stats.shader_packs), n(stats.data_packs)});
  ctx.win.set_statistics_text(plain_text(i18n::translate(counts, english)));
  const std::string size = i18n::fill("已索引世界逻辑大小：{}。包含缓存与可能的大小下限；世界和游戏目录大小不可相加。",
                                      {format::size_text(stats.world_bytes, false)});
  ctx.win.set_world_size_text(plain_text(i18n::translate(size, english)));
}

// Puts the new list into the rows model in place of the one shown: the rows of items that stay
// are reported changed, the others removed and inserted, so the view keeps its place.
void build_rows(EventContext& ctx, const records::ListedItems& items) {
  UiState& state = ctx.state;
  if (state.icons) {
    // Given back before the view hears of the rows: the rows it shows ask for their icons at once.
    if (auto cache = state.icons->try_borrow()) (*cache)->sources = items;
  }
  // A row's record is made when the view reads it, in the language and time zone of now.
  auto builder = std::make_shared<RowBuilder>(ctx.win);
  // The lambda holds its own ListedItems and a share of the builder, so the model can still make
  // rows after this function has returned.
  auto make_row = [items, builder](int row) {
    const records::ItemView item = items.view(static_cast<std::size_t>(row));
    return builder->build(item, icon_key(item));
  };
  const auto checked = [&](int row) {
    // The test for empty spares building a string for each row when nothing is ticked.
    return !state.checked_ids.empty() && state.checked_ids.contains(std::string(items.id(static_cast<std::size_t>(row))));
  };
  const int count = static_cast<int>(items.size());
  ContentRowsModel* model = rows_model(ctx.win);
  // The first list has nothing to be compared with: the model is made with all its rows and handed
  // to the window.
  if (model == nullptr) {
    auto made = std::make_unique<ContentRowsModel>(count, std::move(make_row));
    made->set_checked_flags(checked);
    ctx.win.set_item_rows(std::move(made));
    return;
  }
  // The blocks come from comparing the list on show with the new one, so state.items must still
  // hold the old list here; apply_item_list() replaces it afterwards.
  model->replace(count, std::move(make_row), row_blocks(state.items, items, kRowBlocks), checked);
}

// Shows the selected item's picture when the cache has it, else asks for it.
void show_selected_picture(EventContext& ctx, const records::Item& item, const std::string& key) {
  IconCacheCell* icons = ctx.state.icons.get();
  // There are three cases: a filled URL is shown, an empty one records a load that gave no picture
  // and is not asked for again, and no entry at all leads to a request.
  std::optional<QString> url;
  if (icons != nullptr) {
    // The borrow ends with this block, before request_icon() is handed the same cell.
    if (auto cache = icons->try_borrow()) {
      const auto found = (*cache)->images.find(key);
      if (found != (*cache)->images.end()) url = found->second;
    }
  }
  if (url && !url->isEmpty()) {
    ctx.win.set_detail_has_image(true);
    ctx.win.set_detail_image(*url);
    return;
  }
  ctx.win.set_detail_has_image(false);
  if (!url && icons != nullptr) request_icon(*icons, plain_text(item.id), plain_text(key));
}

void keep_selection(EventContext& ctx, const records::ListedItems& items) {
  UiState& state = ctx.state;
  const std::string target = ctx.win.target_item_id().toStdString();
  const std::optional<std::size_t> row = items.row_of(target);
  // A target that is not in the filtered list is deselected, even if the index still has it; an
  // empty target has nothing to clear.
  if (!row) {
    if (!target.empty()) {
      ctx.win.set_target_item_id(QString());
      state.selected_item.reset();
    }
    return;
  }
  // The item's row in the new list: the row menu keys find it wherever a new order has put it.
  ctx.win.set_selected_row(static_cast<int>(*row));
  const records::Item found = items.item(*row);
  // This is a reference to the stored selection, so both comparisons must be finished before
  // state.selected_item is overwritten below.
  const std::optional<records::Item>& old = state.selected_item;
  const bool annotations_differ = !old || old->id != found.id || old->favorite != found.favorite ||
                                  old->tags != found.tags;
  const std::string key = icon_key(found);
  const bool key_differs = !old || icon_key(*old) != key;
  state.selected_item = found;
  fill_item_details(ctx.win, state, found);
  if (key_differs) show_selected_picture(ctx, found, key);
  // The favourite box and the tags field are rewritten only when the item or its stored values
  // differ. If the tags are stored as "a" and the user has typed "a, b" without saving, a refresh
  // that still says "a" leaves the typing alone.
  if (annotations_differ) {
    ctx.win.set_detail_favorite(found.favorite);
    ctx.win.set_detail_tags_text(plain_text(join_tags(found.tags)));
  }
}

}  // namespace

void apply_item_list(EventContext& ctx, app::event::ItemList event) {
  UiState& state = ctx.state;
  // Answers to an earlier query are dropped: with the state at generation 5, a list of generation
  // 4 would bring back a filter or search already replaced.
  if (event.generation != state.query_generation) return;
  records::ListedItems items = filter_for_page(ctx, std::move(event.items));
  // Reads the instances before the next statement moves them out of the event.
  update_game_dir_choices(ctx, event.instance_items);
  state.instance_items = std::move(event.instance_items);
  state.version_items = std::move(event.version_items);
  show_space_page(ctx.win, state);
  fill_options(ctx);
  fill_statistics(ctx, event.stats);

  if (!state.checked_ids.empty()) {
    // These are views into the ids of items, so items may not be moved away before the ticks have
    // been checked.
    std::unordered_set<std::string_view> listed;
    listed.reserve(items.size());
    for (std::size_t row = 0; row < items.size(); ++row) listed.insert(items.id(row));
    // Ticks survive only for rows of the filtered list, so the count shown never includes an item
    // this page leaves out.
    std::erase_if(state.checked_ids, [&](const std::string& id) { return !listed.contains(id); });
  }
  ctx.win.set_checked_count(static_cast<int>(state.checked_ids.size()));

  build_rows(ctx, items);
  // Runs after the rows have been replaced, because the selected row it sets is a position in the
  // new list.
  keep_selection(ctx, items);
  // The list shown before is let go here: the new one is the only one held.
  state.items = std::move(items);
}

void apply_item_details(EventContext& ctx, app::event::ItemDetails event) {
  if (!event.item) return;
  UiState& state = ctx.state;
  const records::Item& item = *event.item;
  // The user may have chosen another item while this one was being read; its details are then
  // ignored.
  if (plain_text(item.id) != ctx.win.target_item_id()) return;
  // A different icon key means the details are out of step with the selected record. Nothing is
  // shown from them; the list is read again, and keep_selection() then updates the record and its
  // picture together.
  if (state.selected_item && icon_key(*state.selected_item) != icon_key(item)) {
    state.query_due = ctx.now;
    return;
  }
  // The favourite box and the tags field were emptied when this item was chosen without being in the
  // list; they take its stored values now. For the item already shown they keep what the user typed.
  const bool newly_known = !state.selected_item || state.selected_item->id != item.id;
  state.selected_item = item;
  fill_item_details(ctx.win, state, item);
  if (newly_known) {
    ctx.win.set_detail_favorite(item.favorite);
    ctx.win.set_detail_tags_text(plain_text(join_tags(item.tags)));
  }
  // Details without a preview hide the picture, so that of an earlier item does not stay.
  ctx.win.set_detail_has_image(event.preview.has_value());
  if (event.preview) {
    ctx.win.set_detail_image(ctx.win.images()->put(QStringLiteral("detail"), shown_image(*event.preview)));
  }
}

void apply_image_loaded(EventContext& ctx, app::event::ImageLoaded event) {
  UiState& state = ctx.state;
  if (!state.icons) return;
  const std::string& key = event.icon_key;
  // Stays empty when the event brings no image. It is stored in the cache even so, as the mark of
  // a failed load that forget_failed_icons() later removes.
  QString url;
  std::vector<RecentIcon> evicted;
  {
    auto cache = state.icons->try_borrow();
    if (!cache) return;
    IconCache& icons = **cache;
    if (event.image) {
      url = ctx.win.images()->put(icon_image_name(key), shown_image(*event.image));
    }
    icons.images.insert_or_assign(key, url);
    icons.requested.erase(key);
    // An earlier entry for the key is taken out before the new one goes to the back, so each key
    // is queued once and the front is the one loaded longest ago.
    std::erase_if(icons.recent_keys, [&](const RecentIcon& recent) { return recent.key == key; });
    icons.recent_keys.push_back(RecentIcon{key, event.item_id});
    while (icons.recent_keys.size() > kRecentIcons) {
      // The entry is moved into evicted first, because its key is still needed to drop the URL and
      // the stored image here, and its item id to tell the rows below.
      evicted.push_back(std::move(icons.recent_keys.front()));
      icons.recent_keys.pop_front();
      icons.images.erase(evicted.back().key);
      ctx.win.images()->remove(icon_image_name(evicted.back().key));
    }
  }
  // The cache is given back before the rows hear of it: a row whose picture went asks for it again.
  if (ContentRowsModel* model = rows_model(ctx.win)) {
    // Looks rows up in state.items, the list the model is showing. An item no longer listed gives
    // no row.
    const auto row_of = [&](const std::string& item_id) -> std::optional<int> {
      const std::optional<std::size_t> row = state.items.row_of(item_id);
      return row ? std::optional(static_cast<int>(*row)) : std::nullopt;
    };
    for (const RecentIcon& gone : evicted) model->set_icon(plain_text(gone.key), QString(), row_of(gone.item_id));
    model->set_icon(plain_text(key), url, row_of(event.item_id));
  }

  const std::optional<records::Item>& selected = state.selected_item;
  // The key is compared as well as the id, so a picture asked for under an earlier key of the
  // selected item does not replace its present one.
  if (plain_text(event.item_id) == ctx.win.target_item_id() && selected && icon_key(*selected) == key) {
    ctx.win.set_detail_has_image(!url.isEmpty());
    if (!url.isEmpty()) ctx.win.set_detail_image(url);
  }
}

void apply_duplicate_result(EventContext& ctx, app::event::DuplicateResult event) {
  ctx.state.duplicates = std::move(event.rows);
  ctx.state.last_duplicate_notice = event.report;
  ctx.win.set_duplicate_notice(ui_text(ctx.win, event.report));
  // The duplicate rows take effect only when a list passes through filter_for_page(), so a new
  // query is needed to show them.
  ctx.state.query_due = ctx.now;
}

void forget_failed_icons(EventContext& ctx) {
  if (!ctx.state.icons) return;
  auto cache = ctx.state.icons->try_borrow();
  if (!cache) return;
  // Only the marks of failed loads go; loaded pictures stay. Nothing is requested here, but a
  // later look-up finds no entry and can ask again.
  std::erase_if((*cache)->images, [](const auto& entry) { return entry.second.isEmpty(); });
}

void send_icon_backlog(UiState& state) {
  if (!state.icons) return;
  auto cache = state.icons->try_borrow();
  if (!cache || (*cache)->requests == nullptr) return;
  IconCache& icons = **cache;
  while (!icons.backlog.empty()) {
    // A missing sender is treated like a closed channel, so the backlog is still emptied.
    const auto failed = *icons.requests ? (**icons.requests).try_send(icons.backlog.front())
                                        : std::optional(platform::TrySendError::Closed);
    // The front request stays queued and keeps its turn for the next call.
    if (failed == platform::TrySendError::Full) return;
    // No answer can come for this key, so its pending mark is lifted. After a successful send the
    // mark stays until apply_image_loaded() clears it.
    if (failed == platform::TrySendError::Closed) icons.requested.erase(icons.backlog.front().icon_key);
    icons.backlog.pop_front();
  }
}

}  // namespace larkspan::ui::shell
