/*
 * Serves a fixed table of texts to QML. A role's place in roles_ gives both its role number and
 * its column in a row, so data(), roleNames() and field() must all keep the same offset,
 * Qt::UserRole + 1 for column 0.
 */
#include "shell/text_records_model.hpp"

namespace larkspan::ui::shell {

TextRecordsModel::TextRecordsModel(QList<QByteArray> roles, std::vector<QStringList> rows, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)), rows_(std::move(rows)) {}

int TextRecordsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TextRecordsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
  const int field = role - Qt::UserRole - 1;
  const QStringList& row = rows_[static_cast<std::size_t>(index.row())];
  if (field < 0 || field >= roles_.size()) return {};
  // A row shorter than the role list gives an empty text, not an invalid value: with three roles
  // and a row of two texts, field 2 reads as QString().
  return field < row.size() ? row[field] : QString();
}

QHash<int, QByteArray> TextRecordsModel::roleNames() const {
  QHash<int, QByteArray> names;
  for (qsizetype i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + 1 + static_cast<int>(i), roles_[i]);
  return names;
}

QString TextRecordsModel::field(int row, const QByteArray& role) const {
  const qsizetype column = roles_.indexOf(role);
  if (column < 0) return {};
  return data(index(row), Qt::UserRole + 1 + static_cast<int>(column)).toString();
}

}  // namespace larkspan::ui::shell
