#pragma once
// The row records of the storage page's two models and the list models that hand them to QML, each
// field a role of the same name.

#include <QAbstractListModel>
#include <QColor>
#include <QString>

#include <vector>

namespace larkspan::ui {

// One tile of the tree map and one row of the tile list.
struct SpaceTileRow {
  QString name;
  QString size_text;
  QString label;
  QString item_id;
  int node = -1;  // -1 for the grouped tile
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  QColor color;
  bool drillable = false;
};

// One row of the category breakdown.
struct SpaceCategoryRow {
  QString label;
  QString size_text;
  float share = 0;
  QColor color;
};

class SpaceTileModel : public QAbstractListModel {
 public:
  explicit SpaceTileModel(std::vector<SpaceTileRow> rows) : rows_(std::move(rows)) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  const std::vector<SpaceTileRow>& rows() const { return rows_; }

 private:
  std::vector<SpaceTileRow> rows_;
};

class SpaceCategoryModel : public QAbstractListModel {
 public:
  explicit SpaceCategoryModel(std::vector<SpaceCategoryRow> rows) : rows_(std::move(rows)) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  const std::vector<SpaceCategoryRow>& rows() const { return rows_; }

 private:
  std::vector<SpaceCategoryRow> rows_;
};

}  // namespace larkspan::ui
