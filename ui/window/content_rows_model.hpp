#pragma once
// The rows of the content table: one record per listed item, shown by a virtualising list view.
// A record is made the first time something reads it, so a list of 100,000 items costs only the
// records the view shows. A record written back replaces the stored one only when some field
// differs, so an unchanged row costs one comparison and the view hears nothing.

#include <QAbstractListModel>
#include <QString>

#include <functional>
#include <memory>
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

  // Makes the record of one row. It is called at most once per row, and must give the same record
  // whenever it is called: everything it reads is fixed when the model is made.
  using RowMaker = std::function<ContentRowData(int row)>;

  explicit ContentRowsModel(std::vector<ContentRowData> rows = {}, QObject* parent = nullptr);
  ContentRowsModel(int count, RowMaker make_row, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int size() const { return static_cast<int>(rows_.size()); }
  // The record at `row`, or nothing outside the model.
  const ContentRowData* row(int row) const;
  // Writes the record back; returns whether it differed (only then does the view hear of it).
  bool set_row(int row, const ContentRowData& data);
  // Sets every row's check flag to `checked(row)`; only rows whose flag changed are announced, and
  // no record is made for it.
  void set_checked_flags(const std::function<bool(int row)>& checked);

 private:
  const ContentRowData& made(int row) const;

  RowMaker make_row_;
  mutable std::vector<std::unique_ptr<ContentRowData>> rows_;
  // The check flags, kept apart from the records so that ticking many rows makes none of them.
  std::vector<char> checked_;
};

}  // namespace larkspan::ui
