#pragma once
// Loads the real main window offscreen for a test: one application object per process, the window
// object with its globals, the QML through the program's own loader, and helpers that act as a user
// would (clicks, keys) and look at what the window shows (items, geometry, rendered pixels).

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "i18n/i18n.hpp"
#include "ui/support/model_testers.hpp"
#include "window/main_window.hpp"
#include "window/window_loader.hpp"

namespace larkspan::testing {

inline QGuiApplication& gui_application() {
  // A test program may have made its own (a widgets application) before the first window.
  if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "test_ui_window";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own statics outlive a function-local application object badly.
  static auto* app = new QGuiApplication(argc, argv);
  return *app;
}

inline QQuickItem* find_item(QQuickItem* root, const QString& name) {
  if (root == nullptr) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = find_item(child, name)) return found;
  }
  return nullptr;
}

class WindowHarness {
 public:
  // Translates through the program's English table, as the application does from start-up on.
  WindowHarness() {
    gui_application();
    text_.on_translate(
        [](const QString& text) { return QString::fromStdString(i18n::translate(text.toStdString(), true)); });
    loaded_ = ui::load_main_window(win_, text_, theme_);
    if (!loaded_) return;
    window_ = loaded_->window();
    window_->show();
    settle();
  }

  bool loaded() const { return window_ != nullptr; }
  ui::MainWindow& win() { return win_; }
  ui::TextGlobal& text() { return text_; }
  ui::ThemeGlobal& theme() { return theme_; }
  QQuickWindow& window() { return *window_; }

  // Lets bindings, layouts and deferred calls run, then draws a frame so that every item has its
  // final geometry.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    window_->grabWindow();
    QCoreApplication::processEvents();
  }

  void resize(int width, int height) {
    window_->resize(width, height);
    settle();
  }

  QQuickItem* item(const char* name) const { return find_item(window_->contentItem(), name); }

  // A region is present while its host loader is active.
  bool region_exists(const char* name) const {
    QQuickItem* host = item(name);
    return host != nullptr && host->property("active").toBool() && host->isVisible();
  }

  // The item a region's host has loaded, or null. A dialog is no item but a popup in the window's
  // overlay: its item there is the one that holds its card (its background).
  QQuickItem* region_item(const char* name) const {
    QQuickItem* host = item(name);
    if (host == nullptr) return nullptr;
    QObject* loaded = host->property("item").value<QObject*>();
    if (auto* loaded_item = qobject_cast<QQuickItem*>(loaded)) return loaded_item;
    auto* card = loaded == nullptr ? nullptr : loaded->property("background").value<QQuickItem*>();
    return card == nullptr ? nullptr : card->parentItem();
  }

  // The sidebar entry of a page, scrolled into view.
  QQuickItem* nav_entry(int page) {
    QQuickItem* list = item("navigationList");
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, page), Q_ARG(int, 0 /* ListView.Beginning */));
    settle();
    QQuickItem* entry = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, page));
    return entry;
  }

  static QRectF scene_rect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  }

  void click_at(QPointF scene) {
    QTest::mouseClick(window_, Qt::LeftButton, {}, scene.toPoint());
    settle();
  }
  void click(const QQuickItem* target, QPointF local) { click_at(target->mapToScene(local)); }
  void click(const QQuickItem* target) { click(target, {target->width() / 2, target->height() / 2}); }
  void hover(const QQuickItem* target) {
    QTest::mouseMove(window_, target->mapToScene({target->width() / 2, target->height() / 2}).toPoint());
    settle();
  }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window_, key, modifiers);
    settle();
  }
  // Types plain ASCII text.
  void type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(window_, c.toLatin1());
    settle();
  }

  QImage render() { return window_->grabWindow(); }
  QColor pixel(QPoint scene) { return render().pixelColor(scene); }

  // Saves what the window shows as <screenshots folder>/<name>.png when the folder is configured.
  void save_screenshot(const std::string& name) {
    const QByteArray folder = qgetenv("LARKSPAN_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    const QString path = QString::fromLocal8Bit(folder) + "/" + QString::fromStdString(name) + ".png";
    EXPECT_TRUE(render().save(path)) << path.toStdString();
  }

 private:
  ui::TextGlobal text_;
  ui::ThemeGlobal theme_;
  ui::MainWindow win_{text_, theme_};
  WindowModelTesters model_testers_{win_};
  std::unique_ptr<ui::LoadedWindow> loaded_;
  QQuickWindow* window_ = nullptr;
};

}  // namespace larkspan::testing
