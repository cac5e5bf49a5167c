// A list model of text records for window tests: role i is named roles[i], and each row gives the
// texts of the roles in the same order.
#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QStandardItemModel>
#include <QStringList>

#include <memory>
#include <vector>

namespace larkspan::testing {

inline std::unique_ptr<QAbstractItemModel> records_model(const std::vector<QByteArray>& roles,
                                                         const std::vector<QStringList>& rows) {
  auto model = std::make_unique<QStandardItemModel>();
  QHash<int, QByteArray> names;
  for (std::size_t i = 0; i < roles.size(); ++i) names[Qt::UserRole + 1 + static_cast<int>(i)] = roles[i];
  model->setItemRoleNames(names);
  for (const QStringList& row : rows) {
    auto item = std::make_unique<QStandardItem>();
    for (int i = 0; i < row.size(); ++i) item->setData(row[i], Qt::UserRole + 1 + i);
    model->appendRow(item.release());
  }
  return model;
}

}  // namespace larkspan::testing
