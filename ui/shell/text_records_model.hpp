#pragma once
// A list model of records whose fields are texts, each field a named role for QML (source rows,
// launcher rows).

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QStringList>

#include <vector>

namespace larkspan::ui::shell {

class TextRecordsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // `rows[i][j]` is field `roles[j]` of row i; a short row leaves its last fields empty.
  TextRecordsModel(QList<QByteArray> roles, std::vector<QStringList> rows, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Field `role` of a row, for C++ readers.
  QString field(int row, const QByteArray& role) const;

 private:
  QList<QByteArray> roles_;
  std::vector<QStringList> rows_;
};

}  // namespace larkspan::ui::shell
