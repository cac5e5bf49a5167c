#include "window/content_rows_model.hpp"

namespace larkspan::ui {

namespace {

// Records kept made: several screens of rows, a small fraction of a long list.
constexpr std::size_t kKeptRecords = 512;

}  // namespace

ContentRowsModel::ContentRowsModel(std::vector<ContentRowData> rows, QObject* parent)
    : QAbstractListModel(parent),
      count_(static_cast<int>(rows.size())),
      fixed_(std::make_shared<std::vector<ContentRowData>>(std::move(rows))),
      checked_(fixed_->size()) {
  for (std::size_t i = 0; i < fixed_->size(); ++i) checked_[i] = (*fixed_)[i].checked;
  make_row_ = [fixed = fixed_](int row) { return (*fixed)[static_cast<std::size_t>(row)]; };
}

ContentRowsModel::ContentRowsModel(int count, RowMaker make_row, QObject* parent)
    : QAbstractListModel(parent),
      count_(std::max(count, 0)),
      make_row_(std::move(make_row)),
      checked_(static_cast<std::size_t>(count_)) {}

int ContentRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

const ContentRowData& ContentRowsModel::record(int row) const {
  const auto found = made_.find(row);
  if (found != made_.end()) return found->second;
  // While a new list is being announced the view may ask for a row the new list does not have yet.
  ContentRowData made = static_cast<std::size_t>(row) < checked_.size() ? make_row_(row) : ContentRowData{};
  while (made_order_.size() >= kKeptRecords) {
    made_.erase(made_order_.front());
    made_order_.pop_front();
  }
  made_order_.push_back(row);
  return made_.emplace(row, std::move(made)).first->second;
}

void ContentRowsModel::forget_records() {
  made_.clear();
  made_order_.clear();
}

std::optional<ContentRowData> ContentRowsModel::row(int row) const {
  if (row < 0 || row >= count_) return std::nullopt;
  ContentRowData shown = record(row);
  shown.checked = static_cast<std::size_t>(row) < checked_.size() && checked_[static_cast<std::size_t>(row)] != 0;
  if (shown.icon.isEmpty()) shown.icon = icons_.value(shown.icon_key);
  return shown;
}

QVariant ContentRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count_) return {};
  const int at = index.row();
  if (role == CheckedRole) return static_cast<std::size_t>(at) < checked_.size() && checked_[static_cast<std::size_t>(at)] != 0;
  const ContentRowData& r = record(at);
  switch (role) {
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
  return {{AvailableRole, "available"}, {CheckedRole, "checked"}, {IconRole, "icon"},   {IconKeyRole, "icon_key"},
          {IdRole, "id"},               {KindRole, "kind"},       {OwnerRole, "owner"}, {PathRole, "path"},
          {SizeRole, "size"},           {TimeRole, "time"},       {TitleRole, "title"}};
}

void ContentRowsModel::announce(int row) {
  const QModelIndex at = index(row);
  emit dataChanged(at, at);
}

bool ContentRowsModel::set_row(int row, const ContentRowData& data) {
  if (!fixed_ || row < 0 || row >= count_) return false;
  if (this->row(row) == data) return false;
  (*fixed_)[static_cast<std::size_t>(row)] = data;
  checked_[static_cast<std::size_t>(row)] = data.checked;
  made_.erase(row);
  announce(row);
  return true;
}

void ContentRowsModel::replace(int count, RowMaker make_row, const std::vector<RowBlock>& blocks,
                               const std::function<bool(int row)>& checked) {
  count = std::max(count, 0);
  // The new rows are in place before the view hears of them: a row it reads while the blocks are
  // announced may show another row's record for that moment, and the change of every row at the
  // end puts each right.
  fixed_.reset();
  make_row_ = std::move(make_row);
  forget_records();
  checked_.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) checked_[static_cast<std::size_t>(i)] = checked(i);
  // From the last block up, so that each block's place in the current list is its place in the old.
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    if (block->old_count > 0) {
      beginRemoveRows(QModelIndex(), block->old_first, block->old_first + block->old_count - 1);
      count_ -= block->old_count;
      endRemoveRows();
    }
    if (block->new_count > 0) {
      beginInsertRows(QModelIndex(), block->old_first, block->old_first + block->new_count - 1);
      count_ += block->new_count;
      endInsertRows();
    }
  }
  if (count_ != count) {
    // Blocks that do not add up to the new list: the view starts over with it.
    beginResetModel();
    count_ = count;
    endResetModel();
    return;
  }
  if (count_ > 0) emit dataChanged(index(0), index(count_ - 1));
}

void ContentRowsModel::set_checked(int row, bool checked) {
  if (row < 0 || row >= count_) return;
  char& flag = checked_[static_cast<std::size_t>(row)];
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
  if (row && *row >= 0 && *row < count_ && record(*row).icon_key == key) announce(*row);
}

}  // namespace larkspan::ui
