#pragma once
// The rows of the content table: one record per listed item, shown by a virtualising list view.
// Records are made when the view reads them and only the last few hundred are kept, so a list of
// 100,000 items costs what the rows in view cost. The model is kept for the life of the window: a
// new list replaces the rows in place (the rows that stay are reported changed, the others removed
// and inserted), so the view keeps its place, its selection and what it has open. The check flags
// and the loaded icons are the model's own; a change of either reaches only the rows it touches.

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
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

// One stretch of rows a new list replaces: `old_count` rows from `old_first` of the current list
// give way to `new_count` rows of the new list. The rows between two blocks stay, in order.
struct RowBlock {
  int old_first = 0;
  int old_count = 0;
  int new_count = 0;

  bool operator==(const RowBlock&) const = default;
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

  // Makes the record of one row of the current list: everything but the check flag and, when it
  // leaves `icon` empty, the icon, which the model adds. Given the same row it gives the same record.
  using RowMaker = std::function<ContentRowData(int row)>;

  // Rows of fixed records (a record's own icon is shown; the check flags start from the records).
  explicit ContentRowsModel(std::vector<ContentRowData> rows = {}, QObject* parent = nullptr);
  ContentRowsModel(int count, RowMaker make_row, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int size() const { return count_; }
  // The record at `row` as the view sees it, or nothing outside the model.
  std::optional<ContentRowData> row(int row) const;

  // Writes a record of fixed rows back; returns whether it differed (only then does the view hear of
  // it). Rows made on demand change through replace(), set_checked() and set_icon() only.
  bool set_row(int row, const ContentRowData& data);

  // A new list in place of the current one. `blocks` (in order, not overlapping) say which rows are
  // removed and inserted; every other row stays where the blocks leave it. `checked` gives the new
  // rows' check flags. The view hears of the blocks, then of a change of every row. While it hears of
  // a block, every row reads what the view knows of it: the rows above the block the current list,
  // those below it the rows already put in place (new rows, and staying rows still as they were).
  void replace(int count, RowMaker make_row, const std::vector<RowBlock>& blocks,
               const std::function<bool(int row)>& checked);

  void set_checked(int row, bool checked);
  // Sets every row's check flag to `checked(row)`; only rows whose flag changed are announced.
  void set_checked_flags(const std::function<bool(int row)>& checked);

  // The picture of an icon key (an empty URL: none); `row` is the row that shows it, if any, and
  // hears of the change when its record has that key.
  void set_icon(const QString& key, const QString& url, std::optional<int> row);

 private:
  // One list's rows: how its records are made, their check flags and the records made last (newest
  // at the back: about what the view shows and has just shown).
  struct RowSource {
    RowMaker make;
    std::vector<char> checked;
    mutable std::unordered_map<int, ContentRowData> made;
    mutable std::deque<int> made_order;

    // The record of a row without its check flag and added icon, made or taken from those kept.
    const ContentRowData& record(int row) const;
    bool is_checked(int row) const;
  };

  // A run of rows at the bottom of the model while a new list is announced. Counted from the end,
  // its place does not move while the blocks above it are removed and inserted.
  struct TailRun {
    int from_end = 0;  // the rows from its first row to the end of the model
    int count = 0;
    bool incoming = false;  // rows of the new list, else rows that stay from the current one
    int first = 0;          // its first row in the list it reads
  };

  // A new list being announced: the rows above `kept` still read the current list, the tail runs
  // below read the rows already moved into place.
  struct Incoming {
    RowSource rows;
    int kept = 0;
    std::vector<TailRun> tail;
  };

  // The list and row a row of the model reads, as the view knows the model at this moment.
  std::pair<const RowSource*, int> place(int row) const;
  void announce(int row);
  void add_tail(int first_row, int count, bool incoming, int first);

  int count_ = 0;
  std::shared_ptr<std::vector<ContentRowData>> fixed_;  // the records of fixed rows
  RowSource current_;
  std::optional<Incoming> incoming_;
  QHash<QString, QString> icons_;
};

}  // namespace larkspan::ui
