#include "window/reading_order.hpp"

#include <QQuickItem>

#include <algorithm>
#include <memory>
#include <vector>

namespace larkspan::ui {
namespace {

struct PlacedRow {
  QQuickItem* item;
  int index;
};

bool by_index(const PlacedRow& a, const PlacedRow& b) { return a.index < b.index; }

}  // namespace

ReadingOrder::ReadingOrder(QObject* attachee) : QObject(attachee), row_(qobject_cast<QQuickItem*>(attachee)) {
  // A list view may give a row its index before it gives it its parent.
  if (row_ != nullptr) connect(row_, &QQuickItem::parentChanged, this, &ReadingOrder::restack);
}

ReadingOrder* ReadingOrder::qmlAttachedProperties(QObject* attachee) {
  return std::make_unique<ReadingOrder>(attachee).release();  // owned by the attachee
}

void ReadingOrder::set_index(int index) {
  if (index == index_) return;
  index_ = index;
  restack();
  emit index_changed();
}

void ReadingOrder::restack() const {
  QQuickItem* parent = row_ == nullptr ? nullptr : row_->parentItem();
  if (parent == nullptr || index_ < 0) return;
  // The rows in the order the parent holds them; other children and rows without a place stay where
  // they are.
  const QList<QQuickItem*> children = parent->childItems();
  std::vector<PlacedRow> rows;
  rows.reserve(children.size());
  for (QQuickItem* child : children) {
    const auto* order = qobject_cast<ReadingOrder*>(qmlAttachedPropertiesObject<ReadingOrder>(child, false));
    if (order != nullptr && order->index_ >= 0) rows.push_back({child, order->index_});
  }
  if (std::is_sorted(rows.begin(), rows.end(), by_index)) return;

  // From the last row up, each row goes right before the row that follows it in index order unless
  // it already stands before it: the rows below it are in order by then, so only rows out of place
  // move (one for a row made at the top).
  std::stable_sort(rows.begin(), rows.end(), by_index);
  for (size_t i = rows.size() - 1; i-- > 0;) {
    const QList<QQuickItem*> now = parent->childItems();
    if (now.indexOf(rows[i].item) > now.indexOf(rows[i + 1].item)) rows[i].item->stackBefore(rows[i + 1].item);
  }
}

}  // namespace larkspan::ui
