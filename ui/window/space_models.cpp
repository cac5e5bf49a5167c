/*
 * Serves two in-memory lists of rows to QML through Qt's list-model interface. A view asks
 * roleNames() for the names it can bind to, rowCount() for the length, and data() for one field of
 * one row. The rows are given at construction and no method alters them, so no change signals are
 * sent: new contents need a new model.
 */
#include "window/space_models.hpp"

namespace larkspan::ui {

namespace {

// A new role needs three edits that agree: a value here, a case in data() and a name in
// roleNames().
enum TileRole { Name = Qt::UserRole + 1, SizeText, Label, ItemId, Node, X, Y, Width, Height, Color, Drillable };
enum CategoryRole { CategoryLabel = Qt::UserRole + 1, CategorySizeText, Share, CategoryColor };

}  // namespace

// A valid parent is itself a row, and rows have no children, so the list stays flat.
int SpaceTileModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SpaceTileModel::data(const QModelIndex& index, int role) const {
  // With 3 rows, rows 0 to 2 pass and row 3 gets an invalid QVariant, as an unknown role does.
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size()) return {};
  const SpaceTileRow& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Name: return row.name;
    case SizeText: return row.size_text;
    case Label: return row.label;
    case ItemId: return row.item_id;
    case Node: return row.node;
    case X: return row.x;
    case Y: return row.y;
    case Width: return row.width;
    case Height: return row.height;
    case Color: return row.color;
    case Drillable: return row.drillable;
    default: return {};
  }
}

QHash<int, QByteArray> SpaceTileModel::roleNames() const {
  return {{Name, "name"},
          {SizeText, "size_text"},
          {Label, "label"},
          {ItemId, "item_id"},
          {Node, "node"},
          {X, "x"},
          {Y, "y"},
          {Width, "width"},
          {Height, "height"},
          {Color, "color"},
          {Drillable, "drillable"}};
}

int SpaceCategoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SpaceCategoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size()) return {};
  const SpaceCategoryRow& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case CategoryLabel: return row.label;
    case CategorySizeText: return row.size_text;
    case Share: return row.share;
    case CategoryColor: return row.color;
    default: return {};
  }
}

QHash<int, QByteArray> SpaceCategoryModel::roleNames() const {
  // Role numbers hold only within one model: "color" is Qt::UserRole + 4 here but + 10 in the tile
  // model.
  return {{CategoryLabel, "label"}, {CategorySizeText, "size_text"}, {Share, "share"}, {CategoryColor, "color"}};
}

}  // namespace larkspan::ui
