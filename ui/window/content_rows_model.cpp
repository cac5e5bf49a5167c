#include "window/content_rows_model.hpp"

namespace larkspan::ui {

ContentRowsModel::ContentRowsModel(std::vector<ContentRowData> rows, QObject* parent)
    : QAbstractListModel(parent), rows_(rows.size()), checked_(rows.size()) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    checked_[i] = rows[i].checked;
    rows_[i] = std::make_unique<ContentRowData>(std::move(rows[i]));
  }
}

ContentRowsModel::ContentRowsModel(int count, RowMaker make_row, QObject* parent)
    : QAbstractListModel(parent),
      make_row_(std::move(make_row)),
      rows_(static_cast<std::size_t>(std::max(count, 0))),
      checked_(rows_.size()) {}

int ContentRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : size(); }

QVariant ContentRowsModel::data(const QModelIndex& index, int role) const {
  const ContentRowData* r = index.isValid() ? row(index.row()) : nullptr;
  if (r == nullptr) return {};
  switch (role) {
    case AvailableRole: return r->available;
    case CheckedRole: return r->checked;
    case IconRole: return r->icon;
    case IconKeyRole: return r->icon_key;
    case IdRole: return r->id;
    case KindRole: return r->kind;
    case OwnerRole: return r->owner;
    case PathRole: return r->path;
    case SizeRole: return r->size;
    case TimeRole: return r->time;
    case TitleRole: return r->title;
    default: return {};
  }
}

QHash<int, QByteArray> ContentRowsModel::roleNames() const {
  return {{AvailableRole, "available"}, {CheckedRole, "checked"}, {IconRole, "icon"},   {IconKeyRole, "icon_key"},
          {IdRole, "id"},               {KindRole, "kind"},       {OwnerRole, "owner"}, {PathRole, "path"},
          {SizeRole, "size"},           {TimeRole, "time"},       {TitleRole, "title"}};
}

const ContentRowData& ContentRowsModel::made(int row) const {
  const auto at = static_cast<std::size_t>(row);
  if (!rows_[at]) {
    rows_[at] = std::make_unique<ContentRowData>(make_row_(row));
    rows_[at]->checked = checked_[at] != 0;
  }
  return *rows_[at];
}

const ContentRowData* ContentRowsModel::row(int row) const {
  if (row < 0 || row >= size()) return nullptr;
  return &made(row);
}

bool ContentRowsModel::set_row(int row, const ContentRowData& data) {
  if (row < 0 || row >= size()) return false;
  if (made(row) == data) return false;
  *rows_[static_cast<std::size_t>(row)] = data;
  checked_[static_cast<std::size_t>(row)] = data.checked;
  const QModelIndex at = index(row);
  emit dataChanged(at, at);
  return true;
}

void ContentRowsModel::set_checked_flags(const std::function<bool(int row)>& checked) {
  for (int i = 0; i < size(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    const bool now = checked(i);
    if ((checked_[at] != 0) == now) continue;
    checked_[at] = now;
    if (rows_[at]) rows_[at]->checked = now;
    const QModelIndex changed = index(i);
    emit dataChanged(changed, changed, {CheckedRole});
  }
}

}  // namespace larkspan::ui
