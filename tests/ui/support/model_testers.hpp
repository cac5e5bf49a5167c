#pragma once
// Qt's own model checks over every list model of a window for as long as the model is shown: each
// model the window installs gets a QAbstractItemModelTester that stops the test program at the
// first broken rule (rows read differently than announced, counts that do not add up, bad indexes).

#include <QAbstractItemModelTester>
#include <QObject>

#include <deque>
#include <memory>

#include "window/main_window.hpp"

namespace larkspan::testing {

class WindowModelTesters {
 public:
  explicit WindowModelTesters(ui::MainWindow& win) : win_(win) {
#define LK_TESTED_MODEL(name) watch(&ui::MainWindow::name, &ui::MainWindow::name##_changed);
#define LK_UNTESTED_VALUE(...)
    LARKSPAN_WINDOW_PROPERTIES(LK_UNTESTED_VALUE, LK_UNTESTED_VALUE, LK_TESTED_MODEL)
#undef LK_TESTED_MODEL
#undef LK_UNTESTED_VALUE
  }
  WindowModelTesters(const WindowModelTesters&) = delete;
  WindowModelTesters& operator=(const WindowModelTesters&) = delete;

 private:
  using Tester = std::unique_ptr<QAbstractItemModelTester>;

  static Tester test(QAbstractItemModel* model) {
    if (model == nullptr) return nullptr;
    return std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  }

  // The model shown now is tested, and each one that replaces it.
  void watch(QAbstractItemModel* (ui::MainWindow::*model)() const, void (ui::MainWindow::*changed)()) {
    Tester& tester = testers_.emplace_back(test((win_.*model)()));
    QObject::connect(&win_, changed, guard_.get(), [this, model, &tester] { tester = test((win_.*model)()); });
  }

  ui::MainWindow& win_;
  std::deque<Tester> testers_;                                    // one a model property; a deque keeps each in place
  std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();  // ends the watches with this object
};

}  // namespace larkspan::testing
