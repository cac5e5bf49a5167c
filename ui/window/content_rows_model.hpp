#pragma once
// The rows of the content table: one record per listed item, shown by a virtualising list view.
// A record written back replaces the stored one only when some field differs, so an unchanged row
// costs one comparison and the view hears nothing.

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace larkspan::ui {

struct ContentRowData {
  bool available = false;
  bool checked = false;
  QString icon;  // image URL of the row's icon; empty while there is none
  QString icon_key;
  QString id;
  QString kind;
  QString owner;
  QString path;
  QString size;
  QString time;
  QString title;

  bool operator==(const ContentRowData&) const = default;
};

class ContentRowsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    AvailableRole = Qt::UserRole + 1,
    CheckedRole,
    IconRole,
    IconKeyRole,
    IdRole,
    KindRole,
    OwnerRole,
    PathRole,
    SizeRole,
    TimeRole,
    TitleRole,
  };

  explicit ContentRowsModel(std::vector<ContentRowData> rows = {}, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int size() const { return static_cast<int>(rows_.size()); }
  // The record at `row`, or nothing outside the model.
  const ContentRowData* row(int row) const;
  // Writes the record back; returns whether it differed (only then does the view hear of it).
  bool set_row(int row, const ContentRowData& data);

 private:
  std::vector<ContentRowData> rows_;
};

}  // namespace larkspan::ui
