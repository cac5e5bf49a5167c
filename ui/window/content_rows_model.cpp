/*
 * Serves list rows from records made on demand, and swaps one list for another while the view
 * follows block by block. Reads go through place(), which picks the list and the row in it that a
 * model row stands for; record() then finds or makes the record, and the check flag and a missing
 * icon come from the model's own state. replace() fills incoming_ and moves rows into tail runs
 * from the bottom up; while incoming_ is set, set_row() and set_checked() refuse.
 */
#include "window/content_rows_model.hpp"

#include <algorithm>

namespace larkspan::ui {

namespace {

// Records kept made: several screens of rows, a small fraction of a long list.
constexpr std::size_t kKeptRecords = 512;

}  // namespace

const ContentRowData& ContentRowsModel::RowSource::record(int row) const {
  const auto found = made.find(row);
  if (found != made.end()) return found->second;
  // The length of checked is the length of the list, so a row past it gets an empty record and
  // make is not called.
  ContentRowData record = static_cast<std::size_t>(row) < checked.size() ? make(row) : ContentRowData{};
  // Drops the record made longest ago, not the one read longest ago, as a hit above leaves
  // made_order alone. A returned reference lasts only until its record is dropped, so callers use
  // or copy it at once.
  while (made_order.size() >= kKeptRecords) {
    made.erase(made_order.front());
    made_order.pop_front();
  }
  made_order.push_back(row);
  return made.emplace(row, std::move(record)).first->second;
}

bool ContentRowsModel::RowSource::is_checked(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < checked.size() && checked[static_cast<std::size_t>(row)] != 0;
}

ContentRowsModel::ContentRowsModel(std::vector<ContentRowData> rows, QObject* parent)
    : QAbstractListModel(parent),
      count_(static_cast<int>(rows.size())),
      fixed_(std::make_shared<std::vector<ContentRowData>>(std::move(rows))) {
  current_.checked.resize(fixed_->size());
  for (std::size_t i = 0; i < fixed_->size(); ++i) current_.checked[i] = (*fixed_)[i].checked;
  // The maker shares the vector with fixed_, so a record written by set_row() is what the next
  // make gives.
  current_.make = [fixed = fixed_](int row) { return (*fixed)[static_cast<std::size_t>(row)]; };
}

ContentRowsModel::ContentRowsModel(int count, RowMaker make_row, QObject* parent)
    : QAbstractListModel(parent), count_(std::max(count, 0)) {
  current_.make = std::move(make_row);
  current_.checked.resize(static_cast<std::size_t>(count_));
}

int ContentRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

std::pair<const ContentRowsModel::RowSource*, int> ContentRowsModel::place(int row) const {
  if (!incoming_ || row < incoming_->kept) return {&current_, row};
  // Tail rows are found by their distance from the end, which stays the same while blocks above
  // them change. Say 10 rows lose rows 2 to 4: the tail is one run with from_end 5 and first 5,
  // and count_ is 7. Model row 4 has distance 3 and reads row 5 + (5 - 3) = 7 of the current list.
  const int from_end = count_ - row;
  const auto& tail = incoming_->tail;
  // Runs are added from the bottom up, so from_end grows along the vector, as the binary search
  // needs.
  const auto run = std::lower_bound(tail.begin(), tail.end(), from_end,
                                    [](const TailRun& r, int distance) { return r.from_end < distance; });
  if (run == tail.end() || from_end <= run->from_end - run->count) return {&current_, row};  // not in any run
  return {run->incoming ? &incoming_->rows : &current_, run->first + (run->from_end - from_end)};
}

std::optional<ContentRowData> ContentRowsModel::row(int row) const {
  if (row < 0 || row >= count_) return std::nullopt;
  const auto [source, at] = place(row);
  ContentRowData shown = source->record(at);
  // The flag inside the record may be unset or out of date; the list's flags decide.
  shown.checked = source->is_checked(at);
  if (shown.icon.isEmpty()) shown.icon = icons_.value(shown.icon_key);
  return shown;
}

QVariant ContentRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count_) return {};
  const auto [source, at] = place(index.row());
  // Answered before record() is called, so reading a flag makes no record.
  if (role == CheckedRole) return source->is_checked(at);
  const ContentRowData& r = source->record(at);
  switch (role) {
    case Qt::DisplayRole: return r.title;
    case AvailableRole: return r.available;
    case IconRole: return r.icon.isEmpty() ? icons_.value(r.icon_key) : r.icon;
    case IconKeyRole: return r.icon_key;
    case IdRole: return r.id;
    case KindRole: return r.kind;
    case OwnerRole: return r.owner;
    case PathRole: return r.path;
    case SizeRole: return r.size;
    case TimeRole: return r.time;
    case TitleRole: return r.title;
    default: return {};
  }
}

QHash<int, QByteArray> ContentRowsModel::roleNames() const {
  return {{AvailableRole, "available"}, {CheckedRole, "checked"}, {IconRole, "icon"},
          {IconKeyRole, "icon_key"},    {IdRole, "id"},           {KindRole, "kind"},
          {OwnerRole, "owner"},         {PathRole, "path"},       {SizeRole, "size"},
          {TimeRole, "time"},           {TitleRole, "title"}};
}

void ContentRowsModel::announce(int row) {
  const QModelIndex at = index(row);
  emit dataChanged(at, at);
}

bool ContentRowsModel::set_row(int row, const ContentRowData& data) {
  if (!fixed_ || incoming_ || row < 0 || row >= count_) return false;
  // Compares with the row as shown, so an icon added from icons_ counts as part of it.
  if (this->row(row) == data) return false;
  (*fixed_)[static_cast<std::size_t>(row)] = data;
  current_.checked[static_cast<std::size_t>(row)] = data.checked;
  // Without this, record() would go on giving the old copy.
  current_.made.erase(row);
  announce(row);
  return true;
}

void ContentRowsModel::add_tail(int first_row, int count, bool incoming, int first) {
  if (count > 0) incoming_->tail.push_back(TailRun{count_ - first_row, count, incoming, first});
}

void ContentRowsModel::replace(int count, RowMaker make_row, const std::vector<RowBlock>& blocks,
                               const std::function<bool(int row)>& checked) {
  count = std::max(count, 0);
  incoming_.emplace(Incoming{});
  incoming_->rows.make = std::move(make_row);
  incoming_->rows.checked.assign(static_cast<std::size_t>(count), 0);
  // All flags are gathered before the first signal, so an inserted row shows its tick as soon as
  // the view reads it.
  for (int i = 0; i < count; ++i) incoming_->rows.checked[static_cast<std::size_t>(i)] = checked(i);
  incoming_->kept = count_;
  // Where each block's new rows start in the new list.
  std::vector<int> new_first(blocks.size());
  // For blocks (2, 3 old, 1 new) and (6, 1 old, 2 new), the first starts at 2 and leaves a shift
  // of -2, so the second starts at 6 - 2 = 4.
  int shift = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    new_first[i] = blocks[i].old_first + shift;
    shift += blocks[i].new_count - blocks[i].old_count;
  }
  // From the last block up, so that each block's place in the model is its place in the old list.
  // The rows below a block have moved into the tail before the view hears of it.
  for (std::size_t i = blocks.size(); i-- > 0;) {
    const RowBlock& block = blocks[i];
    const int below = block.old_first + block.old_count;
    add_tail(below, incoming_->kept - below, false, below);
    if (block.old_count > 0) {
      beginRemoveRows(QModelIndex(), block.old_first, below - 1);
      count_ -= block.old_count;
      // Must come before endRemoveRows(), during which the view may read: rows from old_first on
      // now come from the tail.
      incoming_->kept = block.old_first;
      endRemoveRows();
    }
    incoming_->kept = block.old_first;
    if (block.new_count > 0) {
      beginInsertRows(QModelIndex(), block.old_first, block.old_first + block.new_count - 1);
      count_ += block.new_count;
      // count_ must already include the new rows, since from_end is measured from it: 7 rows that
      // gain one at row 2 make 8, and the run gets from_end 6.
      add_tail(block.old_first, block.new_count, true, new_first[i]);
      endInsertRows();
    }
  }
  // Every row now reads the new list; the change of every row below says so.
  const bool adds_up = count_ == count;
  if (!adds_up) beginResetModel();  // blocks that do not add up to the new list: the view starts over
  // The new rows come from their maker alone, so set_row() refuses from here on.
  fixed_.reset();
  current_ = std::move(incoming_->rows);
  incoming_.reset();
  count_ = count;
  if (!adds_up) {
    endResetModel();
    return;
  }
  if (count_ > 0) emit dataChanged(index(0), index(count_ - 1));
}

void ContentRowsModel::set_checked(int row, bool checked) {
  // While a list is being announced, a row number may stand for a row of either list, so no flag
  // is written.
  if (incoming_ || row < 0 || row >= count_) return;
  char& flag = current_.checked[static_cast<std::size_t>(row)];
  if ((flag != 0) == checked) return;
  flag = checked;
  if (fixed_) (*fixed_)[static_cast<std::size_t>(row)].checked = checked;
  const QModelIndex at = index(row);
  emit dataChanged(at, at, {CheckedRole});
}

void ContentRowsModel::set_checked_flags(const std::function<bool(int row)>& checked) {
  for (int i = 0; i < count_; ++i) set_checked(i, checked(i));
}

void ContentRowsModel::set_icon(const QString& key, const QString& url, std::optional<int> row) {
  if (url.isEmpty()) {
    if (icons_.remove(key) == 0) return;
  } else {
    QString& held = icons_[key];
    if (held == url) return;
    held = url;
  }
  // The picture is kept under its key even when no row is told, and rows with that key find it on
  // their next read. The key check skips a row that by now shows another item.
  if (row && *row >= 0 && *row < count_ && this->row(*row)->icon_key == key) announce(*row);
}

}  // namespace larkspan::ui
