#include "index/list_order.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/helper_threads.hpp"
#include "platform/task_pool.hpp"

namespace larkspan::index {

namespace {

using Builder = records::ListedItems::Builder;

// Eight bytes of `id` from `skip` on; from its end on they count as 0.
uint64_t id_part(std::string_view id, std::size_t skip) {
  uint64_t part = 0;
  for (std::size_t i = skip; i < skip + 8; ++i) {
    part = part << 8 | (i < id.size() ? static_cast<unsigned char>(id[i]) : 0U);
  }
  return part;
}

// Whether `a` comes before `b`; texts are read only for items whose keys are equal.
bool key_before(const OrderKey& a, const OrderKey& b, bool by_name) {
  if (int c = compare_keys(a.sort, b.sort); c != 0) return c < 0;
  // Names held whole by equal keys are equal.
  if (by_name && (!a.sort.whole || !b.sort.whole)) {
    if (int c = compare_nocase(a.name_text(), b.name_text()); c != 0) return c < 0;
  }
  if (a.id_part != b.id_part) return a.id_part < b.id_part;
  return a.id_text() < b.id_text();
}

// Every order but the five of numbers is by name (owners first); an unknown order is by name.
bool by_name(ItemSort sort) {
  switch (sort) {
    case ItemSort::SizeDescending:
    case ItemSort::SizeAscending:
    case ItemSort::TimeDescending:
    case ItemSort::TimeAscending:
    case ItemSort::RecentlyOpened: return false;
    default: return true;
  }
}

// A list holds few owners, each on many items: every item's owner becomes its rank among the owners,
// owners equal but for case sharing one, so that items compare owners as numbers. Each part holds its
// owners once, and its keys their places among them.
template <class SideBySide>
void rank_owners(std::vector<PartKeys>& keys, const SideBySide& side_by_side) {
  std::unordered_map<std::string_view, uint32_t> slots;
  std::vector<std::string_view> owners;
  std::vector<std::vector<uint32_t>> slot_of(keys.size());
  for (std::size_t part = 0; part < keys.size(); ++part) {
    for (const std::string_view owner : keys[part].owners) {
      const auto [at, added] = slots.try_emplace(owner, static_cast<uint32_t>(owners.size()));
      if (added) owners.push_back(owner);
      slot_of[part].push_back(at->second);
    }
  }
  std::vector<uint32_t> in_order(owners.size());
  for (uint32_t slot = 0; slot < in_order.size(); ++slot) in_order[slot] = slot;
  std::sort(in_order.begin(), in_order.end(),
            [&](uint32_t a, uint32_t b) { return compare_nocase(owners[a], owners[b]) < 0; });
  std::vector<uint32_t> rank_of_slot(owners.size());
  uint32_t rank = 0;
  for (std::size_t i = 0; i < in_order.size(); ++i) {
    if (i > 0 && compare_nocase(owners[in_order[i - 1]], owners[in_order[i]]) != 0) ++rank;
    rank_of_slot[in_order[i]] = rank;
  }
  side_by_side(keys.size(), [&](std::size_t part) {
    for (OrderKey& key : keys[part].keys) {
      key.sort.number = rank_of_slot[slot_of[part][static_cast<std::size_t>(key.sort.number)]];
    }
  });
}

// How many bytes every id of the list starts with: those its least and greatest id share.
std::size_t common_id_start(const std::vector<PartKeys>& keys) {
  std::optional<std::string_view> least, greatest;
  for (const PartKeys& part : keys) {
    if (part.keys.empty()) continue;
    if (!least || part.least_id < *least) least = part.least_id;
    if (!greatest || part.greatest_id > *greatest) greatest = part.greatest_id;
  }
  if (!least) return 0;
  return static_cast<std::size_t>(
      std::mismatch(least->begin(), least->end(), greatest->begin(), greatest->end()).first - least->begin());
}

// Lists shorter than this are put in order on the caller's thread alone: starting helpers costs more.
constexpr std::size_t kParallelItems = 16384;

// Where every item of every part goes, in order. The order is cut into `pieces` ranges at keys sampled from all
// parts; each range gathers its share of every part and merges those runs pairwise on its own, the
// ranges side by side, so that no merge of the whole list runs on one thread.
template <class Less, class SideBySide>
std::vector<records::ListedItems::Place> merge_parts(const std::vector<PartKeys>& parts, const Less& less,
                                                     std::size_t pieces, const SideBySide& side_by_side) {
  std::size_t total = 0;
  for (const PartKeys& part : parts) total += part.keys.size();
  constexpr std::size_t kSampleEvery = 32;
  std::vector<OrderKey> samples;
  if (pieces > 1) {
    for (const PartKeys& part : parts) {
      for (std::size_t i = kSampleEvery / 2; i < part.keys.size(); i += kSampleEvery) samples.push_back(part.keys[i]);
    }
    std::sort(samples.begin(), samples.end(), less);
  }
  if (samples.size() < pieces) pieces = 1;
  // cuts[piece][part]: where the piece's share of the part starts; the last row holds the parts' ends.
  std::vector<std::vector<std::size_t>> cuts(pieces + 1, std::vector<std::size_t>(parts.size()));
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::vector<OrderKey>& run = parts[p].keys;
    cuts[0][p] = 0;
    cuts[pieces][p] = run.size();
    for (std::size_t piece = 1; piece < pieces; ++piece) {
      const OrderKey& splitter = samples[piece * samples.size() / pieces];
      cuts[piece][p] = static_cast<std::size_t>(std::lower_bound(run.begin(), run.end(), splitter, less) - run.begin());
    }
  }
  std::vector<std::size_t> piece_start(pieces + 1, 0);
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    std::size_t size = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) size += cuts[piece + 1][p] - cuts[piece][p];
    piece_start[piece + 1] = piece_start[piece] + size;
  }
  std::vector<records::ListedItems::Place> places(total);
  side_by_side(pieces, [&](std::size_t piece) {
    // Each range's keys are held by the thread that merges them, and given back once they are placed.
    std::vector<OrderKey> data(piece_start[piece + 1] - piece_start[piece]);
    std::vector<OrderKey> other(data.size());
    std::vector<std::size_t> bounds{0};
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const auto first = parts[p].keys.begin() + static_cast<std::ptrdiff_t>(cuts[piece][p]);
      const auto last = parts[p].keys.begin() + static_cast<std::ptrdiff_t>(cuts[piece + 1][p]);
      if (first == last) continue;
      std::copy(first, last, data.begin() + static_cast<std::ptrdiff_t>(bounds.back()));
      bounds.push_back(bounds.back() + static_cast<std::size_t>(last - first));
    }
    while (bounds.size() > 2) {
      std::vector<std::size_t> next;
      for (std::size_t i = 0; i + 1 < bounds.size(); i += 2) {
        next.push_back(bounds[i]);
        const std::size_t middle = bounds[i + 1];
        const std::size_t end = i + 2 < bounds.size() ? bounds[i + 2] : middle;
        const auto at = [&](std::size_t index) { return data.begin() + static_cast<std::ptrdiff_t>(index); };
        std::merge(at(bounds[i]), at(middle), at(middle), at(end),
                   other.begin() + static_cast<std::ptrdiff_t>(bounds[i]), less);
      }
      next.push_back(bounds.back());
      data.swap(other);
      bounds = std::move(next);
    }
    for (std::size_t i = 0; i < data.size(); ++i) places[piece_start[piece] + i] = {data[i].part, data[i].item};
  });
  return places;
}

}  // namespace

PartKeys part_keys(const Builder& part, uint32_t number, ItemSort sort) {
  PartKeys result;
  std::vector<OrderKey>& keys = result.keys;
  keys.resize(part.size());
  for (uint32_t item = 0; item < keys.size(); ++item) {
    OrderKey& key = keys[item];
    key.part = number;
    key.item = item;
    const std::string_view id = part.id(item);
    key.id = id.data();
    key.id_size = static_cast<uint32_t>(id.size());
    key.id_part = id_part(id, 0);
    if (item == 0 || id < result.least_id) result.least_id = id;
    if (item == 0 || id > result.greatest_id) result.greatest_id = id;
    switch (sort) {
      case ItemSort::SizeDescending: descending_key(key.sort, size_column(part.item_size(item))); break;
      case ItemSort::SizeAscending: ascending_key(key.sort, size_column(part.item_size(item))); break;
      case ItemSort::TimeDescending: descending_key(key.sort, part.shown_time(item)); break;
      case ItemSort::TimeAscending: ascending_key(key.sort, part.shown_time(item)); break;
      case ItemSort::RecentlyOpened: descending_key(key.sort, part.last_opened_ms(item)); break;
      case ItemSort::Ownership:
      case ItemSort::Name:
      default: {
        const std::string_view name = part.name(item);
        key.name = name.data();
        key.name_size = static_cast<uint32_t>(name.size());
        text_key(key.sort, name);
        break;
      }
    }
  }
  if (sort != ItemSort::Ownership) {
    std::sort(keys.begin(), keys.end(),
              [&](const OrderKey& a, const OrderKey& b) { return key_before(a, b, by_name(sort)); });
    return result;
  }
  // Items of one folder lie together and share their owner.
  std::unordered_map<std::string_view, std::size_t> slots;
  for (uint32_t item = 0; item < keys.size(); ++item) {
    const std::string_view owner = part.ownership(item);
    if (item == 0 || owner != result.owners[static_cast<std::size_t>(keys[item - 1].sort.number)]) {
      const auto [at, added] = slots.try_emplace(owner, result.owners.size());
      if (added) result.owners.push_back(owner);
      keys[item].sort.number = static_cast<int64_t>(at->second);
    } else {
      keys[item].sort.number = keys[item - 1].sort.number;
    }
  }
  // By the owners' texts, as their ranks will order them, then as for names.
  const auto owner = [&](const OrderKey& key) { return result.owners[static_cast<std::size_t>(key.sort.number)]; };
  std::sort(keys.begin(), keys.end(), [&](const OrderKey& a, const OrderKey& b) {
    if (int c = compare_nocase(owner(a), owner(b)); c != 0) return c < 0;
    OrderKey x = a;
    OrderKey y = b;
    x.sort.number = y.sort.number = 0;
    return key_before(x, y, true);
  });
  return result;
}

namespace {

// A task of the pool that failed; ends the sorting with its error.
struct TaskFailed {
  Error error;
};

records::ListedItems sorted_list_or_throw(std::vector<Builder> parts, std::vector<PartKeys> keys, ItemSort sort) {
  std::size_t total = 0;
  for (const PartKeys& part : keys) total += part.keys.size();
  const unsigned helpers = total < kParallelItems ? 0 : platform::helper_threads();
  // Without threads the caller runs the tasks in wait(). A task fails only when it runs out of memory,
  // and then the tasks after it do not run: the list is not made.
  platform::TaskPool pool(helpers);
  const auto side_by_side = [&](std::size_t tasks, const std::function<void(std::size_t)>& work) {
    for (std::size_t task = 0; task < tasks; ++task) {
      (void)pool.post([&work, task](unsigned) {
        work(task);
        return Status{};
      });
    }
    if (Status done = pool.wait(); !done) throw TaskFailed{done.error()};
  };

  if (sort == ItemSort::Ownership) rank_owners(keys, side_by_side);
  // The keys' id bytes start after what every id of the list shares; each part's order stays as it is.
  if (const std::size_t skip = common_id_start(keys); skip > 0) {
    side_by_side(keys.size(), [&](std::size_t part) {
      for (OrderKey& key : keys[part].keys) key.id_part = id_part(key.id_text(), skip);
    });
  }
  const bool names = by_name(sort);
  const auto less = [names](const OrderKey& a, const OrderKey& b) { return key_before(a, b, names); };
  const std::vector<records::ListedItems::Place> places = merge_parts(keys, less, std::size_t{pool.threads()} + 1,
                                                                      side_by_side);
  keys = {};
  return records::ListedItems::gathered(std::move(parts), places, std::size_t{pool.threads()} + 1, side_by_side);
}

}  // namespace

Result<records::ListedItems> sorted_list(std::vector<Builder> parts, std::vector<PartKeys> keys, ItemSort sort) {
  try {
    return sorted_list_or_throw(std::move(parts), std::move(keys), sort);
  } catch (const TaskFailed& failed) {
    return failed.error;
  } catch (const std::bad_alloc&) {
    return Error("out of memory while sorting the list");
  }
}

}  // namespace larkspan::index
