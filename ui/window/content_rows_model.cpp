#include "window/content_rows_model.hpp"

namespace larkspan::ui {

ContentRowsModel::ContentRowsModel(std::vector<ContentRowData> rows, QObject* parent)
    : QAbstractListModel(parent), rows_(std::move(rows)) {}

int ContentRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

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

const ContentRowData* ContentRowsModel::row(int row) const {
  if (row < 0 || row >= size()) return nullptr;
  return &rows_[static_cast<std::size_t>(row)];
}

bool ContentRowsModel::set_row(int row, const ContentRowData& data) {
  if (row < 0 || row >= size()) return false;
  ContentRowData& stored = rows_[static_cast<std::size_t>(row)];
  if (stored == data) return false;
  stored = data;
  const QModelIndex at = index(row);
  emit dataChanged(at, at);
  return true;
}

}  // namespace larkspan::ui
