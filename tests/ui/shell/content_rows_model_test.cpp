#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listed_ids.hpp"
#include "shell/row_changes.hpp"
#include "window/content_rows_model.hpp"

namespace larkspan::ui {
namespace {

ContentRowData row_named(int row) {
  ContentRowData data;
  data.id = QStringLiteral("mod:/m%1").arg(row);
  data.title = QStringLiteral("Mod %1").arg(row);
  data.available = true;
  return data;
}

// A lazily made model of `count` rows that records which rows it was asked to make.
struct CountingModel {
  explicit CountingModel(int count)
      : model(count, [this](int row) {
          made.push_back(row);
          return row_named(row);
        }) {}

  std::vector<int> made;
  ContentRowsModel model;
};

TEST(ContentRowsModel, MakesARecordOnlyWhenItIsReadAndOnlyOnce) {
  CountingModel rows(100000);
  EXPECT_EQ(rows.model.rowCount(), 100000);
  EXPECT_TRUE(rows.made.empty());

  EXPECT_EQ(rows.model.data(rows.model.index(41999), ContentRowsModel::TitleRole).toString(), "Mod 41999");
  EXPECT_EQ(rows.model.row(41999)->id, "mod:/m41999");
  EXPECT_EQ(rows.model.row(7)->title, "Mod 7");
  EXPECT_EQ(rows.model.row(100000), std::nullopt);
  EXPECT_EQ(rows.model.row(-1), std::nullopt);
  EXPECT_EQ(rows.made, (std::vector<int>{41999, 7}));
}

// Rows keep only what is shown: a long scroll leaves a few hundred records, not one per row read.
TEST(ContentRowsModel, KeepsOnlyTheRecordsReadLast) {
  CountingModel rows(100000);
  for (int row = 0; row < 5000; ++row) (void)rows.model.data(rows.model.index(row), ContentRowsModel::TitleRole);
  EXPECT_EQ(rows.made.size(), 5000u);
  (void)rows.model.row(4999);
  EXPECT_EQ(rows.made.size(), 5000u) << "a row just read is kept";
  (void)rows.model.row(0);
  EXPECT_EQ(rows.made.back(), 0) << "a row read long ago is made again";
}

TEST(ContentRowsModel, CheckFlagsChangeWithoutMakingRecordsAndOnlyChangedRowsAreAnnounced) {
  CountingModel rows(1000);
  (void)rows.model.row(3);  // one record made before the flags change
  QSignalSpy changed(&rows.model, &QAbstractItemModel::dataChanged);

  rows.model.set_checked_flags([](int row) { return row == 3 || row == 500; });
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 3);
  EXPECT_EQ(changed.at(1).at(0).value<QModelIndex>().row(), 500);
  EXPECT_EQ(rows.made, std::vector<int>{3});

  // Made afterwards, a record carries the flag; the flag read through the view role agrees.
  EXPECT_TRUE(rows.model.row(500)->checked);
  EXPECT_TRUE(rows.model.row(3)->checked);
  EXPECT_FALSE(rows.model.row(4)->checked);
  EXPECT_TRUE(rows.model.data(rows.model.index(500), ContentRowsModel::CheckedRole).toBool());

  changed.clear();
  rows.model.set_checked_flags([](int row) { return row == 500; });
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 3);
  EXPECT_FALSE(rows.model.row(3)->checked);
}

TEST(ContentRowsModel, AWrittenRecordIsAnnouncedOnlyWhenItDiffers) {
  ContentRowsModel model(std::vector<ContentRowData>{row_named(0), row_named(1), row_named(2)});
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

  EXPECT_FALSE(model.set_row(2, row_named(2)));
  EXPECT_EQ(changed.count(), 0);

  ContentRowData ticked = row_named(2);
  ticked.checked = true;
  ticked.icon = QStringLiteral("image://larkspan/a");
  EXPECT_TRUE(model.set_row(2, ticked));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(*model.row(2), ticked);

  // The written flag is the row's flag from then on.
  model.set_checked_flags([](int row) { return row == 2; });
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(model.set_row(10, ticked));

  // Rows made on demand change only as a whole list, by their flags and by their icons.
  CountingModel made(3);
  EXPECT_FALSE(made.model.set_row(1, ticked));
}

// What the view hears of a new list: the blocks, bottom first, then a change of every row.
TEST(ContentRowsModel, ANewListIsAnnouncedAsItsBlocksAndAChangeOfEveryRow) {
  CountingModel rows(10);
  std::vector<std::string> heard;
  QObject::connect(&rows.model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first, int last) {
    heard.push_back("removed " + std::to_string(first) + "-" + std::to_string(last));
  });
  QObject::connect(&rows.model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
    heard.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
  });
  QObject::connect(&rows.model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
    heard.push_back("changed " + std::to_string(from.row()) + "-" + std::to_string(to.row()));
  });
  QObject::connect(&rows.model, &QAbstractItemModel::modelReset, [&] { heard.push_back("reset"); });

  // Old rows 0-9; the new list drops 2-3, puts two new rows before 8 and one at the end: 11 rows.
  rows.model.replace(
      11, [](int row) { return row_named(100 + row); }, {{2, 2, 0}, {8, 0, 2}, {10, 0, 1}},
      [](int row) { return row == 6; });
  EXPECT_EQ(heard, (std::vector<std::string>{"inserted 10-10", "inserted 8-9", "removed 2-3", "changed 0-10"}));
  EXPECT_EQ(rows.model.rowCount(), 11);
  EXPECT_EQ(rows.model.row(5)->id, "mod:/m105");
  EXPECT_TRUE(rows.model.row(6)->checked);
  EXPECT_FALSE(rows.model.row(5)->checked);

  // The same ids: only the change.
  heard.clear();
  rows.model.replace(
      11, [](int row) { return row_named(200 + row); }, {}, [](int) { return false; });
  EXPECT_EQ(heard, std::vector<std::string>{"changed 0-10"});
  EXPECT_EQ(rows.model.row(0)->title, "Mod 200");

  // Blocks that do not add up: the view starts over.
  heard.clear();
  rows.model.replace(
      3, [](int row) { return row_named(row); }, {{0, 1, 1}}, [](int) { return false; });
  EXPECT_EQ(heard, (std::vector<std::string>{"removed 0-0", "inserted 0-0", "reset"}));
  EXPECT_EQ(rows.model.rowCount(), 3);
}

TEST(ContentRowsModel, AnIconReachesTheRowsWithItsKeyAndOnlyTheRowGivenIsAnnounced) {
  const auto keyed = [](int row) {
    ContentRowData data = row_named(row);
    data.icon_key = QStringLiteral("key%1").arg(row);
    return data;
  };
  ContentRowsModel model(100, keyed);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.set_icon(QStringLiteral("key5"), QStringLiteral("image://larkspan/5"), 5);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 5);
  EXPECT_EQ(model.row(5)->icon, "image://larkspan/5");
  EXPECT_EQ(model.data(model.index(5), ContentRowsModel::IconRole).toString(), "image://larkspan/5");

  // A row whose key is not the icon's hears nothing; an unchanged icon is not announced again.
  model.set_icon(QStringLiteral("key7"), QStringLiteral("image://larkspan/7"), 6);
  model.set_icon(QStringLiteral("key5"), QStringLiteral("image://larkspan/5"), 5);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(model.row(7)->icon, "image://larkspan/7") << "made later, the row shows its icon";

  // The icon leaves: the row shows none and hears of it.
  model.set_icon(QStringLiteral("key5"), QString(), 5);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_TRUE(model.row(5)->icon.isEmpty());
}

TEST(ContentRowsModel, RecordsGivenWholeKeepTheirFlags) {
  std::vector<ContentRowData> given{row_named(0), row_named(1)};
  given[1].checked = true;
  ContentRowsModel model(given);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(*model.row(1), given[1]);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.set_checked_flags([](int row) { return row == 1; });
  EXPECT_EQ(changed.count(), 0);
}

// Watches a model as a view does: keeps what each row showed and checks, at every announcement,
// that the rows it does not name still show what they showed.
class ViewOfModel {
 public:
  explicit ViewOfModel(QAbstractItemModel& model) : model_(model) {
    shown_ = read(0, model.rowCount());
    const auto connect = [&](auto signal, auto slot) { QObject::connect(&model, signal, &guard_, slot); };
    connect(&QAbstractItemModel::rowsAboutToBeRemoved, [this] { check("before a removal"); });
    connect(&QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
      shown_.erase(shown_.begin() + first, shown_.begin() + last + 1);
      check("after a removal");
    });
    connect(&QAbstractItemModel::rowsAboutToBeInserted, [this] { check("before an insertion"); });
    connect(&QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
      const std::vector<QString> added = read(first, last + 1);
      shown_.insert(shown_.begin() + first, added.begin(), added.end());
      check("after an insertion");
    });
    connect(&QAbstractItemModel::dataChanged, [this](const QModelIndex& from, const QModelIndex& to) {
      const std::vector<QString> changed = read(from.row(), to.row() + 1);
      std::copy(changed.begin(), changed.end(), shown_.begin() + from.row());
    });
    connect(&QAbstractItemModel::modelAboutToBeReset, [this] { check("before a reset"); });
    connect(&QAbstractItemModel::modelReset, [this] { shown_ = read(0, model_.rowCount()); });
  }

  const std::vector<QString>& shown() const { return shown_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  std::vector<QString> read(int first, int end) const {
    std::vector<QString> texts;
    for (int row = first; row < end; ++row)
      texts.push_back(model_.data(model_.index(row, 0), Qt::DisplayRole).toString());
    return texts;
  }

  void check(const char* when) {
    if (read(0, model_.rowCount()) == shown_) return;
    std::string fault = std::string(when) + ": the model reads";
    for (const QString& text : read(0, model_.rowCount())) fault += " " + text.toStdString();
    fault += "; the view was told";
    for (const QString& text : shown_) fault += " " + text.toStdString();
    faults_.push_back(fault);
  }

  QAbstractItemModel& model_;
  QObject guard_;
  std::vector<QString> shown_;
  std::vector<std::string> faults_;
};

// A new list of the shell's own blocks, as the shell makes it: each list's rows are titled with
// their id and the list they belong to, so that a row that stays also changes.
TEST(ContentRowsModel, KeepsQtsModelRulesWhileListsShrinkGrowReorderAndRepeat) {
  const std::vector<std::vector<std::string>> lists{
      {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
      {"a", "c", "e", "g", "i"},                                // shrinks
      {"x", "a", "b", "c", "e", "f", "g", "h", "i", "y", "z"},  // grows, at both ends and inside
      {"z", "y", "i", "h", "g", "f", "e", "c", "b", "a", "x"},  // reversed
      {"z", "y", "i", "h", "g", "f", "e", "c", "b", "a", "x"},  // repeated
      {"c", "q", "a", "z", "e", "r", "h", "y"},                 // shuffled, some new, some gone
      {},                                                       // emptied
      {"a", "b"},                                               // filled again
  };
  for (const std::size_t most : {std::size_t{32}, std::size_t{2}}) {
    SCOPED_TRACE("at most " + std::to_string(most) + " blocks");
    const auto make = [&](std::size_t list) {
      return [ids = lists[list], list](int row) {
        ContentRowData data;
        data.id = QString::fromStdString(ids[static_cast<std::size_t>(row)]);
        data.title = data.id + QStringLiteral(" of list %1").arg(list);
        return data;
      };
    };
    ContentRowsModel model(static_cast<int>(lists[0].size()), make(0));
    ViewOfModel view(model);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (std::size_t list = 1; list < lists.size(); ++list) {
      SCOPED_TRACE("list " + std::to_string(list));
      model.replace(static_cast<int>(lists[list].size()), make(list),
                    shell::row_blocks(shell::list_of(lists[list - 1]), shell::list_of(lists[list]), most),
                    [](int) { return false; });
      EXPECT_EQ(view.faults(), std::vector<std::string>{});
      std::vector<QString> expected;
      for (const std::string& id : lists[list])
        expected.push_back(QString::fromStdString(id) + QStringLiteral(" of list %1").arg(list));
      EXPECT_EQ(view.shown(), expected) << "what the view was told is the new list";
    }
  }
}

}  // namespace
}  // namespace larkspan::ui
