#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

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
  EXPECT_EQ(rows.model.row(100000), nullptr);
  EXPECT_EQ(rows.model.row(-1), nullptr);
  EXPECT_EQ(rows.made, (std::vector<int>{41999, 7}));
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
  CountingModel rows(10);
  QSignalSpy changed(&rows.model, &QAbstractItemModel::dataChanged);

  EXPECT_FALSE(rows.model.set_row(2, row_named(2)));  // made first, then found equal
  EXPECT_EQ(changed.count(), 0);

  ContentRowData ticked = row_named(2);
  ticked.checked = true;
  ticked.icon = QStringLiteral("image://larkspan/a");
  EXPECT_TRUE(rows.model.set_row(2, ticked));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(*rows.model.row(2), ticked);
  EXPECT_EQ(rows.made, std::vector<int>{2});

  // The written flag is the row's flag from then on.
  rows.model.set_checked_flags([](int row) { return row == 2; });
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(rows.model.set_row(10, ticked));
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

}  // namespace
}  // namespace larkspan::ui
