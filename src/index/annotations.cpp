/*
 * Keeps the favorite flag, tags and last opened time of index items in one annotations row per
 * item id, with the tags repeated as rows of annotation_tags. Setting marks, and carrying them
 * along when a path changes, each run in one transaction so that both tables change together.
 * Because an id is built from the item's kind and path, a moved item gets a new id and its marks
 * must be rewritten under it. Carrying finds the items through the index, so it has to run while
 * they are still listed under their old paths.
 */
#include "index/annotations.hpp"

#include <optional>
#include <unordered_set>

#include "index/item_query.hpp"
#include "index/item_store.hpp"
#include "index/text_fold.hpp"
#include "paths/clock.hpp"
#include "paths/paths.hpp"
#include "records/json_writer.hpp"

namespace larkspan::index {

namespace {

// On an existing row this leaves last_opened_ms alone, so editing the favorite or tags keeps the
// time the item was opened.
constexpr std::string_view kSet =
    "INSERT INTO annotations(item_id,favorite,tags_json,search) VALUES(?1,?2,?3,?4)\n"
    "             ON CONFLICT(item_id) DO UPDATE SET favorite=excluded.favorite,tags_json=excluded.tags_json,"
    "search=excluded.search";
// The counterpart of kSet: on an existing row only the time changes, and favorite, tags and search
// text stay.
constexpr std::string_view kOpened =
    "INSERT INTO annotations(item_id,last_opened_ms) VALUES(?1,?2)\n"
    "             ON CONFLICT(item_id) DO UPDATE SET last_opened_ms=excluded.last_opened_ms";
constexpr std::string_view kReadOne = "SELECT favorite,tags_json,last_opened_ms FROM annotations WHERE item_id=?1";
constexpr std::string_view kWriteAll =
    "INSERT INTO annotations(item_id,favorite,tags_json,search,last_opened_ms) VALUES(?1,?2,?3,?4,?5) "
    "ON CONFLICT(item_id) DO UPDATE SET favorite=excluded.favorite,tags_json=excluded.tags_json,"
    "search=excluded.search,last_opened_ms=excluded.last_opened_ms";
constexpr std::string_view kClearTags = "DELETE FROM annotation_tags WHERE item_id=?1";
constexpr std::string_view kAddTag = "INSERT INTO annotation_tags(item_id,tag,tag_key) VALUES(?1,?2,?3)";
constexpr std::string_view kDropRow = "DELETE FROM annotations WHERE item_id=?1";

constexpr std::string_view kTagLimitMessage = "标签最多 64 个，每个标签最多 128 个字符";

// This JSON form is the one read_marks reads the tags back from; the tag rows are written but not
// read here.
std::string tags_json(const std::vector<std::string>& tags) {
  records::JsonWriter writer;
  writer.begin_array();
  for (const std::string& tag : tags) writer.string(tag);
  writer.end_array();
  return writer.take();
}

// Tags "Red" and "Big Base" give "red big base".
std::string tag_search_text(const std::vector<std::string>& tags) {
  std::string joined;
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += tags[i];
  }
  return lower_case(joined);
}

Status run_with_id(sql::Connection& connection, std::string_view sql, std::string_view id) {
  auto statement = connection.cached(sql);
  if (!statement) return statement.error();
  if (auto status = statement->bind_text(1, id); !status) return status;
  return statement->run();
}

// Clears the id's tag rows and adds one per tag, in order.
Status rewrite_tag_rows(sql::Connection& connection, std::string_view id, const std::vector<std::string>& tags) {
  if (auto status = run_with_id(connection, kClearTags, id); !status) return status;
  auto add = connection.cached(kAddTag);
  if (!add) return add.error();
  for (const std::string& tag : tags) {
    // One cached statement serves all tags, so it is reset before each new binding. The first
    // failing step skips the rest and ends the loop with its status.
    Status status = add->reset();
    if (status) status = add->bind_text(1, id);
    if (status) status = add->bind_text(2, tag);
    // The key uses the same folding by which normalise_tags and merge drop duplicates, so one
    // item's tags have distinct keys.
    if (status) status = add->bind_text(3, lower_case(tag));
    if (status) status = add->run();
    if (!status) return status;
  }
  return {};
}

struct Marks {
  bool favorite = false;
  std::vector<std::string> tags;
  std::optional<int64_t> last_opened_ms;
};

// An id without a row is a success holding an empty optional; a failed query or unreadable tags
// JSON is an error.
Result<std::optional<Marks>> read_marks(sql::Connection& connection, std::string_view id) {
  auto statement = connection.cached(kReadOne);
  if (!statement) return statement.error();
  if (auto status = statement->bind_text(1, id); !status) return status.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  if (*stepped == sql::StepResult::Done) return std::optional<Marks>();
  Marks marks;
  auto favorite = statement->column_int64(0);
  if (!favorite) return favorite.error();
  auto json = statement->column_text(1);
  if (!json) return json.error();
  auto tags = read_tags_json(*json);
  if (!tags) return tags.error();
  auto last_opened = statement->column_optional_int64(2);
  if (!last_opened) return last_opened.error();
  marks.favorite = *favorite != 0;
  marks.tags = std::move(*tags);
  marks.last_opened_ms = *last_opened;
  return std::optional<Marks>(std::move(marks));
}

// The moved item's marks first; the target's favorite, its tags not yet present and the later time join.
Marks merge(const Marks& moved, const std::optional<Marks>& target) {
  // Moved tags "Red" opened at 100 and target tags "red", "Stone" opened at 250 give "Red",
  // "Stone" and 250: the moved spelling wins because it is added first.
  Marks merged;
  merged.favorite = moved.favorite;
  merged.last_opened_ms = moved.last_opened_ms;
  std::unordered_set<std::string> keys;
  auto add = [&](const std::string& tag) {
    if (keys.insert(lower_case(tag)).second) merged.tags.push_back(tag);
  };
  for (const std::string& tag : moved.tags) add(tag);
  if (target) {
    merged.favorite = merged.favorite || target->favorite;
    for (const std::string& tag : target->tags) add(tag);
    // A time on only one side is kept, and the result stays empty when neither side has one.
    if (target->last_opened_ms && (!merged.last_opened_ms || *target->last_opened_ms > *merged.last_opened_ms)) {
      merged.last_opened_ms = target->last_opened_ms;
    }
  }
  return merged;
}

// Opens no transaction of its own; the caller must hold one, or a failure between the row and its
// tag rows would leave them disagreeing.
Status write_marks(sql::Connection& connection, std::string_view id, const Marks& marks) {
  auto statement = connection.cached(kWriteAll);
  if (!statement) return statement.error();
  Status status = statement->bind_text(1, id);
  if (status) status = statement->bind_int64(2, marks.favorite ? 1 : 0);
  if (status) status = statement->bind_text(3, tags_json(marks.tags));
  if (status) status = statement->bind_text(4, tag_search_text(marks.tags));
  if (status) status = statement->bind_optional_int64(5, marks.last_opened_ms);
  if (status) status = statement->run();
  if (!status) return status;
  return rewrite_tag_rows(connection, id, marks.tags);
}

// The path's components, without the empty one a trailing separator leaves.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  // On Linux "/a/b/" iterates as "/", "a", "b" and an empty part; dropping the last gives 3, the
  // same count as "/a/b".
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// The item's path under the new location: as many leading components as the old path has are replaced by
// the new path, so every item below keeps its own place (and so its own id).
std::filesystem::path carried_path(const std::filesystem::path& item_path, size_t old_component_count,
                                   const std::filesystem::path& new_path) {
  // With old path "/s/a" (3 components) and new path "/s/c", the item "/s/a/b/w" becomes
  // "/s/c/b/w". Leading components are skipped by count and not compared, so the caller must
  // already know that the item lies below the old path.
  std::filesystem::path result = new_path;
  const auto parts = components(item_path);
  for (size_t i = old_component_count; i < parts.size(); ++i) result /= parts[i];
  return result;
}

}  // namespace

std::vector<std::string> normalise_tags(const std::vector<std::string>& tags) {
  // The first spelling and the given order are kept: " Red ", "red" and a blank tag leave just
  // "Red".
  std::vector<std::string> kept;
  std::unordered_set<std::string> keys;
  for (const std::string& given : tags) {
    const std::string_view trimmed = trim_white_space(given);
    if (trimmed.empty()) continue;
    if (keys.insert(lower_case(trimmed)).second) kept.emplace_back(trimmed);
  }
  return kept;
}

Status set_annotations(Index& index, std::string_view id, bool favorite, const std::vector<std::string>& tags) {
  if (auto exists = item_exists(index, id); !exists) return exists;
  const std::vector<std::string> kept = normalise_tags(tags);
  // The limits apply after normalising, so blanks and duplicates do not count, and before the
  // transaction, so a refused list changes nothing.
  if (kept.size() > kMaxTags) return Error(std::string(kTagLimitMessage));
  for (const std::string& tag : kept) {
    if (scalar_count(tag) > kMaxTagLength) return Error(std::string(kTagLimitMessage));
  }

  sql::Connection& connection = index.connection();
  auto transaction = sql::Transaction::begin(connection, "BEGIN DEFERRED");
  if (!transaction) return transaction.error();
  auto set = connection.cached(kSet);
  if (!set) return set.error();
  Status status = set->bind_text(1, id);
  if (status) status = set->bind_int64(2, favorite ? 1 : 0);
  if (status) status = set->bind_text(3, tags_json(kept));
  if (status) status = set->bind_text(4, tag_search_text(kept));
  if (status) status = set->run();
  if (status) status = rewrite_tag_rows(connection, id, kept);
  if (!status) return status;  // the guard rolls back
  return transaction->commit();
}

Status mark_opened(Index& index, std::string_view id) {
  // The statement below inserts a row when none exists, so the id is checked first to avoid marks
  // for an item the index does not know.
  if (auto exists = item_exists(index, id); !exists) return exists;
  const int64_t now = clock::now_ms();
  auto statement = index.connection().cached(kOpened);
  if (!statement) return statement.error();
  Status status = statement->bind_text(1, id);
  if (status) status = statement->bind_int64(2, now);
  if (status) status = statement->run();
  return status;
}

Status carry_annotations(Index& index, const std::filesystem::path& old_path, const std::filesystem::path& new_path) {
  // The query covers all kinds, since a moved folder may hold items of several. Its result is
  // complete before the first write, so the loop works on the marks as they were beforehand.
  ItemQuery everything;
  everything.sort = ItemSort::Name;
  everything.kind = kAllKinds;
  auto items = query_items(index, everything);
  if (!items) return items.error();

  const std::string old_key = paths::compare_key(old_path);
  const size_t old_component_count = components(old_path).size();

  sql::Connection& connection = index.connection();
  auto transaction = sql::Transaction::begin(connection, "BEGIN DEFERRED");
  if (!transaction) return transaction.error();
  for (const records::Item& item : *items) {
    const std::string key = paths::compare_key(item.path);
    const bool at_old_path = key == old_key;
    // Items at the old path or inside it are carried; the test uses compare keys, while the new
    // path is built from the item's real path.
    if (!at_old_path && !paths::is_inside(key, old_key)) continue;
    const std::filesystem::path moved_path = at_old_path ? new_path
                                                         : carried_path(item.path, old_component_count, new_path);
    // This must match the form of item ids in the index, or the marks would land under an id that
    // no item has.
    const std::string new_id = std::string(records::item_kind_index_text(item.kind)) + ":" +
                               paths::compare_key(moved_path);
    // Paths that differ only in ways compare_key ignores give the same id. Going on would write
    // the marks and then delete them again as the old row.
    if (new_id == item.id) continue;

    // The new id may already have marks, which the write would overwrite, so they are read and
    // merged first.
    auto target = read_marks(connection, new_id);
    if (!target) return target.error();
    const Marks merged = merge(Marks{item.favorite, item.tags, item.last_opened_ms}, *target);
    if (auto status = write_marks(connection, new_id, merged); !status) return status;
    // The old id's tag rows and main row go only after the marks stand under the new id.
    if (auto status = run_with_id(connection, kClearTags, item.id); !status) return status;
    if (auto status = run_with_id(connection, kDropRow, item.id); !status) return status;
  }
  // One commit covers all items, so an error on any of them returns earlier and leaves every mark
  // under its old id.
  return transaction->commit();
}

}  // namespace larkspan::index
