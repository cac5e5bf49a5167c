#pragma once
// Keeps the rows of a list view in list order among the items of the view's content. Assistive
// technology reads an item's children in the order the item holds them, and a list view adds every
// row it makes after those it already has: a row made above the others (inserted at the top, scrolled
// in from above, made anew for a new order) was read after the rows below it. A row declares its
// place with `ReadingOrder.index: index`, and is moved among its siblings whenever the place or the
// parent changes. For lists whose rows never overlap: the order is also the order they are drawn in.

#include <QObject>
#include <QQmlEngine>

class QQuickItem;

namespace larkspan::ui {

class ReadingOrder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_ATTACHED(larkspan::ui::ReadingOrder)
  QML_UNCREATABLE("ReadingOrder is set on a list's rows: ReadingOrder.index: index")
  Q_PROPERTY(int index READ index WRITE set_index NOTIFY index_changed)

 public:
  // The row is the item the property is set on; on anything else the index is kept and does nothing.
  explicit ReadingOrder(QObject* attachee);

  static ReadingOrder* qmlAttachedProperties(QObject* attachee);

  int index() const { return index_; }
  void set_index(int index);

 signals:
  void index_changed();

 private:
  // Puts the rows under the row's parent in the order of their indexes, when they are not already.
  void restack() const;

  QQuickItem* row_;
  int index_ = -1;
};

}  // namespace larkspan::ui
